// A long paste into a grid over a live query of a table on a database file: it runs in one
// transaction of the database (or in the user's), the window keeps answering while it runs,
// its progress can be cancelled, and whatever stops it leaves whole records stored and
// shown, the half-filled one dropped; the same for deleting every row. Through input
// messages on the fake backend; the fake clock moves on by a millisecond at each record
// stored or deleted.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "grid/grid/db_grid_eh.h"

// Every commit of a database file ends in a flush to disk: counting them counts the commits.
namespace {
std::atomic<int> fsyncCalls{0};
}
extern "C" int fsync(int fd) {
  ++fsyncCalls;
  return static_cast<int>(syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
  ++fsyncCalls;
  return static_cast<int>(syscall(SYS_fdatasync, fd));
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
    query->AfterDelete = [this](TDataSet*) { clock->now += 1; };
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
    timer.reset();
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
  // Every row of the table, pasted with the progress out of the way.
  void Fill(Integer rows) {
    const TDBGridEhImportProgressSettings settings = GridImportProgressSettings();
    GridImportProgressSettings() = {1000000, 1000000};
    PutOnClipboard(CF_TEXT, Lines(rows));
    Paste();
    GridImportProgressSettings() = settings;
    ASSERT_EQ(Stored().first, rows);
  }

  // What a timer of the form saw while a long write ran: it ticks every 50 ms of the fake
  // clock, has the form repainted, and once the progress shows, reads its count line and
  // clicks its Cancel button with the mouse (on its fifth tick).
  struct Watcher {
    bool running = false;
    Integer ticks = 0, paintsBefore = 0;
    bool clicked = false;
    AnsiString progressText;
  };
  // A control beside the grid that counts its paints.
  class PaintCounter : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    void Paint() override { ++Paints; }
    Integer Paints = 0;
  };
  void Watch(Watcher& w, bool cancel) {
    counter = new PaintCounter(form.get());
    counter->SetParent(form.get());
    counter->SetBounds(0, 362, 40, 20);
    Application->ProcessMessages();
    timer = std::make_unique<TTimer>(nullptr);
    timer->SetInterval(50);
    timer->SetOnTimer([this, &w, cancel](TObject*) {
      if (!w.running) return;
      ++w.ticks;
      if (w.ticks == 1) w.paintsBefore = counter->Paints;
      InvalidateRect(counter->GetHandle(), nullptr, TRUE);
      TCustomForm* progress = GridImportProgressForm();
      if (progress == nullptr || w.clicked || w.ticks < 5) return;
      for (Integer i = 0; i < progress->ControlCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(progress->Controls(i)); button != nullptr && cancel) {
          const POINT p = button->ClientToScreen(Point(5, 5));
          InputMouseMove(p);
          InputMouseButton(MouseButton::Left, true, p);
          InputMouseButton(MouseButton::Left, false, p);
          w.clicked = true;
        } else if (auto* label = dynamic_cast<TLabel*>(progress->Controls(i))) {
          w.progressText = label->GetCaption();
        }
    });
  }

  TDBGridEhImportProgressSettings savedSettings;
  AnsiString savedDateFormat;
  char savedSeparator = '/';
  std::string dir;
  std::unique_ptr<TABSDatabase> db;
  std::unique_ptr<TABSQuery> query;
  std::unique_ptr<TDataSource> source;
  TDBGridEh* grid = nullptr;  // owned by the form
  ScriptedDialogService* dialogs = nullptr;
  PaintCounter* counter = nullptr;  // owned by the form, once Watch made it
  std::unique_ptr<TTimer> timer;
};

