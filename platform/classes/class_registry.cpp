#include "platform/classes/class_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <map>
#include <typeindex>
#include <unordered_map>

#include "platform/rtl/strings.h"

namespace {

struct Registry {
  std::map<AnsiString, std::unique_ptr<TClassInfo>> byName;       // key: upper-cased name
  std::unordered_map<std::type_index, TClassInfo*> byType;
};

Registry& TheRegistry() {
  static Registry registry;
  static bool seeded = false;
  if (!seeded) {
    // The roots of every layout class, so that each registered class has them as parents.
    seeded = true;
    RegisterClass<TPersistent>("TPersistent");
    RegisterClass<TComponent>("TComponent").Field("Tag", &TComponent::Tag, 0);
  }
  return registry;
}

// The C++ base class a registered parent is looked for in: the only base of a singly
// derived class, the first public base of a class with several.
const std::type_info* BaseTypeOf(const std::type_info& type) {
  if (const auto* si = dynamic_cast<const abi::__si_class_type_info*>(&type)) return si->__base_type;
  if (const auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned i = 0; i < vmi->__base_count; ++i)
      if (vmi->__base_info[i].__is_public_p()) return vmi->__base_info[i].__base_type;
  }
  return nullptr;
}

const TClassInfo* NearestRegistered(const std::type_info* type) {
  const Registry& registry = TheRegistry();
  for (; type != nullptr; type = BaseTypeOf(*type)) {
    auto it = registry.byType.find(std::type_index(*type));
    if (it != registry.byType.end()) return it->second;
  }
  return nullptr;
}

}  // namespace

const TPropInfo* TClassInfo::FindProperty(const AnsiString& name) const {
  for (const TClassInfo* cls = this; cls != nullptr; cls = cls->Parent) {
    for (auto it = cls->Properties.rbegin(); it != cls->Properties.rend(); ++it)
      if (SameText(it->Name, name)) return &*it;
    for (const AnsiString& hidden : cls->Hidden)
      if (SameText(hidden, name)) return nullptr;
  }
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
  std::vector<const TPropInfo*> result = Parent != nullptr ? Parent->AllProperties() : std::vector<const TPropInfo*>{};
  for (const TPropInfo& prop : Properties) {
    auto inherited = std::find_if(result.begin(), result.end(),
                                  [&](const TPropInfo* p) { return SameText(p->Name, prop.Name); });
    if (inherited == result.end()) {
      result.push_back(&prop);
    } else if (prop.OwnPlace) {
      result.erase(inherited);
      result.push_back(&prop);
    } else {
      *inherited = &prop;
    }
  }
  for (const AnsiString& hidden : Hidden)
    std::erase_if(result, [&](const TPropInfo* p) { return SameText(p->Name, hidden); });
  return result;
}

const TMethodInfo* TClassInfo::FindMethod(const AnsiString& name) const {
  for (const TClassInfo* cls = this; cls != nullptr; cls = cls->Parent)
    for (const TMethodInfo& method : cls->Methods)
      if (SameText(method.Name, name)) return &method;
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo* cls) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    if (c == cls) return true;
  return false;
}

const TClassInfo* ClassInfoOfType(const std::type_info& type) {
  const Registry& registry = TheRegistry();
  auto it = registry.byType.find(std::type_index(type));
  return it != registry.byType.end() ? it->second : nullptr;
}

const TClassInfo* ClassInfoOf(const TObject* object) {
  return object != nullptr ? NearestRegistered(&typeid(*object)) : nullptr;
}

const TClassInfo* GetClass(const AnsiString& name) {
  const Registry& registry = TheRegistry();
  auto it = registry.byName.find(UpperCase(name));
  return it != registry.byName.end() ? it->second.get() : nullptr;
}

const TClassInfo* FindClass(const AnsiString& name) {
  const TClassInfo* cls = GetClass(name);
  if (cls == nullptr) throw EClassNotFound("Class %s not found", {name});
  return cls;
}

TClassInfo& classreg::Register(const std::type_info& type, const AnsiString& name, TComponentFactory create) {
  Registry& registry = TheRegistry();
  auto byType = registry.byType.find(std::type_index(type));
  if (byType != registry.byType.end()) return *byType->second;
  const AnsiString key = UpperCase(name);
  if (registry.byName.count(key) != 0) throw EStreamError("A class named %s already exists", {name});
  auto info = std::make_unique<TClassInfo>();
  info->Name = name;
  info->Type = &type;
  info->Create = std::move(create);
  info->Parent = NearestRegistered(BaseTypeOf(type));
  TClassInfo* result = info.get();
  registry.byName.emplace(key, std::move(info));
  registry.byType.emplace(std::type_index(type), result);
  return *result;
}
