#include "platform/classes/filer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/classes/read_state.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

namespace {

// ---- the global fixup list ----

struct Fixup {
  TPersistent* Instance;  // the object whose property waits
  const TPropInfo* Prop;  // the reference property
  TComponent* Root;       // the root of the layout that named the target
  TComponent* Holder;     // the component Instance belongs to (itself, or its owner of a sub-object)
  AnsiString Name;        // "Comp", "Form" or "Form.Comp"
  Integer Reader;         // the reader that added it, so a failed read takes back its own
  Integer Line;           // where the layout names it
  AnsiString Path;        // the property, for messages
};

// Drops the fixups of a component or root that goes away, so none is applied to freed
// memory.
class FixupWatcher : public TComponent {
 public:
  FixupWatcher() : TComponent(nullptr) {}
  void Notification(TComponent* component, TOperation operation) override;
};

struct FixupState {
  std::vector<Fixup> fixups;                                        // pending references
  std::unique_ptr<FixupWatcher> watcher = std::make_unique<FixupWatcher>();
  std::vector<std::pair<Integer, TFindGlobalComponent>> finders;    // with their handles
  Integer nextFinder = 1;
  Integer nextReader = 1;
  std::vector<std::vector<TComponent*>> groups;                     // open loading groups, innermost last
};

FixupState& State() {
  static FixupState state;
  return state;
}

bool Watched(TComponent* component) {
  for (const Fixup& f : State().fixups)
    if (f.Root == component || f.Holder == component) return true;
  return false;
}

void Unwatch(TComponent* component) {
  if (component != nullptr && !Watched(component)) State().watcher->RemoveFreeNotification(component);
}

void FixupWatcher::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  auto& fixups = State().fixups;
  std::erase_if(fixups, [component](const Fixup& f) { return f.Root == component || f.Holder == component; });
  for (auto& group : State().groups) std::erase(group, component);
}

// The component a fixup names, or nullptr when it cannot be found yet.
TComponent* FindTarget(const Fixup& f) {
  const std::size_t dot = f.Name.find('.');
  if (dot != AnsiString::npos) {
    const AnsiString rootName = f.Name.substr(0, dot);
    TComponent* root = f.Root != nullptr && SameText(f.Root->GetName(), rootName) ? f.Root : FindGlobalComponent(rootName);
    return root != nullptr ? root->FindComponent(f.Name.substr(dot + 1)) : nullptr;
  }
  TComponent* target = f.Root != nullptr ? f.Root->FindComponent(f.Name) : nullptr;
  if (target == nullptr && f.Root != nullptr && SameText(f.Root->GetName(), f.Name)) target = f.Root;
  if (target == nullptr) target = FindGlobalComponent(f.Name);
  return target;
}

// Applies the fixups that can be resolved (only reader's own when reader is not 0).
// A target of the wrong class is reported through mismatch and its fixup dropped.
void ResolveFixups(Integer reader, const std::function<void(const Fixup&)>& mismatch) {
  auto& fixups = State().fixups;
  std::vector<TComponent*> touched;
  for (std::size_t i = 0; i < fixups.size();) {
    const Fixup f = fixups[i];
    if (reader != 0 && f.Reader != reader) {
      ++i;
      continue;
    }
    TComponent* target = FindTarget(f);
    if (target == nullptr) {
      ++i;
      continue;
    }
    fixups.erase(fixups.begin() + static_cast<std::ptrdiff_t>(i));
    touched.push_back(f.Root);
    touched.push_back(f.Holder);
    if (!f.Prop->AcceptsObject(target)) {
      if (mismatch) mismatch(f);
      continue;
    }
    f.Prop->SetObject(f.Instance, target);
  }
  for (TComponent* c : touched) Unwatch(c);
}

void AddFixup(Fixup fixup) {
  FixupWatcher& watcher = *State().watcher;
  if (fixup.Root != nullptr) watcher.FreeNotification(fixup.Root);
  if (fixup.Holder != nullptr) watcher.FreeNotification(fixup.Holder);
  State().fixups.push_back(std::move(fixup));
}

void DropReaderFixups(Integer reader) {
  std::vector<TComponent*> touched;
  std::erase_if(State().fixups, [&](const Fixup& f) {
    if (f.Reader != reader) return false;
    touched.push_back(f.Root);
    touched.push_back(f.Holder);
    return true;
  });
  for (TComponent* c : touched) Unwatch(c);
}

std::vector<AnsiString> SplitPath(const AnsiString& path) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start));
    if (dot == AnsiString::npos) return parts;
    start = dot + 1;
  }
}

// The stream DefineBinaryProperty callbacks read from and write to: bytes in memory.
class BytesStream : public TStream {
 public:
  explicit BytesStream(AnsiString bytes = AnsiString()) : bytes_(std::move(bytes)) {}
  Integer Read(void* buffer, Integer count) override {
    if (count <= 0 || position_ >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<Integer>(n);
  }
  Integer Write(const void* buffer, Integer count) override {
    if (count <= 0) return 0;
    const std::size_t n = static_cast<std::size_t>(count);
    if (bytes_.size() < position_ + n) bytes_.resize(position_ + n);
    std::memcpy(bytes_.data() + position_, buffer, n);
    position_ += n;
    return count;
  }
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    const Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? static_cast<Int64>(position_) : static_cast<Int64>(bytes_.size());
    position_ = static_cast<std::size_t>(std::max<Int64>(0, base + offset));
    return static_cast<Int64>(position_);
  }
  void SetSize(Int64 newSize) override { bytes_.resize(static_cast<std::size_t>(std::max<Int64>(0, newSize))); }
  const AnsiString& Bytes() const { return bytes_; }

