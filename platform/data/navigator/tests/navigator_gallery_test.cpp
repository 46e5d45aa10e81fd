// The navigator drawn through the Qt backend, themed and classic, saved as PNG files for a
// reviewer (in $VORLIX_GALLERY_DIR when set, else the temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/data/data_source.h"
#include "platform/data/navigator/db_navigator.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/qt/tests/gallery_path.h"

namespace {

TEST(NavigatorGallery, DrawsThemedAndClassic) {
  InstallQtBackend();
  RegisterStandardClasses();
  RegisterDataControls();
  TMemoryDataSet data(nullptr);
  data.FieldDefs()->Add("ID", ftInteger);
  data.Open();
  data.AppendRecord({Variant(1)});
  data.AppendRecord({Variant(2)});
  data.First();
  TDataSource source(nullptr);
  source.SetDataSet(&data);
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 110);
    auto* nav = new TDBNavigator(&form);
    nav->SetParent(&form);
    nav->SetBounds(10, 10, 260, 25);
    nav->SetDataSource(&source);
    auto* flat = new TDBNavigator(&form);
    flat->SetParent(&form);
    flat->SetBounds(10, 45, 260, 25);
    flat->SetFlat(true);
    flat->SetDataSource(&source);
    form.Show();
    Application->ProcessMessages();
    UpdateWindow(form.GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_navigator_themed.png" : "vorlix_navigator_classic.png");
    EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
    form.Hide();
  }
  SetThemesEnabled(true);
}

}  // namespace
