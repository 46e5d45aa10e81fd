// The temporary database "TEMP" through the local session and cursor: records and index
// pages past the memory budget in temporary files, BLOB values in the table's stream,
// emptying, and the in-memory record limit.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/tests/sql_test_support.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/temp_table_data.h"

namespace {

constexpr Integer fK = 0, fName = 1, fData = 2;

// Installs a memory budget for the scope.
class TBudget {
 public:
  explicit TBudget(Int64 bytes) : saved_(TemporaryMemoryBudget) {
    TemporaryMemoryBudget = [bytes] { return bytes; };
  }
  ~TBudget() { TemporaryMemoryBudget = saved_; }
  TBudget(const TBudget&) = delete;
  TBudget& operator=(const TBudget&) = delete;

 private:
  TABSTemporaryMemoryBudget saved_;
};

std::vector<Byte> Pattern(std::size_t size, unsigned seed) {
  std::vector<Byte> bytes(size);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<Byte>(i % 13 < 9 ? i / 13 : random());
  return bytes;
}

class TTempTable {
 public:
  explicit TTempTable(const char* name, Byte pageOption = 0) {
    session.DatabaseName = "TEMP";
    session.SetConnected(true);
    cursor.Session = &session;
    cursor.TableName = name;
    cursor.PageOption = pageOption;
    TABSFieldDefs fields;
    auto add = [&](const char* field, TABSAdvancedDataType type, Integer size) {
      TABSFieldDef* f = fields.AddFieldDef();
      f->Name = field;
      f->SetDataType(type, size);
      return f;
    };
    add("K", atInteger, 0);
    add("NAME", atString, 40);
    TABSFieldDef* data = add("DATA", atBlob, 0);
    data->BlobBlockSize = 500;  // stored plain: each compressed block costs a large zeroed buffer
    TABSIndexDefs indexes;
    TABSIndexDef* byK = indexes.AddIndexDef();
    byK->Name = "IX_K";
    byK->Columns = {{"K", false, false, 20}};
    TABSConstraintDefs constraints;
    cursor.CreateTable(fields, indexes, constraints);
    cursor.IsOpen = false;
    cursor.Open(fields, indexes, constraints);
    cursor.LoadStructure();
    cursor.CurrentRecord = cursor.AllocRecordBuffer();
  }
  ~TTempTable() {
    cursor.FreeRecordBuffer(cursor.CurrentRecord);
    cursor.Close();
    TABSLocalCursor dropper;
    dropper.Session = &session;
    dropper.TableName = cursor.TableName;
    dropper.DeleteTable();
  }
  TABSTemporaryTableData& Table() { return static_cast<TABSTemporaryTableData&>(*cursor.TableData); }
  void Insert(Integer k, const std::vector<Byte>& data) {
    cursor.InitRecordBuffer(cursor.CurrentRecord, true);
    TABSVariant v;
    v.SetAsInteger(k);
    cursor.SetFieldValue(v, fK, nullptr, true);
    TABSVariant name;
    name.SetAsString("name-" + std::to_string(k));
    cursor.SetFieldValue(name, fName, nullptr, true);
    if (!data.empty()) {
      std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, true, false, abmWrite, fData));
      cursor.BlobStreams.Remove(stream.get());
      stream->WriteBuffer(data.data(), static_cast<Integer>(data.size()));
      cursor.TableData->CloseBlob(&cursor, fData, stream.get());
    }
    cursor.PostRecord(true);
    ASSERT_EQ(cursor.LastResult, lrOk);
  }
  Integer K() {
    TABSVariant v;
    cursor.GetFieldValue(v, fK, true);
    return v.GetAsInteger();
  }
  std::vector<Byte> Data() {
    if (GetBufferBit(fData, cursor.CurrentRecord)) return {};
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, false, true, abmRead, fData));
    cursor.BlobStreams.Remove(stream.get());
    std::vector<Byte> bytes(static_cast<std::size_t>(stream->GetSize()));
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    return bytes;
  }

  TABSLocalSession session;
  TABSLocalCursor cursor;
};

std::vector<Byte> DataOf(Integer k) { return k % 4 == 0 ? std::vector<Byte>() : Pattern(100 + k * 7, k); }