 private:
  AnsiString bytes_;          // the content
  std::size_t position_ = 0;  // next byte read or written
};

// A second instance of a form takes "<name>_1", "_2"... while the name is taken by another
// component of its owner or by another root.
AnsiString UniqueRootName(TComponent* root, const AnsiString& name) {
  auto taken = [root](const AnsiString& candidate) {
    TComponent* sibling = root->Owner() != nullptr ? root->Owner()->FindComponent(candidate) : nullptr;
    if (sibling != nullptr && sibling != root) return true;
    TComponent* global = FindGlobalComponent(candidate);
    return global != nullptr && global != root;
  };
  AnsiString result = name;
  for (Integer i = 1; taken(result); ++i) result = name + "_" + std::to_string(i);
  return result;
}

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

// ---- global functions ----

Integer RegisterFindGlobalComponent(TFindGlobalComponent find) {
  FixupState& state = State();
  state.finders.emplace_back(state.nextFinder, std::move(find));
  return state.nextFinder++;
}

void UnregisterFindGlobalComponent(Integer handle) {
  std::erase_if(State().finders, [handle](const auto& entry) { return entry.first == handle; });
}

TComponent* FindGlobalComponent(const AnsiString& name) {
  for (const auto& [handle, find] : State().finders)
    if (TComponent* found = find(name)) return found;
  return nullptr;
}

void GlobalFixupReferences() { ResolveFixups(0, nullptr); }

std::vector<AnsiString> GetFixupReferenceNames(TComponent* root) {
  std::vector<AnsiString> names;
  for (const Fixup& f : State().fixups)
    if (f.Root == root) names.push_back(f.Name);
  return names;
}

void BeginGlobalLoading() { State().groups.emplace_back(); }

void NotifyGlobalLoading() {
  FixupState& state = State();
  if (state.groups.empty()) return;
  std::vector<TComponent*> loaded = std::move(state.groups.back());
  state.groups.back().clear();
  GlobalFixupReferences();
  for (TComponent* component : loaded) component->Loaded();
}

void EndGlobalLoading() {
  FixupState& state = State();
  if (state.groups.empty()) return;
  for (TComponent* component : state.groups.back()) component->ExcludeState(csLoading | csReading);
  state.groups.pop_back();
}

// ---- TReader ----

TReader::TReader(AnsiString text, AnsiString sourceName)
    : readerId_(State().nextReader++), text_(std::move(text)), source_(std::move(sourceName)) {}

TReader::~TReader() = default;

void TReader::Error(Integer line, const AnsiString& message) const { LayoutError(source_, line, message); }

void TReader::InvalidValue() const { Error(propLine_, "Invalid property value for " + propPath_); }

std::unique_ptr<TComponent> TReader::ReadRootComponent() {
  const TLayoutObject node = ParseLayout(text_, source_);
  const TClassInfo* cls = GetClass(node.ClassName);
  if (cls == nullptr) throw EClassNotFound(source_ + " line " + std::to_string(node.Line) + ": Class " + node.ClassName + " not found");
  if (!cls->Create) Error(node.Line, "Class " + node.ClassName + " is not a component class");
  ownedRoot_.reset(cls->Create(nullptr));
  root_ = ownedRoot_.get();
  ReadTop(node, root_, nullptr, true);
  return std::move(ownedRoot_);
}

TComponent* TReader::ReadRootComponent(TComponent* root) {
  if (root == nullptr) throw EReadError("No root component to read " + source_ + " into");
  const TLayoutObject node = ParseLayout(text_, source_);
  root_ = root;
  ReadTop(node, root, nullptr, true);
  return root;
}

TComponent* TReader::ReadComponent(TComponent* component, TComponent* parent) {
  if (root_ == nullptr) throw EReadError("No root component to read " + source_ + " into");
  const TLayoutObject node = ParseLayout(text_, source_);
  if (component == nullptr) {
    try {
      component = ReadChild(node, parent);
      Finish();
    } catch (...) {
      Fail();
      throw;
    }
    return component;
  }
  ReadTop(node, component, parent, false);
  return component;
}

