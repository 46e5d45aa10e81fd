// TObject: the root of the class hierarchy. Objects are owned, never shared; the virtual
// destructor lets owners free them through a base pointer.
#pragma once

#include <typeinfo>

#include "platform/rtl/types.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The name of the object's most derived class, without namespaces or template
  // arguments ("TStringList"). A class that is registered under another name (layouts
  // name classes by their stored names) overrides it.
  virtual AnsiString ClassName() const;
};

// The class name of a C++ type: what ClassName() of an object of exactly that type gives.
AnsiString ClassNameOf(const std::type_info& type);