TEST(TemporaryTables, RowsPastTheBudgetLiveInTemporaryFilesAndReadBackInEveryOrder) {
  for (Byte pageOption : {Byte{0}, Byte{1}}) {
    SCOPED_TRACE(pageOption);
    TBudget budget(8 * 1024);  // a few records and two pages in memory
    TTempTable t("TEMPORARY_TABLE_A", pageOption);
    constexpr Integer kRows = 600;
    for (Integer i = 0; i < kRows; ++i) t.Insert((i * 7919) % 1000, DataOf((i * 7919) % 1000));
    auto& records = static_cast<TABSTemporaryRecordManager&>(*t.Table().RecordManager);
    auto& pages = static_cast<TABSTemporaryPageManager&>(*t.Table().PageManager);
    // A memory-only table never makes a temporary file, for records or pages.
    EXPECT_EQ(records.HasFile(), pageOption == 0);
    EXPECT_EQ(pages.HasFile(), pageOption == 0);
    EXPECT_EQ(t.cursor.GetRecordCount(), kRows);
    // Physical order is insertion order.
    Integer i = 0;
    t.cursor.First();
    while (t.cursor.GetRecord(gmNext) == grOk) {
      ASSERT_EQ(t.K(), (i * 7919) % 1000);
      ASSERT_EQ(t.Data(), DataOf(t.K()));
      ++i;
    }
    EXPECT_EQ(i, kRows);
    EXPECT_EQ(t.cursor.GetRecord(gmNext), grEof);
    t.cursor.First();
    EXPECT_EQ(t.cursor.GetRecord(gmPrior), grBof);
    // Index order, and record numbers.
    t.cursor.SetIndexName("IX_K");
    Integer last = -1, n = 0;
    t.cursor.First();
    while (t.cursor.GetRecord(gmNext) == grOk) {
      ASSERT_GE(t.K(), last);
      last = t.K();
      ++n;
    }
    EXPECT_EQ(n, kRows);
    t.cursor.SetIndexName("");
    t.cursor.SetRecNo(500);
    EXPECT_EQ(t.cursor.GetRecNo(), 500);
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.K(), (499 * 7919) % 1000);
    // Records are not changed one by one: the cursor refuses before the table is asked.
    t.cursor.DeleteRecord();
    EXPECT_EQ(t.cursor.LastResult, lrDeleteTemporary);
    EXPECT_EQ(t.cursor.GetRecordCount(), kRows);
  }
}

TEST(TemporaryTables, EmptyingStartsAFreshBlobStream) {
  TTempTable t("TEMPORARY_TABLE_B");
  t.Insert(1, Pattern(3000, 1));
  TABSTemporaryTableData& table = t.Table();
  t.cursor.Close();
  t.cursor.EmptyTable();
  ASSERT_NE(table.GetBlobStream(), nullptr);
  EXPECT_EQ(table.GetBlobStream()->GetSize(), 0);
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  t.cursor.IsOpen = false;
  t.cursor.Open(fields, indexes, constraints);
  t.cursor.LoadStructure();
  EXPECT_EQ(t.cursor.GetRecordCount(), 0);
  t.Insert(2, Pattern(2000, 2));
  t.cursor.First();
  ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
  EXPECT_EQ(t.Data(), Pattern(2000, 2));
}

TEST(TemporaryTables, TheInMemoryLimitFollowsTheBudgetAndTheRecordSize) {
  TBudget budget(104857600 / 10);
  TABSTemporaryRecordManager records(100, 10, 1000, false);
  EXPECT_EQ(records.GetInMemoryMaximum(), 104857);
  std::vector<Byte> record(100);
  TABSRecordID id;
  for (Integer i = 0; i <= 104857; ++i) {
    std::memcpy(record.data(), &i, 4);
    ASSERT_TRUE(records.InsertRecord(0, record.data(), id));
    ASSERT_EQ(records.HasFile(), i == 104857);
  }
  EXPECT_EQ(TABSTemporaryRecordManager::NumberOf(id), 104857);
  // The first record in the file reads back, after the one before it in memory.
  TABSNavigationRequest request;
  request.Mode = nmPrior;
  request.Eof = true;
  request.RecordBuffer = record.data();
  records.GetRecord(0, request);
  ASSERT_EQ(request.Result, nrRead);
  Integer value = 0;
  std::memcpy(&value, record.data(), 4);
  EXPECT_EQ(value, 104857);
  records.GetRecord(0, request);
  std::memcpy(&value, record.data(), 4);
  EXPECT_EQ(value, 104856);
  EXPECT_EQ(CodeOf([] { TABSTemporaryRecordManager(0, 10, 1000, false); }), 10124);
}

