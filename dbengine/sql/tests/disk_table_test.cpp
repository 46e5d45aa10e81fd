// Tables of database files through the local session and cursor: random operations against
// a plain model across commits, rollbacks and reopening, BLOBs small and large, passwords,
// sessions sharing a file, and two processes writing one file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "dbengine/sql/expr_node.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sql_test_support.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/database_file.h"
#include "dbengine/storage/disk_table_data.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/page.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"

namespace {

// Fields of table T: ID autoinc, NAME varchar(20), N integer (indexed), DATA blob.
constexpr Integer fID = 0, fName = 1, fN = 2, fData = 3;

struct TRow {
  Int64 Id = 0;
  std::string Name;
  Integer N = 0;
  std::vector<Byte> Data;
  bool operator==(const TRow&) const = default;
};

void PrintTo(const TRow& r, std::ostream* os) {
  unsigned sum = 0;
  for (Byte b : r.Data) sum = sum * 31 + b;
  *os << "{" << r.Id << " " << r.Name << " n=" << r.N << " data " << r.Data.size() << "/" << sum << "}";
}

std::vector<Byte> Pattern(std::size_t size, unsigned seed) {
  std::vector<Byte> bytes(size);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<Byte>(i % 97 < 60 ? i / 97 : random());
  return bytes;
}

class TDiskFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Memory-backed when the machine has it: every commit flushes, and the test counts commits.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/vorlix-disktable-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    name_ = dir_ + "/t.abs";
  }
  void TearDown() override {
    DeleteFile(name_);
    DeleteFile(name_ + "-journal");
    RemoveDir(dir_);
  }
  std::string dir_, name_;
};

// A session on the file and a cursor on table T.
class TConnection {
 public:
  TConnection(const std::string& file, const TABSPassword& password = {}, bool multiUser = false,
              const char* sessionName = "") {
    session.DatabaseName = "DB";
    session.DatabaseFileName = file;
    session.Password = password;
    session.MultiUser = multiUser;
    session.SessionName = sessionName;
    session.PageSize = 1024;
    session.MaxConnections = 8;
    cursor.Session = &session;
    cursor.TableName = "T";
  }
  ~TConnection() {
    if (cursor.CurrentRecord) cursor.FreeRecordBuffer(cursor.CurrentRecord);
    cursor.Close();
  }
  void Create() { session.CreateDatabase(); }
  void Connect() { session.SetConnected(true); }
  void CreateTable() {
    TABSFieldDefs fields;
    auto add = [&](const char* field, TABSAdvancedDataType type, Integer size) {
      TABSFieldDef* f = fields.AddFieldDef();
      f->Name = field;
      f->SetDataType(type, size);
      return f;
    };
    add("ID", atAutoIncInteger, 0);
    add("NAME", atString, 20);
    add("N", atInteger, 0);
    TABSFieldDef* data = add("DATA", atBlob, 0);
    data->BlobCompressionAlgorithm = 1;
    data->BlobCompressionMode = 1;
    data->BlobBlockSize = 700;
    TABSIndexDefs indexes;
    TABSIndexDef* byN = indexes.AddIndexDef();
    byN->Name = "IX_N";
    byN->Columns = {{"N", false, false, 20}};
    TABSConstraintDefs constraints;
    cursor.CreateTable(fields, indexes, constraints);
  }
  void Open() {
    TABSFieldDefs fields;
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    cursor.IsOpen = false;
    cursor.Open(fields, indexes, constraints);
    cursor.LoadStructure();
    if (!cursor.CurrentRecord) cursor.CurrentRecord = cursor.AllocRecordBuffer();
  }
  void Set(Integer field, Int64 v) {
    TABSVariant value;
    value.SetAsLargeInt(v);
    cursor.SetFieldValue(value, field, nullptr, true);
  }
  void SetText(Integer field, const AnsiString& s) {
    TABSVariant value;
    value.SetAsString(s);
    cursor.SetFieldValue(value, field, nullptr, true);
  }
  void WriteBlob(const std::vector<Byte>& bytes) {
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, true, false, abmWrite, fData));
    cursor.BlobStreams.Remove(stream.get());
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    stream->Modified = true;  // as the dataset marks a value it set, empty ones too
    cursor.TableData->CloseBlob(&cursor, fData, stream.get());
  }
  std::vector<Byte> ReadBlob() {
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, false, true, abmRead, fData));
    cursor.BlobStreams.Remove(stream.get());
    std::vector<Byte> bytes(static_cast<std::size_t>(stream->GetSize()));
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    return bytes;
  }
  // Posts a new record; its row as read back.
  TRow Insert(const std::string& name, Integer n, const std::vector<Byte>& data) {
    cursor.InitRecordBuffer(cursor.CurrentRecord, true);
    SetText(fName, name);
    Set(fN, n);
    if (!data.empty()) WriteBlob(data);
    cursor.PostRecord(true);
    EXPECT_EQ(cursor.LastResult, lrOk) << cursor.LastErrorText;
    return Current();
  }
  TRow Current() {
    TABSVariant v;
    TRow row;
    cursor.GetFieldValue(v, fID, true);
    row.Id = v.GetAsLargeInt();
    cursor.GetFieldValue(v, fName, true);
    row.Name = v.IsNull() ? "" : v.GetAsString();
    cursor.GetFieldValue(v, fN, true);
    row.N = v.IsNull() ? -1 : v.GetAsInteger();
    row.Data = GetBufferBit(fData, cursor.CurrentRecord) ? std::vector<Byte>() : ReadBlob();
    return row;
  }
  bool Seek(Int64 id) {
    TStringList names;
    names.Add("ID");
    return cursor.Locate(names, {Variant(id)}, false, false);
  }
  // Every row, forwards (checked against backwards), by id.
  std::map<Int64, TRow> Rows() {
    std::vector<TRow> rows, back;
    cursor.First();
    while (cursor.GetRecord(gmNext) == grOk) rows.push_back(Current());
    cursor.Last();
    while (cursor.GetRecord(gmPrior) == grOk) back.push_back(Current());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(rows, back);
    std::map<Int64, TRow> byId;
    for (TRow& r : rows) byId[r.Id] = r;
    EXPECT_EQ(byId.size(), rows.size());
    return byId;
  }
  // The ids in the order of index IX_N.
  std::vector<Int64> IdsByN() {
    cursor.SetIndexName("IX_N");
    std::vector<Int64> ids;
    Integer last = -1;
    cursor.First();
    while (cursor.GetRecord(gmNext) == grOk) {
      TABSVariant v;
      cursor.GetFieldValue(v, fN, true);
      EXPECT_GE(v.GetAsInteger(), last);
      last = v.GetAsInteger();
      cursor.GetFieldValue(v, fID, true);
      ids.push_back(v.GetAsLargeInt());
    }
    cursor.SetIndexName("");
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  TABSLocalSession session;
  TABSLocalCursor cursor;
};

std::vector<Int64> Keys(const std::map<Int64, TRow>& model) {
  std::vector<Int64> ids;
  for (auto& [id, row] : model) ids.push_back(id);
  return ids;
}