// The window answers while the paste runs (a timer of the form ticks, the form repaints),
// the progress shows the count, and Cancel there keeps the records stored before it,
// committed, and drops the one being filled; the user is told how many.
TEST_F(ImportProgressTest, CancelKeepsTheStoredRecordsAndTheWindowAnswersMeanwhile) {
  GridImportProgressSettings() = {100, 10};
  PutOnClipboard(CF_TEXT, Lines(3000));
  Watcher w;
  Watch(w, true);
  // The rows the grid paints while the progress shows: records already stored, whole.
  Integer gridPaints = 0, paintedId = 0;
  AnsiString paintedName;
  grid->OnGetCellParams = [&](TObject*, TColumnEh* column, TFont*, TColor&, TGridDrawState) {
    if (!w.running || GridImportProgressForm() == nullptr || column->GetFieldName() != "Name") return;
    ++gridPaints;
    paintedId = query->FieldByName("ID")->GetAsInteger();
    paintedName = query->FieldByName("Name")->GetAsString();
  };
  dialogs->AnswerMessage(mrOk);
  w.running = true;
  Paste();
  w.running = false;

  EXPECT_GE(w.ticks, 5) << "the form's timer ticked while the paste ran";
  EXPECT_GT(counter->Paints, w.paintsBefore) << "the form repainted while the paste ran";
  EXPECT_NE(w.progressText.find("正在导入：已保存 "), std::string::npos) << w.progressText;
  ASSERT_TRUE(w.clicked);
  EXPECT_EQ(GridImportProgressForm(), nullptr);
  const auto [rows, lastId] = Stored();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 3000) << "Cancel stopped the paste";
  EXPECT_EQ(lastId, rows) << "the first rows, whole";
  EXPECT_GT(gridPaints, 0) << "the grid repainted while the paste ran";
  EXPECT_GT(paintedId, 0);
  EXPECT_LE(paintedId, rows);
  EXPECT_EQ(paintedName, "name " + IntToStr(paintedId)) << "a stored record, whole";
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].Dialog.Text, "已取消导入：已保存 " + IntToStr(rows) + " 条记录。");
  EXPECT_FALSE(db->InTransaction()) << "the paste's transaction is committed";
  EXPECT_EQ(query->State(), dsBrowse) << "the record being filled is dropped";
  query->Last();
  EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), rows) << "the grid shows what was stored";
  EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
}

