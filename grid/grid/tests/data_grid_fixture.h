// The fixture the data grid's tests share: a shown form on the fake backend with a grid of
// the given size over an in-memory data set whose fields each test defines.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"

// The bytes of a clipboard format as another reader of the clipboard gets them (empty when
// the clipboard holds none).
inline std::string ClipboardBytes(UINT format) {
  OpenClipboard(nullptr);
  std::string out;
  if (auto block = static_cast<HGLOBAL>(GetClipboardData(format)))
    out.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
  CloseClipboard();
  return out;
}

class DataGridFixture : public uitest::StdControlTest {
 protected:
  // Opens the data set with these fields (name, type, size), makes the source and shows
  // the form with a width x height grid at the top left, not yet bound.
  void SetUpGrid(std::initializer_list<std::pair<const char*, std::pair<TFieldType, Integer>>> fields, Integer width,
                 Integer height) {
    RegisterGridClasses();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    for (const auto& field : fields) data->FieldDefs()->Add(field.first, field.second.first, field.second.second);
    data->Open();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    grid = NewGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, width, height);
    ShowForm();
  }
  // The grid SetUpGrid places; a test may bring a descendant.
  virtual TDBGridEh* NewGrid(TComponent* owner) { return new TDBGridEh(owner); }
  // The selected records' numbers, ascending (the current record is kept).
  std::vector<Integer> SelectedRecNos() {
    std::vector<Integer> out;
    const TBookmarkStr here = data->GetBookmarkStr();
    for (Integer i = 0; i < grid->SelectedRows()->Count(); ++i) {
      data->SetBookmarkStr(grid->SelectedRows()->Bookmarks(i));
      out.push_back(data->GetRecNo());
    }
    data->SetBookmarkStr(here);
    std::sort(out.begin(), out.end());
    return out;
  }
  TRect CellRect(Integer col, Integer row) {
    TRect r;
    grid->GetCellRect(col, row, r);
    return r;
  }
  // The mouse moved to a client point of the grid.
  void MoveTo(Integer x, Integer y) {
    InputMouseMove(At(grid, x, y));
    Application->ProcessMessages();
  }
  // The fake clock moved on by ms (at least the shortest timer interval).
  void Advance(Integer ms) {
    clock->now += static_cast<Cardinal>(std::max<Integer>(ms, USER_TIMER_MINIMUM));
    Application->ProcessMessages();
  }
  // A field of the data set (which owns it) named name, of the given kind.
  TField* AddField(TField* field, const char* name, TFieldKind kind) {
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    field->SetDataSet(data.get());
    return field;
  }
  // Fruits(ID, Name): the names in order from ID 1; the list the lookup tests share.
  static std::unique_ptr<TMemoryDataSet> MakeFruitList(std::initializer_list<const char*> names, Integer nameSize) {
    auto fruits = std::make_unique<TMemoryDataSet>(nullptr);
    fruits->FieldDefs()->Add("ID", ftInteger, 0);
    fruits->FieldDefs()->Add("Name", ftString, nameSize);
    fruits->Open();
    Integer id = 0;
    for (const char* name : names) fruits->AppendRecord({Variant(++id), Variant(name)});
    return fruits;
  }
  // The lookup field "Fruit" of the data set: the fruit list's Name for the key FruitID.
  TField* AddFruitLookup(TDataSet* fruits, Integer size) {
    TField* fruit = AddField(new TStringField(data.get()), "Fruit", fkLookup);
    fruit->SetSize(size);
    fruit->SetLookupDataSet(fruits);
    fruit->KeyFields = "FruitID";
    fruit->LookupKeyFields = "ID";
    fruit->LookupResultField = "Name";
    return fruit;
  }
  void TearDown() override {
    form.reset();
    source.reset();
    data.reset();
    StdControlTest::TearDown();
  }

  std::unique_ptr<TMemoryDataSet> data;
  std::unique_ptr<TDataSource> source;
  TDBGridEh* grid = nullptr;  // owned by the form
};
