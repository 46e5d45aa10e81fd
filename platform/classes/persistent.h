// TPersistent: an object whose state can be copied to another (Assign) and stored in a
// layout. Layout streaming lives in its own files; it reaches custom data through
// DefineProperties and names objects through GetNamePath.
#pragma once

#include "platform/classes/object.h"

class TFiler;  // the layout reader's and writer's common base

class TPersistent : public TObject {
 public:
  // Copies source's state into this object. The default asks source to do it (AssignTo);
  // when neither side knows the other's class, raises EConvertError "Cannot assign a
  // <source class> to a <this class>" ("nil" for a null source).
  virtual void Assign(TPersistent* source);

  // The name that designers and the layout writer use for this object. The default is the
  // class name, prefixed with the owner's name path and "." when there is an owner.
  virtual AnsiString GetNamePath();

  // Declares data stored in a layout beyond the published properties. Default: none.
  virtual void DefineProperties(TFiler& filer);

  // The object this one belongs to for naming and streaming; nullptr when none.
  virtual TPersistent* GetOwner();

 protected:
  // Copies this object's state into dest. The default raises the error of Assign.
  virtual void AssignTo(TPersistent* dest);

 private:
  [[noreturn]] void AssignError(TPersistent* source);
};
