// The application's windows drawn through the Qt backend with themes on and off and
// saved as PNG files for a reviewer to look at. The files go to $VORLIX_GALLERY_DIR when it
// is set (else the system's temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_utils.h"
#include "app/export_dialog.h"
#include "app/filters.h"
#include "app/filters_dialog.h"
#include "app/main_form.h"
#include "app/progress_form.h"
#include "app/rule_editor.h"
#include "dbengine/sql/abs_query.h"
#include "grid/grid/grid_images_eh.h"
#include "platform/data/field.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/qt/tests/gallery_path.h"

namespace {

void Save(TForm* form, const std::string& name) {
  form->Show();
  Application->ProcessMessages();
  UpdateWindow(form->GetHandle());
  EXPECT_TRUE(SaveWindowImage(form->GetHandle(), GalleryPath(name))) << name;
  form->Hide();
}

TEST(WindowsGallery, TheWindowsDrawThemedAndClassic) {
  InstallQtBackend();
  const std::string dir = std::filesystem::temp_directory_path() / "vorlix_windows_gallery";
  std::filesystem::create_directories(dir);
  SetAppProgramPath(dir + "/vorlix");
  AppUtilsStartup();
  FiltersStartup();
  InitializeGridUnit();
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    const std::string look = themed ? "themed" : "classic";
    auto main = NewForm<TfrmEmailFile>();
    main->AddFile("/home/邮址/客户.txt");
    main->AddFile("/home/邮址/b.txt");
    Save(main.get(), "vorlix_main_" + look + ".png");
    auto exportDialog = NewForm<TfmExpEmail>();
    exportDialog->PrepareDialog();
    Save(exportDialog.get(), "vorlix_export_" + look + ".png");
    auto filters = NewForm<TfrmFilters>();
    Filters().SetKind(0);
    filters->SetFilters(&Filters());
    filters->ReadFilters();
    Save(filters.get(), "vorlix_filters_" + look + ".png");
    auto progress = NewForm<TfmPlayProgress>();
    progress->SetTotalParts(100);
    progress->StepTo(40, "导出 客户.txt");
    Save(progress.get(), "vorlix_progress_" + look + ".png");
    // The rule editor over rules added in its transaction, which closing drops again.
    TFilterRules rules;
    auto editor = NewForm<TfmSetFR>();
    editor->SetFilterKind(3);
    editor->SetRules(&rules);
    editor->SetCaption("设置---邮址黑名单");
    ASSERT_TRUE(editor->OpenRuleStore());
    editor->BuildRuleEditor();
    TABSQuery* query = editor->GetQuery();
    for (auto [kind, text] : {std::pair{1, "spam"}, {2, ".ru"}, {0, "广告"}, {3, "promo"}}) {
      query->Append();
      query->FieldByName("RuleKind")->SetAsInteger(kind);
      query->FieldByName("Text")->SetAsString(text);
      query->Post();
    }
    query->First();
    Save(editor.get(), "vorlix_rules_" + look + ".png");
  }
  std::filesystem::remove(dir + "/Param.Dat");
  SetThemesEnabled(true);
  FiltersShutdown();
  AppUtilsShutdown();
}

}  // namespace
