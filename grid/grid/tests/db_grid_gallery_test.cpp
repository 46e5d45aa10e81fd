// A gallery of the data grid drawn through the Qt backend, themed and classic: titles and
// multi-titles with sort markers, a key-list column, check boxes, a footer with sums and a
// row selection. The PNG files go to $VORLIX_GALLERY_DIR (else the temporary directory) for
// a reviewer to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace {

std::string GalleryPath(const char* name) {
  const char* dir = std::getenv("VORLIX_GALLERY_DIR");
  std::string base = dir != nullptr && *dir != '\0' ? dir : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  return base + "/" + name;
}

std::unique_ptr<TMemoryDataSet> RulesData() {
  auto data = std::make_unique<TMemoryDataSet>(nullptr);
  data->FieldDefs()->Add("Rule", ftString, 30);
  data->FieldDefs()->Add("Kind", ftInteger);
  data->FieldDefs()->Add("Hits", ftInteger);
  data->FieldDefs()->Add("On", ftBoolean);
  data->Open();
  const char* rules[] = {"*@example.com", "abuse@*", "postmaster@*", "*.invalid", "张三@邮件.cn", "noreply@*"};
  for (int i = 0; i < 6; ++i)
    data->AppendRecord({Variant(rules[i]), Variant(i % 3), Variant((i + 1) * 17), Variant(i % 2 == 0)});
  data->First();
  return data;
}

TEST(DBGridGallery, TitlesFootersSelectionThemedAndClassic) {
  InstallQtBackend();
  RegisterStandardClasses();
  RegisterGridClasses();
  auto data = RulesData();
  TDataSource source(nullptr);
  source.SetDataSet(data.get());
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    TForm form(nullptr);
    form.SetBounds(40, 40, 520, 280);
    form.SetCaption("规则 Rules");
    auto* grid = new TDBGridEh(&form);
    grid->SetParent(&form);
    grid->SetBounds(8, 8, 490, 220);
    TDBGridColumnsEh* columns = grid->GetColumns();
    TColumnEh* rule = columns->Add();
    rule->SetFieldName("Rule");
    rule->GetTitle()->SetCaption("规则|地址");
    rule->SetWidth(170);
    TColumnEh* kind = columns->Add();
    kind->SetFieldName("Kind");
    kind->GetTitle()->SetCaption("规则|类型");
    for (const char* pick : {"白名单", "黑名单", "历史"}) kind->GetPickList()->Add(pick);
    for (const char* key : {"0", "1", "2"}) kind->GetKeyList()->Add(key);
    kind->SetWidth(90);
    TColumnEh* hits = columns->Add();
    hits->SetFieldName("Hits");
    hits->GetTitle()->SetCaption("Hits");
    hits->GetFooter()->SetValueType(fvtSum);
    hits->GetTitle()->SetSortMarker(smDownEh);
    TColumnEh* on = columns->Add();
    on->SetFieldName("On");
    on->GetTitle()->SetCaption("On");
    on->SetWidth(40);
    rule->GetFooter()->SetValueType(fvtStaticText);
    rule->GetFooter()->SetValue("合计 Total");
    grid->SetUseMultiTitle(true);
    grid->SetFooterRowCount(1);
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    grid->SetDataSource(&source);
    grid->GetSumList()->ChangeActive(true);
    grid->GetSumList()->RecalculateAll();
    data->SetRecNo(3);
    grid->SelectedRows()->SelectCurrentRow(true);
    data->SetRecNo(2);
    form.Show();
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
    UpdateWindow(form.GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_dbgrid_themed.png" : "vorlix_dbgrid_classic.png");
    EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
  }
  SetThemesEnabled(true);
}

}  // namespace
