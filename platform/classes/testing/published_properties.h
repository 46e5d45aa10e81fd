// A table check of published properties for the tests of every library: each row names a
// property of a component (or of an object or collection item it owns) with a value that
// is not its default, and the check proves that a layout carries it: the property is
// registered, it is left out at its default, it is written once set, and the written
// layout read into a fresh component gives the same value and writes the same text again.
//
//   const TPublishedCase kGrid[] = {
//       {"EvenRowColor", "clRed"},
//       {"EvenRowColor", "clWindow", kStoredWhenAssigned},  // equal to the default, yet set
//       {"Columns[0].Footer.WordWrap", "True", kStored, "Columns = <item FieldName = 'A' %s end>"},
//   };
//   for (const TPublishedCase& row : kGrid) ExpectPublished("TDBGridEh", row);
//
// Header only; the including test links GoogleTest and the libraries whose classes it names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/classes/layout_text.h"
#include "platform/rtl/strings.h"

// When a layout holds the property.
enum TStoredRule {
  kStored,              // left out at the default, written once set to the row's value
  kStoredWhenAssigned,  // the row's value equals the default, yet setting it stores it
  kNotStored,           // never written, even when set (the row's value may be the default)
  kAlwaysStored,        // written also at the default
  kDefined,             // as kStored, but written by the object itself, not registered
};

struct TPublishedCase {
  const char* Path;   // "Flat", "Footer.WordWrap", "Columns[0].Footer.WordWrap"
  const char* Value;  // the value as the layout writes it: "True", "clRed", "[alopInsertEh]"
  TStoredRule Rule = kStored;
  // Layout lines the host needs; "%s" marks where the property's line goes (at the end
  // when absent). Inside a collection item the line is the path after the last "].".
  const char* Base = "";
};

namespace published_detail {

inline AnsiString Replace(AnsiString text, const AnsiString& what, const AnsiString& with) {
  const std::size_t at = text.find(what);
  if (at == AnsiString::npos) return text + "\n" + with;
  return text.replace(at, what.size(), with);
}

// Where forms exist, the component under test sits on a form, as layouts hold it (a
// composite control's own parts are then not children of the layout); elsewhere it is the
// layout's root.
inline bool OnForm() { return GetClass("TForm") != nullptr; }

inline AnsiString HostText(const AnsiString& className, const AnsiString& body) {
  if (!OnForm()) return "object Host: " + className + "\n" + body + "\nend\n";
  return "object Root: TForm\n  object Host: " + className + "\n" + body + "\n  end\nend\n";
}

// Reads text into a new root; the component under test is HostOf(root).
inline std::unique_ptr<TComponent> ReadHost(const AnsiString& className, const AnsiString& text) {
  const TClassInfo* cls = FindClass(OnForm() ? AnsiString("TForm") : className);
  std::unique_ptr<TComponent> root(cls->Create(nullptr));
  TReader reader(text, "host");
  reader.ReadRootComponent(root.get());
  return root;
}

inline TComponent* HostOf(TComponent* root) { return OnForm() ? root->FindComponent("Host") : root; }

// The written properties of the component under test.
inline const std::vector<TLayoutProperty>& HostProperties(const TLayoutObject& tree) {
  if (OnForm())
    for (const TLayoutObject& child : tree.Children)
      if (SameText(child.Name, "Host")) return child.Properties;
  return tree.Properties;
}

// The written value of path ("Columns[0].Footer.WordWrap") in props, or nullptr.
inline const TLayoutValue* FindWritten(const std::vector<TLayoutProperty>& props, const AnsiString& path) {
  for (const TLayoutProperty& p : props) {
    if (SameText(p.Name, path)) return &p.Value;
    const AnsiString head = p.Name + "[";
    if (path.size() > head.size() && SameText(path.substr(0, head.size()), head) &&
        p.Value.Kind == TLayoutValueKind::Collection) {
      const std::size_t close = path.find(']', head.size());
      if (close == AnsiString::npos || close + 2 > path.size()) continue;
      const std::size_t index = std::strtoul(path.substr(head.size(), close - head.size()).c_str(), nullptr, 10);
      if (index >= p.Value.CollectionItems.size()) return nullptr;
      return FindWritten(p.Value.CollectionItems[index].Properties, path.substr(close + 2));
    }
  }
  return nullptr;
}

// value with the properties of every collection item in name order: a layout may give them
// in any order, the writer gives them in registration order.
inline TLayoutValue Normalized(TLayoutValue value) {
  for (TLayoutItem& item : value.CollectionItems) {
    for (TLayoutProperty& p : item.Properties) p.Value = Normalized(p.Value);
    std::sort(item.Properties.begin(), item.Properties.end(),
              [](const TLayoutProperty& a, const TLayoutProperty& b) { return UpperCase(a.Name) < UpperCase(b.Name); });
  }
  return value;
}

// The printed form of a value, to compare values written by different texts.
inline AnsiString Printed(const TLayoutValue& value) {
  TLayoutObject o;
  o.ClassName = "T";
  o.Properties.push_back(TLayoutProperty{"V", Normalized(value), 0});
  return PrintLayout(o);
}

// The object that holds the last part of path, reached through registered sub-objects and
// collection items of host; nullptr when a step is not registered.
inline TObject* Holder(TObject* host, const AnsiString& path, AnsiString& last) {
  TObject* object = host;
  AnsiString rest = path;
  for (;;) {
    const std::size_t dot = rest.find('.');
    if (dot == AnsiString::npos) {
      last = rest;
      return object;
    }
    AnsiString step = rest.substr(0, dot);
    rest = rest.substr(dot + 1);
    Integer index = -1;
    if (const std::size_t open = step.find('['); open != AnsiString::npos) {
      index = std::atoi(step.c_str() + open + 1);
      step = step.substr(0, open);
    }
    const TClassInfo* cls = ClassInfoOf(object);
    const TPropInfo* info = cls != nullptr ? cls->FindProperty(step) : nullptr;
    if (info == nullptr) return nullptr;
    if (info->Kind == tkStrings && index < 0 && SameText(rest, "Strings")) {
      last = step;  // a string list is written as Name.Strings
      return object;
    }
    if (index >= 0) {
      if (info->Kind != tkCollection) return nullptr;
      const TCollectionAccess items = info->GetCollection(object);
      if (index >= items.Count()) return nullptr;
      object = items.Item(index);
    } else {
      if (info->Kind != tkClass || info->IsReference) return nullptr;
      object = info->GetObject(object);
    }
    if (object == nullptr) return nullptr;
  }
}

// The value of an ordinal, float or string property of object as text; empty for other
// kinds (compared through the written layout instead).
inline AnsiString ValueText(const TPropInfo& info, TObject* object) {
  switch (info.Kind) {
    case tkInteger: case tkInt64: case tkChar: case tkWChar: case tkEnumeration: case tkSet:
      return std::to_string(info.GetOrd(object));
    case tkFloat: {
      char text[64];
      std::snprintf(text, sizeof text, "%.21Lg", info.GetFloat(object));
      return text;
    }
    case tkString:
      return info.GetStr(object);
    case tkWString: {
      AnsiString bytes;
      for (char16_t c : info.GetWStr(object)) bytes += std::to_string(static_cast<int>(c)) + ",";
      return bytes;
    }
    default:
      return AnsiString();
  }
}

// The line the row adds inside its innermost collection item.
inline AnsiString LocalPath(const AnsiString& path) {
  const std::size_t close = path.rfind("].");
  return close == AnsiString::npos ? path : path.substr(close + 2);
}

}  // namespace published_detail

