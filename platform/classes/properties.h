// Published properties: the description of one stored property of a class, with type-erased
// accessors, so that the layout reader and writer can get and set any registered property
// of any object by name. Classes declare their properties through the builder in
// class_registry.h; this header holds what a property is and the value conversions.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

class TComponent;
class TPersistent;

enum TTypeKind {
  tkInteger,      // 32-bit integer
  tkInt64,        // 64-bit integer
  tkChar,         // one 8-bit character
  tkWChar,        // one UTF-16 unit
  tkEnumeration,  // a named value; Boolean is the enumeration False, True
  tkSet,          // bit flags over an enumeration
  tkFloat,        // Single, Double or Extended
  tkString,       // AnsiString
  tkWString,      // WideString
  tkClass,        // a sub-object written with its own properties, or a component reference
  tkMethod,       // an event bound to a method of the layout's root
  tkCollection,   // a collection written as <item ... end>
  tkStrings,      // a string list written as Name.Strings = ('a' 'b')
  tkVariant,      // a value of any simple kind, written as that kind (Null and Unassigned by name)
};

enum TFloatType { ftSingle, ftDouble, ftExtended };

// Names of an enumeration's values, or of a set's flags, with their numeric values (the
// flag masks for a set). Names compare without regard to ASCII case when read.
struct TEnumInfo {
  std::vector<std::pair<AnsiString, Int64>> Values;

  TEnumInfo() = default;
  TEnumInfo(std::initializer_list<std::pair<AnsiString, Int64>> values) : Values(values) {}
  // Values numbered 0, 1, 2... in the order given.
  static TEnumInfo Sequential(std::initializer_list<AnsiString> names);
  // Flags 1, 2, 4... in the order given.
  static TEnumInfo Flags(std::initializer_list<AnsiString> names);

  // The name of value; empty when it has none.
  AnsiString NameOf(Int64 value) const;
  // Finds name; false when the enumeration has no such value.
  bool ValueOf(const AnsiString& name, Int64& value) const;
};

// False and True.
const TEnumInfo& BooleanEnumInfo();

// A std::function stored in an event that remembers which method of which object it calls,
// so that the writer can name it. The reader creates these when it binds an event; an event
// assigned any other callable is not written.
template <class Sig>
struct TBoundMethod;

template <class R, class... Args>
struct TBoundMethod<R(Args...)> {
  TObject* Data = nullptr;         // the object whose method is called (the layout's root)
  AnsiString Name;                 // the method's registered name
  std::function<R(Args...)> Call;  // calls the method on Data

  R operator()(Args... args) const { return Call(std::forward<Args>(args)...); }
};

// A method that layouts may name in events: Bind makes, for an instance of the class that
// registered it, a std::any holding the TBoundMethod of the method's signature.
struct TMethodInfo {
  AnsiString Name;
  std::function<std::any(TObject* instance)> Bind;
};

// Access to a collection property's items, whatever the collection's class (the reader adds
// and clears, the writer walks).
struct TCollectionAccess {
  std::function<Integer()> Count;
  std::function<TPersistent*(Integer index)> Item;
  std::function<TPersistent*()> Add;  // a new item at the end
  std::function<void()> Clear;
  std::function<void()> BeginUpdate;
  std::function<void()> EndUpdate;
};

// Access to a string list property's lines.
struct TStringsAccess {
  std::function<Integer()> Count;
  std::function<AnsiString(Integer index)> Get;
  std::function<void(const AnsiString& line)> Add;
  std::function<void()> Clear;
  std::function<void()> BeginUpdate;
  std::function<void()> EndUpdate;
};

// The access to a collection of any class with Count(), Items(i), Add(), Clear(),
// BeginUpdate() and EndUpdate().
template <class C>
TCollectionAccess CollectionAccessOf(C* c) {
  TCollectionAccess a;
  a.Count = [c] { return static_cast<Integer>(c->Count()); };
  a.Item = [c](Integer i) -> TPersistent* { return c->Items(i); };
  a.Add = [c]() -> TPersistent* { return c->Add(); };
  a.Clear = [c] { c->Clear(); };
  a.BeginUpdate = [c] { c->BeginUpdate(); };
  a.EndUpdate = [c] { c->EndUpdate(); };
  return a;
}

// The access to a string list of any class with Count(), Strings(i) or Get(i), Add(s),
// Clear(), BeginUpdate() and EndUpdate().
template <class S>
TStringsAccess StringsAccessOf(S* s) {
  TStringsAccess a;
  a.Count = [s] { return static_cast<Integer>(s->Count()); };
  a.Get = [s](Integer i) -> AnsiString {
    if constexpr (requires { s->Strings(i); })
      return s->Strings(i);
    else
      return s->Get(i);
  };
  a.Add = [s](const AnsiString& line) { s->Add(line); };
  a.Clear = [s] { s->Clear(); };
  a.BeginUpdate = [s] { s->BeginUpdate(); };
  a.EndUpdate = [s] { s->EndUpdate(); };
  return a;
}

// One published property. Only the accessors of the property's kind are set.
struct TPropInfo {
  AnsiString Name;
  TTypeKind Kind = tkInteger;

  // tkInteger, tkInt64, tkChar, tkWChar, tkEnumeration, tkSet.
  std::function<Int64(TObject*)> GetOrd;
  std::function<void(TObject*, Int64)> SetOrd;
  const TEnumInfo* Enum = nullptr;  // tkEnumeration, tkSet: the names; tkInteger: optional names
                                    // (colours) read and written in place of numbers

  // tkFloat.
  std::function<Extended(TObject*)> GetFloat;
  std::function<void(TObject*, Extended)> SetFloat;
  TFloatType FloatType = ftDouble;  // decides the digits written

  // tkString.
  std::function<AnsiString(TObject*)> GetStr;
  std::function<void(TObject*, const AnsiString&)> SetStr;

  // tkWString.
  std::function<WideString(TObject*)> GetWStr;
  std::function<void(TObject*, const WideString&)> SetWStr;

  // tkClass. IsReference: the value is a component named by the layout and SetObject is
  // set; otherwise the object is owned by the instance and read property by property.
  std::function<TObject*(TObject*)> GetObject;
  std::function<void(TObject*, TObject*)> SetObject;
  std::function<bool(TObject*)> AcceptsObject;  // references: target of the right class
  bool IsReference = false;

  // tkMethod: the bound method's name ("" when unset or not a named method of root), and
  // binding a method produced by TMethodInfo::Bind (false: the signatures differ).
  std::function<AnsiString(TObject*, TObject* root)> GetMethodName;
  std::function<bool(TObject*, const std::any&)> SetMethod;
  std::function<void(TObject*)> ClearMethod;

  // tkVariant.
  std::function<Variant(TObject*)> GetVariant;
  std::function<void(TObject*, const Variant&)> SetVariant;

  // tkCollection, tkStrings.
  std::function<TCollectionAccess(TObject*)> GetCollection;
  std::function<TStringsAccess(TObject*)> GetStrings;

  // Ordinal default: the writer leaves out a value equal to it. HasDefault false
  // (nodefault) writes the value always.
  Int64 Default = 0;
  bool HasDefault = true;
  // When set and false for an instance, the property is not written.
  std::function<bool(TObject*)> Stored;
  // An inherited property published again in the order of the class that does so, instead
  // of at the place its base gave it (see TClassBuilder::Publish).
  bool OwnPlace = false;
};

// The names of the flags set in value, in the enumeration's order. Bits without a name
// are not listed.
std::vector<AnsiString> SetElementNames(const TEnumInfo& info, Int64 value);