TEST_F(TDiskFile, RandomOperationsMatchAPlainModelAcrossTransactionsAndReopening) {
  std::map<Int64, TRow> model;
  {
    TConnection c(name_);
    c.Create();
    c.Connect();
    c.CreateTable();
  }
  for (unsigned seed : {1u, 2u, 3u}) {
    auto c = std::make_unique<TConnection>(name_);
    c->Connect();
    c->Open();
    std::mt19937 random(seed);
    std::optional<std::map<Int64, TRow>> before;  // the model when the transaction began
    auto pick = [&]() {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      return it->first;
    };
    auto blob = [&]() {
      const unsigned k = random() % 10;
      // Empty, small (shared pages) or large (page chains) values.
      return k < 3 ? std::vector<Byte>() : Pattern(k < 8 ? random() % 300 : 1000 + random() % 5000, random());
    };
    for (int step = 0; step < 250; ++step) {
      const unsigned op = random() % 100;
      if (op < 40 || model.empty()) {
        const TRow row = c->Insert("r" + std::to_string(random() % 1000), static_cast<Integer>(random() % 30), blob());
        ASSERT_EQ(model.count(row.Id), 0u);
        model[row.Id] = row;
      } else if (op < 60) {
        const Int64 id = pick();
        ASSERT_TRUE(c->Seek(id)) << "seed " << seed << " step " << step;
        c->cursor.OldRecord = nullptr;
        const Integer n = static_cast<Integer>(random() % 30);
        c->Set(fN, n);
        if (random() % 2) {
          model[id].Data = blob();
          c->WriteBlob(model[id].Data);
        }
        c->cursor.PostRecord(false);
        ASSERT_EQ(c->cursor.LastResult, lrOk);
        model[id].N = n;
      } else if (op < 75) {
        const Int64 id = pick();
        ASSERT_TRUE(c->Seek(id));
        c->cursor.DeleteRecord();
        ASSERT_EQ(c->cursor.LastResult, lrOk);
        model.erase(id);
      } else if (op < 82 && !c->session.InTransaction) {
        c->session.StartTransaction();
        before = model;
      } else if (op < 90 && c->session.InTransaction) {
        if (random() % 2) {
          c->session.Commit(false);
        } else {
          c->session.Rollback();
          model = *before;
        }
      } else if (op < 93) {
        // Reopen: what was committed is there; an open transaction is rolled back.
        if (c->session.InTransaction) model = *before;
        c.reset();
        c = std::make_unique<TConnection>(name_);
        c->Connect();
        c->Open();
      } else {
        const Integer n = static_cast<Integer>(random() % 30);
        c->cursor.SetIndexName("IX_N");
        std::vector<Byte> key(static_cast<std::size_t>(c->cursor.RecordBufferSize));
        c->cursor.InitRecordBuffer(key.data(), false);
        TABSVariant v;
        v.SetAsInteger(n);
        c->cursor.SetFieldValue(v, fN, key.data(), true);
        c->cursor.KeyBuffer = key.data();
        c->cursor.KeyFieldCount = 1;
        const bool expected = std::any_of(model.begin(), model.end(), [n](auto& e) { return e.second.N == n; });
        ASSERT_EQ(c->cursor.FindKey(scEqual), expected) << "seed " << seed << " step " << step;
        if (expected) {
          // The key's first entry, then its others one by one: every row with the key, once.
          std::vector<Int64> run, want;
          ASSERT_EQ(c->cursor.GetRecord(gmCurrent), grOk);
          do {
            c->cursor.GetFieldValue(v, fN, true);
            if (v.GetAsInteger() != n) break;
            c->cursor.GetFieldValue(v, fID, true);
            run.push_back(v.GetAsLargeInt());
          } while (c->cursor.GetRecord(gmNext) == grOk);
          for (auto& [id, row] : model)
            if (row.N == n) want.push_back(id);
          std::sort(run.begin(), run.end());
          ASSERT_EQ(run, want) << "seed " << seed << " step " << step;
        }
        c->cursor.KeyBuffer = nullptr;
        c->cursor.SetIndexName("");
      }
      if (step % 25 != 24) continue;
      ASSERT_EQ(c->Rows(), model) << "seed " << seed << " step " << step;
      ASSERT_EQ(c->cursor.GetRecordCount(), static_cast<Int64>(model.size()));
      ASSERT_EQ(c->IdsByN(), Keys(model));
    }
    if (c->session.InTransaction) c->session.Commit(false);
  }
  TConnection c(name_);
  c.Connect();
  c.Open();
  EXPECT_EQ(c.Rows(), model);
}

TEST_F(TDiskFile, EncryptedFilesReopenOnlyWithTheirPassword) {
  const TABSPassword password{"Secret", 3};
  std::map<Int64, TRow> rows;
  {
    TConnection c(name_, password);
    c.Create();
    c.Connect();
    c.CreateTable();
    c.Open();
    for (Integer i = 0; i < 20; ++i) {
      const TRow row = c.Insert("plain-name-" + std::to_string(i), i, Pattern(i % 2 ? 50 : 3000, i));
      rows[row.Id] = row;
    }
  }
  {
    // Nothing of the rows is stored in the clear.
    const THandle h = FileOpen(name_, fmOpenRead | fmShareDenyNone);
    std::vector<Byte> bytes(static_cast<std::size_t>(FileGetSize(h)));
    FileRead(h, bytes.data(), static_cast<Cardinal>(bytes.size()));
    FileClose(h);
    const std::string needle = "plain-name-";
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()), bytes.end());
  }
  for (const TABSPassword& wrong : {TABSPassword{"secret", 0}, TABSPassword{}}) {
    TConnection c(name_, wrong);
    EXPECT_NE(CodeOf([&] { c.Connect(); }), 0);
    EXPECT_FALSE(c.session.IsConnected());
  }
  {
    TConnection bad(name_, {"secret", 0});
    EXPECT_EQ(CodeOf([&] { bad.Connect(); }), 30445);
  }
  TConnection c(name_, {"Secret", 0});
  c.Connect();
  EXPECT_EQ(c.session.Password.CipherId, 3);
  EXPECT_EQ(c.session.PageSize, 1024);
  c.Open();
  EXPECT_EQ(c.Rows(), rows);
  // A second session of the open file must bring the same password.
  TConnection other(name_, {"secret", 0});
  EXPECT_EQ(CodeOf([&] { other.Connect(); }), 20298);
  // Refused is refused: the session holds no part of the open file, whose pages the
  // database would otherwise decrypt for it with the right password.
  EXPECT_FALSE(other.session.IsConnected());
  EXPECT_EQ(c.session.DatabaseData->Sessions.size(), 1u);
  TStringList names;
  EXPECT_NE(CodeOf([&] { other.session.GetTableNames(names); }), 0);
  other.session.SetConnected(false);
  TConnection same(name_, {"Secret", 0});
  same.Connect();
  EXPECT_EQ(same.session.DatabaseData, c.session.DatabaseData);
}

