// Layout streaming: TReader builds a component tree from a text layout (layout_text.h),
// TWriter writes one. Both go through the class registry (class_registry.h).
//
// Reading a root:
//  1. The root gets csLoading and csReading; its name becomes the layout's, or, when
//     another component of its owner or another root (FindGlobalComponent) has that name,
//     the name followed by "_1", "_2"...
//  2. Properties are set in the order written; nested objects are created through their
//     class's factory, owned by the root, named, given their enclosing component with
//     SetParentComponent, and read the same way (csLoading and csReading set on each).
//     "inherited X: TClass" reads into the root's existing component X instead.
//     Unpublished names are offered to the object's DefineProperties.
//     Each component reads its own values and nested objects (TComponent::ReadState), so
//     one that holds parts of its own can point the reader's hooks at them meanwhile: a
//     nested object then resolves to that existing part instead of a new component.
//  3. csReading is cleared on everything read; component references are fixed up by name
//     (a plain name is a component of the root or the root itself; "Form.Comp" is Comp of
//     the root that FindGlobalComponent finds as Form). A reference whose target is not
//     there yet stays on the global fixup list and is set when a later read finds it; it
//     is dropped when its component or root is destroyed.
//  4. Loaded() is called on the root and then on every component read, in creation order.
// Between BeginGlobalLoading and NotifyGlobalLoading (several layouts read into one root,
// such as an inherited form's), step 4 waits and runs once for all of them.
//
// A failure raises EReadError "<source> line <n>: <problem>" and leaves no half-read
// component behind: components the reader created are freed, pending fixups of the root
// dropped, and the loading flags cleared without Loaded.
//
// Layouts are read and written in the GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/layout_text.h"
#include "platform/classes/stream.h"
#include "platform/rtl/variant.h"

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader& reader)>;
using TWriterProc = std::function<void(TWriter& writer)>;
using TStreamProc = std::function<void(TStream& stream)>;

class TFiler : public TObject {
 public:
  // Custom data stored under name, beyond the published properties, declared from
  // DefineProperties. The reader calls readData when the layout holds the name; the
  // writer calls writeData when hasData (which an implementation usually decides by
  // comparing with GetAncestor()).
  virtual void DefineProperty(const AnsiString& name, const TReaderProc& readData, const TWriterProc& writeData,
                              bool hasData) = 0;
  // The same for a block of bytes, stored as {hex}: readData gets a stream holding the
  // bytes at position 0; writeData writes them to the stream it is given.
  virtual void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData, const TStreamProc& writeData,
                                    bool hasData) = 0;

  // The root component being read or written.
  TComponent* GetRoot() const { return root_; }
  // While writing: the counterpart of the object whose properties are being written in
  // the ancestor, or nullptr when there is none. Always nullptr while reading.
  TPersistent* GetAncestor() const { return ancestor_; }

 protected:
  TComponent* root_ = nullptr;        // the root being read or written
  TPersistent* ancestor_ = nullptr;   // see GetAncestor
};

// Looks up a root component (a form) by name for references of the form "Form.Comp".
using TFindGlobalComponent = std::function<TComponent*(const AnsiString& name)>;
// Adds a lookup; returns a handle for UnregisterFindGlobalComponent.
Integer RegisterFindGlobalComponent(TFindGlobalComponent find);
void UnregisterFindGlobalComponent(Integer handle);
// The first component any registered lookup finds; nullptr when none does.
TComponent* FindGlobalComponent(const AnsiString& name);
// Sets every pending reference whose target can now be found.
void GlobalFixupReferences();
// The names of the references of root's layout that are still unresolved.
std::vector<AnsiString> GetFixupReferenceNames(TComponent* root);

// Components read until NotifyGlobalLoading wait for their Loaded call, which it makes for
// all of them in creation order. EndGlobalLoading closes the group; components still
// waiting (after a failure) only lose their loading flags. Groups nest (a component that
// reads its own layout while its form is being read): reads join the innermost group.
void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();

class TReader : public TFiler {
 public:
  // A reader of text (GBK); sourceName names the layout in error messages.
  TReader(AnsiString text, AnsiString sourceName);
  ~TReader() override;

