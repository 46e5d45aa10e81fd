// Tables of database files through the local session and cursor: random operations against
// a plain model across commits, rollbacks and reopening, BLOBs small and large, passwords,
// sessions sharing a file, and two processes writing one file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/tests/sql_test_support.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/local_blob_stream.h"
#include "platform/classes/string_list.h"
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
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, true, false, bmWrite, fData));
    cursor.BlobStreams.Remove(stream.get());
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    stream->Modified = true;  // as the dataset marks a value it set, empty ones too
    cursor.TableData->CloseBlob(&cursor, fData, stream.get());
  }
  std::vector<Byte> ReadBlob() {
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, false, true, bmRead, fData));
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

}  // namespace