TEST_F(TDiskFile, SessionsOfOneFileShareItAndKeepTheirChangesApart) {
  TConnection a(name_);
  a.Create();
  a.Connect();
  a.CreateTable();
  a.Open();
  std::string upper = name_;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(CodeOf([&] { a.session.CreateDatabase(); }), 20092);
  TConnection b(name_);
  b.Connect();
  b.Open();
  EXPECT_EQ(a.session.DatabaseData, b.session.DatabaseData);
  EXPECT_NE(a.session.SessionID, b.session.SessionID);
  // A transaction's rows are its own until it commits.
  a.session.StartTransaction();
  const TRow row = a.Insert("pending", 1, Pattern(2000, 1));
  EXPECT_EQ(a.Rows().size(), 1u);
  EXPECT_TRUE(b.Rows().empty());
  EXPECT_EQ(b.cursor.GetRecordCount(), 0);
  a.session.Commit(true);
  EXPECT_EQ(b.Rows(), (std::map<Int64, TRow>{{row.Id, row}}));
  // The last session to leave closes the file and frees its database.
  a.cursor.Close();
  a.session.SetConnected(false);
  EXPECT_TRUE(b.session.IsConnected());
  TABSDatabaseData* data = b.session.DatabaseData;
  b.cursor.Close();
  b.session.SetConnected(false);
  EXPECT_EQ(std::count(OpenDatabases().Items.begin(), OpenDatabases().Items.end(), data), 0);
  EXPECT_EQ(CodeOf([&] { b.session.GetTableNames(*std::make_unique<TStringList>()); }), 20151);
}

