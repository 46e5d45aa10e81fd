// The dataset-features registry: nearest registered ancestor wins, earlier entry on ties.
#include "grid/editors/dataset_features.h"

#include <gtest/gtest.h>

#include "platform/classes/class_registry.h"
#include "platform/data/data_registration.h"
#include "platform/data/testing/memory_data_set.h"

namespace {

class LeafDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
};

class Features : public TDatasetFeaturesEh {
 public:
  using TDatasetFeaturesEh::TDatasetFeaturesEh;
  bool LocateText(TObject*, const AnsiString&, const AnsiString&, Integer, Integer, Integer, Integer) override {
    return false;
  }
  Integer ApplySorting(TObject*, Integer, bool, Integer) override { return 0; }
  Integer ApplyFilter(TObject*, TDataSet*, bool) override { return 0; }
  Integer SaveBookmark(TObject*, TDataSet*, bool) override { return 0; }
  void ShowFindDialog(TObject*, const AnsiString&, const AnsiString&, bool) override {}
};

TEST(DatasetFeatures, TheNearestRegisteredAncestorWins) {
  RegisterDataClasses();
  RegisterClass<TMemoryDataSet>("TMemoryDataSet");
  RegisterClass<LeafDataSet>("TLeafDataSet");
  TMemoryDataSet memory(nullptr);
  LeafDataSet leaf(nullptr);
  EXPECT_EQ(FindDataSetFeatures(&memory), nullptr);

  auto forBase = std::make_unique<Features>("tdataset");
  auto forMemory = std::make_unique<Features>("TMemoryDataSet");
  auto forMemoryAgain = std::make_unique<Features>("TMEMORYDATASET");
  TDatasetFeaturesEh* mem = forMemory.get();
  RegisterDatasetFeaturesEh(std::move(forBase));
  RegisterDatasetFeaturesEh(std::move(forMemory));
  RegisterDatasetFeaturesEh(std::move(forMemoryAgain));
  EXPECT_EQ(FindDataSetFeatures(&memory), mem);
  EXPECT_EQ(FindDataSetFeatures(&leaf), mem);  // distance 1 against 2
  EXPECT_EQ(ClassInheritanceDistance(ClassInfoOf(&leaf), "TDataSet"), 2);
  EXPECT_EQ(ClassInheritanceDistance(ClassInfoOf(&leaf), "TQuery"), std::numeric_limits<Integer>::max());
  ClearDatasetFeatures();
  EXPECT_EQ(FindDataSetFeatures(&leaf), nullptr);
}

}  // namespace