void TReader::ReadTop(const TLayoutObject& node, TComponent* component, TComponent* parent, bool asRoot) {
  try {
    if (asRoot) {
      const TClassInfo* layoutClass = GetClass(node.ClassName);
      const TClassInfo* rootClass = ClassInfoOf(component);
      if (layoutClass != nullptr && rootClass != nullptr && !rootClass->InheritsFrom(layoutClass))
        Error(node.Line, "A layout of " + node.ClassName + " cannot be read into a " + rootClass->Name);
    }
    component->IncludeState(csLoading | csReading);
    AddOnce(loaded_, component);
    if (!node.Name.empty() && node.Name != component->GetName()) {
      try {
        component->SetName(asRoot ? UniqueRootName(component, node.Name) : node.Name);
      } catch (const Exception& e) {
        Error(node.Line, e.Message);
      }
    }
    parent_ = parent;
    if (asRoot)
      if (auto* listener = dynamic_cast<IReadStateListener*>(component)) listener->ReadStateStarting();
    ReadNode(node, component);
    Finish();
  } catch (...) {
    Fail();
    throw;
  }
}

void TReader::Finish() {
  for (TComponent* c : loaded_) c->ExcludeState(csReading);
  // The layout's own references first: a target of the wrong class is this layout's fault.
  ResolveFixups(readerId_, [this](const Fixup& f) { Error(f.Line, "Invalid property value for " + f.Path); });
  created_.clear();
  GlobalFixupReferences();
  std::vector<TComponent*> loaded = std::move(loaded_);
  loaded_.clear();
  FixupState& state = State();
  if (!state.groups.empty()) {
    for (TComponent* c : loaded) AddOnce(state.groups.back(), c);
    return;
  }
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    try {
      loaded[i]->Loaded();
    } catch (...) {
      for (std::size_t j = i; j < loaded.size(); ++j) loaded[j]->ExcludeState(csLoading);
      throw;
    }
  }
}

void TReader::Fail() {
  DropReaderFixups(readerId_);
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    std::erase(loaded_, *it);
    delete *it;  // owned by the root; leaves it
  }
  created_.clear();
  for (TComponent* c : loaded_) c->ExcludeState(csLoading | csReading);
  loaded_.clear();
  ownedRoot_.reset();
}

void TReader::ReadNode(const TLayoutObject& node, TComponent* component) {
  const TLayoutObject* const saved = node_;
  node_ = &node;
  try {
    component->ReadState(*this);
  } catch (...) {
    node_ = saved;
    throw;
  }
  node_ = saved;
}

void TReader::ReadData(TComponent* component) {
  if (node_ == nullptr) throw EReadError("No layout object to read " + component->GetName() + " from");
  const TLayoutObject& node = *node_;
  node_ = nullptr;  // read once: a second call from the same ReadState reads nothing again
  TComponent* const savedHolder = holder_;
  holder_ = component;
  const AnsiString path = component->GetName();
  for (const TLayoutProperty& prop : node.Properties) ReadProperty(component, path, prop);
  TComponent* const savedParent = parent_;
  parent_ = component;
  for (const TLayoutObject& child : node.Children) ReadChild(child, component);
  parent_ = savedParent;
  holder_ = savedHolder;
}

TComponent* TReader::ReadChild(const TLayoutObject& node, TComponent* parent) {
  TComponent* component = nullptr;
  if (node.Kind != TLayoutObject::okObject) {
    component = root_->FindComponent(node.Name);
    if (component == nullptr && OnAncestorNotFound) OnAncestorNotFound(*this, node.Name, GetClass(node.ClassName), component);
    if (component == nullptr) Error(node.Line, "Ancestor for '" + node.Name + "' not found");
    component->IncludeState(csLoading | csReading);
    AddOnce(loaded_, component);
  } else {
    const TClassInfo* cls = GetClass(node.ClassName);
    if (cls == nullptr)
      throw EClassNotFound(source_ + " line " + std::to_string(node.Line) + ": Class " + node.ClassName + " not found");
    if (!cls->Create) Error(node.Line, "Class " + node.ClassName + " is not a component class");
    if (OnCreateComponent) OnCreateComponent(*this, *cls, component);
    if (component != nullptr) {
      // An existing component given by a hook belongs to whoever gave it.
      component->IncludeState(csLoading | csReading);
      AddOnce(loaded_, component);
    } else {
      component = cls->Create(root_);  // owned by the root
      created_.push_back(component);
      component->IncludeState(csLoading | csReading);
      loaded_.push_back(component);
    }
    try {
      if (component->GetName() != node.Name) component->SetName(node.Name);
      component->SetParentComponent(parent);
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& e) {
      Error(node.Line, e.Message);
    }
  }
  ReadNode(node, component);
  return component;
}

