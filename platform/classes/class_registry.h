// The class registry: the classes that layouts may name, each with its factory, its parent
// class, its published properties and the methods that events may be bound to.
//
// Registration (once per class, before layouts naming it are read; GUI thread only):
//
//   RegisterClass<TButton>("TButton")
//       .Property("Caption", &TButton::GetCaption, &TButton::SetCaption)
//       .Property("Default", &TButton::GetDefault, &TButton::SetDefault, false)
//       .Enum("Align", &TControl::GetAlign, &TControl::SetAlign, kAlignNames, alNone)
//       .Event("OnClick", &TControl::OnClick);
//   RegisterClass<TfrmMain>("TfrmMain").Method("btnOKClick", &TfrmMain::btnOKClick);
//
// The parent class is the nearest C++ base class that is registered, so register base
// classes first. A class's properties follow its parent's, in registration order; one
// registered again under an inherited name replaces the parent's in place, unless Publish
// moves it to the class's own place. Names of
// classes, properties and methods compare without regard to ASCII case.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/classes/component.h"
#include "platform/classes/properties.h"
#include "platform/rtl/exceptions.h"

// A layout names a class that is not registered.
class EClassNotFound : public EReadError {
 public:
  using EReadError::EReadError;
};

// Creates a component owned by owner. With a null owner the caller owns the result and
// must take it into a std::unique_ptr at once.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

struct TClassInfo {
  AnsiString Name;
  const TClassInfo* Parent = nullptr;     // nearest registered base class; nullptr at the top
  const std::type_info* Type = nullptr;   // the C++ class
  TComponentFactory Create;               // set for components; empty for other classes
  std::vector<TPropInfo> Properties;      // this class's own, in registration order
  std::vector<TMethodInfo> Methods;       // this class's own
  std::vector<AnsiString> Hidden;         // inherited properties this class does not publish

  // The property with that name, searched here and then in the parents; nullptr if none.
  const TPropInfo* FindProperty(const AnsiString& name) const;
  // Every property, the top parent's first; an overriding property takes its base's place,
  // one published again with Publish the place it has in its own class.
  std::vector<const TPropInfo*> AllProperties() const;
  // The method with that name, here or in a parent; nullptr if none.
  const TMethodInfo* FindMethod(const AnsiString& name) const;
  // True when this is cls or derives from it.
  bool InheritsFrom(const TClassInfo* cls) const;
};

// The registered class of that C++ type exactly; nullptr when unregistered.
const TClassInfo* ClassInfoOfType(const std::type_info& type);
// The registered class of object, or of its nearest registered C++ base class; nullptr
// when none (or for a null object).
const TClassInfo* ClassInfoOf(const TObject* object);
// The registered class named name; nullptr when none.
const TClassInfo* GetClass(const AnsiString& name);
// As GetClass, but raises EClassNotFound "Class <name> not found" when none.
const TClassInfo* FindClass(const AnsiString& name);

namespace classreg {

// Registers type under name with its factory (may be empty) and returns its record. The
// same type registered again keeps its record (and its name). Raises EStreamError "A class
// named <name> already exists" when another type has the name.
TClassInfo& Register(const std::type_info& type, const AnsiString& name, TComponentFactory create);

template <class T>
TComponentFactory FactoryOf() {
  if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*> &&
                !std::is_abstract_v<T>) {
    return [](TComponent* owner) -> TComponent* { return new T(owner); };  // owned by owner
  } else {
    return nullptr;
  }
}

template <class T>
T* Cast(TObject* object) {
  return static_cast<T*>(object);  // the reader only passes instances of the class
}

}  // namespace classreg

// Fluent declaration of a registered class's properties and methods. T is the class whose
// accessors are given; they may be members of T or of its bases.
template <class T>
class TClassBuilder {
 public:
  explicit TClassBuilder(TClassInfo& info) : info_(info) {}

  TClassInfo& Info() { return info_; }
  // An inherited property this class does not publish: layouts naming it are refused and it
  // is never written (a class of this class's own may publish it again).
  TClassBuilder& Hide(const AnsiString& name) {
    info_.Hidden.push_back(name);
    return *this;
  }