// Checks one row against hostClass (a registered component class).
inline void ExpectPublished(const AnsiString& hostClass, const TPublishedCase& row) {
  using namespace published_detail;
  SCOPED_TRACE(hostClass + "." + row.Path + " = " + row.Value);
  const AnsiString path = row.Path;
  const AnsiString baseText = HostText(hostClass, Replace(row.Base, "%s", ""));
  const AnsiString setText = HostText(hostClass, Replace(row.Base, "%s", LocalPath(path) + " = " + row.Value));

  std::unique_ptr<TComponent> base;
  ASSERT_NO_THROW(base = ReadHost(hostClass, baseText)) << baseText;
  AnsiString name;
  TObject* holder = Holder(HostOf(base.get()), path, name);
  ASSERT_NE(holder, nullptr) << "no registered road to " << path;
  if (row.Rule != kDefined) {
    const TClassInfo* cls = ClassInfoOf(holder);
    ASSERT_NE(cls, nullptr);
    EXPECT_NE(cls->FindProperty(name), nullptr) << name << " is not registered for " << cls->Name;
  }

  // At the default.
  const AnsiString baseWritten = ComponentToLayout(base.get());
  const TLayoutObject baseTree = ParseLayout(baseWritten, "base");
  const bool atDefault = FindWritten(HostProperties(baseTree), path) != nullptr;
  EXPECT_EQ(atDefault, row.Rule == kAlwaysStored) << baseWritten;

  // Set, written, read back.
  std::unique_ptr<TComponent> set;
  ASSERT_NO_THROW(set = ReadHost(hostClass, setText)) << setText;
  const AnsiString written = ComponentToLayout(set.get());
  const TLayoutObject writtenTree = ParseLayout(written, "set");
  const TLayoutValue* value = FindWritten(HostProperties(writtenTree), path);
  if (row.Rule == kNotStored) {
    EXPECT_EQ(value, nullptr) << written;
  } else {
    ASSERT_NE(value, nullptr) << "not written:\n" << written;
    const TLayoutObject givenTree = ParseLayout(setText, "given");
    const TLayoutValue* given = FindWritten(HostProperties(givenTree), path);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(Printed(*value), Printed(*given)) << written;
  }
  // The value set, as the registry reads it; the component goes before the written layout
  // is read, for classes whose names are process-wide (sessions).
  AnsiString setName;
  TObject* setHolder = Holder(HostOf(set.get()), path, setName);
  ASSERT_NE(setHolder, nullptr);
  const TClassInfo* cls = ClassInfoOf(setHolder);
  const TPropInfo* info = cls != nullptr ? cls->FindProperty(setName) : nullptr;
  const AnsiString setValue = info != nullptr ? ValueText(*info, setHolder) : AnsiString();
  set.reset();

  std::unique_ptr<TComponent> again;
  ASSERT_NO_THROW(again = ReadHost(hostClass, written)) << written;
  EXPECT_EQ(ComponentToLayout(again.get()), written);

  // The value read back through the registry equals the value set.
  AnsiString againName;
  TObject* againHolder = Holder(HostOf(again.get()), path, againName);
  ASSERT_NE(againHolder, nullptr);
  if (info == nullptr || row.Rule == kNotStored) return;
  EXPECT_EQ(ValueText(*info, againHolder), setValue);
}

