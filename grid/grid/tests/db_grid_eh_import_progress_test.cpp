// A long paste into a grid over a live query of a table on a database file: it runs in one
// transaction of the database (or in the user's), the window keeps answering while it runs,
// its progress can be cancelled, and whatever stops it leaves whole records stored and
// shown, the half-filled one dropped. Through input messages on the fake backend; the fake
// clock moves on by a millisecond at each stored record.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "grid/grid/db_grid_eh.h"

// Every commit of a database file ends in fsync: counting them counts the commits.
namespace {
std::atomic<int> fsyncCalls{0};
}
extern "C" int fsync(int fd) {
  ++fsyncCalls;
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

void PutOnClipboard(UINT format, const std::string& bytes) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  SetClipboardData(format, block);
  CloseClipboard();
}

// rows lines of "ID, Qty, Price, Day, Name, Flag, Note" as the text export writes them, with
// the terminator; row badRow (1-based; 0: none) has a day no date field takes.
std::string Lines(Integer rows, Integer badRow = 0) {
  std::string text;
  for (Integer i = 1; i <= rows; ++i) {
    const std::string n = std::to_string(i);
    const std::string day = i == badRow ? "2024-13-45" : "2024-01-0" + std::to_string(1 + i % 9);
    text += n + "\t" + std::to_string(i % 7) + "\t" + n + ".5\t" + day + "\tname " + n + "\t" +
            (i % 2 ? "True" : "False") + "\tnote of " + n;
    if (i < rows) text += "\r\n";
  }
  return text + '\0';
}

// A control beside the grid that counts its paints.
class PaintCounter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  void Paint() override { ++Paints; }
  Integer Paints = 0;
};

class ImportProgressTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    savedSettings = GridImportProgressSettings();
    savedDateFormat = ShortDateFormat;
    savedSeparator = DateSeparator;
    ShortDateFormat = "yyyy-mm-dd";
    DateSeparator = '-';
    char dirTemplate[] = "/tmp/vorlix-import-progress-XXXXXX";
    dir = mkdtemp(dirTemplate);
    db = std::make_unique<TABSDatabase>(nullptr);
    db->SetDatabaseName("PASTETEST");
    db->SetDatabaseFileName(dir + "/Paste.dat");
    db->CreateDatabase();
    db->Open();
    Exec("CREATE TABLE Dst (ID integer, Qty integer, Price float, Day date, Name varchar(24), Flag boolean, "
         "Note memo)");
    query = std::make_unique<TABSQuery>(nullptr);
    query->SetDatabaseName("PASTETEST");
    query->SetRequestLive(true);
    query->GetSQL()->SetText("select * from Dst");
    query->Open();
    query->AfterPost = [this](TDataSet*) { clock->now += 1; };
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(query.get());
    form->SetBounds(100, 100, 600, 400);
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 580, 360);
    grid->SetEditActions(geaCopyEh | geaPasteEh);
    for (const char* name : {"ID", "Qty", "Price", "Day", "Name", "Flag", "Note"})
      grid->GetColumns()->Add()->SetFieldName(name);
    grid->SetDataSource(source.get());
    ShowForm();
    grid->SetFocus();
    Application->ProcessMessages();
    auto service = std::make_unique<ScriptedDialogService>();
    dialogs = service.get();
    InstallDialogService(std::move(service));
  }
  void TearDown() override {
    InstallDialogService(nullptr);
    form.reset();
    source.reset();
    query.reset();
    db->Close();
    db.reset();
    std::filesystem::remove_all(dir);
    GridImportProgressSettings() = savedSettings;
    ShortDateFormat = savedDateFormat;
    DateSeparator = savedSeparator;
    StdControlTest::TearDown();
  }
  void Exec(const std::string& sql) {
    TABSQuery q(nullptr);
    q.SetDatabaseName("PASTETEST");
    q.GetSQL()->SetText(sql);
    q.ExecSQL();
  }
  // What a new reader of the file finds: the row count and the largest ID (0: none).
  std::pair<Integer, Integer> Stored() {
    TABSDatabase other(nullptr);
    other.SetDatabaseName("PASTEREADER");
    other.SetDatabaseFileName(dir + "/Paste.dat");
    other.Open();
    TABSQuery q(nullptr);
    q.SetDatabaseName("PASTEREADER");
    q.GetSQL()->SetText("select count(*) as N, max(ID) as M from Dst");
    q.Open();
    const std::pair<Integer, Integer> out{q.FieldByName("N")->GetAsInteger(), q.FieldByName("M")->GetAsInteger()};
    q.Close();
    other.Close();
    return out;
  }
  void Paste() { Key('V', MOD_CONTROL_KEY); }

  TDBGridEhImportProgressSettings savedSettings;
  AnsiString savedDateFormat;
  char savedSeparator = '/';
  std::string dir;
  std::unique_ptr<TABSDatabase> db;
  std::unique_ptr<TABSQuery> query;
  std::unique_ptr<TDataSource> source;
  TDBGridEh* grid = nullptr;  // owned by the form
  ScriptedDialogService* dialogs = nullptr;
};

