// The editors drawn through the Qt backend, themed and classic, saved as PNG files for a
// reviewer (in $VORLIX_GALLERY_DIR when set, else the temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "grid/editors/button_faces.h"
#include "grid/editors/calculator.h"
#include "grid/editors/db_check_box.h"
#include "grid/editors/db_combo_box.h"
#include "grid/editors/db_edit.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/editors_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/qt/tests/gallery_path.h"

namespace {

TEST(EditorsGallery, DrawsThemedAndClassic) {
  InstallQtBackend();
  RegisterGridEditorsClasses();
  TMemoryDataSet data(nullptr);
  data.FieldDefs()->Add("Rule", ftString, 20);
  data.FieldDefs()->Add("Kind", ftInteger);
  data.FieldDefs()->Add("On", ftBoolean);
  data.Open();
  data.AppendRecord({Variant("@example.com"), Variant(2), Variant(true)});
  TDataSource source(nullptr);
  source.SetDataSet(&data);
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    FlushButtonsBitmapCache();
    TForm form(nullptr);
    form.SetBounds(100, 100, 420, 230);
    auto* edit = new TDBEditEh(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 180, 21);
    edit->SetDataSource(&source);
    edit->SetDataField("Rule");
    auto* combo = new TDBComboBoxEh(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 40, 180, 21);
    for (const char* s : {"存在", "开头", "结尾", "匹配"}) combo->GetItems()->Add(s);
    for (const char* s : {"0", "1", "2", "3"}) combo->GetKeyItems()->Add(s);
    combo->SetDataSource(&source);
    combo->SetDataField("Kind");
    auto* box = new TDBCheckBoxEh(&form);
    box->SetParent(&form);
    box->SetBounds(10, 70, 180, 17);
    box->SetCaption("区分大小写(&C)");
    box->SetDataSource(&source);
    box->SetDataField("On");
    const TEditButtonStyleEh styles[] = {ebsDropDownEh, ebsEllipsisEh, ebsUpDownEh, ebsPlusEh,
                                         ebsMinusEh,    ebsAltDropDownEh, ebsAltUpDownEh};
    Integer x = 10;
    for (bool flat : {false, true}) {
      for (TEditButtonStyleEh style : styles) {
        auto* b = new TSpeedButtonEh(&form);
        b->SetParent(&form);
        b->SetStyle(style);
        b->SetFlat(flat);
        b->SetBounds(x, flat ? 125 : 100, 17, 21);
        x += 20;
      }
      x = 10;
    }
    // A flat edit with a picture and two buttons, and a combo box reading right to left.
    auto* images = new TImageList(&form);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.GetCanvas()->GetBrush()->SetColor(clTeal);
    picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    images->Add(&picture, nullptr);
    auto* framed = new TDBEditEh(&form);
    framed->SetParent(&form);
    framed->SetBounds(10, 155, 180, 21);
    framed->SetFlat(true);
    framed->SetAlwaysShowBorder(true);
    framed->SetImages(images);
    framed->SetOnGetImageIndex([](TObject*, Integer& index) { index = 0; });
    for (TEditButtonStyleEh style : {ebsEllipsisEh, ebsPlusEh}) {
      TEditButtonEh* b = framed->EditButtons()->Add();
      b->SetStyle(style);
      b->SetVisible(true);
    }
    framed->SetText("flat, picture, buttons");
    auto* mirrored = new TDBComboBoxEh(&form);
    mirrored->SetParent(&form);
    mirrored->SetBounds(10, 185, 180, 21);
    mirrored->SetBiDiMode(bdRightToLeft);
    mirrored->SetText("right to left");
    auto* calc = new TCalculatorEh(&form);
    calc->SetParent(&form);
    calc->SetLeft(210);
    calc->SetTop(10);
    form.Show();
    Application->ProcessMessages();
    UpdateWindow(form.GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_editors_themed.png" : "vorlix_editors_classic.png");
    EXPECT_TRUE(SaveWindowImage(form.GetHandle(), path)) << path;
    form.Hide();
  }
  SetThemesEnabled(true);
}

}  // namespace
