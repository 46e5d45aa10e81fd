// The registry through which a data-set class may bring its own implementation of some
// grid actions (text search, data-set-side sorting and filtering). The grid's action
// centre asks it before each such action and uses its own behaviour when the answer is
// nullptr. Classes are matched through the layout class registry's ancestry.
#pragma once

#include <memory>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TDataSet;
struct TClassInfo;

// What a data-set class does itself; the grid passes itself as grid.
class TDatasetFeaturesEh : public TObject {
 public:
  // The registered data-set class this object serves (descendants use it too).
  explicit TDatasetFeaturesEh(AnsiString dataSetClassName) : dataSetClassName_(std::move(dataSetClassName)) {}
  const AnsiString& DataSetClassName() const { return dataSetClassName_; }

  // The grid's text search, with the arguments of the grid's own search.
  virtual bool LocateText(TObject* grid, const AnsiString& fieldName, const AnsiString& text, Integer options,
                          Integer direction, Integer matchKind, Integer treeRange) = 0;
  // The data-set-side work the action centre hands over.
  virtual Integer ApplySorting(TObject* grid, Integer mode, bool flag, Integer extra) = 0;
  virtual Integer ApplyFilter(TObject* grid, TDataSet* dataSet, bool isActive) = 0;
  virtual Integer SaveBookmark(TObject* grid, TDataSet* dataSet, bool isActive) = 0;
  virtual void ShowFindDialog(TObject* grid, const AnsiString& text, const AnsiString& columnText, bool modal) = 0;

 private:
  AnsiString dataSetClassName_;
};

// Takes features into the registry (freed at shutdown or by ClearDatasetFeatures).
void RegisterDatasetFeaturesEh(std::unique_ptr<TDatasetFeaturesEh> features);
// The features of the nearest registered class of dataSet (the class itself, then its
// ancestors); the earlier registration wins between equal distances; nullptr when none.
TDatasetFeaturesEh* FindDataSetFeatures(TDataSet* dataSet);
// Steps from cls up its ancestors to the class named className (case-insensitive): 0 for
// the class itself; the largest Integer when no ancestor has that name.
Integer ClassInheritanceDistance(const TClassInfo* cls, const AnsiString& className);
// Frees every registered features object, first to last.
void ClearDatasetFeatures();
