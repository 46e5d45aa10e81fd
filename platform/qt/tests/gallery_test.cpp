// A gallery of the standard controls on one form, drawn through the Qt backend with themes
// on and off and saved as PNG files, so a reviewer can look at what users would see. The
// files go to $VORLIX_GALLERY_DIR when it is set (else the system's temporary directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/qt_windows.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/month_calendar.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/controls/status_bar.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/qt/tests/gallery_path.h"

namespace {

template <typename T>
T* Place(TForm* form, TWinControl* parent, int x, int y, int w, int h) {
  auto* c = new T(form);  // owned by the form
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

std::unique_ptr<TForm> BuildGallery() {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(40, 40, 640, 480);
  form->SetCaption("控件一览 Gallery");
  TForm* f = form.get();

  Place<TLabel>(f, f, 10, 12, 90, 17)->SetCaption("邮址(&E)：");
  Place<TEdit>(f, f, 100, 8, 200, 21)->SetText("张三<zhangsan@example.com>");
  auto* memo = Place<TMemo>(f, f, 10, 38, 290, 70);
  memo->GetLines()->Add("第一行 first line");
  memo->GetLines()->Add("第二行 second line");
  auto* combo = Place<TComboBox>(f, f, 10, 116, 140, 21);
  for (const char* s : {"随机", "升序", "降序"}) combo->GetItems()->Add(s);
  combo->SetItemIndex(0);
  auto* list = Place<TListBox>(f, f, 160, 116, 140, 80);
  for (const char* s : {"李四", "王五", "赵六", "孙七", "周八"}) list->GetItems()->Add(s);
  list->SetItemIndex(1);

  auto* group = Place<TGroupBox>(f, f, 10, 144, 140, 96);
  group->SetCaption("选项");
  Place<TCheckBox>(f, group, 10, 20, 120, 17)->SetCaption("删除重复");
  auto* checked = Place<TCheckBox>(f, group, 10, 40, 120, 17);
  checked->SetCaption("过滤");
  checked->SetChecked(true);
  auto* radio = Place<TRadioButton>(f, group, 10, 60, 120, 17);
  radio->SetCaption("按邮址排序");
  radio->SetChecked(true);

  Place<TButton>(f, f, 160, 204, 68, 25)->SetCaption("导出");
  Place<TButton>(f, f, 232, 204, 68, 25)->SetCaption("返回");
  auto* speed = Place<TSpeedButton>(f, f, 160, 234, 68, 25);
  speed->SetCaption("按下");
  speed->SetGroupIndex(1);
  speed->SetDown(true);

  auto* view = Place<TListView>(f, f, 310, 8, 310, 150);
  view->SetViewStyle(vsReport);
  view->SetCheckboxes(true);
  view->SetRowSelect(true);
  TListColumn* file = view->GetColumns()->Add();
  file->SetCaption("文件");
  file->SetWidth(200);
  TListColumn* size = view->GetColumns()->Add();
  size->SetCaption("大小");
  size->SetWidth(80);
  for (int i = 0; i < 4; ++i) {
    TListItem* item = view->GetItems()->Add();
    item->SetCaption("名单" + std::to_string(i + 1) + ".txt");
    item->GetSubItems()->Add(std::to_string((i + 1) * 1024));
    item->SetChecked(i % 2 == 0);
  }

  auto* panel = Place<TPanel>(f, f, 310, 164, 310, 40);
  panel->SetCaption("面板 Panel");
  auto* progress = Place<TProgressBar>(f, f, 310, 212, 310, 18);
  progress->SetMax(100);
  progress->SetPosition(60);
  Place<TScrollBar>(f, f, 310, 236, 310, 17);
  auto* calendar = Place<TMonthCalendar>(f, f, 10, 262, 230, 160);
  calendar->SetDate(EncodeDate(2026, 12, 12));

  auto* status = Place<TStatusBar>(f, f, 0, 0, 0, 19);
  status->SetAlign(alBottom);
  status->GetPanels()->Add()->SetText("就绪");
  status->GetPanels()->Add()->SetText("共 4 个文件");
  status->GetPanels()->Items(0)->SetWidth(200);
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

TEST(Gallery, EveryStandardControlDrawsThemedAndClassic) {
  InstallQtBackend();
  RegisterStandardClasses();
  for (bool themed : {true, false}) {
    SetThemesEnabled(themed);
    auto form = BuildGallery();
    form->Show();
    Application->ProcessMessages();
    UpdateWindow(form->GetHandle());
    const std::string path = GalleryPath(themed ? "vorlix_gallery_themed.png" : "vorlix_gallery_classic.png");
    EXPECT_TRUE(SaveWindowImage(form->GetHandle(), path)) << path;
    EXPECT_GT(DistinctColours(form->GetHandle()), 8) << (themed ? "themed" : "classic");
    form->Hide();
  }
  SetThemesEnabled(true);
}

}  // namespace