// A paste of thousands of rows outside a transaction commits once, not once a row (a
// commit takes a few fsyncs; a commit per row took three times as many as the rows).
TEST_F(ImportProgressTest, APasteIsOneCommit) {
  GridImportProgressSettings() = {100, 10};
  PutOnClipboard(CF_TEXT, Lines(2000));
  const int before = fsyncCalls;
  Paste();
  const int syncs = fsyncCalls - before;
  EXPECT_GE(syncs, 1) << "the paste reached the disk";
  EXPECT_LE(syncs, 20) << "fsyncs of a 2,000-row paste";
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

// Another program's text on the system clipboard, which crosses a piece at a time: each
// piece moves the fake clock on by 30 ms, as a long transfer takes. Read all at once
// (Fetch) it crosses whole before anything else happens.
class PiecewiseClipboard : public ClipboardBackend {
 public:
  PiecewiseClipboard(std::u16string text, std::function<void()> pieceTime)
      : text_(std::move(text)), pieceTime_(std::move(pieceTime)) {}
  void Write(std::vector<ClipboardEntry>) override {}
  // The text, also as 8-bit text (as the system's text is offered).
  std::vector<ClipboardEntry> Read() override {
    std::vector<ClipboardEntry> out(2);
    out[0].Format = CF_UNICODETEXT;
    out[1].Format = CF_TEXT;
    for (ClipboardEntry& e : out) e.Deferred = true;
    return out;
  }
  bool Fetch(const ClipboardEntry& entry, std::vector<BYTE>& bytes) override {
    Delivered = text_.size();
    if (entry.Format == CF_TEXT) {
      bytes.assign(text_.begin(), text_.end());  // the lines are ASCII
      bytes.push_back(0);
      return true;
    }
    const auto* p = reinterpret_cast<const BYTE*>(text_.c_str());
    bytes.assign(p, p + (text_.size() + 1) * 2);
    return true;
  }
  std::unique_ptr<ClipboardTextReader> OpenTextReader() override {
    if (OnOpen) std::exchange(OnOpen, nullptr)();
    return std::make_unique<Reader>(*this);
  }
  std::uint64_t ChangeCount() override { return 1; }

  size_t Delivered = 0;                   // units of the text handed over so far
  size_t BreakAt = std::u16string::npos;  // the transfer breaks off once this many have crossed
  size_t Announced = 0;                   // the size the sender announces (0: the text's)
  std::function<void()> OnOpen;           // called once, when a reader of the text is opened

 private:
  class Reader : public ClipboardTextReader {
   public:
    explicit Reader(PiecewiseClipboard& owner) : owner_(owner) {}
    bool Read(std::u16string& text, int) override {
      const size_t end = std::min(owner_.text_.size(), owner_.BreakAt);
      const size_t n = std::min<size_t>(4096, end - owner_.Delivered);
      text.append(owner_.text_, owner_.Delivered, n);
      owner_.Delivered += n;
      owner_.pieceTime_();
      return owner_.Delivered < end;
    }
    bool Failed() const override { return owner_.Delivered < owner_.text_.size(); }
    size_t Received() const override { return owner_.Delivered; }
    size_t Expected() const override { return owner_.Announced != 0 ? owner_.Announced : owner_.text_.size(); }

   private:
    PiecewiseClipboard& owner_;
  };
  std::u16string text_;
  std::function<void()> pieceTime_;
};

std::u16string WideLines(Integer rows) {
  std::string text = Lines(rows);
  text.pop_back();  // the terminator
  return std::u16string(text.begin(), text.end());
}

// The progress of a paste of another program's text is up while the text is still crossing
// (not once it has crossed whole), and it reads "正在导入：已读取 N 行" then; the rows are
// all stored in the end. Cancel while the text crosses stores nothing and says so.
TEST_F(ImportProgressTest, AnotherProgramsTextCrossesUnderTheProgress) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "to the end");
    Exec("DELETE FROM Dst");
    query->Close();
    query->Open();
    const std::u16string text = WideLines(cancel ? 60000 : 6000);
    auto backend = std::make_unique<PiecewiseClipboard>(text, [this] { clock->now += 30; });
    PiecewiseClipboard* clipboard = backend.get();
    std::unique_ptr<ClipboardBackend> previous = InstallClipboardBackend(std::move(backend));
    size_t deliveredAtShow = 0;
    AnsiString lineAtShow;
    GridImportProgressSettings() = {400, 40};
    GridImportProgressSettings().OnShown = [&] {
      deliveredAtShow = clipboard->Delivered;
      for (Integer i = 0; i < GridImportProgressForm()->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(GridImportProgressForm()->Controls(i))) lineAtShow = label->GetCaption();
    };
    Watcher w;
    Watch(w, cancel);
    const size_t asked = dialogs->Requests().size();
    if (cancel) dialogs->AnswerMessage(mrOk);
    w.running = true;
    Paste();
    w.running = false;
    const std::unique_ptr<ClipboardBackend> ours = InstallClipboardBackend(std::move(previous));
    GridImportProgressSettings().OnShown = nullptr;

    EXPECT_GT(deliveredAtShow, 0u);
    EXPECT_LT(deliveredAtShow, text.size()) << "the progress showed before the text had crossed whole";
    EXPECT_EQ(lineAtShow.rfind("正在导入：已读取 ", 0), 0u) << lineAtShow;
    if (cancel) {
      ASSERT_TRUE(w.clicked);
      EXPECT_LT(clipboard->Delivered, text.size()) << "Cancel stopped the transfer";
      EXPECT_EQ(Stored().first, 0);
      EXPECT_EQ(query->State(), dsBrowse);
      EXPECT_EQ(query->GetRecordCount(), 0) << "the grid shows nothing stored";
      ASSERT_EQ(dialogs->Requests().size(), asked + 1);
      EXPECT_EQ(dialogs->Requests()[asked].Dialog.Text, "已取消导入：已保存 0 条记录。");
    } else {
      EXPECT_EQ(Stored(), std::make_pair(Integer{6000}, Integer{6000}));
      EXPECT_EQ(dialogs->Requests().size(), asked);
    }
    EXPECT_EQ(GridImportProgressForm(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
    EXPECT_FALSE(db->InTransaction());
    timer.reset();
  }
}