void TReader::ReadProperty(TPersistent* instance, const AnsiString& ownerPath, const TLayoutProperty& prop) {
  propPath_ = ownerPath.empty() ? prop.Name : ownerPath + "." + prop.Name;
  propLine_ = prop.Line;
  const std::vector<AnsiString> parts = SplitPath(prop.Name);
  TPersistent* object = instance;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const TClassInfo* cls = ClassInfoOf(object);
    const TPropInfo* info = cls != nullptr ? cls->FindProperty(parts[i]) : nullptr;
    if (info != nullptr && info->Kind == tkStrings && i + 2 == parts.size() && SameText(parts[i + 1], "Strings")) {
      ReadStrings(info->GetStrings(object), prop.Value);
      return;
    }
    if (info == nullptr || info->Kind != tkClass || info->IsReference)
      Error(prop.Line, "Property " + propPath_ + " does not exist");
    object = dynamic_cast<TPersistent*>(info->GetObject(object));
    if (object == nullptr) InvalidValue();
  }
  const TClassInfo* cls = ClassInfoOf(object);
  const TPropInfo* info = cls != nullptr ? cls->FindProperty(parts.back()) : nullptr;
  if (info != nullptr && info->Kind != tkStrings) {
    ReadPropValue(object, *info, prop.Value);
    return;
  }
  // Not published: the object's custom data may know it.
  const AnsiString savedName = defineName_;
  const TLayoutValue* savedValue = defineValue_;
  const bool savedHandled = defineHandled_;
  defineName_ = parts.back();
  defineValue_ = &prop.Value;
  defineHandled_ = false;
  try {
    object->DefineProperties(*this);
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    Error(prop.Line, "Error reading " + propPath_ + ": " + e.Message);
  }
  const bool handled = defineHandled_;
  defineName_ = savedName;
  defineValue_ = savedValue;
  defineHandled_ = savedHandled;
  if (!handled) Error(prop.Line, "Property " + propPath_ + " does not exist");
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo& info, const TLayoutValue& v) {
  using K = TLayoutValueKind;
  try {
    switch (info.Kind) {
      case tkInteger: {
        // Integers with a name table (colours, character sets) also take their names.
        Int64 named = 0;
        if (v.Kind == K::Ident && info.Enum != nullptr && info.Enum->ValueOf(v.Text, named)) {
          info.SetOrd(instance, named);
          return;
        }
        if (v.Kind != K::Integer || v.Int < INT32_MIN || v.Int > INT32_MAX) InvalidValue();
        info.SetOrd(instance, v.Int);
        return;
      }
      case tkInt64:
        if (v.Kind != K::Integer) InvalidValue();
        info.SetOrd(instance, v.Int);
        return;
      case tkChar:
        if (v.Kind == K::String && v.Text.size() == 1)
          info.SetOrd(instance, static_cast<Byte>(v.Text[0]));
        else if (v.Kind == K::Integer && v.Int >= 0 && v.Int <= 255)
          info.SetOrd(instance, v.Int);
        else
          InvalidValue();
        return;
      case tkWChar: {
        const WideString w = v.Kind == K::WideString ? v.Wide : v.Kind == K::String ? AnsiToWide(v.Text) : WideString();
        if ((v.Kind == K::String || v.Kind == K::WideString) && w.size() == 1)
          info.SetOrd(instance, w[0]);
        else if (v.Kind == K::Integer && v.Int >= 0 && v.Int <= 0xFFFF)
          info.SetOrd(instance, v.Int);
        else
          InvalidValue();
        return;
      }
      case tkEnumeration: {
        Int64 value = 0;
        if (v.Kind != K::Ident || !info.Enum->ValueOf(v.Text, value)) InvalidValue();
        info.SetOrd(instance, value);
        return;
      }
      case tkSet: {
        if (v.Kind != K::Set) InvalidValue();
        Int64 value = 0;
        for (const AnsiString& name : v.Names) {
          Int64 mask = 0;
          if (!info.Enum->ValueOf(name, mask)) InvalidValue();
          value |= mask;
        }
        info.SetOrd(instance, value);
        return;
      }
      case tkFloat:
        if (v.Kind == K::Float)
          info.SetFloat(instance, v.Float);
        else if (v.Kind == K::Integer)
          info.SetFloat(instance, static_cast<Extended>(v.Int));
        else
          InvalidValue();
        return;
      case tkString:
        if (v.Kind == K::String)
          info.SetStr(instance, v.Text);
        else if (v.Kind == K::WideString)
          info.SetStr(instance, WideToAnsi(v.Wide));
        else
          InvalidValue();
        return;
      case tkWString:
        if (v.Kind == K::WideString)
          info.SetWStr(instance, v.Wide);
        else if (v.Kind == K::String)
          info.SetWStr(instance, AnsiToWide(v.Text));
        else
          InvalidValue();
        return;
      case tkClass:
        if (!info.IsReference || v.Kind != K::Ident) InvalidValue();
        if (SameText(v.Text, "nil")) {
          info.SetObject(instance, nullptr);
          return;
        }
        AddFixup(Fixup{instance, &info, root_, holder_, v.Text, readerId_, propLine_, propPath_});
        return;
      case tkMethod: {
        if (v.Kind != K::Ident) InvalidValue();
        if (SameText(v.Text, "nil")) {
          info.ClearMethod(instance);
          return;
        }
        const TClassInfo* rootClass = ClassInfoOf(root_);
        const TMethodInfo* method = rootClass != nullptr ? rootClass->FindMethod(v.Text) : nullptr;
        if (method == nullptr) Error(propLine_, "Method " + v.Text + " of " + propPath_ + " not found");
        if (!info.SetMethod(instance, method->Bind(root_)))
          Error(propLine_, "Method " + v.Text + " does not fit event " + propPath_);
        return;
      }
      case tkCollection:
        ReadItems(info.GetCollection(instance), v);
        return;
      case tkStrings:
        InvalidValue();
      case tkVariant:
        info.SetVariant(instance, VariantOf(v));
        return;
    }
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    Error(propLine_, "Error reading " + propPath_ + ": " + e.Message);
  }
}

