#include "platform/classes/layout_resources.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/classes/filer.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

namespace {

struct Resource {
  const unsigned char* Utf8;       // the embedded bytes
  std::size_t Size;                // their count
  std::optional<AnsiString> Text;  // the GBK text, once converted
};

struct Resources {
  std::mutex lock;
  std::map<AnsiString, Resource> byName;  // key: upper-cased name
};

Resources& TheResources() {
  static Resources resources;
  return resources;
}

}  // namespace

void RegisterLayoutResource(const char* name, const unsigned char* utf8, std::size_t size) {
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  resources.byName.try_emplace(UpperCase(name), Resource{utf8, size, std::nullopt});
}

const AnsiString* FindLayoutResource(const AnsiString& name) {
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  auto it = resources.byName.find(UpperCase(name));
  if (it == resources.byName.end()) return nullptr;
  Resource& resource = it->second;
  if (!resource.Text) {
    const std::string_view utf8(reinterpret_cast<const char*>(resource.Utf8), resource.Size);
    resource.Text = Utf8ToAnsi(utf8);
  }
  return &*resource.Text;  // map nodes do not move
}

void ReadComponentResource(TComponent* root, const AnsiString& name) {
  const AnsiString* text = FindLayoutResource(name);
  if (text == nullptr) throw EResNotFound("Resource %s not found", {name});
  TReader reader(*text, UpperCase(name));
  reader.ReadRootComponent(root);
}

bool InitInheritedComponent(TComponent* instance, const TClassInfo* rootAncestor) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* cls = ClassInfoOf(instance); cls != nullptr && cls != rootAncestor; cls = cls->Parent)
    chain.push_back(cls);
  bool found = false;
  BeginGlobalLoading();
  try {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const AnsiString name = UpperCase((*it)->Name);
      const AnsiString* text = FindLayoutResource(name);
      if (text == nullptr) continue;
      TReader reader(*text, name);
      reader.ReadRootComponent(instance);
      found = true;
    }
    NotifyGlobalLoading();
  } catch (...) {
    EndGlobalLoading();
    throw;
  }
  EndGlobalLoading();
  return found;
}
