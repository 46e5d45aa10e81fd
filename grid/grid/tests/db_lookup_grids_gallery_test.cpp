// A gallery of a lookup column's open drop-down data grid drawn through the Qt backend,
// themed and classic: titles, a special row and the key's row highlighted, with the size
// grip in its corner. The PNG files go to $VORLIX_GALLERY_DIR (else the temporary
// directory) for a reviewer to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"
#include "platform/qt/tests/gallery_path.h"

namespace {

TField* AddField(TDataSet* data, TField* field, const char* name, TFieldKind kind) {
  field->SetFieldName(name);
  field->SetFieldKind(kind);
  field->SetDataSet(data);
  return field;
}

TEST(LookupGridGallery, OpenDropDownThemedAndClassic) {
  InstallQtBackend();
  RegisterStandardClasses();
  RegisterGridClasses();
  TMemoryDataSet kinds(nullptr);
  kinds.FieldDefs()->Add("ID", ftInteger, 0);
  kinds.FieldDefs()->Add("Name", ftString, 20);
  kinds.Open();
  const char* names[] = {"白名单 White", "黑名单 Black", "历史 History", "存在 Contains", "开头 Begins", "结尾 Ends"};
  for (int i = 0; i < 6; ++i) kinds.AppendRecord({Variant(i + 1), Variant(names[i])});
  TMemoryDataSet rules(nullptr);
  AddField(&rules, new TStringField(&rules), "Rule", fkData)->SetSize(30);
  AddField(&rules, new TIntegerField(&rules), "KindID", fkData);
  TField* kind = AddField(&rules, new TStringField(&rules), "Kind", fkLookup);
  kind->SetSize(20);
  kind->SetLookupDataSet(&kinds);
  kind->KeyFields = "KindID";
  kind->LookupKeyFields = "ID";
  kind->LookupResultField = "Name";
  rules.Open();
  rules.AppendRecord({Variant("*@example.com"), Variant(2), Null()});
  rules.AppendRecord({Variant("abuse@*"), Variant(3), Null()});
  rules.First();
  TDataSource source(nullptr);
  source.SetDataSet(&rules);
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    TForm form(nullptr);
    form.SetBounds(100, 100, 420, 300);
    auto* grid = new TDBGridEh(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 420, 300);
    grid->GetColumns()->Add()->SetFieldName("Rule");
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName("Kind");
    column->SetWidth(150);
    column->SetDropDownShowTitles(true);
    column->SetDropDownSizing(true);
    column->GetDropDownSpecRow()->SetCellsText("(无)");
    column->GetDropDownSpecRow()->SetVisible(true);
    grid->SetDataSource(&source);
    form.Show();
    Application->ProcessMessages();
    grid->SetFocus();
    grid->SetCurrentColumnIndex(1);
    SendMessage(grid->GetHandle(), WM_KEYDOWN, VK_F2, 0);
    Application->ProcessMessages();
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->OpenList();
    Application->ProcessMessages();
    ASSERT_TRUE(editor->ListShown());
    ASSERT_NE(editor->LookupList(), nullptr);
    HWND list = editor->LookupList()->GetHandle();
    UpdateWindow(form.GetHandle());
    UpdateWindow(list);
    EXPECT_EQ(GetFocus(), editor->GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_lookup_grid_themed.png" : "vorlix_lookup_grid_classic.png");
    EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
    const std::string listPath =
        GalleryPath(themed ? "vorlix_lookup_list_themed.png" : "vorlix_lookup_list_classic.png");
    EXPECT_TRUE(SaveWindowImage(list, listPath)) << listPath;
    editor->CloseList(false);
  }
  SetThemesEnabled(true);
}

}  // namespace