void TReader::ReadItems(const TCollectionAccess& collection, const TLayoutValue& value) {
  if (value.Kind != TLayoutValueKind::Collection) InvalidValue();
  const AnsiString path = propPath_;
  collection.BeginUpdate();
  try {
    collection.Clear();
    for (std::size_t i = 0; i < value.CollectionItems.size(); ++i) {
      TPersistent* item = collection.Add();
      const AnsiString itemPath = path + "[" + std::to_string(i) + "]";
      for (const TLayoutProperty& prop : value.CollectionItems[i].Properties) ReadProperty(item, itemPath, prop);
    }
  } catch (...) {
    collection.EndUpdate();
    throw;
  }
  collection.EndUpdate();
}

void TReader::ReadStrings(const TStringsAccess& strings, const TLayoutValue& value) {
  if (value.Kind != TLayoutValueKind::List) InvalidValue();
  for (const TLayoutValue& item : value.Items)
    if (item.Kind != TLayoutValueKind::String && item.Kind != TLayoutValueKind::WideString) InvalidValue();
  strings.BeginUpdate();
  try {
    strings.Clear();
    for (const TLayoutValue& item : value.Items)
      strings.Add(item.Kind == TLayoutValueKind::String ? item.Text : WideToAnsi(item.Wide));
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TReader::DefineProperty(const AnsiString& name, const TReaderProc& readData, const TWriterProc&, bool) {
  if (defineValue_ == nullptr || defineHandled_ || !readData || !SameText(name, defineName_)) return;
  defineHandled_ = true;
  const std::vector<TLayoutValue> top{*defineValue_};
  const std::size_t depth = frames_.size();
  frames_.push_back(Frame{&top, 0});
  try {
    readData(*this);
  } catch (...) {
    frames_.resize(depth);
    throw;
  }
  frames_.resize(depth);
}

void TReader::DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData, const TStreamProc&, bool) {
  if (defineValue_ == nullptr || defineHandled_ || !readData || !SameText(name, defineName_)) return;
  defineHandled_ = true;
  if (defineValue_->Kind != TLayoutValueKind::Binary) InvalidValue();
  BytesStream stream(defineValue_->Text);
  readData(stream);
}

const TLayoutValue& TReader::TakeValue() {
  if (frames_.empty()) InvalidValue();
  Frame& frame = frames_.back();
  if (frame.Next >= frame.Values->size()) InvalidValue();
  return (*frame.Values)[frame.Next++];
}

Int64 TReader::ReadInteger() {
  const TLayoutValue& v = TakeValue();
  if (v.Kind != TLayoutValueKind::Integer) InvalidValue();
  return v.Int;
}

bool TReader::ReadBoolean() {
  const TLayoutValue& v = TakeValue();
  Int64 value = 0;
  if (v.Kind != TLayoutValueKind::Ident || !BooleanEnumInfo().ValueOf(v.Text, value)) InvalidValue();
  return value != 0;
}

Extended TReader::ReadFloat() {
  const TLayoutValue& v = TakeValue();
  if (v.Kind == TLayoutValueKind::Float) return v.Float;
  if (v.Kind == TLayoutValueKind::Integer) return static_cast<Extended>(v.Int);
  InvalidValue();
}

AnsiString TReader::ReadString() {
  const TLayoutValue& v = TakeValue();
  if (v.Kind == TLayoutValueKind::String) return v.Text;
  if (v.Kind == TLayoutValueKind::WideString) return WideToAnsi(v.Wide);
  InvalidValue();
}

WideString TReader::ReadWideString() {
  const TLayoutValue& v = TakeValue();
  if (v.Kind == TLayoutValueKind::WideString) return v.Wide;
  if (v.Kind == TLayoutValueKind::String) return AnsiToWide(v.Text);
  InvalidValue();
}

void TReader::SkipValue() { TakeValue(); }

Variant TReader::ReadVariant() { return VariantOf(TakeValue()); }

Variant TReader::VariantOf(const TLayoutValue& v) const {
  switch (v.Kind) {
    case TLayoutValueKind::Integer:
      if (v.Int >= INT32_MIN && v.Int <= INT32_MAX) return Variant(static_cast<int>(v.Int));
      return Variant(static_cast<long long>(v.Int));
    case TLayoutValueKind::Float:
      return Variant(static_cast<double>(v.Float));
    case TLayoutValueKind::String:
      return Variant(v.Text);
    case TLayoutValueKind::WideString:
      return Variant(v.Wide);
    case TLayoutValueKind::Ident:
      if (SameText(v.Text, "True")) return Variant(true);
      if (SameText(v.Text, "False")) return Variant(false);
      if (SameText(v.Text, "Null")) return Null();
      if (SameText(v.Text, "Unassigned")) return Variant();
      break;
    default:
      break;
  }
  InvalidValue();
}

AnsiString TReader::ReadIdent() {
  const TLayoutValue& v = TakeValue();
  if (v.Kind != TLayoutValueKind::Ident) InvalidValue();
  return v.Text;
}

void TReader::ReadListBegin() {
  const TLayoutValue& v = TakeValue();
  if (v.Kind != TLayoutValueKind::List) InvalidValue();
  frames_.push_back(Frame{&v.Items, 0});
}

bool TReader::EndOfList() { return frames_.empty() || frames_.back().Next >= frames_.back().Values->size(); }

void TReader::ReadListEnd() {
  if (frames_.size() < 2 || !EndOfList()) InvalidValue();
  frames_.pop_back();
}

void TReader::ReadCollection(const TCollectionAccess& collection) {
  const TLayoutValue& v = TakeValue();
  const AnsiString path = propPath_;
  const Integer line = propLine_;
  ReadItems(collection, v);
  propPath_ = path;
  propLine_ = line;
}

// ---- TWriter ----

namespace {

bool SameValue(const TLayoutValue& a, const TLayoutValue& b) {
  TLayoutObject x, y;
  x.Properties.push_back(TLayoutProperty{"V", a, 0});
  y.Properties.push_back(TLayoutProperty{"V", b, 0});
  return PrintLayout(x) == PrintLayout(y);
}

TLayoutValue StringsValue(const TStringsAccess& strings) {
  TLayoutValue v;
  v.Kind = TLayoutValueKind::List;
  for (Integer i = 0; i < strings.Count(); ++i) v.Items.push_back(TLayoutValue::OfString(strings.Get(i)));
  return v;
}

TLayoutValue OrdinalValue(const TPropInfo& info, Int64 value) {
  switch (info.Kind) {
    case tkChar:
      return TLayoutValue::OfString(AnsiString(1, static_cast<char>(value)));
    case tkWChar: {
      TLayoutValue v;
      v.Kind = TLayoutValueKind::WideString;
      v.Wide = WideString(1, static_cast<char16_t>(value));
      return v;
    }
    case tkEnumeration: {
      const AnsiString name = info.Enum->NameOf(value);
      return name.empty() ? TLayoutValue::OfInteger(value) : TLayoutValue::OfIdent(name);
    }
    case tkSet: {
      TLayoutValue v;
      v.Kind = TLayoutValueKind::Set;
      v.Names = SetElementNames(*info.Enum, value);
      return v;
    }
    case tkInteger:
      if (info.Enum != nullptr) {
        const AnsiString name = info.Enum->NameOf(value);
        if (!name.empty()) return TLayoutValue::OfIdent(name);
      }
      return TLayoutValue::OfInteger(value);
    default:
      return TLayoutValue::OfInteger(value);
  }
}

TLayoutValue FloatValueOf(const TPropInfo& info, Extended value) {
  switch (info.FloatType) {
    case ftSingle:
      return TLayoutValue::OfFloat(static_cast<float>(value));
    case ftDouble:
      return TLayoutValue::OfFloat(static_cast<double>(value));
    case ftExtended:
      break;
  }
  return TLayoutValue::OfFloat(value);
}

}  // namespace

AnsiString TWriter::WriteDescendent(TComponent* root, TComponent* ancestor) {
  root_ = root;
  ancestorRoot_ = ancestor;
  const TLayoutObject node = WriteComponent(root, ancestor);
  root_ = nullptr;
  ancestorRoot_ = nullptr;
  return PrintLayout(node);
}

TLayoutObject TWriter::WriteComponent(TComponent* component, TComponent* ancestor) {
  TLayoutObject node;
  node.Kind = ancestor != nullptr ? TLayoutObject::okInherited : TLayoutObject::okObject;
  node.Name = component->GetName();
  const TClassInfo* exact = ClassInfoOfType(typeid(*component));
  node.ClassName = exact != nullptr ? exact->Name : component->ClassName();
  component->IncludeState(csWriting);
  try {
    WriteProperties(component, ancestor, AnsiString(), node.Properties);
    // A part a component owns itself (not the root) has its counterpart among the parts of
    // the ancestor component, not in the ancestor's root.
    std::vector<TComponent*> ownParts;
    if (ancestor != nullptr && ancestor != ancestorRoot_)
      ancestor->GetChildren(
          [&](TComponent* child) {
            if (child->Owner() == ancestor) ownParts.push_back(child);
          },
          ancestorRoot_);
    component->GetChildren(
        [&](TComponent* child) {
          TComponent* childAncestor =
              ancestorRoot_ != nullptr && !child->GetName().empty() ? ancestorRoot_->FindComponent(child->GetName()) : nullptr;
          if (childAncestor == nullptr && child->Owner() == component && component != root_ && !child->GetName().empty())
            for (TComponent* part : ownParts)
              if (SameText(part->GetName(), child->GetName())) childAncestor = part;
          TLayoutObject childNode = WriteComponent(child, childAncestor);
          if (childAncestor != nullptr && childNode.Properties.empty() && childNode.Children.empty()) return;
          node.Children.push_back(std::move(childNode));
        },
        root_);
  } catch (...) {
    component->ExcludeState(csWriting);
    throw;
  }
  component->ExcludeState(csWriting);
  return node;
}

void TWriter::WriteProperties(TPersistent* instance, TPersistent* ancestor, const AnsiString& prefix,
                              std::vector<TLayoutProperty>& out) {
  const TClassInfo* cls = ClassInfoOf(instance);
  const TClassInfo* ancestorClass = ClassInfoOf(ancestor);
  if (cls != nullptr) {
    for (const TPropInfo* info : cls->AllProperties()) {
      if (info->Stored && !info->Stored(instance)) continue;
      // The ancestor is compared only through properties its own class has.
      TPersistent* counterpart = ancestorClass != nullptr && ancestorClass->FindProperty(info->Name) == info ? ancestor : nullptr;
      WriteProperty(instance, counterpart, *info, prefix, out);
    }
  }
  TPersistent* const savedAncestor = ancestor_;
  const AnsiString savedPrefix = prefix_;
  std::vector<TLayoutProperty>* const savedOut = out_;
  ancestor_ = ancestor;
  prefix_ = prefix;
  out_ = &out;
  try {
    instance->DefineProperties(*this);
  } catch (...) {
    ancestor_ = savedAncestor;
    prefix_ = savedPrefix;
    out_ = savedOut;
    throw;
  }
  ancestor_ = savedAncestor;
  prefix_ = savedPrefix;
  out_ = savedOut;
}

void TWriter::WriteProperty(TPersistent* instance, TPersistent* ancestor, const TPropInfo& info, const AnsiString& prefix,
                            std::vector<TLayoutProperty>& out) {
  const AnsiString name = prefix + info.Name;
  auto put = [&](TLayoutValue value) { out.push_back(TLayoutProperty{name, std::move(value), 0}); };
  switch (info.Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
      const Int64 value = info.GetOrd(instance);
      const bool differs = ancestor != nullptr ? value != info.GetOrd(ancestor) : !info.HasDefault || value != info.Default;
      if (differs) put(OrdinalValue(info, value));
      return;
    }
    case tkFloat: {
      const Extended value = info.GetFloat(instance);
      if (value != (ancestor != nullptr ? info.GetFloat(ancestor) : 0)) put(FloatValueOf(info, value));
      return;
    }
    case tkString: {
      const AnsiString value = info.GetStr(instance);
      if (value != (ancestor != nullptr ? info.GetStr(ancestor) : AnsiString())) put(TLayoutValue::OfString(value));
      return;
    }
    case tkWString: {
      const WideString value = info.GetWStr(instance);
      if (value != (ancestor != nullptr ? info.GetWStr(ancestor) : WideString())) {
        TLayoutValue v;
        v.Kind = TLayoutValueKind::WideString;
        v.Wide = value;
        put(std::move(v));
      }
      return;
    }
    case tkMethod: {
      const AnsiString value = info.GetMethodName(instance, root_);
      const AnsiString old = ancestor != nullptr ? info.GetMethodName(ancestor, ancestorRoot_) : AnsiString();
      if (value != old) put(TLayoutValue::OfIdent(value.empty() ? AnsiString("nil") : value));
      return;
    }
    case tkClass: {
      TObject* object = info.GetObject(instance);
      TObject* old = ancestor != nullptr ? info.GetObject(ancestor) : nullptr;
      if (!info.IsReference) {
        if (auto* sub = dynamic_cast<TPersistent*>(object))
          WriteProperties(sub, dynamic_cast<TPersistent*>(old), name + ".", out);
        return;
      }
      auto* target = dynamic_cast<TComponent*>(object);
      auto* oldTarget = dynamic_cast<TComponent*>(old);
      if (target != nullptr && target->GetName().empty()) return;  // cannot be named
      // Names relative to each side's root, so that the same sibling compares equal.
      auto relative = [](TComponent* c, TComponent* root) -> AnsiString {
        if (c == nullptr) return AnsiString();
        if (c == root) return AnsiString(1, '\1');
        return c->GetName();
      };
      if (relative(target, root_) == relative(oldTarget, ancestorRoot_)) return;
      put(TLayoutValue::OfIdent(target != nullptr ? ReferenceName(target) : AnsiString("nil")));
      return;
    }
    case tkCollection: {
      const TLayoutValue value = CollectionValue(info.GetCollection(instance));
      const bool differs = ancestor != nullptr ? !SameValue(value, CollectionValue(info.GetCollection(ancestor)))
                                               : !value.CollectionItems.empty();
      if (differs) put(value);
      return;
    }
    case tkVariant: {
      // Left out while Null or Unassigned, or as the ancestor has it.
      const Variant value = info.GetVariant(instance);
      const bool differs =
          ancestor != nullptr ? !SameValue(LayoutValueOf(value), LayoutValueOf(info.GetVariant(ancestor)))
                              : !VarIsNull(value) && !VarIsEmpty(value);
      if (differs) put(LayoutValueOf(value));
      return;
    }
    case tkStrings: {
      const TLayoutValue value = StringsValue(info.GetStrings(instance));
      const bool differs =
          ancestor != nullptr ? !SameValue(value, StringsValue(info.GetStrings(ancestor))) : !value.Items.empty();
      if (differs) out.push_back(TLayoutProperty{name + ".Strings", value, 0});
      return;
    }
  }
}