  // An inherited property this class publishes in its own order: it takes this place among
  // the class's properties, as one declared here would, instead of its base's place (a base
  // here may hold what its counterpart on the platform keeps unpublished). The base's
  // accessors, default and storage come along; Stored may follow to change the storage.
  TClassBuilder& Publish(const AnsiString& name) {
    const TPropInfo* inherited = info_.Parent != nullptr ? info_.Parent->FindProperty(name) : nullptr;
    if (inherited == nullptr) throw EStreamError("Property %s does not exist", {name});
    info_.Properties.push_back(*inherited);
    info_.Properties.back().OwnPlace = true;
    return *this;
  }

  // A property whose kind follows from the getter's type: bool, char, char16_t, integers,
  // floating point, AnsiString, WideString, Variant, or a pointer to a TComponent class (a reference
  // to another component, fixed up by name after loading). Enumerations and sets use Enum
  // and Set. Without a default (nodefault) an ordinal value is always written.
  template <class G, class S>
  TClassBuilder& Property(const AnsiString& name, G get, S set) {
    AddValueProperty(name, get, set);
    info_.Properties.back().HasDefault = false;
    if (IsNonOrdinal(info_.Properties.back().Kind)) info_.Properties.back().HasDefault = true;
    return *this;
  }
  template <class G, class S, class D>
  TClassBuilder& Property(const AnsiString& name, G get, S set, D defaultValue) {
    AddValueProperty(name, get, set);
    info_.Properties.back().Default = static_cast<Int64>(defaultValue);
    return *this;
  }
  // A public field (with an optional default).
  template <class V, class C>
  TClassBuilder& Field(const AnsiString& name, V C::*field) {
    return Property(name, FieldGet(field), FieldSet(field));
  }
  template <class V, class C, class D>
  TClassBuilder& Field(const AnsiString& name, V C::*field, D defaultValue) {
    return Property(name, FieldGet(field), FieldSet(field), defaultValue);
  }

  // An enumeration written by value name. REQUIRES info to live as long as the registry.
  template <class G, class S, class D>
  TClassBuilder& Enum(const AnsiString& name, G get, S set, const TEnumInfo& info, D defaultValue) {
    AddOrdinal(name, tkEnumeration, get, set, static_cast<Int64>(defaultValue));
    info_.Properties.back().Enum = &info;
    return *this;
  }
  // A set of flags written as [a, b]; info gives each flag's mask. REQUIRES info to live as
  // long as the registry.
  template <class G, class S, class D>
  TClassBuilder& Set(const AnsiString& name, G get, S set, const TEnumInfo& info, D defaultValue) {
    AddOrdinal(name, tkSet, get, set, static_cast<Int64>(defaultValue));
    info_.Properties.back().Enum = &info;
    return *this;
  }

  // A sub-object owned by the instance (a font, a title), written as Name.Prop = value.
  template <class G>
  TClassBuilder& Object(const AnsiString& name, G get) {
    TPropInfo& p = Add(name, tkClass);
    p.GetObject = [get](TObject* o) -> TObject* { return std::invoke(get, classreg::Cast<T>(o)); };
    return *this;
  }

  // A collection owned by the instance, written as Name = <item ... end>. The collection
  // class needs Count(), Items(i), Add(), Clear(), BeginUpdate() and EndUpdate().
  template <class G>
  TClassBuilder& Collection(const AnsiString& name, G get) {
    TPropInfo& p = Add(name, tkCollection);
    p.GetCollection = [get](TObject* o) { return CollectionAccessOf(std::invoke(get, classreg::Cast<T>(o))); };
    return *this;
  }

  // A string list owned by the instance, written as Name.Strings = ('a' 'b'). The list
  // class needs Count(), Strings(i) or Get(i), Add(s), Clear(), BeginUpdate(), EndUpdate().
  template <class G>
  TClassBuilder& Strings(const AnsiString& name, G get) {
    TPropInfo& p = Add(name, tkStrings);
    p.GetStrings = [get](TObject* o) { return StringsAccessOf(std::invoke(get, classreg::Cast<T>(o))); };
    return *this;
  }