TEST_F(TDiskFile, AFileHeldSingleUserByAnotherProcessOpensReadOnly) {
  {
    TConnection c(name_);
    c.Create();
  }
  TConnection c(name_);
  c.Connect();
  EXPECT_FALSE(c.session.ReadOnly);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // fork copied the parent's database objects; another process starts without them.
    OpenDatabases().Items.clear();
    TConnection other(name_);
    other.Connect();
    const char flag = other.session.ReadOnly ? 'r' : 'w';
    _exit(write(ready[1], &flag, 1) == 1 ? 0 : 1);
  }
  char flag = 0;
  ASSERT_EQ(read(ready[0], &flag, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(flag, 'r');
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(TDiskFile, TwoProcessesWriteOneFileInMultiUserMode) {
  {
    TConnection c(name_, {}, true);
    c.Create();
    c.Connect();
    c.CreateTable();
  }
  constexpr Integer kRows = 40;
  std::vector<pid_t> children;
  for (Integer child = 0; child < 2; ++child) {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        TConnection c(name_, {}, true);
        c.Connect();
        c.Open();
        for (Integer i = 0; i < kRows; ++i) {
          // One process writes row by row, the other in transactions of four rows.
          if (child == 1 && i % 4 == 0) c.session.StartTransaction();
          c.cursor.InitRecordBuffer(c.cursor.CurrentRecord, true);
          c.SetText(fName, "p" + std::to_string(child) + "-" + std::to_string(i));
          c.Set(fN, child * 1000 + i);
          if (i % 3 == 0) c.WriteBlob(Pattern(1500 + i, child * 100 + i));
          c.cursor.PostRecord(true);
          if (c.cursor.LastResult != lrOk) {
            fprintf(stderr, "child %d row %d: %d %s\n", child, i, c.cursor.LastResult, c.cursor.LastErrorText.c_str());
            code = 2;
          }
          if (child == 1 && i % 4 == 3) c.session.Commit(false);
        }
      } catch (const std::exception& e) {
        fprintf(stderr, "child %d: %s\n", child, e.what());
        code = 1;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  TConnection c(name_, {}, true);
  c.Connect();
  c.Open();
  const std::map<Int64, TRow> rows = c.Rows();
  ASSERT_EQ(rows.size(), 2u * kRows);
  EXPECT_EQ(c.IdsByN(), Keys(rows));
  for (const auto& [id, row] : rows) {
    const Integer child = row.N / 1000, i = row.N % 1000;
    EXPECT_EQ(row.Name, "p" + std::to_string(child) + "-" + std::to_string(i));
    EXPECT_EQ(row.Data, i % 3 == 0 ? Pattern(1500 + i, child * 100 + i) : std::vector<Byte>());
  }
}

// A SQL session on the file, multi-user: each statement runs on a processor of its own, so
// that its cursors are closed when it answers and the next statement opens its tables again.
struct TSQLSession {
  TSQLSession(const std::string& file, bool create, bool multiUser = true, const char* sessionName = "") {
    session.DatabaseName = "DB";
    session.DatabaseFileName = file;
    session.MultiUser = multiUser;
    session.SessionName = sessionName;
    session.PageSize = 1024;
    session.MaxConnections = 8;
    if (create) session.CreateDatabase();
    session.SetConnected(true);
  }
  ~TSQLSession() {
    try {
      if (session.InTransaction) session.Rollback();
      session.SetConnected(false);
    } catch (...) {
    }
  }
  std::string Run(const std::string& sql) {
    TABSSQLProcessor processor(session);
    try {
      processor.SetSQLText(sql.c_str());
      TABSCursor* cursor = processor.Execute();
      return cursor == nullptr ? "-" : TSQLDatabase::Rows(*cursor);
    } catch (const EABSException& e) {
      return "error " + std::to_string(e.NativeError);
    }
  }
  // Table M's fields and indexes as a cursor opened on it now finds them.
  std::string Structure() {
    TABSLocalCursor cursor;
    cursor.Session = &session;
    cursor.TableName = "M";
    TABSFieldDefs fields;
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    cursor.Open(fields, indexes, constraints);
    cursor.LoadStructure();
    std::string out;
    for (Integer i = 0; i < cursor.FieldDefs.Count(); ++i)
      out += cursor.FieldDefs.GetFieldDef(i)->Name + ":" + std::to_string(cursor.FieldDefs.GetFieldDef(i)->Size) + " ";
    for (Integer i = 0; i < cursor.IndexDefs.Count(); ++i) out += "index " + cursor.IndexDefs.GetIndexDef(i)->Name + " ";
    cursor.Close();
    return out;
  }
  TABSLocalSession session;
};

// Runs the statements through a session of another process, as a second program on the file
// would; succeeds when every one of them did.
::testing::AssertionResult RunElsewhere(const std::string& file, const std::string& sql) {
  const pid_t pid = fork();
  if (pid == 0) {
    OpenDatabases().Items.clear();  // another process starts without this one's objects
    int code = 0;
    {
      TSQLSession other(file, false);
      const std::string answer = other.Run(sql);
      if (answer != "-") {
        fprintf(stderr, "other process: %s\n", answer.c_str());
        code = 1;
      }
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the other process ended with status " << status;
}

// Each open of a table reads its structure as the file holds it then, after another process
// changed it since this process last had the table open (and after a change this process
// tried inside a transaction, which is refused).
TEST_F(TDiskFile, AnOpenSeesTheStructureAsItIsNowAfterChangesElsewhere) {
  struct TCase {
    const char* change;  // made by another process, or "refused: ..." tried by this one in a transaction
    const char* structure;
  };
  const TCase cases[] = {
      {"CREATE INDEX IX_MB ON M (B)", "A:0 B:10 index IX_MB "},
      {"refused: CREATE INDEX IX_MA ON M (A)", "A:0 B:10 index IX_MB "},
      {"DROP INDEX M.IX_MB", "A:0 B:10 "},
      {"DROP TABLE M; CREATE TABLE M (B VARCHAR(7), A INTEGER); INSERT INTO M VALUES ('y', 2)", "B:7 A:0 "},
      {"ALTER TABLE M ADD (C INTEGER)", "B:7 A:0 C:0 "},
  };
  TSQLSession here(name_, true);
  ASSERT_EQ(here.Run("CREATE TABLE M (A INTEGER, B VARCHAR(10)); INSERT INTO M VALUES (1, 'x')"), "-");
  ASSERT_EQ(here.Structure(), "A:0 B:10 ");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    const std::string change = c.change;
    const std::string refused = "refused: ";
    if (change.starts_with(refused)) {
      here.session.StartTransaction();
      EXPECT_EQ(here.Run(change.substr(refused.size())), "error 20175");
      EXPECT_EQ(here.Structure(), c.structure);
      here.session.Rollback();
    } else {
      ASSERT_TRUE(RunElsewhere(name_, change));
    }
    EXPECT_EQ(here.Structure(), c.structure);
  }
}

// After another process restructures a table (renames or changes a field, or drops it and
// makes a new one under the same name), this process's next query reads the table's rows and
// structure as the file holds them, however many restructures came in a row.
TEST_F(TDiskFile, AQueryAfterARestructureElsewhereReadsTheNewTable) {
  struct TCase {
    const char* change;  // run by another process
    const char* structure;
    const char* rows;
  };
  const TCase cases[] = {
      {"ALTER TABLE M RENAME A TO D", "D:0 B:10 ", "1|x"},
      {"ALTER TABLE M MODIFY (B VARCHAR(20))", "D:0 B:20 ", "1|x"},
      {"INSERT INTO M VALUES (2, 'y')", "D:0 B:20 ", "1|x;2|y"},
      {"DROP TABLE M; CREATE TABLE M (B VARCHAR(7), A INTEGER); INSERT INTO M VALUES ('z', 3)", "B:7 A:0 ",
       "z|3"},
      {"ALTER TABLE M RENAME B TO C", "C:7 A:0 ", "z|3"},
      {"ALTER TABLE M MODIFY (A VARCHAR(5))", "C:7 A:5 ", "z|3"},
      {"CREATE INDEX IX_MC ON M (C); ALTER TABLE M RENAME C TO E", "E:7 A:5 index IX_MC ", "z|3"},
      {"DROP TABLE M; CREATE TABLE M (A INTEGER); INSERT INTO M VALUES (4); INSERT INTO M VALUES (5)", "A:0 ",
       "4;5"},
      {"TRUNCATE TABLE M; INSERT INTO M VALUES (8); INSERT INTO M VALUES (9)", "A:0 ", "8;9"},
  };
  TSQLSession here(name_, true);
  ASSERT_EQ(here.Run("CREATE TABLE M (A INTEGER, B VARCHAR(10)); INSERT INTO M VALUES (1, 'x')"), "-");
  ASSERT_EQ(here.Run("SELECT * FROM M"), "1|x");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(RunElsewhere(name_, c.change));
    EXPECT_EQ(here.Run("SELECT * FROM M"), c.rows);
    EXPECT_EQ(here.Structure(), c.structure);
  }
}

// Another process (a back end of its own) adds rows between two transactions of this one.
// A write inside a transaction takes a table lock that the pages cache does not count, so
// the table's stamp that its first transaction recorded is still known in the second: the
// second must still read the table header as the file holds it now, or it would take the
// old record count and autoincrement counter, repeat an ID and lose the other's rows from
// the count.
TEST_F(TDiskFile, ATransactionSeesRowsAnotherProcessAddedSinceItsLastOne) {
  TSQLSession here(name_, true, true, "HERE"), other(name_, false, true, "OTHER");
  ASSERT_NE(here.session.DatabaseData, other.session.DatabaseData);
  ASSERT_EQ(here.Run("CREATE TABLE Q (ID AUTOINC, N INTEGER)"), "-");
  ASSERT_EQ(here.Run("START TRANSACTION; INSERT INTO Q (N) VALUES (1); COMMIT"), "-");
  ASSERT_EQ(other.Run("INSERT INTO Q (N) VALUES (2), (3), (4)"), "-");
  ASSERT_EQ(here.Run("START TRANSACTION; INSERT INTO Q (N) VALUES (5); COMMIT"), "-");
  TSQLSession third(name_, false, true, "THIRD");
  EXPECT_EQ(third.Run("SELECT ID, N FROM Q ORDER BY N"), "1|1;2|2;3|3;4|4;5|5");
  EXPECT_EQ(third.Run("SELECT COUNT(*) FROM Q"), "5");
}

// A table a statement has read stays open for the next one: what another connection of this
// process committed, undid or restructured in between shows there all the same, as does
// this connection's own rollback, in either mode. A transaction's rows stay its own until it
// ends.
TEST_F(TDiskFile, AStatementSeesTheTableAsOtherConnectionsLeftIt) {
  for (const bool multiUser : {false, true}) {
    SCOPED_TRACE(multiUser ? "multi-user" : "single-user");
    std::string many = "INSERT INTO M VALUES ";
    for (int i = 0; i < 400; ++i) many += (i ? ", (" : "(") + std::to_string(100 + i) + ", 'many')";
    const std::string count = "SELECT COUNT(*) FROM M";
    {
      TSQLSession here(name_, true, multiUser), other(name_, false, multiUser);
      ASSERT_EQ(here.session.DatabaseData, other.session.DatabaseData);
      ASSERT_EQ(here.Run("CREATE TABLE M (A INTEGER, B VARCHAR(10)); INSERT INTO M VALUES (1, 'x')"), "-");
      ASSERT_EQ(here.Run("SELECT * FROM M"), "1|x");
      ASSERT_EQ(other.Run("SELECT * FROM M"), "1|x");
      ASSERT_EQ(other.Run("INSERT INTO M VALUES (2, 'y')"), "-");
      EXPECT_EQ(here.Run("SELECT * FROM M"), "1|x;2|y");
      // The other connection's transaction, read by both sides before and after it ends.
      for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        const std::string before = here.Run(count);
        other.session.StartTransaction();
        ASSERT_EQ(other.Run(many), "-");
        const std::string inside = std::to_string(std::stoi(before) + 400);
        EXPECT_EQ(other.Run(count), inside);
        EXPECT_EQ(here.Run(count), before);
        EXPECT_EQ(other.Run(count), inside);
        if (commit)
          other.session.Commit(true);
        else
          other.session.Rollback();
        EXPECT_EQ(here.Run(count), commit ? inside : before);
        EXPECT_EQ(other.Run(count), commit ? inside : before);
      }
      // This connection's own transaction undone.
      here.session.StartTransaction();
      ASSERT_EQ(here.Run(many), "-");
      EXPECT_EQ(here.Run(count), "802");
      here.session.Rollback();
      EXPECT_EQ(here.Run(count), "402");
      EXPECT_EQ(here.Run("SELECT * FROM M WHERE A < 100"), "1|x;2|y");
      ASSERT_EQ(other.Run("CREATE INDEX IX_MB ON M (B); DELETE FROM M WHERE A > 2"), "-");
      EXPECT_EQ(here.Structure(), "A:0 B:10 index IX_MB ");
      EXPECT_EQ(here.Run("SELECT B FROM M WHERE B = 'y'"), "y");
      ASSERT_EQ(other.Run("ALTER TABLE M RENAME A TO D"), "-");
      EXPECT_EQ(here.Run("SELECT D FROM M"), "1;2");
      ASSERT_EQ(other.Run("DROP TABLE M; CREATE TABLE M (B VARCHAR(7)); INSERT INTO M VALUES ('z')"), "-");
      EXPECT_EQ(here.Run("SELECT * FROM M"), "z");
      ASSERT_EQ(other.Run("DROP TABLE M"), "-");
      EXPECT_EQ(here.Run("SELECT * FROM M"), "error 10303");
      ASSERT_EQ(other.Run("CREATE TABLE M (A INTEGER); INSERT INTO M VALUES (3)"), "-");
      EXPECT_EQ(here.Run("SELECT * FROM M"), "3");
    }
    // Closed and opened again: the table as the file holds it.
    {
      TSQLSession here(name_, false, multiUser);
      EXPECT_EQ(here.Run("SELECT * FROM M"), "3");
    }
    DeleteFile(name_);
  }
}

// A statement that names the file of its own connection reaches it the way the connection
// does, single-user or shared under any session name: it reads and writes the same rows.
TEST_F(TDiskFile, AStatementNamingItsOwnFileRunsInTheConnectionsMode) {
  struct TCase {
    bool multiUser;
    const char* sessionName;
  };
  for (const TCase& c : {TCase{false, ""}, TCase{true, ""}, TCase{true, "S1"}}) {
    SCOPED_TRACE(std::string(c.multiUser ? "multi-user " : "single-user ") + c.sessionName);
    const std::string m = "\"" + name_ + "\".M";
    {
      TSQLSession here(name_, true, c.multiUser, c.sessionName);
      ASSERT_EQ(here.Run("CREATE TABLE M (A INTEGER, B VARCHAR(10)); INSERT INTO M VALUES (1, 'x')"), "-");
      EXPECT_EQ(here.Run("SELECT A FROM " + m), "1");
      EXPECT_EQ(here.Run("INSERT INTO " + m + " VALUES (2, 'y'); UPDATE " + m + " SET B = 'z' WHERE A = 1"), "-");
      EXPECT_EQ(here.Run("SELECT * FROM M"), "1|z;2|y");
      EXPECT_EQ(here.Run("SELECT N.A FROM " + m + " N, M WHERE N.A = M.A AND M.B = 'y'"), "2");
    }
    DeleteFile(name_);
  }
}

TEST_F(TDiskFile, SmallValuesShareAPageAndNeverTakeTheAmbiguousId) {
  TConnection c(name_);
  c.session.PageSize = 16384;  // room for more than 255 small values on one page
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  std::map<Int64, TRow> rows;
  for (Integer i = 0; i < 300; ++i) {
    const TRow row = c.Insert("s", i, {static_cast<Byte>(i), 1});
    rows[row.Id] = row;
  }
  std::map<Integer, Integer> pages;  // small-BLOB page -> values on it
  Integer largestId = 0;
  c.cursor.First();
  while (c.cursor.GetRecord(gmNext) == grOk) {
    const Byte* ref = c.cursor.CurrentRecord + c.cursor.TableFieldDefs.GetFieldDef(fData)->MemoryOffset;
    Integer page = 0;
    Word id = 0;
    std::memcpy(&page, ref, 4);
    std::memcpy(&id, ref + 4, 2);
    EXPECT_NE(id, 255);
    ++pages[page];
    largestId = std::max<Integer>(largestId, id);
  }
  EXPECT_GT(largestId, 255);
  EXPECT_LT(pages.size(), 3u);
  EXPECT_EQ(c.Rows(), rows);
}

TEST_F(TDiskFile, LockedTablesRefuseDeleteAndOpenAndStayAsTheyWere) {
  {
    TConnection c(name_, {}, true);
    c.Create();
    c.Connect();
    c.CreateTable();
  }
  // Two sessions under different names hold the file through separate handles, as two
  // processes would; their waits run on a clock that does not sleep.
  InstallClock(std::make_unique<TInstantClock>());
  TConnection holder(name_, {}, true, "HOLDER");
  holder.Connect();
  holder.cursor.Exclusive = true;
  holder.Open();
  holder.Insert("kept", 1, {});
  TConnection other(name_, {}, true, "OTHER");
  other.Connect();
  // Another session name of a multi-user file is another database object in this process.
  EXPECT_NE(other.session.DatabaseData, holder.session.DatabaseData);
  EXPECT_EQ(CodeOf([&] { other.Open(); }), 20209);
  ASSERT_NE(other.cursor.TableData, nullptr);
  EXPECT_TRUE(other.cursor.TableData->Cursors.empty());
  EXPECT_EQ(CodeOf([&] { other.cursor.DeleteTable(); }), 20208);
  EXPECT_TRUE(other.session.TableExists("T"));
  holder.cursor.Close();
  other.cursor.TableData = nullptr;
  other.Open();
  EXPECT_EQ(other.Rows().size(), 1u);
  InstallClock(nullptr);
}

// A BLOB of a shared file is read from its record as stored now: the value another process
// wrote since the record was read, and nothing (no failure) when the record has gone or the
// table is held for writing elsewhere, so that the reader reads its rows afresh.
TEST_F(TDiskFile, ABlobOfASharedFileIsReadFromTheRecordAsStoredNow) {
  {
    TConnection c(name_, {}, true);
    c.Create();
    c.Connect();
    c.CreateTable();
  }
  InstallClock(std::make_unique<TInstantClock>());
  {
    TConnection reader(name_, {}, true, "READER"), writer(name_, {}, true, "WRITER");
    reader.Connect();
    writer.Connect();
    writer.Open();
    reader.Open();
    const TRow first = writer.Insert("a", 1, Pattern(3000, 1));
    const TRow second = writer.Insert("b", 2, Pattern(200, 2));
    auto readerOn = [&](Int64 id) {
      reader.cursor.First();
      while (reader.cursor.GetRecord(gmNext) == grOk) {
        TABSVariant v;
        reader.cursor.GetFieldValue(v, fID, true);
        if (v.GetAsLargeInt() == id) return true;
      }
      return false;
    };
    auto blobOfReader = [&]() -> TABSStream* { return reader.cursor.OpenBlob(false, false, true, abmRead, fData); };
    ASSERT_TRUE(readerOn(first.Id));
    EXPECT_EQ(reader.ReadBlob(), Pattern(3000, 1));

    ASSERT_TRUE(writer.Seek(first.Id));
    writer.cursor.EditRecord();
    ASSERT_EQ(writer.cursor.LastResult, lrOk);
    writer.WriteBlob(Pattern(5000, 3));
    writer.cursor.PostRecord(false);
    ASSERT_EQ(writer.cursor.LastResult, lrOk) << writer.cursor.LastErrorText;
    EXPECT_EQ(reader.ReadBlob(), Pattern(5000, 3));

    ASSERT_TRUE(writer.Seek(first.Id));
    writer.cursor.DeleteRecord();
    ASSERT_EQ(writer.cursor.LastResult, lrOk) << writer.cursor.LastErrorText;
    TABSStream* gone = nullptr;
    EXPECT_NO_THROW(gone = blobOfReader());
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(reader.cursor.BlobStreams.Count(), 0);

    ASSERT_TRUE(readerOn(second.Id));
    ASSERT_TRUE(writer.cursor.LockTable(4, 1, 0, false));
    TABSStream* held = nullptr;
    EXPECT_NO_THROW(held = blobOfReader());
    EXPECT_EQ(held, nullptr);
    ASSERT_TRUE(writer.cursor.UnlockTable(4, false));
    EXPECT_EQ(reader.ReadBlob(), Pattern(200, 2));
  }
  InstallClock(nullptr);
}

TEST_F(TDiskFile, TablesAreEmptiedRenamedAndDeleted) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  for (Integer i = 0; i < 50; ++i) c.Insert("x", i, Pattern(i % 2 ? 40 : 2500, i));
  c.cursor.Close();
  c.cursor.EmptyTable();
  c.Open();
  EXPECT_TRUE(c.Rows().empty());
  const TRow row = c.Insert("after", 7, Pattern(3000, 7));
  c.cursor.Close();
  c.cursor.RenameTable("U");
  EXPECT_FALSE(c.session.TableExists("T"));
  EXPECT_TRUE(c.session.TableExists("u"));
  c.Open();
  EXPECT_EQ(c.Rows(), (std::map<Int64, TRow>{{row.Id, row}}));
  c.cursor.Close();
  c.cursor.DeleteTable();
  EXPECT_FALSE(c.session.TableExists("U"));
  // A table made again under the old name starts empty.
  c.cursor.TableName = "T";
  c.CreateTable();
  c.Open();
  EXPECT_TRUE(c.Rows().empty());
  c.cursor.Close();
  // Creating over an existing table replaces it.
  c.CreateTable();
  c.Open();
  EXPECT_TRUE(c.Rows().empty());
}

// The last autoincrement values a session generated for a table's fields go with the table,
// also when its back end was let go as its last cursor closed (a temporary index made it go).
TEST_F(TDiskFile, DroppingATableForgetsTheSessionsLastAutoincValues) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  c.Insert("x", 1, {});
  ASSERT_EQ(c.session.GetNamedObjectCount(), 1);
  TStringList names, directions, cases;
  names.Add("NAME");
  directions.Add("DESC");
  cases.Add("CASE");
  AnsiString index;
  bool created = false;
  c.cursor.CreateIndexForFields(names, directions, index, created, cases);
  c.cursor.Close();
  c.cursor.DeleteTable();
  EXPECT_EQ(c.session.GetNamedObjectCount(), 0);
}