AnsiString TWriter::ReferenceName(TComponent* target) const {
  if (target == root_) return root_->GetName();
  TComponent* owner = target->Owner();
  if (owner == nullptr || owner == root_) return target->GetName();
  return owner->GetName() + "." + target->GetName();
}

TLayoutValue TWriter::CollectionValue(const TCollectionAccess& collection) {
  TLayoutValue value;
  value.Kind = TLayoutValueKind::Collection;
  for (Integer i = 0; i < collection.Count(); ++i) {
    TLayoutItem item;
    WriteProperties(collection.Item(i), nullptr, AnsiString(), item.Properties);
    value.CollectionItems.push_back(std::move(item));
  }
  return value;
}

void TWriter::DefineProperty(const AnsiString& name, const TReaderProc&, const TWriterProc& writeData, bool hasData) {
  if (!hasData || !writeData || out_ == nullptr) return;
  const std::size_t depth = frames_.size();
  frames_.emplace_back();
  try {
    writeData(*this);
  } catch (...) {
    frames_.resize(depth);
    throw;
  }
  std::vector<TLayoutValue> values = std::move(frames_.back());
  frames_.resize(depth);
  TLayoutValue value;
  if (values.size() == 1) {
    value = std::move(values[0]);
  } else {
    value.Kind = TLayoutValueKind::List;
    value.Items = std::move(values);
  }
  out_->push_back(TLayoutProperty{prefix_ + name, std::move(value), 0});
}

