#include "platform/classes/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace {

// "vorlix::TFoo<int>" -> "TFoo": the last scope component, template arguments dropped.
AnsiString ShortName(const AnsiString& full) {
  std::size_t end = full.size();
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    const char c = full[i];
    if (c == '<') {
      if (depth++ == 0 && end == full.size()) end = i;
    } else if (c == '>') {
      if (depth > 0) --depth;
    } else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      start = i + 2;
      end = full.size();
      ++i;
    }
  }
  if (end < start) end = full.size();
  return full.substr(start, end - start);
}

AnsiString Demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return ShortName(status == 0 && text ? AnsiString(text.get()) : AnsiString(mangled));
}

}  // namespace

AnsiString ClassNameOf(const std::type_info& type) {
  // Demangling allocates; messages that name classes ask often, so names are kept.
  static std::mutex lock;
  static std::unordered_map<std::type_index, AnsiString> names;
  std::lock_guard guard(lock);
  auto [it, inserted] = names.try_emplace(std::type_index(type));
  if (inserted) it->second = Demangle(type.name());
  return it->second;
}

AnsiString TObject::ClassName() const { return ClassNameOf(typeid(*this)); }