// The rows of another program's text are stored as their lines cross, not once the text has
// crossed whole; a text announced large shows the progress at once; a transfer that breaks
// off stores nothing of what crossed (the paste then reads the clipboard's text whole, once).
TEST_F(ImportProgressTest, AnotherProgramsRowsAreStoredAsTheyCross) {
  struct Case {
    const char* name;
    bool large;   // announced as 8 MB
    bool broken;  // breaks off half-way
  };
  for (const Case& c : {Case{"small", false, false}, Case{"large", true, false}, Case{"broken", false, true}}) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Dst");
    query->Close();
    query->Open();
    const Integer rows = 6000;
    const std::u16string text = WideLines(rows);
    Integer posted = 0, postedAtLastPiece = -1;
    query->AfterPost = [&](TDataSet*) {
      clock->now += 1;
      ++posted;
    };
    auto backend = std::make_unique<PiecewiseClipboard>(text, [&] {
      clock->now += 30;
      postedAtLastPiece = posted;
    });
    PiecewiseClipboard* clipboard = backend.get();
    if (c.large) clipboard->Announced = size_t{8} << 20;
    if (c.broken) clipboard->BreakAt = text.size() / 2;
    std::unique_ptr<ClipboardBackend> previous = InstallClipboardBackend(std::move(backend));
    GridImportProgressSettings() = {400, 40};
    const Cardinal start = clock->now;
    Cardinal shownAt = 0;
    GridImportProgressSettings().OnShown = [&] {
      if (shownAt == 0) shownAt = clock->now;
    };
    Paste();
    const std::unique_ptr<ClipboardBackend> ours = InstallClipboardBackend(std::move(previous));
    GridImportProgressSettings().OnShown = nullptr;

    EXPECT_EQ(Stored(), std::make_pair(rows, rows)) << "every row, once";
    EXPECT_EQ(query->GetRecordCount(), rows);
    EXPECT_TRUE(dialogs->Requests().empty());
    EXPECT_FALSE(db->InTransaction());
    if (!c.broken) {
      EXPECT_GT(postedAtLastPiece, 0) << "rows were stored before the text had crossed whole";
    }
    if (c.large) {
      ASSERT_NE(shownAt, 0u);
      EXPECT_LT(shownAt - start, 100u) << "a text announced large shows its progress at once";
    }
  }
  query->AfterPost = [this](TDataSet*) { clock->now += 1; };
}

// Where what was stored cannot be taken back (a transaction the user holds, a data set
// without transactions), another program's text is read whole before the first record: a
// transfer that breaks off stores nothing of it (the paste then reads the clipboard's text
// whole, once), and a whole one stores every row.
TEST_F(ImportProgressTest, AnotherProgramsTextIsReadWholeFirstWhereNothingCanBeTakenBack) {
  TMemoryDataSet plain(nullptr);
  plain.FieldDefs()->Add("ID", ftInteger);
  plain.FieldDefs()->Add("Qty", ftInteger);
  plain.FieldDefs()->Add("Price", ftFloat);
  plain.FieldDefs()->Add("Day", ftDate);
  plain.FieldDefs()->Add("Name", ftString, 24);
  plain.FieldDefs()->Add("Flag", ftBoolean);
  plain.FieldDefs()->Add("Note", ftString, 40);
  plain.Open();
  TDataSource plainSource(nullptr);
  plainSource.SetDataSet(&plain);
  struct Case {
    const char* name;
    bool usersTransaction;  // else: the data set without transactions
    bool broken;
  };
  for (const Case& c : {Case{"the user's transaction", true, false}, Case{"the user's transaction, broken", true, true},
                        Case{"no transactions", false, false}, Case{"no transactions, broken", false, true}}) {
    SCOPED_TRACE(c.name);
    const Integer rows = 3000;
    Integer posted = 0, postedAtLastPiece = -1;
    TDataSet* target = c.usersTransaction ? static_cast<TDataSet*>(query.get()) : &plain;
    grid->SetDataSource(c.usersTransaction ? source.get() : &plainSource);
    target->AfterPost = [&](TDataSet*) { ++posted; };
    const std::u16string text = WideLines(rows);
    auto backend = std::make_unique<PiecewiseClipboard>(text, [&] { postedAtLastPiece = posted; });
    if (c.broken) backend->BreakAt = text.size() / 2;
    std::unique_ptr<ClipboardBackend> previous = InstallClipboardBackend(std::move(backend));
    if (c.usersTransaction) db->StartTransaction();
    Paste();
    const std::unique_ptr<ClipboardBackend> ours = InstallClipboardBackend(std::move(previous));
    target->AfterPost = nullptr;

    EXPECT_EQ(postedAtLastPiece, 0) << "nothing was stored before the text had crossed whole";
    EXPECT_EQ(posted, rows) << "every row, once";
    EXPECT_EQ(target->GetRecordCount(), rows);
    EXPECT_TRUE(dialogs->Requests().empty());
    if (c.usersTransaction) {
      EXPECT_TRUE(db->InTransaction()) << "the user's transaction stays theirs";
      db->Rollback();
      query->Close();
      query->Open();
    } else {
      plain.EmptyDataSet();
    }
  }
  grid->SetDataSource(source.get());
  query->AfterPost = [this](TDataSet*) { clock->now += 1; };
}