// The pages the file holds used (map pages aside).
Integer UsedPages(TABSLocalSession& session) {
  auto* disk = dynamic_cast<TABSDiskDatabaseData*>(session.LocalDatabaseData());
  TABSDiskPageManager& pm = *disk->DiskPageManager();
  TABSDatabaseFreeSpaceManager& fsm = *pm.GetFreeSpaceManager();
  Integer used = 0;
  for (Integer p = 0; p < pm.GetHeaderPageCount(); ++p) used += !fsm.IsSystemPage(p) && fsm.IsPageUsed(p);
  return used;
}

// Emptying or dropping a table gives back every page of its values, small ones sharing pages
// (some pages thinned by deleted rows) and large ones, and no page another table still uses:
// a second round of the same rows takes no more pages than the first, and the other
// table's values read back whole.
TEST_F(TDiskFile, EmptyingOrDroppingATableGivesBackThePagesOfItsValues) {
  struct TCase {
    const char* name;
    std::function<void(TConnection&)> clear;
  };
  const TCase cases[] = {
      {"empty", [](TConnection& c) { c.cursor.EmptyTable(); }},
      {"drop and create", [](TConnection& c) {
         c.cursor.DeleteTable();
         c.CreateTable();
       }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    DeleteFile(name_);
    TConnection other(name_);
    other.cursor.TableName = "KEEP";
    other.Create();
    other.Connect();
    other.CreateTable();
    other.Open();
    std::map<Int64, TRow> kept;
    for (Integer i = 0; i < 20; ++i) {
      const TRow row = other.Insert("keep", i, Pattern(i % 2 ? 30 : 2200, 100 + i));
      kept[row.Id] = row;
    }
    TConnection c(name_);
    c.Connect();
    c.CreateTable();
    std::vector<Integer> used;
    for (int round = 0; round < 3; ++round) {
      c.Open();
      for (Integer i = 0; i < 120; ++i) {
        c.Insert("x", i, Pattern(i % 3 ? 35 + i % 50 : 2600, i));
        if (i % 4 == 1) c.cursor.DeleteRecord();
      }
      c.cursor.Close();
      k.clear(c);
      used.push_back(UsedPages(c.session));
      c.Open();
      EXPECT_TRUE(c.Rows().empty());
      c.cursor.Close();
    }
    EXPECT_EQ(used[2], used[1]);
    EXPECT_EQ(other.Rows(), kept);
  }
}

TEST_F(TDiskFile, ClosingWithATableLockLeftReportsIt) {
  TConnection c(name_, {}, true);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  auto* table = static_cast<TABSDiskTableData*>(c.cursor.TableData);
  ASSERT_TRUE(table->LockTable(c.session.SessionID, 1, 10, 1));
  c.cursor.Close();
  EXPECT_EQ(CodeOf([&] { c.session.SetConnected(false); }), 20201);
  EXPECT_FALSE(c.session.IsConnected());
  // The file was closed all the same: it opens again.
  c.Connect();
  c.Open();
  EXPECT_TRUE(c.Rows().empty());
}

// How many descriptors of this process have the file open.
Integer OpenDescriptors(const std::string& name) {
  Integer n = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    char link[4096];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
    if (length > 0 && std::string(link, static_cast<std::size_t>(length)) == name) ++n;
  }
  return n;
}