// Every property that cls registers itself (not through its parents) is one the table
// lists: what the registry carries and what the table checks are the same names.
inline void ExpectOnlyListed(const AnsiString& className, std::initializer_list<const char*> listed) {
  const TClassInfo* cls = FindClass(className);
  std::set<AnsiString> names;
  for (const char* n : listed) names.insert(UpperCase(n));
  for (const TPropInfo& p : cls->Properties) {
    if (p.Kind == tkMethod) continue;
    EXPECT_TRUE(names.count(UpperCase(p.Name)) != 0) << className << "." << p.Name << " is registered but not listed";
  }
}

// Each of names is a registered reference to another component of the layout.
inline void ExpectReferences(const AnsiString& className, std::initializer_list<const char*> names) {
  const TClassInfo* cls = FindClass(className);
  for (const char* name : names) {
    const TPropInfo* info = cls->FindProperty(name);
    EXPECT_TRUE(info != nullptr && info->Kind == tkClass && info->IsReference)
        << className << "." << name << " is not a registered reference";
  }
}

// Each of names is a registered property of className.
inline void ExpectRegistered(const AnsiString& className, std::initializer_list<const char*> names) {
  const TClassInfo* cls = FindClass(className);
  for (const char* name : names) EXPECT_NE(cls->FindProperty(name), nullptr) << className << "." << name;
}

namespace published_detail {

// A value of p that is not its default, as a layout writes it; empty for kinds that need a
// value of their own (objects, references, collections, lists, events).
inline AnsiString SampleValue(const TPropInfo& p) {
  switch (p.Kind) {
    case tkEnumeration:
    case tkInteger:
    case tkInt64:
      if (p.Enum != nullptr) {
        for (const auto& [name, value] : p.Enum->Values)
          if (value != p.Default && value != 0) return name;
      }
      if (p.Kind == tkEnumeration) return AnsiString();
      return std::to_string(p.Default + 3);
    case tkSet: {
      if (p.Enum == nullptr || p.Enum->Values.empty()) return AnsiString();
      const Int64 value = p.Default ^ p.Enum->Values.front().second;
      AnsiString text = "[";
      for (const AnsiString& name : SetElementNames(*p.Enum, value)) text += (text.size() > 1 ? ", " : "") + name;
      return text + "]";
    }
    case tkChar:
      return "'*'";
    case tkFloat:
      return "2.5";
    case tkString:
    case tkWString:
      return "'Vorlix'";
    default:
      return AnsiString();
  }
}

}  // namespace published_detail

// A property a Part publishes, with the value and rule ExpectNamesPublished uses for it
// (an empty value: a sample value that is not the default, stored once set).
struct TPublishedName {
  const char* Name;
  const char* Value = "";
  TStoredRule Rule = kStored;
  const char* Base = "";
};

// Each name is a registered property of hostClass and, when its kind allows a sample value
// (ordinals, floats, strings) or the row gives one, round-trips as ExpectPublished checks.
inline void ExpectNamesPublished(const AnsiString& hostClass, std::initializer_list<TPublishedName> names) {
  using namespace published_detail;
  for (const TPublishedName& row : names) {
    std::unique_ptr<TComponent> host;
    ASSERT_NO_THROW(host = ReadHost(hostClass, HostText(hostClass, Replace(row.Base, "%s", ""))));
    AnsiString last;
    TObject* holder = Holder(HostOf(host.get()), row.Name, last);
    const TClassInfo* cls = holder != nullptr ? ClassInfoOf(holder) : nullptr;
    const TPropInfo* info = cls != nullptr ? cls->FindProperty(last) : nullptr;
    if (info == nullptr && row.Rule != kDefined) {
      ADD_FAILURE() << hostClass << "." << row.Name << " is not registered";
      continue;
    }
    const AnsiString value = *row.Value != '\0' ? AnsiString(row.Value) : info != nullptr ? SampleValue(*info) : AnsiString();
    if (value.empty()) continue;
    ExpectPublished(hostClass, TPublishedCase{row.Name, value.c_str(), row.Rule, row.Base});
  }
}