  // An event: a public std::function member, bound by the reader to a method of the
  // layout's root named in the layout.
  template <class Sig, class C>
  TClassBuilder& Event(const AnsiString& name, std::function<Sig> C::*member) {
    TPropInfo& p = Add(name, tkMethod);
    p.GetMethodName = [member](TObject* o, TObject* root) -> AnsiString {
      const auto& f = classreg::Cast<T>(o)->*member;
      const auto* bound = f.template target<TBoundMethod<Sig>>();
      return bound != nullptr && bound->Data == root ? bound->Name : AnsiString();
    };
    p.SetMethod = [member](TObject* o, const std::any& method) {
      const auto* bound = std::any_cast<TBoundMethod<Sig>>(&method);
      if (bound == nullptr) return false;
      classreg::Cast<T>(o)->*member = *bound;
      return true;
    };
    p.ClearMethod = [member](TObject* o) { classreg::Cast<T>(o)->*member = nullptr; };
    return *this;
  }

  // An event kept behind accessors (its setter reacts to a new handler at once).
  template <class Sig, class C>
  TClassBuilder& Event(const AnsiString& name, const std::function<Sig>& (C::*get)() const,
                       void (C::*set)(std::function<Sig>)) {
    TPropInfo& p = Add(name, tkMethod);
    p.GetMethodName = [get](TObject* o, TObject* root) -> AnsiString {
      const auto* bound = (classreg::Cast<T>(o)->*get)().template target<TBoundMethod<Sig>>();
      return bound != nullptr && bound->Data == root ? bound->Name : AnsiString();
    };
    p.SetMethod = [set](TObject* o, const std::any& method) {
      const auto* bound = std::any_cast<TBoundMethod<Sig>>(&method);
      if (bound == nullptr) return false;
      (classreg::Cast<T>(o)->*set)(*bound);
      return true;
    };
    p.ClearMethod = [set](TObject* o) { (classreg::Cast<T>(o)->*set)(nullptr); };
    return *this;
  }

  // A method of T that events may name.
  template <class R, class C, class... Args>
  TClassBuilder& Method(const AnsiString& name, R (C::*method)(Args...)) {
    static_assert(std::is_base_of_v<C, T>);
    info_.Methods.push_back(TMethodInfo{name, [name, method](TObject* instance) {
                                          T* self = classreg::Cast<T>(instance);
                                          TBoundMethod<R(Args...)> bound;
                                          bound.Data = instance;
                                          bound.Name = name;
                                          bound.Call = [self, method](Args... args) -> R {
                                            return (self->*method)(std::forward<Args>(args)...);
                                          };
                                          return std::any(std::move(bound));
                                        }});
    return *this;
  }

  // The last property is written only when pred(instance) is true.
  template <class P>
  TClassBuilder& Stored(P pred) {
    info_.Properties.back().Stored = [pred](TObject* o) { return static_cast<bool>(std::invoke(pred, classreg::Cast<T>(o))); };
    return *this;
  }

 private:
  static bool IsNonOrdinal(TTypeKind kind) {
    return kind == tkFloat || kind == tkString || kind == tkWString || kind == tkClass || kind == tkVariant;
  }

  template <class V, class C>
  static auto FieldGet(V C::*field) {
    return [field](T* o) -> V { return o->*field; };
  }
  template <class V, class C>
  static auto FieldSet(V C::*field) {
    return [field](T* o, V v) { o->*field = v; };
  }

  TPropInfo& Add(const AnsiString& name, TTypeKind kind) {
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    info_.Properties.push_back(std::move(p));
    return info_.Properties.back();
  }

  template <class G, class S>
  void AddOrdinal(const AnsiString& name, TTypeKind kind, G get, S set, Int64 defaultValue) {
    using V = std::decay_t<std::invoke_result_t<G, T*>>;
    TPropInfo& p = Add(name, kind);
    p.GetOrd = [get](TObject* o) { return static_cast<Int64>(std::invoke(get, classreg::Cast<T>(o))); };
    p.SetOrd = [set](TObject* o, Int64 v) { std::invoke(set, classreg::Cast<T>(o), static_cast<V>(v)); };
    p.Default = defaultValue;
  }