TEST_F(TDiskFile, InDesignTimeModeTheFileIsOpenOnlyWhileItIsUsed) {
  DesignTimeMode = 1;
  std::map<Int64, TRow> rows;
  {
    TConnection c(name_);
    c.Create();
    c.Connect();
    EXPECT_EQ(OpenDescriptors(name_), 0);
    c.CreateTable();
    c.Open();
    for (Integer i = 0; i < 10; ++i) {
      const TRow row = c.Insert("d", i, Pattern(i * 300, i));
      rows[row.Id] = row;
    }
    EXPECT_EQ(OpenDescriptors(name_), 0);
    c.session.StartTransaction();
    const TRow row = c.Insert("t", 99, {});
    c.session.Commit(true);
    rows[row.Id] = row;
    EXPECT_EQ(c.Rows(), rows);
    EXPECT_EQ(OpenDescriptors(name_), 0);
  }
  DesignTimeMode = 0;
  TConnection c(name_);
  c.Connect();
  EXPECT_EQ(OpenDescriptors(name_), 1);
  c.Open();
  EXPECT_EQ(c.Rows(), rows);
}

TEST_F(TDiskFile, OpeningWithRepairRebuildsAPageIndexThatDisagreesWithTheHeader) {
  std::map<Int64, TRow> rows;
  {
    TConnection c(name_);
    c.Create();
    c.Connect();
    c.CreateTable();
    c.Open();
    for (Integer i = 0; i < 200; ++i) {
      const TRow row = c.Insert("r", i, {});
      rows[row.Id] = row;
    }
    // A header that lost count of the records, as a damaged file may hold.
    static_cast<TABSDiskTableData*>(c.cursor.TableData)->Records().RecordCount = 7;
    const TRow row = c.Insert("last", 1, {});
    rows[row.Id] = row;
  }
  TConnection c(name_);
  c.Connect();
  c.cursor.OpenOption = 1;
  c.Open();
  EXPECT_EQ(c.cursor.GetRecordCount(), static_cast<Int64>(rows.size()));
  EXPECT_EQ(c.Rows(), rows);
  c.cursor.Close();
  c.cursor.OpenOption = 0;
  c.Open();
  EXPECT_EQ(c.cursor.GetRecordCount(), static_cast<Int64>(rows.size()));
}