  // Reads the layout's top object into root (see the top of this file). With a null root,
  // creates it through its class's factory with no owner and gives it to the caller.
  // Raises EReadError when the layout does not fit (EClassNotFound for unknown classes).
  TComponent* ReadRootComponent(TComponent* root);
  std::unique_ptr<TComponent> ReadRootComponent();

  // Reads the layout's top object as a component owned by GetRoot(), below parent:
  // into component when given, else into a new one of the layout's class, which is
  // returned. REQUIRES SetRoot before. Fix-ups and Loaded follow as for a root.
  TComponent* ReadComponent(TComponent* component, TComponent* parent);
  void SetRoot(TComponent* root) { root_ = root; }

  // The component whose nested objects are being read (their SetParentComponent).
  TComponent* GetParent() const { return parent_; }

  // Reads the values and nested objects of the layout object being read into component:
  // what TComponent::ReadState does; a second call from the same ReadState reads nothing.
  // REQUIRES: called from inside a ReadState call, else EReadError.
  void ReadData(TComponent* component);

  // Hooks, set by a component's ReadState for the objects nested in it (and put back after).
  // OnCreateComponent is asked before a nested "object" is created; a component it gives is
  // read into instead: named and nested as a new one would be, but neither owned nor freed
  // by the reader. OnAncestorNotFound is asked when an "inherited" object names a component
  // the root does not own (componentClass: the layout's class, nullptr when unknown); left
  // nullptr, the read fails with "Ancestor for '<name>' not found".
  using TCreateComponentEvent =
      std::function<void(TReader& reader, const TClassInfo& componentClass, TComponent*& component)>;
  using TAncestorNotFoundEvent = std::function<void(TReader& reader, const AnsiString& componentName,
                                                    const TClassInfo* componentClass, TComponent*& component)>;
  TCreateComponentEvent OnCreateComponent;
  TAncestorNotFoundEvent OnAncestorNotFound;
  const AnsiString& GetSourceName() const { return source_; }

  void DefineProperty(const AnsiString& name, const TReaderProc& readData, const TWriterProc& writeData,
                      bool hasData) override;
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData, const TStreamProc& writeData,
                            bool hasData) override;

  // Reading custom data inside a DefineProperty callback: each call takes the next value,
  // raising EReadError "Invalid property value for <property>" when it is of another kind.
  Int64 ReadInteger();
  bool ReadBoolean();
  Extended ReadFloat();
  AnsiString ReadString();     // also accepts a wide string (converted)
  WideString ReadWideString(); // also accepts a string (converted)
  AnsiString ReadIdent();
  // A value of whatever kind comes next: an integer, float, string, wide string, True or
  // False, Null or Unassigned (Empty), as WriteVariant writes it.
  Variant ReadVariant();
  // Takes the next value, whatever its kind, and drops it.
  void SkipValue();
  // A list: ReadListBegin, values while !EndOfList(), ReadListEnd.
  void ReadListBegin();
  bool EndOfList();
  void ReadListEnd();
  // A collection (<item ... end>) into c, replacing its items.
  template <class C>
  void ReadCollection(C* collection) {
    ReadCollection(CollectionAccessOf(collection));
  }
  void ReadCollection(const TCollectionAccess& collection);

 private:
  struct Frame {
    const std::vector<TLayoutValue>* Values;  // the values being taken
    std::size_t Next;                         // the next one to take
  };

  void ReadTop(const TLayoutObject& node, TComponent* component, TComponent* parent, bool asRoot);
  // Reads node into component through the component's ReadState.
  void ReadNode(const TLayoutObject& node, TComponent* component);
  TComponent* ReadChild(const TLayoutObject& node, TComponent* parent);
  void ReadProperty(TPersistent* instance, const AnsiString& ownerPath, const TLayoutProperty& prop);
  void ReadPropValue(TPersistent* instance, const TPropInfo& info, const TLayoutValue& value);
  void ReadItems(const TCollectionAccess& collection, const TLayoutValue& value);
  void ReadStrings(const TStringsAccess& strings, const TLayoutValue& value);
  const TLayoutValue& TakeValue();
  void Finish();
  void Fail();
  [[noreturn]] void Error(Integer line, const AnsiString& message) const;
  [[noreturn]] void InvalidValue() const;
  // A value as ReadVariant takes it (raises on a kind a variant cannot be).
  Variant VariantOf(const TLayoutValue& value) const;

  Integer readerId_;                    // tags the fixups this reader adds
  TComponent* holder_ = nullptr;        // the component whose properties are being read
  AnsiString text_;                     // the layout (GBK)
  AnsiString source_;                   // its name in messages
  TComponent* parent_ = nullptr;        // see GetParent
  const TLayoutObject* node_ = nullptr; // the object ReadData reads (set around ReadState)
  std::vector<TComponent*> loaded_;     // components read, in creation order
  std::vector<TComponent*> created_;    // components this reader created (freed on failure)
  std::unique_ptr<TComponent> ownedRoot_;  // a root created here until it is handed out

  // The property being read, for messages and DefineProperty.
  AnsiString propPath_;                 // "btnOK.Font.Name"
  Integer propLine_ = 0;                // its line
  AnsiString defineName_;               // the last part, offered to DefineProperties
  const TLayoutValue* defineValue_ = nullptr;  // its value
  bool defineHandled_ = false;          // a DefineProperty took it
  std::vector<Frame> frames_;           // values of custom data being taken
};

