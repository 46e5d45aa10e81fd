// A whole grid copied and pasted into another program: a live query of 100,000 rows x 8
// columns of a database file (an integer, two floats, a date, GBK text, a Boolean, a memo
// and a graphic field) in a grid, every cell selected and copied with Ctrl+A, Ctrl+C; then
// another program pastes it: `xclip -o` reads the clipboard through the X server while this
// program serves the request from its event loop. The copy only promises its formats, so
// the cost of writing them is paid here.
// - paste_text: the text, as UTF8_STRING;
// - paste_rtf: the rich text, as text/rtf, against our own paste of the text of the same
//   cells ("ratio paste_rtf_vs_text": the text's time over the rich text's; a note splits
//   both roads into writing the format in this program and the bridge with the X transfer).
// The peer is a QTableView over a QStandardItemModel holding the same cell texts: every cell
// selected, the selection joined into tab-separated lines and put on the clipboard as text,
// read back by xclip the same way.
// - paste_grid: the same copy pasted with Ctrl+V into a grid over a live query of an empty
//   table of the file, timed to the grid repainted, against sqlite3 importing the same rows
//   as tab-separated text (.mode tabs, .import) into a table of the same columns on a file.
// Needs an X display (QT_QPA_PLATFORM=xcb) and xclip; bench/data_grid.sh starts Xvfb.
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/data_grid_peer.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "platform/classes/memory_stream.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"

namespace {

constexpr int kWidth = 1200, kHeight = 800;
const int kRows = bench::Sized(100000, 400), kRuns = bench::Sized(3, 1);
// The text roads, ours and the peer's in turn, take the best of more runs: each is short, and
// a machine whose speed wanders would otherwise decide the ratio.
const int kTextRuns = bench::Sized(9, 1);
const char* const kFieldNames[] = {"ID", "Price", "Amount", "Day", "Name", "Flag", "Note", "Pic"};

// A 2 x 2 24-bit bitmap file: the graphic every row holds.
std::string SmallBitmap() {
  std::string b = "BM";
  auto u32 = [&](unsigned v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](unsigned v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  u32(70), u32(0), u32(54);                       // file size, reserved, pixel offset
  u32(40), u32(2), u32(2), u16(1), u16(24);       // header size, 2 x 2, 1 plane, 24 bits
  u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
  b += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // two pixels, two bytes of padding
  b += std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);
  return b;
}

// What another program's paste of the clipboard as target brought: its size, how often
// a pattern occurs in it, its first and its last bytes. The bytes are looked at as they come
// and not kept: the reader is xclip; this program only checks what it wrote.
struct Pasted {
  size_t Size = 0;
  size_t Matches = 0;  // occurrences of the pattern
  std::string Head;    // the first 64 bytes
  std::string Tail;    // the last 4096 bytes
};

// xclip reads the clipboard through the X server while this program's event loop serves
// the request. REQUIRES: pattern does not overlap itself.
Pasted PasteAsAnotherProgram(const std::string& target, const std::string& pattern) {
  Pasted out;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    // Bounded: a transfer in increments that the serving side gives up (its own timeout
    // passed on a starved machine) leaves xclip waiting for the next increment for ever;
    // the short paste that results is reported as a wrong paste.
    const std::string command = "timeout 600 xclip -o -selection clipboard -t " + target + " 2>/dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
      std::vector<char> buffer(1 << 20);
      // The last bytes of what came before, too few to hold the pattern, then the chunk: a
      // match found there is new.
      std::string window;
      for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0;) {
        const std::string_view chunk(buffer.data(), n);
        if (out.Head.size() < 64) out.Head.append(chunk.substr(0, 64 - out.Head.size()));
        window.append(chunk);
        for (size_t at = window.find(pattern); at != std::string::npos; at = window.find(pattern, at + pattern.size()))
          ++out.Matches;
        window.erase(0, window.size() - std::min(window.size(), pattern.size() - 1));
        out.Tail.append(chunk.substr(n > 4096 ? n - 4096 : 0));
        if (out.Tail.size() > 4096) out.Tail.erase(0, out.Tail.size() - 4096);
        out.Size += n;
      }
      pclose(p);
    }
    done = true;
    // Wakes the event loop below, which may be waiting for the next X event.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::User));
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  reader.join();
  return out;
}