TEST_F(TDiskFile, AReaderInAnotherProcessSeesWholeTransactionsOnly) {
  {
    TConnection c(name_, {}, true);
    c.Create();
    c.Connect();
    c.CreateTable();
  }
  constexpr Integer kBatch = 5, kBatches = 12;
  const pid_t writer = fork();
  if (writer == 0) {
    int code = 0;
    try {
      TConnection c(name_, {}, true);
      c.Connect();
      c.Open();
      for (Integer b = 0; b < kBatches; ++b) {
        c.session.StartTransaction();
        for (Integer i = 0; i < kBatch; ++i) {
          c.cursor.InitRecordBuffer(c.cursor.CurrentRecord, true);
          c.Set(fN, b * kBatch + i);
          c.cursor.PostRecord(true);
          if (c.cursor.LastResult != lrOk) code = 2;
        }
        c.session.Commit(true);
      }
    } catch (const std::exception& e) {
      fprintf(stderr, "writer: %s\n", e.what());
      code = 1;
    }
    _exit(code);
  }
  TConnection c(name_, {}, true);
  c.Connect();
  c.Open();
  int status = 0;
  Integer reads = 0;
  while (waitpid(writer, &status, WNOHANG) == 0 || reads == 0) {
    const Int64 count = c.cursor.GetRecordCount();
    ASSERT_EQ(count % kBatch, 0) << count;
    ++reads;
    usleep(500);  // leave the writer room to take its locks
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(c.cursor.GetRecordCount(), kBatch * kBatches);
  EXPECT_EQ(c.Rows().size(), static_cast<std::size_t>(kBatch * kBatches));
}

// Sessions of one shared file, both connected before either made a table: a table the other
// made since, whose pages lie past the end of the file as this session last read it, opens
// here with all its rows and its index.
TEST_F(TDiskFile, ASharedFileOpensTablesTheOtherSessionMadeSinceConnecting) {
  TConnection maker(name_, {}, true, "MAKER"), reader(name_, {}, true, "READER");
  maker.Create();
  maker.Connect();
  reader.Connect();
  maker.CreateTable();
  maker.Open();
  for (Integer i = 0; i < 300; ++i) maker.Insert("row " + std::to_string(i), i % 17, std::vector<Byte>(400, Byte(i)));
  reader.Open();
  EXPECT_EQ(reader.Rows(), maker.Rows());
  EXPECT_EQ(reader.IdsByN().size(), 300u);
}

}  // namespace

TEST_F(TDiskFile, LocateByFieldComparesWithTheOperatorGiven) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  for (Integer n : {10, 20, 30}) c.Insert("r", n, {});
  for (const auto& [op, n] : std::vector<std::pair<Byte, Integer>>{
           {op::Equal, 20}, {op::NotEqual, 10}, {op::Greater, 30}, {op::Less, 10}, {op::GreaterEqual, 20}, {op::LessEqual, 10}}) {
    TABSVariant value;
    value.SetAsInteger(20);
    ASSERT_TRUE(c.cursor.LocateByField("N", op, value)) << "operator " << int(op);
    ASSERT_EQ(c.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(c.Current().N, n) << "operator " << int(op);
  }
}

// The database component writes the password and cipher through PasswordRecord.
TEST_F(TDiskFile, PasswordRecordSetsThePasswordTheFileIsCreatedAndOpenedWith) {
  {
    TConnection c(name_);
    *c.session.PasswordRecord() = {"Secret", 3};
    c.Create();
    c.Connect();
    EXPECT_TRUE(dynamic_cast<TABSDiskDatabaseData*>(c.session.DatabaseData)->IsEncrypted());
  }
  TConnection wrong(name_);
  wrong.session.PasswordRecord()->Password = "other";
  EXPECT_EQ(CodeOf([&] { wrong.Connect(); }), 30445);
}

namespace {

// The table keeps the open option of the cursor that opened it last, as every table does,
// also when it was loaded already for an earlier cursor.
TEST_F(TDiskFile, ATableTakesTheOpenOptionOfEveryCursorThatOpensIt) {
  TConnection first(name_);
  first.Create();
  first.Connect();
  first.CreateTable();
  first.Open();
  ASSERT_EQ(first.cursor.TableData->OpenOption, 0);
  TABSLocalCursor second;
  second.Session = &first.session;
  second.TableName = "T";
  second.OpenOption = 1;
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  second.Open(fields, indexes, constraints);
  EXPECT_EQ(first.cursor.TableData, second.TableData);
  EXPECT_EQ(first.cursor.TableData->OpenOption, 1);
  second.Close();
}

}  // namespace

// The entries of one small-BLOB page: ids from the entry count upwards, entries packed in the
// order they came, a removed entry's followers moved down under their own ids.
TEST_F(TDiskFile, ASmallBlobPageKeepsItsEntriesPackedUnderStableIds) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  auto* disk = dynamic_cast<TABSDiskDatabaseData*>(c.session.LocalDatabaseData());
  TABSDiskPageManager& pm = *disk->DiskPageManager();
  const Integer session = c.session.SessionID;
  TABSPage* page = pm.AddNewPage(session, ptTableBlob);
  TABSSmallBlobPage view(page);
  EXPECT_EQ(view.NewBlobId(), 0);
  std::vector<TABSBlobRef> refs(3);
  for (Integer i = 0; i < 3; ++i) {
    TABSDiskBlobManager::TEntry entry;
    entry.BlockCount = i + 1;
    entry.UncompressedSize = 100 + i;
    entry.Data.assign(static_cast<std::size_t>(10 + i), static_cast<Byte>(i));
    page->Dirty = false;
    view.AddBlob(entry, refs[i]);
    EXPECT_TRUE(page->Dirty);
    EXPECT_EQ(refs[i].PageNo, page->PageNo);
    EXPECT_EQ(refs[i].BlobId, i);
  }
  EXPECT_EQ(view.GetEntryCount(), 3);
  EXPECT_EQ(view.GetEntryOffset(2), 2 + 22 + 10 + 22 + 11);
  Integer freed = 0;
  view.RemoveBlob(refs[1], freed);
  EXPECT_EQ(freed, 22 + 11);
  EXPECT_EQ(view.GetEntryCount(), 2);
  EXPECT_EQ(view.GetEntryOffset(1), 2 + 22 + 10);
  TABSDiskBlobManager::TEntry read;
  view.ReadBlobEntry(read, refs[2]);
  EXPECT_EQ(read.BlockCount, 3);
  EXPECT_EQ(read.UncompressedSize, 102);
  EXPECT_EQ(read.Data, std::vector<Byte>(12, 2));
  EXPECT_FALSE(read.Modified);
  // Entries 0 and 2 left: the candidate 2 is taken, so 3.
  EXPECT_EQ(view.NewBlobId(), 3);
  view.ReadBlobEntry(read, refs[1]);
  EXPECT_TRUE(read.Data.empty());
  EXPECT_EQ(CodeOf([&] { view.RemoveBlob(refs[1], freed); }), 20171);
  pm.ReleasePage(page);
}

