#include "platform/classes/properties.h"

#include "platform/rtl/strings.h"

TEnumInfo TEnumInfo::Sequential(std::initializer_list<AnsiString> names) {
  TEnumInfo info{};
  Int64 value = 0;
  for (const AnsiString& name : names) info.Values.emplace_back(name, value++);
  return info;
}

TEnumInfo TEnumInfo::Flags(std::initializer_list<AnsiString> names) {
  TEnumInfo info{};
  Int64 mask = 1;
  for (const AnsiString& name : names) {
    info.Values.emplace_back(name, mask);
    mask <<= 1;
  }
  return info;
}

AnsiString TEnumInfo::NameOf(Int64 value) const {
  for (const auto& [name, v] : Values)
    if (v == value) return name;
  return AnsiString();
}

bool TEnumInfo::ValueOf(const AnsiString& name, Int64& value) const {
  for (const auto& [n, v] : Values) {
    if (SameText(n, name)) {
      value = v;
      return true;
    }
  }
  return false;
}

const TEnumInfo& BooleanEnumInfo() {
  static const TEnumInfo info{{"False", 0}, {"True", 1}};
  return info;
}

std::vector<AnsiString> SetElementNames(const TEnumInfo& info, Int64 value) {
  std::vector<AnsiString> names;
  for (const auto& [name, mask] : info.Values)
    if (mask != 0 && (value & mask) == mask) names.push_back(name);
  return names;
}