void TWriter::DefineBinaryProperty(const AnsiString& name, const TStreamProc&, const TStreamProc& writeData, bool hasData) {
  if (!hasData || !writeData || out_ == nullptr) return;
  BytesStream stream;
  writeData(stream);
  TLayoutValue value;
  value.Kind = TLayoutValueKind::Binary;
  value.Text = stream.Bytes();
  out_->push_back(TLayoutProperty{prefix_ + name, std::move(value), 0});
}

void TWriter::Put(TLayoutValue value) {
  if (frames_.empty()) throw EWriteError("Values are written only inside DefineProperty");
  frames_.back().push_back(std::move(value));
}

void TWriter::WriteInteger(Int64 value) { Put(TLayoutValue::OfInteger(value)); }
void TWriter::WriteBoolean(bool value) { Put(TLayoutValue::OfIdent(value ? "True" : "False")); }
void TWriter::WriteFloat(Extended value) { Put(TLayoutValue::OfFloat(value)); }
void TWriter::WriteString(const AnsiString& value) { Put(TLayoutValue::OfString(value)); }

void TWriter::WriteVariant(const Variant& value) {
  switch (value.VarType()) {
    case varEmpty:
      WriteIdent("Unassigned");
      return;
    case varNull:
      WriteIdent("Null");
      return;
    case varBoolean:
      WriteBoolean(value.AsBoolean());
      return;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      WriteInteger(value.AsInt64());
      return;
    case varSingle: case varDouble: case varCurrency: case varDate:
      WriteFloat(value.AsDouble());
      return;
    case varString:
      WriteString(value.AsString());
      return;
    case varOleStr:
      WriteWideString(value.AsWideString());
      return;
    default:
      throw EWriteError("Invalid property value");
  }
}