// The progress counts from the start of the paste: a reader of another program's text slow
// to open (a connection to a busy display) brings the window no later.
TEST_F(ImportProgressTest, TheProgressCountsFromThePastesStart) {
  auto backend = std::make_unique<PiecewiseClipboard>(WideLines(6000), [this] { clock->now += 30; });
  backend->OnOpen = [this] { clock->now += 300; };
  std::unique_ptr<ClipboardBackend> previous = InstallClipboardBackend(std::move(backend));
  GridImportProgressSettings() = {400, 40};
  const Cardinal start = clock->now;
  Cardinal shownAt = 0;
  GridImportProgressSettings().OnShown = [&] {
    if (shownAt == 0) shownAt = clock->now;
  };
  Paste();
  const std::unique_ptr<ClipboardBackend> ours = InstallClipboardBackend(std::move(previous));
  GridImportProgressSettings().OnShown = nullptr;
  EXPECT_EQ(Stored(), std::make_pair(Integer{6000}, Integer{6000}));
  ASSERT_NE(shownAt, 0u);
  // ShowDelay after the paste's start, and the few records until the clock is looked at.
  EXPECT_LE(shownAt - start, 450u);
}

// A paste whose rows are stored as another program's text crosses, the text never keeping
// it waiting, shows no window when it ends before ShowDelay (half of it is for waiting).
TEST_F(ImportProgressTest, AShortPasteOfAnotherProgramsTextShowsNoWindow) {
  auto backend = std::make_unique<PiecewiseClipboard>(WideLines(250), [this] { clock->now += 30; });
  std::unique_ptr<ClipboardBackend> previous = InstallClipboardBackend(std::move(backend));
  GridImportProgressSettings() = {400, 40};
  const Cardinal start = clock->now;
  bool shown = false;
  GridImportProgressSettings().OnShown = [&] { shown = true; };
  Paste();
  const Cardinal took = clock->now - start;
  const std::unique_ptr<ClipboardBackend> ours = InstallClipboardBackend(std::move(previous));
  GridImportProgressSettings().OnShown = nullptr;
  EXPECT_EQ(Stored(), std::make_pair(Integer{250}, Integer{250}));
  EXPECT_GT(took, 200u);
  EXPECT_LT(took, 400u);
  EXPECT_FALSE(shown) << "a paste of " << took << " ms";
}

// While a long paste runs, the progress comes round every 10 ms, but the grid, whose paint
// costs more than the count line, is repainted only every 250 ms.
TEST_F(ImportProgressTest, TheGridRepaintsSeldomWhileAPasteRuns) {
  GridImportProgressSettings() = {100, 10};
  PutOnClipboard(CF_TEXT, Lines(3000));
  std::set<Cardinal> paintedAt;  // the clock moves on at each record: one value per repaint
  grid->OnGetCellParams = [&](TObject*, TColumnEh* column, TFont*, TColor&, TGridDrawState) {
    if (GridImportProgressForm() != nullptr && column->GetFieldName() == "ID") paintedAt.insert(clock->now);
  };
  const Cardinal start = clock->now;
  Paste();
  const Cardinal took = clock->now - start;
  EXPECT_EQ(Stored(), std::make_pair(Integer{3000}, Integer{3000}));
  EXPECT_GE(paintedAt.size(), 2u) << "the grid repainted while the paste ran";
  EXPECT_LE(paintedAt.size(), took / 250 + 2) << "repaints in " << took << " ms";
}

}  // namespace