// The window answers while the paste runs (a timer of the form ticks, the form repaints),
// the progress shows the count, and Cancel there keeps the records stored before it,
// committed, and drops the one being filled; the user is told how many.
TEST_F(ImportProgressTest, CancelKeepsTheStoredRecordsAndTheWindowAnswersMeanwhile) {
  GridImportProgressSettings() = {100, 10};
  PutOnClipboard(CF_TEXT, Lines(3000));
  auto* counter = new PaintCounter(form.get());
  counter->SetParent(form.get());
  counter->SetBounds(0, 362, 40, 20);
  Application->ProcessMessages();
  Integer ticks = 0, paintsBefore = 0;
  bool pasting = false, clicked = false;
  AnsiString progressText;
  TTimer timer(form.get());
  timer.SetInterval(50);
  timer.SetOnTimer([&](TObject*) {
    if (!pasting) return;
    ++ticks;
    if (ticks == 1) paintsBefore = counter->Paints;
    InvalidateRect(counter->GetHandle(), nullptr, TRUE);
    TCustomForm* progress = GridImportProgressForm();
    if (progress == nullptr || clicked || ticks < 5) return;
    // Cancel through the mouse, as the user clicks it.
    for (Integer i = 0; i < progress->ControlCount(); ++i)
      if (auto* button = dynamic_cast<TButton*>(progress->Controls(i))) {
        const POINT p = button->ClientToScreen(Point(5, 5));
        InputMouseMove(p);
        InputMouseButton(MouseButton::Left, true, p);
        InputMouseButton(MouseButton::Left, false, p);
        clicked = true;
      } else if (auto* label = dynamic_cast<TLabel*>(progress->Controls(i))) {
        progressText = label->GetCaption();
      }
  });
  dialogs->AnswerMessage(mrOk);
  pasting = true;
  Paste();
  pasting = false;

  EXPECT_GE(ticks, 5) << "the form's timer ticked while the paste ran";
  EXPECT_GT(counter->Paints, paintsBefore) << "the form repainted while the paste ran";
  EXPECT_NE(progressText.find("正在导入：已保存 "), std::string::npos) << progressText;
  ASSERT_TRUE(clicked);
  EXPECT_EQ(GridImportProgressForm(), nullptr);
  const auto [rows, lastId] = Stored();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 3000) << "Cancel stopped the paste";
  EXPECT_EQ(lastId, rows) << "the first rows, whole";
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].Dialog.Text, "已取消导入：已保存 " + IntToStr(rows) + " 条记录。");
  EXPECT_FALSE(db->InTransaction()) << "the paste's transaction is committed";
  EXPECT_EQ(query->State(), dsBrowse) << "the record being filled is dropped";
  query->Last();
  EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), rows) << "the grid shows what was stored";
  EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
}

// A paste of thousands of rows outside a transaction commits once, not once a row.
TEST_F(ImportProgressTest, APasteIsOneCommit) {
  GridImportProgressSettings() = {100, 10};
  PutOnClipboard(CF_TEXT, Lines(2000));
  const int before = fsyncCalls;
  Paste();
  const int syncs = fsyncCalls - before;
  EXPECT_LE(syncs, 8) << "fsyncs of a 2,000-row paste";
  EXPECT_EQ(Stored(), std::make_pair(Integer{2000}, Integer{2000}));
  EXPECT_FALSE(db->InTransaction());
  EXPECT_TRUE(dialogs->Requests().empty());
}

// A transaction the user holds is used and left open: rolling it back takes the paste back.
TEST_F(ImportProgressTest, TheUsersTransactionStaysTheirs) {
  db->StartTransaction();
  PutOnClipboard(CF_TEXT, Lines(300));
  Paste();
  EXPECT_TRUE(db->InTransaction());
  EXPECT_EQ(query->GetRecordCount(), 300);
  db->Rollback();
  query->Close();
  query->Open();
  EXPECT_EQ(query->GetRecordCount(), 0);
}

// A record that fails ("No" in the error box) ends the paste: the records before it are
// stored and committed, the failing one is dropped, and the grid shows just those.
TEST_F(ImportProgressTest, AFailingRecordKeepsTheOnesBefore) {
  PutOnClipboard(CF_TEXT, Lines(500, 120));
  dialogs->AnswerMessage(mrNo);
  Paste();
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_NE(dialogs->Requests()[0].Dialog.Text.find("插入值过程中出错："), std::string::npos);
  EXPECT_EQ(Stored(), std::make_pair(Integer{119}, Integer{119}));
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(query->State(), dsBrowse);
  EXPECT_EQ(query->GetRecordCount(), 119);
}

}  // namespace