// A variant property's value as the same calls above write it.
TLayoutValue TWriter::LayoutValueOf(const Variant& value) {
  frames_.emplace_back();
  try {
    WriteVariant(value);
  } catch (...) {
    frames_.pop_back();
    throw;
  }
  TLayoutValue written = std::move(frames_.back().front());
  frames_.pop_back();
  return written;
}
void TWriter::WriteIdent(const AnsiString& value) { Put(TLayoutValue::OfIdent(value)); }

void TWriter::WriteWideString(const WideString& value) {
  TLayoutValue v;
  v.Kind = TLayoutValueKind::WideString;
  v.Wide = value;
  Put(std::move(v));
}

void TWriter::WriteListBegin() {
  if (frames_.empty()) throw EWriteError("Values are written only inside DefineProperty");
  frames_.emplace_back();
}

void TWriter::WriteListEnd() {
  if (frames_.size() < 2) throw EWriteError("WriteListEnd without WriteListBegin");
  TLayoutValue list;
  list.Kind = TLayoutValueKind::List;
  list.Items = std::move(frames_.back());
  frames_.pop_back();
  Put(std::move(list));
}

void TWriter::WriteCollection(const TCollectionAccess& collection) { Put(CollectionValue(collection)); }

bool TWriter::SameCollection(const TCollectionAccess& collection, const TCollectionAccess& ancestorCollection) {
  const TLayoutValue own = CollectionValue(collection);
  if (ancestorRoot_ == nullptr) return SameValue(own, CollectionValue(ancestorCollection));
  TComponent* const savedRoot = root_;
  root_ = ancestorRoot_;
  TLayoutValue old;
  try {
    old = CollectionValue(ancestorCollection);
  } catch (...) {
    root_ = savedRoot;
    throw;
  }
  root_ = savedRoot;
  return SameValue(own, old);
}

AnsiString ComponentToLayout(TComponent* root, TComponent* ancestor) {
  TWriter writer;
  return writer.WriteDescendent(root, ancestor);
}