// Deleting every row, selected as a whole or row by row: one commit, and Cancel keeps the
// deletions made so far.
TEST_F(ImportProgressTest, DeletingEveryRowIsOneCommitAndCancelKeepsWhatWasDeleted) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect | dgConfirmDelete);
  grid->SetAllowedSelections(grid->GetAllowedSelections() | gstAll);
  struct Case {
    const char* name;
    bool cancel;
    bool rows;  // every row selected as a row, deleted as the data set's Delete of each
  };
  for (const Case& c : {Case{"to the end", false, false}, Case{"cancelled", true, false},
                        Case{"selected rows", false, true}, Case{"selected rows cancelled", true, true}}) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Dst");
    query->Close();
    query->Open();
    Fill(3000);
    GridImportProgressSettings() = {100, 10};
    Watcher w;
    Watch(w, c.cancel);
    const size_t asked = dialogs->Requests().size();
    dialogs->AnswerMessage(mrOk);  // "Delete all selected records?"
    if (c.cancel) dialogs->AnswerMessage(mrOk);
    if (c.rows) {
      grid->SetEditActions(geaPasteEh);
      query->DisableControls();
      for (query->First(); !query->Eof(); query->Next()) grid->SelectedRows()->AppendBookmark(query->GetBookmarkStr());
      query->EnableControls();
    } else {
      grid->SetEditActions(geaPasteEh | geaSelectAllEh | geaDeleteEh);
      Key('A', MOD_CONTROL_KEY);
    }
    const int before = fsyncCalls;
    w.running = true;
    Key(VK_DELETE, MOD_CONTROL_KEY);
    w.running = false;
    const int syncs = fsyncCalls - before;
    const auto [rows, lastId] = Stored();
    EXPECT_LE(syncs, 20);
    EXPECT_GE(w.ticks, 5) << "the form's timer ticked while the rows were deleted";
    EXPECT_NE(w.progressText.find("正在删除：已删除 "), std::string::npos) << w.progressText;
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(query->GetRecordCount(), rows) << "the grid shows what is left";
    if (c.cancel) {
      ASSERT_TRUE(w.clicked);
      EXPECT_GT(rows, 0);
      EXPECT_LT(rows, 3000);
      if (!c.rows) {
        EXPECT_EQ(lastId, 3000) << "the first rows went";
      } else {
        EXPECT_EQ(lastId, rows) << "the last rows went";
        EXPECT_EQ(grid->SelectedRows()->Count(), rows) << "the rows left stay selected";
      }
      ASSERT_EQ(dialogs->Requests().size(), asked + 2);
      EXPECT_EQ(dialogs->Requests()[asked + 1].Dialog.Text,
                "已取消删除：已删除 " + IntToStr(3000 - rows) + " 条记录。");
    } else {
      EXPECT_EQ(rows, 0);
      EXPECT_EQ(dialogs->Requests().size(), asked + 1);
    }
    timer.reset();
  }
}