// An empty table made for one paste, over a live query, shown in a grid that may paste and
// holds the focus. The grid lets go of its data before the query closes.
class PasteTarget {
 public:
  PasteTarget(const char* database, const std::string& table, const std::string& columns,
              const std::vector<const char*>& fields) {
    TABSQuery ddl(nullptr);
    ddl.SetDatabaseName(database);
    ddl.GetSQL()->SetText("CREATE TABLE " + table + " (" + columns + ")");
    ddl.ExecSQL();
    query.SetDatabaseName(database);
    query.SetRequestLive(true);
    query.GetSQL()->SetText("select * from " + table);
    query.Open();
    source_.SetDataSet(&query);
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(40, 40, kWidth + 40, kHeight + 40);
    grid_ = new TDBGridEh(form_.get());
    grid_->SetParent(form_.get());
    grid_->SetBounds(0, 0, kWidth, kHeight);
    grid_->SetEditActions(grid_->GetEditActions() | geaPasteEh);
    for (const char* name : fields) grid_->GetColumns()->Add()->SetFieldName(name);
    grid_->SetDataSource(&source_);
    form_->Show();
    grid_->SetFocus();
    Application->ProcessMessages();
  }
  ~PasteTarget() {
    grid_->SetDataSource(nullptr);
    form_.reset();
    query.Close();
  }
  HWND Handle() const { return form_->GetHandle(); }

  TABSQuery query{nullptr};

 private:
  TDataSource source_{nullptr};
  std::unique_ptr<TForm> form_;
  TDBGridEh* grid_ = nullptr;
};

}  // namespace