  template <class G, class S>
  void AddValueProperty(const AnsiString& name, G get, S set) {
    using V = std::decay_t<std::invoke_result_t<G, T*>>;
    if constexpr (std::is_same_v<V, bool>) {
      AddOrdinal(name, tkEnumeration, get, set, 0);
      info_.Properties.back().Enum = &BooleanEnumInfo();
    } else if constexpr (std::is_same_v<V, char>) {
      TPropInfo& p = Add(name, tkChar);
      p.GetOrd = [get](TObject* o) -> Int64 { return static_cast<Byte>(std::invoke(get, classreg::Cast<T>(o))); };
      p.SetOrd = [set](TObject* o, Int64 v) { std::invoke(set, classreg::Cast<T>(o), static_cast<char>(v)); };
    } else if constexpr (std::is_same_v<V, char16_t>) {
      AddOrdinal(name, tkWChar, get, set, 0);
    } else if constexpr (std::is_integral_v<V>) {
      AddOrdinal(name, sizeof(V) <= 4 ? tkInteger : tkInt64, get, set, 0);
    } else if constexpr (std::is_floating_point_v<V>) {
      TPropInfo& p = Add(name, tkFloat);
      p.FloatType = sizeof(V) == sizeof(float) ? ftSingle : sizeof(V) == sizeof(double) ? ftDouble : ftExtended;
      p.GetFloat = [get](TObject* o) { return static_cast<Extended>(std::invoke(get, classreg::Cast<T>(o))); };
      p.SetFloat = [set](TObject* o, Extended v) { std::invoke(set, classreg::Cast<T>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, AnsiString>) {
      TPropInfo& p = Add(name, tkString);
      p.GetStr = [get](TObject* o) -> AnsiString { return std::invoke(get, classreg::Cast<T>(o)); };
      p.SetStr = [set](TObject* o, const AnsiString& v) { std::invoke(set, classreg::Cast<T>(o), v); };
    } else if constexpr (std::is_same_v<V, WideString>) {
      TPropInfo& p = Add(name, tkWString);
      p.GetWStr = [get](TObject* o) -> WideString { return std::invoke(get, classreg::Cast<T>(o)); };
      p.SetWStr = [set](TObject* o, const WideString& v) { std::invoke(set, classreg::Cast<T>(o), v); };
    } else if constexpr (std::is_same_v<V, Variant>) {
      TPropInfo& p = Add(name, tkVariant);
      p.GetVariant = [get](TObject* o) -> Variant { return std::invoke(get, classreg::Cast<T>(o)); };
      p.SetVariant = [set](TObject* o, const Variant& v) { std::invoke(set, classreg::Cast<T>(o), v); };
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TComponent, std::remove_pointer_t<V>>) {
      using Target = std::remove_pointer_t<V>;
      TPropInfo& p = Add(name, tkClass);
      p.IsReference = true;
      p.GetObject = [get](TObject* o) -> TObject* { return std::invoke(get, classreg::Cast<T>(o)); };
      p.SetObject = [set](TObject* o, TObject* v) { std::invoke(set, classreg::Cast<T>(o), dynamic_cast<Target*>(v)); };
      p.AcceptsObject = [](TObject* v) { return v == nullptr || dynamic_cast<Target*>(v) != nullptr; };
    } else {
      static_assert(sizeof(V) == 0, "use Enum, Set, Object, Collection or Strings for this property");
    }
  }

  TClassInfo& info_;  // the record being filled
};

// Registers T under name (default: T's C++ class name) and returns the builder of its
// properties. T's parent is its nearest registered C++ base class.
template <class T>
TClassBuilder<T> RegisterClass(const AnsiString& name = AnsiString()) {
  static_assert(std::is_base_of_v<TPersistent, T>, "layouts store persistent objects only");
  TClassInfo& info = classreg::Register(typeid(T), name.empty() ? ClassNameOf(typeid(T)) : name, classreg::FactoryOf<T>());
  return TClassBuilder<T>(info);
}

// Registers each class under its C++ class name, in the order given.
template <class... Ts>
void RegisterClasses() {
  (RegisterClass<Ts>(), ...);
}
