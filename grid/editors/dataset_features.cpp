#include "grid/editors/dataset_features.h"

#include <limits>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/data/data_set.h"
#include "platform/rtl/strings.h"

namespace {

// The registry; an object's storage lives until shutdown, when the entries are freed in
// registration order.
struct Registry {
  std::vector<std::unique_ptr<TDatasetFeaturesEh>> entries;
  ~Registry() { Clear(); }
  void Clear() {
    while (!entries.empty()) entries.erase(entries.begin());
  }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterDatasetFeaturesEh(std::unique_ptr<TDatasetFeaturesEh> features) {
  TheRegistry().entries.push_back(std::move(features));
}

Integer ClassInheritanceDistance(const TClassInfo* cls, const AnsiString& className) {
  const AnsiString wanted = UpperCase(className);
  Integer distance = 0;
  for (const TClassInfo* c = cls; c != nullptr; c = c->Parent, ++distance)
    if (UpperCase(c->Name) == wanted) return distance;
  return std::numeric_limits<Integer>::max();
}

TDatasetFeaturesEh* FindDataSetFeatures(TDataSet* dataSet) {
  if (dataSet == nullptr) return nullptr;
  const TClassInfo* cls = ClassInfoOf(dataSet);
  TDatasetFeaturesEh* best = nullptr;
  Integer bestDistance = std::numeric_limits<Integer>::max();
  for (const auto& f : TheRegistry().entries) {
    const Integer d = ClassInheritanceDistance(cls, f->DataSetClassName());
    if (d < bestDistance) {
      best = f.get();
      bestDistance = d;
    }
  }
  return best;
}

void ClearDatasetFeatures() { TheRegistry().Clear(); }