// Runs the workloads; returns the worst ratio (peer / ours), or 0 when ours pasted something
// it should not have.
double RunPasteWorkloads() {
  if (std::system("command -v xclip > /dev/null 2>&1") != 0) {
    std::printf("note paste: xclip is not installed, the paste workloads are skipped\n");
    return 1e9;
  }
  // ---- the database file ----
  char dirTemplate[] = "/tmp/vorlix-paste-bench-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const std::string file = dir + "/Paste.dat";
  TABSDatabase db(nullptr);
  db.SetDatabaseName("PASTE");
  db.SetDatabaseFileName(file);
  db.CreateDatabase();
  db.Open();
  std::string lastName;  // the last row's name, UTF-8
  {
    TABSQuery create(nullptr);
    create.SetDatabaseName("PASTE");
    create.GetSQL()->SetText(
        "CREATE TABLE Paste (ID integer, Price float, Amount float, Day date, Name varchar(24), Flag boolean, "
        "Note memo, Pic graphic)");
    create.ExecSQL();
    TABSTable table(nullptr);
    table.SetDatabaseName("PASTE");
    table.SetTableName("Paste");
    table.Open();
    TField* f[8];
    for (int k = 0; k < 8; ++k) f[k] = table.FieldByName(kFieldNames[k]);
    const TDateTime day0 = EncodeDate(2020, 1, 1);
    const std::string picture = SmallBitmap();
    bench::Xorshift rng;
    db.StartTransaction();
    for (int i = 0; i < kRows; ++i) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%06d", i);
      const std::string name = std::string(bench::kSurnames[rng.Next(bench::kSurnameCount)]) +
                               bench::kGivenNames[rng.Next(bench::kGivenNameCount)] + digits;
      lastName = name;
      table.Append();
      f[0]->SetAsInteger(i + 1);
      f[1]->SetAsFloat(static_cast<double>(rng.Next(100000)) / 100);
      f[2]->SetAsFloat(static_cast<double>(rng.Next(10000000)) / 100);
      f[3]->SetAsDateTime(day0 + static_cast<int>(rng.Next(3000)));
      f[4]->SetAsString(Utf8ToAnsi(name));
      f[5]->SetAsBoolean(rng.Next(3) == 0);
      f[6]->SetAsString(Utf8ToAnsi("备注 " + std::to_string(i) + " for the row of " + name));
      f[7]->SetAsString(picture);
      table.Post();
    }
    db.Commit(true);
  }

  // ---- our side ----
  TABSQuery query(nullptr);
  query.SetDatabaseName("PASTE");
  query.SetRequestLive(true);
  query.GetSQL()->SetText("select * from Paste");
  query.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&query);
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, kWidth + 40, kHeight + 40);
  auto* grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, kWidth, kHeight);
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetAllowedSelections(grid->GetAllowedSelections() | gstAll);
  grid->SetEditActions(grid->GetEditActions() | geaCopyEh | geaSelectAllEh);
  for (int k = 0; k < 8; ++k) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName(kFieldNames[k]);
    column->SetWidth(k == 6 ? 260 : k == 4 ? 150 : 110);
  }
  grid->SetDataSource(&source);
  form->Show();
  grid->SetFocus();
  Application->ProcessMessages();
  const HWND formHandle = form->GetHandle();
  auto idle = [&] {
    Application->ProcessMessages();
    UpdateWindow(formHandle);
  };
  auto ctrlKey = [&](UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    InputKey(vk, true, MOD_CONTROL_KEY);
    InputKey(vk, false, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
  };
  auto unselect = [&] {
    grid->ClearSelection();
    Clipboard()->Clear();
    idle();
  };
  idle();

  // ---- the peer: the same cell texts, as our text export writes them ----
  QStandardItemModel model(kRows, 8);
  {
    TMemoryStream text;
    ExportGridToStream(MakeExporter<TDBGridEhExportAsUnicodeText>, grid, &text, true);
    const QString all = QString::fromUtf16(static_cast<const char16_t*>(text.Memory()),
                                           static_cast<qsizetype>(text.GetSize() / 2));
    const QStringList lines = all.split(QStringLiteral("\r\n"));
    for (int i = 0; i < kRows && i + 1 < lines.size(); ++i) {  // the title line is ours alone
      const QStringList cells = lines[i + 1].split(QChar('\t'));
      for (int k = 0; k < 8 && k < cells.size(); ++k) model.setItem(i, k, new QStandardItem(cells[k]));
    }
  }
  QTableView view;
  view.setModel(&model);
  view.resize(kWidth, kHeight);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.show();
  QApplication::processEvents();
  auto peerCopy = [&] {
    QGuiApplication::clipboard()->setText(bench::PeerSelectAllText(view));
    QApplication::processEvents();
  };

  // ---- the workloads ----
  auto oursCopy = [&] {
    ctrlKey('A');
    ctrlKey('C');
    idle();
  };
  double oursText = 1e18, peerText = 1e18, oursRtf = 1e18;
  bool textRight = true, rtfRight = true, peerRight = true;
  for (int run = 0; run < kTextRuns; ++run) {
    unselect();
    double t0 = bench::Now();
    oursCopy();
    Pasted pasted = PasteAsAnotherProgram("UTF8_STRING", "\r\n");
    oursText = std::min(oursText, bench::Now() - t0);
    // A title line, then a line per row, the last row's name as UTF-8 on the last.
    textRight = textRight && pasted.Matches == static_cast<size_t>(kRows) && pasted.Tail.find(lastName) != std::string::npos;

    unselect();
    view.clearSelection();
    QApplication::processEvents();
    t0 = bench::Now();
    peerCopy();
    pasted = PasteAsAnotherProgram("UTF8_STRING", "\n");
    peerText = std::min(peerText, bench::Now() - t0);
    peerRight = peerRight && pasted.Matches == static_cast<size_t>(kRows) && pasted.Tail.find(lastName) != std::string::npos;

    if (run >= kRuns) continue;
    unselect();
    t0 = bench::Now();
    oursCopy();
    pasted = PasteAsAnotherProgram("text/rtf", "\\row}");
    oursRtf = std::min(oursRtf, bench::Now() - t0);
    rtfRight = rtfRight && pasted.Head.rfind("{\\rtf", 0) == 0 && pasted.Matches == static_cast<size_t>(kRows) + 1;
  }

  // Where the time goes: the same copies read back by this program itself, which writes
  // the promised formats without the X server's transfer.
  double renderText = 1e18, renderRtf = 1e18;
  for (int run = 0; run < kRuns; ++run) {
    for (const char* mime : {"text/plain", "text/rtf"}) {
      unselect();
      const double t0 = bench::Now();
      oursCopy();
      const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(mime));
      double& best = std::string(mime) == "text/plain" ? renderText : renderRtf;
      best = std::min(best, bench::Now() - t0);
    }
  }
  std::printf("note paste: copy and writing the promised format in this program: text %.3f ms, rich text %.3f ms\n",
              renderText * 1000, renderRtf * 1000);
  std::printf("%-12s vorlix %9.3f ms   qtableview %9.3f ms%s\n", "paste_text", oursText * 1000, peerText * 1000,
              textRight ? "" : "   (vorlix pasted the wrong text)");
  const double ratio = oursText > 0 ? peerText / oursText : 0;
  std::printf("ratio paste_text: %.2f\n", ratio);
  // The rich text road against the text road of the same cells: the copy, writing the
  // format, the bridge to Qt and the X transfer (in increments) of each.
  std::printf("note paste_rtf: vorlix %.3f ms, of which the copy and writing it in this program %.3f ms, the bridge and the X transfer %.3f ms; "
              "the text: %.3f ms, %.3f ms and %.3f ms%s\n",
              oursRtf * 1000, renderRtf * 1000, (oursRtf - renderRtf) * 1000, oursText * 1000, renderText * 1000,
              (oursText - renderText) * 1000, rtfRight ? "" : " (vorlix pasted the wrong rich text)");
  std::printf("ratio paste_rtf_vs_text: %.2f\n", oursRtf > 0 ? oursText / oursRtf : 0);
  if (!peerRight) std::printf("note paste_text: the peer's text came back wrong\n");

  // ---- a paste of every row into a grid over an empty table of the file ----
  // Ours: Ctrl+A, Ctrl+C in the grid above, then Ctrl+V in a grid over a live query of an
  // empty table of the same columns, timed from the key to the grid repainted. The peer:
  // sqlite3 importing the same rows as tab-separated text into a table of the same columns.
  const double pasteRatio = [&] {
    // The rows as text for the peer, as our text export writes them (without its title line).
    TMemoryStream text;
    ExportGridToStream(MakeExporter<TDBGridEhExportAsUnicodeText>, grid, &text, true);
    const std::string withTitle = WideToUtf8(std::u16string_view(static_cast<const char16_t*>(text.Memory()),
                                                                  static_cast<size_t>(text.GetSize() / 2)));
    std::string utf8;
    utf8.reserve(withTitle.size());
    for (size_t i = withTitle.find("\r\n") + 2; i < withTitle.size(); ++i)
      if (withTitle[i] != '\r') utf8 += withTitle[i];
    utf8 += '\n';
    const std::string tsv = dir + "/rows.tsv", peerDb = dir + "/peer.db", script = dir + "/import.sql";
    std::FILE* out = std::fopen(tsv.c_str(), "wb");
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fclose(out);
    out = std::fopen(script.c_str(), "wb");
    std::fprintf(out,
                 "CREATE TABLE Dst (ID integer, Price float, Amount float, Day date, Name varchar(24), Flag boolean, "
                 "Note text, Pic blob);\n.mode tabs\n.import %s Dst\n",
                 tsv.c_str());
    std::fclose(out);

    unselect();
    form->Show();
    grid->SetFocus();
    idle();
    ctrlKey('A');
    ctrlKey('C');
    idle();

    // Each turn pastes into a new empty table of its own; the two sides take turns, each
    // keeping its best.
    double ours = 1e18, peer = 1e18;
    bool right = true, peerRight = true;
    for (int run = 0; run < kRuns; ++run) {
      const std::string table = "Dst" + std::to_string(run);
      double t0 = 0;
      {
        PasteTarget target("PASTE", table,
                           "ID integer, Price float, Amount float, Day date, Name varchar(24), Flag boolean, "
                           "Note memo, Pic graphic",
                           {std::begin(kFieldNames), std::end(kFieldNames)});
        t0 = bench::Now();
        ctrlKey('V');
        Application->ProcessMessages();
        UpdateWindow(target.Handle());
        ours = std::min(ours, bench::Now() - t0);
        const TABSQuery& dst = target.query;
        right = right && dst.GetRecordCount() == kRows && !dst.IsEmpty() && dst.State() == dsBrowse;
      }

      std::filesystem::remove(peerDb);
      t0 = bench::Now();
      const std::string command = "sqlite3 " + peerDb + " < " + script + " > /dev/null 2>&1";
      const int peerStatus = std::system(command.c_str());
      peer = std::min(peer, bench::Now() - t0);
      const std::string count = "sqlite3 " + peerDb + " 'select count(*) from Dst' 2>/dev/null";
      char line[32] = {};
      if (FILE* p = popen(count.c_str(), "r")) {
        if (std::fgets(line, sizeof line, p) == nullptr) line[0] = 0;
        pclose(p);
      }
      peerRight = peerRight && peerStatus == 0 && std::atoi(line) == kRows;
    }
    std::printf("%-12s vorlix %9.3f ms   sqlite3 %9.3f ms%s\n", "paste_grid", ours * 1000, peer * 1000,
                right ? "" : "   (vorlix stored the wrong rows)");
    if (!peerRight) std::printf("note paste_grid: sqlite3's import came back wrong\n");
    const double r = ours > 0 ? peer / ours : 0;
    std::printf("ratio paste_grid: %.2f\n", r);
    return right ? r : 0.0;
  }();


  Clipboard()->Clear();  // nothing is left for the grid to write as it goes
  grid->SetDataSource(nullptr);
  form.reset();
  query.Close();
  db.Close();
  std::filesystem::remove_all(dir);
  return textRight && rtfRight ? std::min(ratio, pasteRatio) : 0;
}

