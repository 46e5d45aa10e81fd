// A gallery of the component set on one form, drawn through the Qt backend with themes on
// and off and saved as PNG files for a reviewer to look at. The files go to
// $VORLIX_GALLERY_DIR when it is set (else the system's temporary directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/bit_button.h"
#include "widgets/button_edit.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/dialog_buttons.h"
#include "widgets/edit.h"
#include "widgets/label.h"
#include "widgets/list_view.h"
#include "widgets/panel.h"
#include "widgets/progress_bar.h"
#include "widgets/rapid_fire_button.h"
#include "widgets/registration.h"
#include "widgets/splitter.h"
#include "widgets/status_bar.h"
#include "platform/qt/tests/gallery_path.h"

using namespace widgets;

namespace {

template <typename T>
T* Place(TForm* form, TWinControl* parent, int x, int y, int w, int h) {
  auto* c = new T(form);  // owned by the form
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

constexpr TColor kFrame = 0x00B99D7F;

std::unique_ptr<TForm> BuildGallery() {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(40, 40, 720, 560);
  form->SetCaption("组件一览 Gallery");
  TForm* f = form.get();

  auto* status = Place<TRzStatusBar>(f, f, 0, 0, 700, 19);
  auto* pane = Place<TRzStatusPane>(f, status, 0, 0, 120, 19);
  pane->SetAlign(alLeft);
  pane->SetCaption("就绪 Ready");
  auto* bar = Place<TRzDialogButtons>(f, f, 0, 0, 700, 36);
  bar->SetCaptionOk("导出");
  bar->SetCaptionCancel("返回");
  bar->SetHotTrack(true);
  bar->SetShowGlyphs(true);

  auto* split = Place<TRzSplitter>(f, f, 0, 0, 700, 400);
  split->SetAlign(alClient);
  split->SetPosition(360);
  split->SetHotSpotVisible(true);
  split->SetSplitterStyle(ssGroove);
  TWinControl* left = split->Pane(1);
  TWinControl* right = split->Pane(2);

  Place<TRzLabel>(f, left, 8, 8, 80, 17)->SetCaption("邮址(&E)：");
  auto* edit = Place<TRzEdit>(f, left, 90, 6, 200, 21);
  edit->SetText("张三<zhangsan@example.com>");
  edit->SetFrameVisible(true);
  edit->SetFrameColor(kFrame);
  auto* number = Place<TRzNumericEdit>(f, left, 90, 32, 90, 21);
  number->SetIntValue(25000);
  number->SetFrameVisible(true);
  number->SetFrameColor(kFrame);
  auto* buttonEdit = Place<TRzButtonEdit>(f, left, 190, 32, 160, 21);
  buttonEdit->SetText("/home/历史");
  buttonEdit->SetFrameVisible(true);
  buttonEdit->SetFlatButtons(true);
  auto* combo = Place<TRzComboBox>(f, left, 8, 60, 140, 21);
  for (const char* s : {"随机", "升序", "降序"}) combo->GetItems()->Add(s);
  combo->SetStyle(csDropDownList);
  combo->SetItemIndex(1);
  combo->SetFrameVisible(true);
  combo->SetFrameColor(kFrame);
  auto* memo = Place<TRzMemo>(f, left, 160, 60, 190, 60);
  memo->GetLines()->Add("说明：第一行");
  memo->GetLines()->Add("second line");
  memo->SetReadOnly(true);

  auto* group = Place<TRzGroupBox>(f, left, 8, 126, 170, 110);
  group->SetCaption("按邮址过滤");
  group->SetGroupStyle(gsStandard);
  auto* hot = Place<TRzCheckBox>(f, group, 10, 22, 100, 17);
  hot->SetCaption("白名单");
  hot->SetHotTrack(true);
  hot->SetChecked(true);
  auto* grey = Place<TRzCheckBox>(f, group, 10, 44, 100, 17);
  grey->SetCaption("黑名单");
  grey->SetAllowGrayed(true);
  grey->SetState(cbGrayed);
  auto* plain = Place<TRzCheckBox>(f, group, 10, 66, 100, 17);
  plain->SetCaption("启用");
  Place<TRzRapidFireButton>(f, group, 120, 20, 24, 22)->SetCaption("...");

  auto* banner = Place<TRzGroupBox>(f, left, 186, 126, 164, 110);
  banner->SetCaption("Banner");
  banner->SetGroupStyle(gsBanner);
  Place<TRzButton>(f, banner, 10, 34, 70, 25)->SetCaption("确定");
  auto* hotButton = Place<TRzButton>(f, banner, 86, 34, 70, 25);
  hotButton->SetCaption("热点");
  hotButton->SetHotTrack(true);
  auto* bit = Place<TRzBitBtn>(f, banner, 10, 66, 146, 28);
  bit->SetKind(bkCancel);

  auto* gradient = Place<TRzPanel>(f, left, 8, 242, 342, 40);
  gradient->SetVisualStyle(vsGradient);
  gradient->SetCaption("渐变 gradient");
  gradient->SetBorderOuter(fsFlatRounded);
  auto* grid = Place<TRzPanel>(f, left, 8, 288, 110, 60);
  grid->SetShowGrid(true);
  grid->SetBorderOuter(fsGroove);
  auto* bump = Place<TRzPanel>(f, left, 124, 288, 110, 60);
  bump->SetBorderOuter(fsBump);
  bump->SetBorderInner(fsLowered);
  bump->SetCaption("Bump");
  auto* label = Place<TRzLabel>(f, left, 240, 288, 110, 60);
  label->SetAutoSize(false);
  label->SetCaption("Raised");
  label->SetTextStyle(tsRaised);
  label->SetBorderOuter(fsFlatBold);

  auto* view = Place<TRzListView>(f, right, 8, 8, 316, 150);
  view->SetViewStyle(vsReport);
  view->SetCheckboxes(true);
  view->SetRowSelect(true);
  TListColumn* file = view->GetColumns()->Add();
  file->SetCaption("文件");
  file->SetWidth(200);
  // A column picture from the small images: a page with a folded corner.
  auto* images = new TImageList(f);
  images->SetSize(12, 12);
  TBitmap page;
  page.SetSize(12, 12);
  TCanvas* pc = page.GetCanvas();
  pc->GetBrush()->SetColor(clFuchsia);
  pc->FillRect(TRect{0, 0, 12, 12});
  pc->GetBrush()->SetColor(clWhite);
  pc->GetPen()->SetColor(clNavy);
  pc->Rectangle(2, 0, 11, 12);
  pc->GetBrush()->SetColor(clSkyBlue);
  pc->Rectangle(7, 0, 11, 4);
  images->AddMasked(&page, clFuchsia);
  view->SetSmallImages(images);
  file->SetImageIndex(0);
  for (const char* s : {"/home/邮址/a.txt", "/home/邮址/b.txt", "/home/邮址/c.txt"}) {
    TListItem* item = view->GetItems()->Add();
    item->SetCaption(s);
    item->SetChecked(s[11] != 'b');
  }
  view->ResizeLastColumn();
  const TBarStyle styles[] = {bsTraditional, bsLED, bsGradient};
  for (int i = 0; i < 3; ++i) {
    auto* progress = Place<TRzProgressBar>(f, right, 8, 168 + i * 26, 316, 20);
    progress->SetBarStyle(styles[i]);
    progress->SetPercent(static_cast<Word>(30 + i * 25));
  }
  auto* classic = Place<TRzProgressBar>(f, right, 8, 248, 316, 20);
  classic->SetThemeAware(false);
  classic->SetBarStyle(bsGradient);
  classic->SetPercent(60);
  auto* vertical = Place<TRzProgressBar>(f, right, 8, 274, 20, 100);
  vertical->SetThemeAware(false);
  vertical->SetBarStyle(bsLED);
  vertical->SetPercent(70);

  // Button edits whose two buttons carry glyphs of their own (normal and disabled cells),
  // the second disabled: its buttons show their disabled cells.
  for (TRzButtonEdit* custom :
       {Place<TRzButtonEdit>(f, right, 40, 280, 140, 21), Place<TRzButtonEdit>(f, right, 184, 280, 140, 21)}) {
    const bool enabled = custom->GetLeft() == 40;
    custom->SetText(enabled ? "自定义 custom" : "停用 disabled");
    custom->SetEnabled(enabled);
    custom->SetFrameVisible(true);
    custom->SetFrameColor(kFrame);
    custom->SetButtonVisible(1, true);
    for (int index = 1; index <= 2; ++index) {
      TBitmap glyph;
      glyph.SetSize(18, 9);
      TCanvas* gc = glyph.GetCanvas();
      gc->GetBrush()->SetColor(clOlive);  // the transparent colour
      gc->FillRect(TRect{0, 0, 18, 9});
      for (int cell = 0; cell < 2; ++cell) {
        const int x = cell * 9;
        gc->GetBrush()->SetColor(cell == 1 ? clGray : index == 1 ? clRed : clGreen);
        if (index == 1) {  // the alternate button: a cross
          for (int i = 1; i < 8; ++i) {
            gc->FillRect(TRect{x + i, i, x + i + 1, i + 1});
            gc->FillRect(TRect{x + 8 - i, i, x + 9 - i, i + 1});
          }
        } else {  // the main button: a plus
          gc->FillRect(TRect{x + 1, 3, x + 8, 6});
          gc->FillRect(TRect{x + 3, 1, x + 6, 8});
        }
      }
      custom->SetButtonGlyph(index, &glyph);
      custom->SetButtonNumGlyphs(index, 2);
    }
  }

  // Dock sites: clients stacked behind caption grabbers (the focused one active), and a
  // top-aligned site whose clients sit side by side behind turned captions.
  auto* docks = Place<TRzPanel>(f, right, 40, 308, 150, 150);
  docks->SetBorderOuter(fsFlat);
  docks->SetDockSite(true);
  docks->SetUseDockManager(true);
  auto* focused = Place<TRzEdit>(f, docks, 0, 0, 10, 10);
  focused->SetText("焦点 Focus");
  auto* log = Place<TRzPanel>(f, docks, 0, 0, 10, 10);
  log->SetCaption("日志 Log");
  log->SetBorderOuter(fsNone);
  log->SetColor(clWindow);
  auto* holder = Place<TRzPanel>(f, right, 196, 308, 128, 150);
  holder->SetBorderOuter(fsNone);
  auto* strip = Place<TRzPanel>(f, holder, 0, 0, 128, 70);
  strip->SetAlign(alTop);
  strip->SetBorderOuter(fsFlat);
  strip->SetDockSite(true);
  strip->SetUseDockManager(true);
  for (const char* caption : {"甲 A", "乙 B"}) {
    auto* client = Place<TRzPanel>(f, strip, 0, 0, 10, 10);
    client->SetCaption(caption);
    client->SetBorderOuter(fsNone);
    client->SetColor(clInfoBk);
  }
  f->SetActiveControl(focused);
  return form;
}

// Counts the distinct colours in a window's image: a gallery that drew nothing (or one
// colour) fails.
int DistinctColours(HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  RECT r{};
  GetWindowRect(hwnd, &r);
  std::vector<COLORREF> seen;
  for (int y = 0; y < r.bottom - r.top; y += 3)
    for (int x = 0; x < r.right - r.left; x += 3) {
      const COLORREF c = GetPixel(dc, x, y);
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      if (seen.size() > 64) break;
    }
  ReleaseDC(hwnd, dc);
  return static_cast<int>(seen.size());
}

TEST(Gallery, EveryControlOfTheSetDrawsThemedAndClassic) {
  InstallQtBackend();
  RegisterStandardClasses();
  RegisterWidgetClasses();
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    auto form = BuildGallery();
    form->Show();
    Application->ProcessMessages();
    UpdateWindow(form->GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_widgets_themed.png" : "vorlix_widgets_classic.png");
    EXPECT_TRUE(SaveWindowImage(form->GetHandle(), path)) << path;
    EXPECT_GT(DistinctColours(form->GetHandle()), 8) << (themed ? "themed" : "classic");
    form->Hide();
  }
  SetThemesEnabled(true);
}

// The themed group box's frame runs through the middle of its caption line, as the classic
// groove does, not a title's height further down.
TEST(Gallery, ThemedGroupBoxFrameStartsAtItsCaptionLine) {
  InstallQtBackend();
  SetThemesEnabled(true);
  TForm form(nullptr);
  form.SetBounds(40, 40, 240, 160);
  auto* group = Place<TRzGroupBox>(&form, &form, 10, 10, 180, 100);
  group->SetCaption("Group");
  form.Show();
  Application->ProcessMessages();
  UpdateWindow(form.GetHandle());
  const int fy = TextHeightOf(group->GetCaptionFont(), "Pp") / 2 - 1;
  HDC dc = GetDC(group->GetHandle());
  const int x = 150;  // right of the caption
  const COLORREF above = GetPixel(dc, x, 0);
  int top = 0;
  while (top < 60 && GetPixel(dc, x, top) == above) ++top;
  ReleaseDC(group->GetHandle(), dc);
  EXPECT_NEAR(top, fy, 1);
}

}  // namespace