// An emptied table keeps its first rooms for the records that come next: a table emptied
// with a partly grown room, with whole rooms, or with more than it keeps takes new records
// of any count, in memory and past the budget in the file, and reads back only those, one
// by one and read ahead in batches.
TEST(TemporaryTables, AnEmptiedTableFillsAgainWithOnlyItsNewRecords) {
  struct TCase {
    Integer first, second;  // records before and after emptying
    Int64 budget;           // bytes of records in memory (0: the default)
  };
  const TCase cases[] = {
      {5, 3000, 0},       // a small first room grows again
      {2500, 10, 0},      // whole rooms and a partial one, few records then
      {2500, 2500, 0},    // the same count again
      {1000, 1001, 0},    // exactly one whole room, then one record past it
      {60000, 7000, 0},   // more rooms than are kept
      {1500, 2600, 100 * 2000},  // past the budget in memory: the rest in the file
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    std::unique_ptr<TBudget> budget = c.budget > 0 ? std::make_unique<TBudget>(c.budget) : nullptr;
    TABSTemporaryRecordManager records(100, 10, 1000, false);
    std::vector<Byte> record(100);
    TABSRecordID id;
    auto fill = [&](Integer count, Integer tag) {
      for (Integer i = 0; i < count; ++i) {
        const Integer value = tag * 1000000 + i;
        std::memset(record.data(), tag, record.size());
        std::memcpy(record.data(), &value, 4);
        ASSERT_TRUE(records.InsertRecord(0, record.data(), id));
      }
    };
    fill(c.first, 1);
    records.EmptyTable(0);
    EXPECT_EQ(records.RecordCount, 0);
    fill(c.second, 2);
    EXPECT_EQ(records.RecordCount, c.second);
    TABSNavigationRequest request;
    request.Mode = nmNext;
    request.Bof = true;
    request.RecordBuffer = record.data();
    for (Integer i = 0; i < c.second; ++i) {
      records.GetRecord(0, request);
      ASSERT_EQ(request.Result, nrRead) << i;
      Integer value = 0;
      std::memcpy(&value, record.data(), 4);
      ASSERT_EQ(value, 2000000 + i);
      ASSERT_EQ(record[99], 2) << i;
    }
    records.GetRecord(0, request);
    EXPECT_EQ(request.Result, nrEof);
    // Read ahead in batches that straddle the rooms and the file, as a walk reads them.
    for (Integer batch : {37, 256, 1000}) {
      SCOPED_TRACE(batch);
      TABSNavigationRequest walk;
      walk.Bof = true;
      std::vector<Byte> read(static_cast<std::size_t>(batch) * 100);
      std::vector<TABSRecordID> ids(static_cast<std::size_t>(batch));
      Integer seen = 0;
      for (Integer got; (got = records.ReadRecords(0, walk, read.data(), ids.data(), batch)) > 0; seen += got)
        for (Integer i = 0; i < got; ++i) {
          Integer value = 0;
          std::memcpy(&value, read.data() + static_cast<std::size_t>(i) * 100, 4);
          ASSERT_EQ(value, 2000000 + seen + i);
          ASSERT_EQ(read[static_cast<std::size_t>(i) * 100 + 99], 2);
          ASSERT_EQ(TABSTemporaryRecordManager::NumberOf(ids[static_cast<std::size_t>(i)]), seen + i);
        }
      EXPECT_EQ(seen, c.second);
    }
  }
}

// A cursor that counted its filtered rows sees a table another cursor emptied and filled
// again, with as many rows as before: emptying is a change like any other.
TEST(TemporaryTables, AFilteredCountFollowsATableEmptiedAndFilledAgainByAnotherCursor) {
  TTempTable t("EMPTIED_UNDER_A_FILTER");
  for (Integer k : {0, 1, 2}) t.Insert(k, {});
  t.cursor.SetFilter("K > 0", false, false);
  EXPECT_EQ(t.cursor.GetRecordCount(), 2);
  TABSLocalCursor other;
  other.Session = &t.session;
  other.TableName = t.cursor.TableName;
  other.EmptyTable();
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  other.Open(fields, indexes, constraints);
  other.LoadStructure();
  other.CurrentRecord = other.AllocRecordBuffer();
  for (Integer k : {5, 6, 7}) {
    other.InitRecordBuffer(other.CurrentRecord, true);
    TABSVariant v;
    v.SetAsInteger(k);
    other.SetFieldValue(v, fK, nullptr, true);
    other.PostRecord(true);
    ASSERT_EQ(other.LastResult, lrOk);
  }
  EXPECT_EQ(t.cursor.GetRecordCount(), 3);
  other.FreeRecordBuffer(other.CurrentRecord);
  other.CurrentRecord = nullptr;
  other.Close();
}

}  // namespace