namespace {

// The clipboard's text now (what a paster would be given).
std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "(clipboard not open)";
  std::string text;
  if (auto block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
    text.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

}  // namespace

// Ctrl+A, Ctrl+C of every row: a copy whose walk outlasts the delay shows the progress, one
// that does not shows none; Cancel there abandons the copy and leaves the clipboard as it
// was. Both roads of a copy: the one that keeps a snapshot and promises the formats, and the
// one that writes them at once (a text hook per cell). The fake clock moves on at each row
// walked.
TEST_F(ImportProgressTest, ALongCopyShowsProgressAndCancelLeavesTheClipboard) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetAllowedSelections(grid->GetAllowedSelections() | gstAll);
  grid->SetEditActions(geaCopyEh | geaPasteEh | geaSelectAllEh);
  Fill(2000);
  struct Case {
    const char* name;
    bool hooked;    // a cell text hook: the formats are written at once
    Cardinal msPerRow;
    bool cancel;
    bool shows;
    Cardinal showDelay = 400;  // past the first walk of five: the cancel comes in a later one
    bool ownBefore = false;    // the clipboard holds what an earlier copy of the grid promised
  };
  Cardinal msPerRow = 0;
  query->AfterScroll = [&](TDataSet*) { clock->now += msPerRow; };
  for (const Case& c : {Case{"short", false, 0, false, false}, Case{"long", false, 1, false, true},
                        Case{"long cancelled", false, 1, true, true}, Case{"hooked short", true, 0, false, false},
                        Case{"hooked long", true, 1, false, true},
                        Case{"hooked long cancelled", true, 1, true, true},
                        Case{"hooked cancelled in a later format", true, 1, true, true, 2500},
                        Case{"cancelled over an earlier copy", false, 1, true, true, 400, true},
                        Case{"hooked cancelled over an earlier copy", true, 1, true, true, 400, true}}) {
    SCOPED_TRACE(c.name);
    query->FieldByName("Note")->OnGetText = nullptr;
    if (c.hooked)
      query->FieldByName("Note")->OnGetText = [](TField* sender, AnsiString& text, bool) {
        text = "note " + sender->GetAsString();
      };
    const std::string before("before the copy\0", 16);
    PutOnClipboard(CF_TEXT, before);
    if (c.ownBefore) {
      query->FieldByName("Note")->OnGetText = nullptr;
      Key('A', MOD_CONTROL_KEY);
      Key('C', MOD_CONTROL_KEY);
      ASSERT_NE(grid->CopyPromise(), nullptr);
      if (c.hooked)
        query->FieldByName("Note")->OnGetText = [](TField* sender, AnsiString& text, bool) {
          text = "note " + sender->GetAsString();
        };
    }
    GridImportProgressSettings() = {c.showDelay, 10};
    std::string shownText;
    GridImportProgressSettings().OnShown = [&] {
      TCustomForm* progress = GridImportProgressForm();
      for (Integer i = 0; i < progress->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(progress->Controls(i))) shownText += label->GetCaption() + "|";
    };
    Watcher w;
    Watch(w, c.cancel);
    Key('A', MOD_CONTROL_KEY);
    msPerRow = c.msPerRow;
    w.running = true;
    Key('C', MOD_CONTROL_KEY);
    w.running = false;
    msPerRow = 0;

    EXPECT_EQ(!shownText.empty(), c.shows) << shownText;
    EXPECT_EQ(GridImportProgressForm(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
    if (c.shows) {
      EXPECT_NE(shownText.find("正在复制：已读取 "), std::string::npos) << shownText;
      EXPECT_NE(shownText.find("取消复制时，剪贴板保持原样。"), std::string::npos) << shownText;
    }
    const std::string text = ClipboardText();
    if (c.ownBefore) {
      ASSERT_TRUE(w.clicked);
      EXPECT_NE(text.find("name 2000\t"), std::string::npos) << "the earlier copy, whole: " << text.substr(0, 200);
    } else if (c.cancel) {
      ASSERT_TRUE(w.clicked);
      EXPECT_TRUE(text == before) << "Cancel left the clipboard as it was: " << text.substr(0, 200);
    } else {
      EXPECT_NE(text.find("name 2000\t"), std::string::npos) << text.substr(0, 200);
      EXPECT_EQ(text.find("before the copy"), std::string::npos);
    }
    EXPECT_EQ(query->State(), dsBrowse);
    EXPECT_EQ(GetFocus(), grid->GetHandle()) << "the keys go to the grid again";
    Key(VK_END, MOD_CONTROL_KEY);
    EXPECT_EQ(query->GetRecNo(), 2000) << "Ctrl+End after the copy";
    query->First();
    timer.reset();
  }
}