class TWriter : public TFiler {
 public:
  TWriter() = default;

  // Writes root and its children (GetChildren). With an ancestor (an instance of the
  // class the root's layout inherits from), writes "inherited" objects and only the
  // values that differ from the ancestor's; without, values that differ from their
  // defaults. Returns the layout text (GBK).
  AnsiString WriteDescendent(TComponent* root, TComponent* ancestor);
  AnsiString WriteRootComponent(TComponent* root) { return WriteDescendent(root, nullptr); }

  void DefineProperty(const AnsiString& name, const TReaderProc& readData, const TWriterProc& writeData,
                      bool hasData) override;
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData, const TStreamProc& writeData,
                            bool hasData) override;

  // Writing custom data inside a DefineProperty callback.
  void WriteInteger(Int64 value);
  void WriteBoolean(bool value);
  void WriteFloat(Extended value);
  void WriteString(const AnsiString& value);
  void WriteWideString(const WideString& value);
  void WriteIdent(const AnsiString& value);
  // Integers, floats (also currency and dates, as floats), strings, Booleans, Null and
  // Empty; other kinds raise EWriteError.
  void WriteVariant(const Variant& value);
  void WriteListBegin();
  void WriteListEnd();
  template <class C>
  void WriteCollection(C* collection) {
    WriteCollection(CollectionAccessOf(collection));
  }
  void WriteCollection(const TCollectionAccess& collection);
  // Whether collection, of the object being written, would be written as ancestorCollection,
  // its counterpart in the ancestor, is (references taken relative to each side's root): for
  // a DefineProperties that writes a collection only where it differs from the ancestor's.
  bool SameCollection(const TCollectionAccess& collection, const TCollectionAccess& ancestorCollection);

 private:
  TLayoutObject WriteComponent(TComponent* component, TComponent* ancestor);
  void WriteProperties(TPersistent* instance, TPersistent* ancestor, const AnsiString& prefix,
                       std::vector<TLayoutProperty>& out);
  void WriteProperty(TPersistent* instance, TPersistent* ancestor, const TPropInfo& info, const AnsiString& prefix,
                     std::vector<TLayoutProperty>& out);
  TLayoutValue CollectionValue(const TCollectionAccess& collection);
  TLayoutValue LayoutValueOf(const Variant& value);
  AnsiString ReferenceName(TComponent* target) const;
  void Put(TLayoutValue value);

  TComponent* ancestorRoot_ = nullptr;     // the ancestor's root, or nullptr
  AnsiString prefix_;                      // dotted path of the object whose DefineProperties runs
  std::vector<TLayoutProperty>* out_ = nullptr;  // where its custom data goes
  std::vector<std::vector<TLayoutValue>> frames_;  // values of custom data being written
};

// The layout of root written as text (see TWriter::WriteDescendent).
AnsiString ComponentToLayout(TComponent* root, TComponent* ancestor = nullptr);