// Repairing the record page index on its own: it finds every record again, unless a record
// fills a page, when the index is the only way to the records and is left alone.
TEST_F(TDiskFile, RepairingThePageIndexFindsTheRecordsUnlessARecordFillsAPage) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  std::map<Int64, TRow> rows;
  for (Integer i = 0; i < 60; ++i) {
    const TRow row = c.Insert("p", i, {});
    rows[row.Id] = row;
  }
  auto* table = static_cast<TABSDiskTableData*>(c.cursor.TableData);
  table->Records().RecordCount = 7;
  table->RepairPageIndex(c.session.SessionID);
  EXPECT_EQ(table->Records().RecordCount, 60);
  EXPECT_EQ(c.Rows(), rows);
  TABSFieldDef* name = table->FieldManager->FieldDefs.GetFieldDef(fName);
  name->SetDataType(atString, 2000);
  EXPECT_EQ(CodeOf([&] { table->RepairPageIndex(c.session.SessionID); }), 10512);
  name->SetDataType(atString, 20);
}

// Cancelling an edit drops the value written for it: posting afterwards keeps the stored one.
TEST_F(TDiskFile, ReleasingARecordsBlobsDropsTheValuesWrittenForIt) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  const TRow row = c.Insert("b", 1, Pattern(80, 1));
  c.cursor.EditRecord();
  c.WriteBlob(Pattern(90, 2));
  static_cast<TABSDiskTableData*>(c.cursor.TableData)->ReleaseRecordBlobs(c.cursor.CurrentRecord);
  c.cursor.PostRecord(false);
  ASSERT_EQ(c.cursor.LastResult, lrOk) << c.cursor.LastErrorText;
  EXPECT_EQ(c.Rows(), (std::map<Int64, TRow>{{row.Id, row}}));
}

TEST_F(TDiskFile, ABlobFieldIsCachedLoadedStoredAndDeletedByItself) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  const TRow a = c.Insert("a", 1, Pattern(80, 1));
  const TRow b = c.Insert("b", 2, Pattern(5000, 2));
  TABSDiskBlobManager& blobs = *static_cast<TABSDiskTableData*>(c.cursor.TableData)->BlobManager();
  const Integer session = c.session.SessionID;
  using TEntry = TABSDiskBlobManager::TEntry;
  Byte* buf = c.cursor.AllocRecordBuffer();
  std::memcpy(buf, c.cursor.CurrentRecord, static_cast<std::size_t>(c.cursor.RecordBufferSize));

  // A stored value is read for the caller, not attached to the buffer.
  TEntry stored;
  ASSERT_EQ(blobs.LoadBlob(session, buf, fData, stored), &stored);
  EXPECT_EQ(stored.UncompressedSize, 5000);
  EXPECT_EQ(blobs.CacheEntryCount(), 0);

  // An attached entry is the field's value; a new one takes the old one's place.
  TEntry scratch;
  TEntry& empty = blobs.NewCacheEntry(buf, fData);
  EXPECT_EQ(blobs.LoadBlob(session, buf, fData, scratch), &empty);
  EXPECT_TRUE(!empty.Modified && empty.Data.empty() && empty.UncompressedSize == 0);
  TEntry& written = blobs.NewCacheEntry(buf, fData);
  EXPECT_EQ(blobs.CacheEntryCount(), 1);
  written = stored;
  written.Modified = true;
  blobs.FreeCacheEntry(buf, fData, false);
  EXPECT_EQ(blobs.LoadBlob(session, buf, fData, scratch), &written) << "a written value goes only when forced";
  blobs.FreeCacheEntry(buf, fData, true);
  EXPECT_EQ(blobs.CacheEntryCount(), 0);

  // Storing the written value as a new record's gives it a stored value of its own.
  blobs.NewCacheEntry(buf, fData) = TEntry{stored.BlockCount, stored.UncompressedSize, true, stored.Data};
  blobs.StoreBlob(session, buf, fData, nullptr);
  EXPECT_EQ(blobs.CacheEntryCount(), 0);
  EXPECT_NE(std::memcmp(buf + 0, c.cursor.CurrentRecord, static_cast<std::size_t>(c.cursor.RecordBufferSize)), 0);
  TEntry copy;
  ASSERT_EQ(blobs.LoadBlob(session, buf, fData, copy), &copy);
  EXPECT_EQ(copy.Data, stored.Data);
  EXPECT_EQ(copy.UncompressedSize, 5000);

  // Deleting the field's stored value makes a value written for it releasable.
  blobs.NewCacheEntry(buf, fData).Modified = true;
  blobs.DeleteFieldBlob(session, buf, fData);
  blobs.FreeCacheEntry(buf, fData, false);
  EXPECT_EQ(blobs.CacheEntryCount(), 0);
  c.cursor.FreeRecordBuffer(buf);
  c.cursor.TableData->PageManager->RollbackSessionPages(session);
  EXPECT_EQ(c.Rows(), (std::map<Int64, TRow>{{a.Id, a}, {b.Id, b}}));
}

TEST_F(TDiskFile, AClosedTableIsFreedWhenItsLastCursorLeavesAndAParkedOneIsKept) {
  TConnection c(name_);
  c.Create();
  c.Connect();
  c.CreateTable();
  c.Open();
  const TRow a = c.Insert("a", 1, Pattern(80, 1));
  TABSDatabaseData& database = *c.cursor.TableData->Database;
  auto listed = [&](const TABSTableData* table) {
    return std::any_of(database.Tables.begin(), database.Tables.end(),
                       [&](const auto& owned) { return owned.get() == table; });
  };
  auto* table = static_cast<TABSDiskTableData*>(c.cursor.TableData);
  table->FreeIfDetached();
  ASSERT_TRUE(listed(table)) << "a cursor has it open";
  c.cursor.FreeRecordBuffer(c.cursor.CurrentRecord);
  c.cursor.CurrentRecord = nullptr;
  c.cursor.Close();
  ASSERT_TRUE(listed(table)) << "parked for the next open";

  // A temporary index keeps the table from parking: it closes, and goes.
  c.Open();
  table = static_cast<TABSDiskTableData*>(c.cursor.TableData);
  TStringList names, directions, caseFlags;
  names.Add("NAME");
  directions.Add("ASC");
  caseFlags.Add("");
  AnsiString indexName;
  bool created = false;
  c.cursor.CreateIndexForFields(names, directions, indexName, created, caseFlags);
  ASSERT_TRUE(created);
  c.cursor.FreeRecordBuffer(c.cursor.CurrentRecord);
  c.cursor.CurrentRecord = nullptr;
  const Integer freed = database.TablesFreed;
  c.cursor.Close();
  EXPECT_FALSE(listed(table));
  EXPECT_EQ(database.TablesFreed, freed + 1);
  c.Open();
  EXPECT_EQ(c.Rows(), (std::map<Int64, TRow>{{a.Id, a}}));
}