// paste_rows: 1,000,000 lines of tab-separated text placed on the clipboard by xclip (another
// program), pasted with Ctrl+V into a grid over a live query of an empty table of a database
// file, timed from the key to the import's progress window shown and to the grid repainted
// after the last row; against xclip -o writing the same clipboard to a file that sqlite3
// imports (.mode tabs, .import) into a table on a file. paste_rows_100k: the same with
// 100,000 lines.
double RunPasteRowsWorkload() {
  if (std::system("command -v xclip > /dev/null 2>&1") != 0) {
    std::printf("note paste_rows: xclip is not installed, the workload is skipped\n");
    return 1e9;
  }
  char dirTemplate[] = "/tmp/vorlix-paste-rows-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  TABSDatabase db(nullptr);
  db.SetDatabaseName("PASTEROWS");
  db.SetDatabaseFileName(dir + "/Rows.dat");
  db.CreateDatabase();
  db.Open();
  auto ctrlKey = [&](UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    InputKey(vk, true, MOD_CONTROL_KEY);
    InputKey(vk, false, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
  };
  auto workload = [&](const int rows, const char* name) {
    std::string text;
    text.reserve(static_cast<size_t>(rows) * 64);
    bench::Xorshift rng;
    for (int i = 0; i < rows; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, "%d\t%u\t%u.%02u\t%s%s%06d\tnote %d of the pasted rows\n", i + 1,
                    rng.Next(1000), rng.Next(100000), rng.Next(100), bench::kSurnames[rng.Next(bench::kSurnameCount)],
                    bench::kGivenNames[rng.Next(bench::kGivenNameCount)], i, i);
      text += line;
    }
    const std::string tsv = dir + "/text_rows.tsv", peerDb = dir + "/peer_rows.db";
    std::filesystem::remove(peerDb);
    std::FILE* out = std::fopen(tsv.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    text.clear();
    text.shrink_to_fit();

    // Another program owns the clipboard once Qt has heard of its change.
    auto putWithXclip = [&] {
      bool changed = false;
      const auto connection =
          QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] { changed = true; });
      const std::string command = "xclip -i -selection clipboard " + tsv + " > /dev/null 2>&1";
      const bool placed = std::system(command.c_str()) == 0;
      const double until = bench::Now() + 60;
      while (placed && !changed && bench::Now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        Application->ProcessMessages();
      }
      QObject::disconnect(connection);
      return placed && changed;
    };

    double ours = 1e18, shown = 1e18, peer = 1e18;
    bool right = true, peerRight = true;
    // The best of three runs each side at 100,000 rows, where a run is short enough for a
    // busy machine's noise to swing it; a million rows take their time and run once. Each run
    // of ours pastes into a table of its own, and the peer reads the same clipboard.
    const int runs = rows >= 1000000 ? 1 : 3;
    for (int run = 0; run < runs; ++run) {
      const std::string table = "Rows" + std::to_string(rows) + "_" + std::to_string(run);
      {
        PasteTarget target("PASTEROWS", table,
                           "ID integer, Qty integer, Price float, Name varchar(24), Note varchar(60)",
                           {"ID", "Qty", "Price", "Name", "Note"});
        if (!putWithXclip()) {
          std::printf("note paste_rows: xclip did not place the rows on the clipboard\n");
          return 1e9;
        }
        double shownAt = -1;
        GridImportProgressSettings().OnShown = [&] {
          if (shownAt < 0) shownAt = bench::Now();
        };
        const double t0 = bench::Now();
        ctrlKey('V');
        Application->ProcessMessages();
        UpdateWindow(target.Handle());
        const double t1 = bench::Now();
        GridImportProgressSettings().OnShown = nullptr;
        ours = std::min(ours, t1 - t0);
        // A paste too short to show the progress had it there in no time.
        shown = std::min(shown, shownAt < 0 ? t1 - t0 : shownAt - t0);
        right = right && target.query.GetRecordCount() == rows && target.query.State() == dsBrowse;
      }

      std::filesystem::remove(peerDb);
      const double p0 = bench::Now();
      // The rows are read from the clipboard by xclip, as another program pastes them, into a
      // file sqlite3 imports.
      const std::string command = "xclip -o -selection clipboard > " + dir + "/peer_rows.tsv && sqlite3 " + peerDb +
                                      " 'CREATE TABLE Dst (ID integer, Qty integer, Price float, Name varchar(24), "
                                      "Note varchar(60));' '.mode tabs' '.import " + dir + "/peer_rows.tsv Dst' > /dev/null 2>&1";
      const int status = std::system(command.c_str());
      peer = std::min(peer, bench::Now() - p0);
      const std::string count = "sqlite3 " + peerDb + " 'select count(*) from Dst' 2>/dev/null";
      char line[32] = {};
      if (FILE* p = popen(count.c_str(), "r")) {
        if (std::fgets(line, sizeof line, p) == nullptr) line[0] = 0;
        pclose(p);
      }
      peerRight = peerRight && status == 0 && std::atoi(line) == rows;
    }
    Clipboard()->Clear();  // xclip lets go of the clipboard and ends
    std::printf("%-12s vorlix %9.3f ms   sqlite3 %9.3f ms%s\n", name, ours * 1000, peer * 1000,
                right ? "" : "   (vorlix stored the wrong rows)");
    std::printf("note %s: %d rows, the progress shown %.3f ms after the key\n", name, rows, shown * 1000);
    if (!peerRight) std::printf("note %s: the peer's import came back wrong\n", name);
    const double r = ours > 0 ? peer / ours : 0;
    std::printf("ratio %s: %.2f\n", name, r);
    return right ? r : 0.0;
  };
  const double result100k = workload(bench::Sized(100000, 200), "paste_rows_100k");
  const double result = std::min(result100k, workload(bench::Sized(1000000, 400), "paste_rows"));
  db.Close();
  std::filesystem::remove_all(dir);
  return result;
}
