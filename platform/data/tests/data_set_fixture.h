// A small people table on the in-memory dataset, shared by the dataset tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_link.h"
#include "platform/data/data_source.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"

// ID (1..count), Name ("N<id>"), Score (id * 10).
inline std::unique_ptr<TMemoryDataSet> MakePeople(Integer count, const AnsiString& name = "People") {
  auto dataSet = std::make_unique<TMemoryDataSet>(nullptr);
  dataSet->SetName(name);
  dataSet->FieldDefs()->Add("ID", ftInteger, 0, true);
  dataSet->FieldDefs()->Add("Name", ftString, 20);
  dataSet->FieldDefs()->Add("Score", ftInteger);
  dataSet->Open();
  for (Integer i = 1; i <= count; ++i)
    dataSet->AppendRecord({Variant(i), Variant("N" + std::to_string(i)), Variant(i * 10)});
  dataSet->First();
  return dataSet;
}

// The message of the exception action raises; "" when none is raised.
template <class F>
AnsiString ErrorOf(F action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message;
  }
  return AnsiString();
}

// A link that shows `rows` rows and reads back the IDs in its window.
class RowsLink : public TDataLink {
 public:
  explicit RowsLink(Integer rows) { SetBufferCount(rows); }
  // The IDs of the window's rows, "*" before the active one: "1 *2 3".
  std::string Rows() {
    std::string text;
    Integer active = GetActiveRecord();
    for (Integer i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      if (!text.empty()) text += ' ';
      if (i == active) text += '*';
      TField* id = GetDataSet()->FieldByName("ID");
      text += id->IsNull() ? "new" : id->GetAsString();
    }
    SetActiveRecord(active);
    return text;
  }
  std::vector<std::string> Events;

 protected:
  void ActiveChanged() override { Events.push_back("active"); }
  void DataSetChanged() override { Events.push_back("change"); }
  void DataSetScrolled(Integer distance) override { Events.push_back("scroll " + std::to_string(distance)); }
  void EditingChanged() override { Events.push_back("editing"); }
  void RecordChanged(TField* field) override {
    Events.push_back(field ? "field " + field->GetFieldName() : std::string("record"));
  }
  void UpdateData() override { Events.push_back("update"); }
};
