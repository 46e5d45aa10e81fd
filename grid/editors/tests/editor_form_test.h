// A fixture for the data-aware editor tests: a shown form with the editor under test and a
// plain edit to move the focus to, over an in-memory data set the test defines.
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/editors_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"

template <class Editor>
class EditorFormTest : public uitest::StdControlTest {
 protected:
  // defineData adds the fields (and may append records) of the data set the form shows;
  // the set is opened in between.
  void MakeForm(const std::function<void(TMemoryDataSet&)>& defineFields,
                const std::function<void(TMemoryDataSet&)>& fillRecords) {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    defineFields(*data);
    data->Open();
    fillRecords(*data);
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    editor = new Editor(form.get());
    editor->SetParent(form.get());
    editor->SetBounds(10, 10, 120, 21);
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 40, 120, 21);
    ShowForm();
  }
  void TearDown() override {
    form.reset();
    source.reset();
    data.reset();
    StdControlTest::TearDown();
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Application->ProcessMessages();
  }
  void Type(const std::u16string& text) {
    InputText(text);
    Application->ProcessMessages();
  }

  std::unique_ptr<TMemoryDataSet> data;
  std::unique_ptr<TDataSource> source;
  Editor* editor = nullptr;  // owned by the form
  TEdit* other = nullptr;
};
