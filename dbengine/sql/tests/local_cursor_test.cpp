// Tables of the in-memory database through the local cursor: random operations against a
// plain model of rows, constraints with their exact errors, BLOBs in every compression,
// transactions, and damaged BLOB values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include <unistd.h>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/sql/expr_node.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sql_test_support.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/index_manager.h"
#include "dbengine/storage/memory_table_data.h"
#include "dbengine/storage/record_search.h"
#include "platform/classes/string_list.h"

namespace {

// Field numbers of the test table T (ID autoinc, NAME varchar(20), N integer, DATA blob).
constexpr Integer fID = 0, fName = 1, fN = 2, fData = 3;

struct TRow {
  Int64 Id;
  std::string Name;
  std::optional<Integer> N;
  bool operator==(const TRow&) const = default;
};
void PrintTo(const TRow& r, std::ostream* os) {
  *os << "{" << r.Id << " " << r.Name << " " << (r.N ? std::to_string(*r.N) : "null") << "}";
}

class TTable {
 public:
  // Creates table name in the memory database (or the one named), with the given extra
  // definitions, and opens it.
  explicit TTable(const char* name, Byte blobAlgorithm = 0, Integer blobBlockSize = 1000,
                  const std::function<void(TABSIndexDefs&, TABSConstraintDefs&)>& extra = nullptr,
                  const char* database = "MEMORY") {
    session.DatabaseName = database;
    session.SetConnected(true);
    cursor.Session = &session;
    cursor.TableName = name;
    cursor.InMemory = session.DatabaseName == "MEMORY";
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
    data->BlobCompressionAlgorithm = blobAlgorithm;
    data->BlobCompressionMode = blobAlgorithm ? 5 : 0;
    data->BlobBlockSize = blobBlockSize;
    TABSIndexDefs indexes;
    TABSIndexDef* byN = indexes.AddIndexDef();
    byN->Name = "IX_N";
    byN->Columns = {{"N", false, false, 20}};
    TABSConstraintDefs constraints;
    if (extra) extra(indexes, constraints);
    cursor.CreateTable(fields, indexes, constraints);
    cursor.Open(fields, indexes, constraints);
    cursor.LoadStructure();
    cursor.CurrentRecord = cursor.AllocRecordBuffer();
  }
  ~TTable() {
    cursor.FreeRecordBuffer(cursor.CurrentRecord);
    cursor.Close();
    if (session.InTransaction) session.Rollback();
    TABSLocalCursor dropper;
    dropper.Session = &session;
    dropper.TableName = cursor.TableName;
    dropper.DeleteTable();
  }

  void Set(Integer field, const std::optional<Int64>& v) {
    TABSVariant value;
    if (v) value.SetAsLargeInt(*v);
    cursor.SetFieldValue(value, field, nullptr, true);
  }
  void SetText(Integer field, const AnsiString& s) {
    TABSVariant value;
    value.SetAsString(s);
    cursor.SetFieldValue(value, field, nullptr, true);
  }
  // Posts a new record; LastResult.
  Integer Insert(const std::string& name, Int64 n, bool isNull = false) {
    cursor.InitRecordBuffer(cursor.CurrentRecord, true);
    SetText(fName, name);
    if (isNull)
      Set(fN, std::nullopt);
    else
      Set(fN, n);
    cursor.PostRecord(true);
    return cursor.LastResult;
  }
  TRow Current() {
    TABSVariant v;
    TRow row;
    cursor.GetFieldValue(v, fID, true);
    row.Id = v.GetAsLargeInt();
    cursor.GetFieldValue(v, fName, true);
    row.Name = v.IsNull() ? "" : v.GetAsString();
    cursor.GetFieldValue(v, fN, true);
    if (!v.IsNull()) row.N = v.GetAsInteger();
    return row;
  }
  // Every row the cursor sees, in its order, forwards (checked against backwards).
  std::vector<TRow> Rows() {
    std::vector<TRow> rows, back;
    cursor.First();
    while (cursor.GetRecord(gmNext) == grOk) rows.push_back(Current());
    cursor.Last();
    while (cursor.GetRecord(gmPrior) == grOk) back.push_back(Current());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(rows, back);
    return rows;
  }
  // A key buffer (a record buffer) holding n in N.
  std::vector<Byte> KeyN(Integer n) {
    std::vector<Byte> key(static_cast<std::size_t>(cursor.RecordBufferSize));
    cursor.InitRecordBuffer(key.data(), false);
    TABSVariant v;
    v.SetAsInteger(n);
    cursor.SetFieldValue(v, fN, key.data(), true);
    return key;
  }
  // Positions on the record with the id.
  bool Seek(Int64 id) {
    TStringList names;
    names.Add("ID");
    return cursor.Locate(names, {Variant(id)}, false, false);
  }
  void WriteBlob(const std::vector<Byte>& bytes) {
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, true, false, abmWrite, fData));
    cursor.BlobStreams.Remove(stream.get());
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    cursor.TableData->CloseBlob(&cursor, fData, stream.get());
  }
  std::vector<Byte> ReadBlob() {
    std::unique_ptr<TABSStream> stream(cursor.OpenBlob(false, false, true, abmRead, fData));
    cursor.BlobStreams.Remove(stream.get());
    std::vector<Byte> bytes(static_cast<std::size_t>(stream->GetSize()));
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    return bytes;
  }

  TABSLocalSession session;
  TABSLocalCursor cursor;
};

std::vector<Byte> Pattern(std::size_t size, unsigned seed) {
  std::vector<Byte> bytes(size);
  std::mt19937 random(seed);
  // Runs of repeated bytes, so that the compressors have something to find.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<Byte>(i % 97 < 60 ? i / 97 : random());
  return bytes;
}

// Connects session to the memory database and opens cursor on its existing table name, with
// a record buffer (the caller frees it).
void OpenInNewSession(TABSLocalCursor& cursor, TABSLocalSession& session, const char* name) {
  session.DatabaseName = "MEMORY";
  session.SetConnected(true);
  cursor.Session = &session;
  cursor.TableName = name;
  TABSFieldDefs f;
  TABSIndexDefs i;
  TABSConstraintDefs c;
  cursor.Open(f, i, c);
  cursor.LoadStructure();
  cursor.CurrentRecord = cursor.AllocRecordBuffer();
}

// The rows of the model the cursor should see, ordered by id (physical order).
std::vector<TRow> Ordered(std::map<Int64, TRow> model) {
  std::vector<TRow> rows;
  for (auto& [id, row] : model) rows.push_back(row);
  return rows;
}

TEST(LocalCursorModel, RandomOperationsMatchThePlainModel) {
  for (unsigned seed : {1u, 2u, 3u}) {
    TTable t("MODEL");
    std::mt19937 random(seed);
    std::map<Int64, TRow> model;
    std::optional<std::map<Int64, TRow>> before;  // the model when the transaction began
    auto pick = [&]() {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      return it->first;
    };
    for (int step = 0; step < 300; ++step) {
      const unsigned op = random() % 100;
      if (op < 40 || model.empty()) {
        const std::string name = "r" + std::to_string(random() % 1000);
        const bool isNull = random() % 10 == 0;
        ASSERT_EQ(t.Insert(name, random() % 30, isNull), lrOk);
        const TRow row = t.Current();
        ASSERT_EQ(row.Name, name);
        model[row.Id] = row;
      } else if (op < 60) {
        const Int64 id = pick();
        ASSERT_TRUE(t.Seek(id));
        t.cursor.OldRecord = nullptr;
        const Integer n = static_cast<Integer>(random() % 30);
        t.Set(fN, n);
        t.cursor.PostRecord(false);
        ASSERT_EQ(t.cursor.LastResult, lrOk);
        model[id].N = n;
      } else if (op < 75) {
        const Int64 id = pick();
        ASSERT_TRUE(t.Seek(id));
        t.cursor.DeleteRecord();
        ASSERT_EQ(t.cursor.LastResult, lrOk);
        model.erase(id);
      } else if (op < 80 && !t.session.InTransaction) {
        t.session.StartTransaction();
        before = model;
      } else if (op < 85 && t.session.InTransaction) {
        if (random() % 2) {
          t.session.Commit(false);
        } else {
          t.session.Rollback();
          model = *before;
        }
      } else {
        // A key search by N on the index.
        const Integer n = static_cast<Integer>(random() % 30);
        t.cursor.SetIndexName("IX_N");
        std::vector<Byte> key(static_cast<std::size_t>(t.cursor.RecordBufferSize));
        t.cursor.InitRecordBuffer(key.data(), false);
        TABSVariant v;
        v.SetAsInteger(n);
        t.cursor.SetFieldValue(v, fN, key.data(), true);
        t.cursor.KeyBuffer = key.data();
        t.cursor.KeyFieldCount = 1;
        const bool expected = std::any_of(model.begin(), model.end(), [n](auto& e) { return e.second.N == n; });
        ASSERT_EQ(t.cursor.FindKey(scEqual), expected) << "seed " << seed << " step " << step;
        if (expected) {
          ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
          EXPECT_EQ(t.Current().N, n);
        }
        t.cursor.KeyBuffer = nullptr;
        t.cursor.SetIndexName("");
        // Locate and a filtered first row, bounded by the index, find the first match in
        // physical order.
        std::optional<Int64> first;
        for (auto& [id, row] : model)
          if (row.N == n) {
            first = id;
            break;
          }
        TStringList names;
        names.Add("N");
        ASSERT_EQ(t.cursor.Locate(names, {Variant(n)}, false, false), first.has_value());
        if (first) {
          EXPECT_EQ(t.Current().Id, *first);
        }
        const Integer upper = n + static_cast<Integer>(random() % 5);
        std::optional<Int64> inRange;
        for (auto& [id, row] : model)
          if (row.N && *row.N > n && *row.N <= upper) {
            inRange = id;
            break;
          }
        t.cursor.SetFilter("N > " + std::to_string(n) + " AND N <= " + std::to_string(upper), false, false);
        t.cursor.First();
        ASSERT_EQ(t.cursor.GetRecord(gmNext) == grOk, inRange.has_value());
        if (inRange) {
          EXPECT_EQ(t.Current().Id, *inRange);
        }
        t.cursor.ClearFilter();
      }
      if (step % 10 != 9) continue;
      ASSERT_EQ(t.Rows(), Ordered(model)) << "seed " << seed << " step " << step;
      ASSERT_EQ(t.cursor.GetRecordCount(), static_cast<Int64>(model.size()));
      // The index holds every row once, in key order (nulls first).
      t.cursor.SetIndexName("IX_N");
      std::vector<TRow> byIndex = t.Rows();
      std::vector<TRow> expected = Ordered(model);
      std::stable_sort(expected.begin(), expected.end(), [](const TRow& a, const TRow& b) { return a.N < b.N; });
      auto keyOf = [](const std::vector<TRow>& rows) {
        std::vector<std::optional<Integer>> keys;
        for (const TRow& r : rows) keys.push_back(r.N);
        return keys;
      };
      ASSERT_EQ(keyOf(byIndex), keyOf(expected));
      std::sort(byIndex.begin(), byIndex.end(), [](const TRow& a, const TRow& b) { return a.Id < b.Id; });
      ASSERT_EQ(byIndex, Ordered(model));
      // A filter and a range see exactly the model's matching rows.
      t.cursor.SetFilter("N > 20", false, false);
      std::vector<TRow> filtered;
      for (const TRow& r : expected)
        if (r.N && *r.N > 20) filtered.push_back(r);
      ASSERT_EQ(keyOf(t.Rows()), keyOf(filtered));
      ASSERT_EQ(t.cursor.GetRecordCount(), static_cast<Int64>(filtered.size()));
      ASSERT_EQ(keyOf(t.Rows()), keyOf(filtered));  // now from the bitmap the count built
      t.cursor.ClearFilter();
      const Integer low = static_cast<Integer>(random() % 30), high = low + static_cast<Integer>(random() % 8);
      std::vector<Byte> from = t.KeyN(low), to = t.KeyN(high);
      t.cursor.SetRange(from.data(), to.data(), false, true, 1, 1);
      std::vector<TRow> ranged;
      for (const TRow& r : expected)
        if (r.N && *r.N >= low && *r.N < high) ranged.push_back(r);
      ASSERT_EQ(keyOf(t.Rows()), keyOf(ranged));
      ASSERT_EQ(t.cursor.GetRecordCount(), static_cast<Int64>(ranged.size()));
      ASSERT_EQ(keyOf(t.Rows()), keyOf(ranged));
      t.cursor.SetIndexName("");  // the same range and rows in physical order, by bitmap
      std::vector<TRow> physical;
      for (const TRow& r : Ordered(model))
        if (r.N && *r.N >= low && *r.N < high) physical.push_back(r);
      t.cursor.SetIndexName("IX_N");
      t.cursor.SetFilter("N >= " + std::to_string(low) + " AND N < " + std::to_string(high), false, false);
      t.cursor.ClearRange();
      t.cursor.SetIndexName("");
      ASSERT_EQ(t.cursor.GetRecordCount(), static_cast<Int64>(physical.size()));
      ASSERT_EQ(t.Rows(), physical);
      t.cursor.ClearFilter();
      t.cursor.SetIndexName("");
    }
  }
}

// Random filters of comparisons and null tests on indexed and plain fields, with
// contradictions, values that no key can hold (N < 4.5), NULL constants and ranges, against
// a plain evaluation of the same conditions: every order, both directions, counts and the
// rows read again from the bitmap. Index scans take the sub-expressions they enforce out of
// the filter while they run; the filter must be whole again for the next pass.
TEST(LocalCursorModel, RandomFiltersMatchAPlainEvaluation) {
  for (unsigned seed : {11u, 12u}) {
    TTable t("FILTERS", 0, 1000, [](TABSIndexDefs& indexes, TABSConstraintDefs&) {
      TABSIndexDef* descending = indexes.AddIndexDef();
      descending->Name = "IX_N_DESC";
      descending->Columns = {{"N", true, false, 20}};
      TABSIndexDef* pair = indexes.AddIndexDef();
      pair->Name = "IX_NAME_N";
      pair->Columns = {{"NAME", false, false, 20}, {"N", false, false, 20}};
      TABSIndexDef* id = indexes.AddIndexDef();
      id->Name = "IX_ID";
      id->Unique = true;
      id->Columns = {{"ID", false, false, 20}};
    });
    std::mt19937 random(seed);
    std::map<Int64, TRow> model;
    for (Integer i = 0; i < 60; ++i) {
      const bool isNull = random() % 8 == 0;
      ASSERT_EQ(t.Insert("r" + std::to_string(random() % 6), random() % 10, isNull), lrOk);
      model[t.Current().Id] = t.Current();
    }
    for (Int64 gone : {3, 30, 31, 57}) {  // slots left empty in the middle
      ASSERT_TRUE(t.Seek(gone));
      t.cursor.DeleteRecord();
      model.erase(gone);
    }
    // A term: its text and its plain truth on a row (nullopt: unknown).
    using TTruth = std::function<std::optional<bool>(const TRow&)>;
    auto compare = [](auto a, auto b, int op) {
      switch (op) {
        case 0: return a == b;
        case 1: return a != b;
        case 2: return a < b;
        case 3: return a > b;
        case 4: return a <= b;
        default: return a >= b;
      }
    };
    static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
    static const int mirrored[] = {0, 1, 3, 2, 5, 4};
    auto term = [&](std::string& text) -> TTruth {
      const int op = static_cast<int>(random() % 6);
      switch (random() % 6) {
        case 0:
        case 1: {  // N against a whole, half or NULL value, on either side
          const int kind = static_cast<int>(random() % 10);
          const double v = static_cast<double>(random() % 12) - 1 + (kind == 0 ? 0.5 : 0.0);
          std::string value = kind == 1 ? "NULL" : kind == 0 ? std::to_string(v).substr(0, 4) : std::to_string(int(v));
          const bool left = random() % 4 == 0;
          text = left ? value + " " + ops[mirrored[op]] + " N" : "N " + std::string(ops[op]) + " " + value;
          return [=](const TRow& r) -> std::optional<bool> {
            // Against the NULL constant the engine orders nulls first, equal to each other.
            if (kind == 1) return compare(r.N ? 1 : 0, 0, op);
            if (!r.N) return std::nullopt;
            return compare(static_cast<double>(*r.N), v, op);
          };
        }
        case 2: {
          const Int64 v = static_cast<Int64>(random() % 70);
          text = "ID " + std::string(ops[op]) + " " + std::to_string(v);
          return [=](const TRow& r) -> std::optional<bool> { return compare(r.Id, v, op); };
        }
        case 3: {
          const std::string v = "r" + std::to_string(random() % 7);
          text = "NAME " + std::string(ops[op]) + " '" + v + "'";
          return [=](const TRow& r) -> std::optional<bool> { return compare(r.Name, v, op); };
        }
        default: {
          const bool isNull = random() % 2 == 0;
          text = isNull ? "N IS NULL" : "N IS NOT NULL";
          return [=](const TRow& r) -> std::optional<bool> { return r.N.has_value() != isNull; };
        }
      }
    };
    for (int round = 0; round < 40; ++round) {
      std::vector<std::string> texts;
      std::vector<TTruth> terms;
      const int count = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < count; ++i) terms.push_back(term(texts.emplace_back()));
      const bool anyOr = count > 1 && random() % 5 == 0;  // (a OR b): no index bound applies
      std::string text = anyOr ? "(" + texts[0] + " OR " + texts[1] + ")" : texts[0];
      for (std::size_t i = anyOr ? 2 : 1; i < texts.size(); ++i) text += " AND " + texts[i];
      auto passes = [&](const TRow& r) {
        if (anyOr) {
          // (a OR b) AND rest: an unknown beside a true is true.
          const auto a = terms[0](r), b = terms[1](r);
          if (!((a && *a) || (b && *b))) return false;
          for (std::size_t i = 2; i < terms.size(); ++i)
            if (const auto v = terms[i](r); !v || !*v) return false;
          return true;
        }
        for (const TTruth& truth : terms)
          if (const auto v = truth(r); !v || !*v) return false;
        return true;
      };
      std::vector<TRow> expected;
      for (const TRow& r : Ordered(model))
        if (passes(r)) expected.push_back(r);
      t.cursor.SetFilter(AnsiString(text), false, false);
      SCOPED_TRACE(text);
      for (const char* index : {"", "IX_N", "IX_N_DESC", "IX_NAME_N", "IX_ID"}) {
        t.cursor.SetIndexName(index);
        for (int pass = 0; pass < 2; ++pass) {  // stepping, then from the bitmap the count built
          std::vector<TRow> rows = t.Rows();
          std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Id < b.Id; });
          ASSERT_EQ(rows, expected) << text << " on '" << index << "' pass " << pass << " seed " << seed;
          ASSERT_EQ(t.cursor.GetRecordCount(), static_cast<Int64>(expected.size())) << text;
        }
        if (*index == 0) {
          ASSERT_EQ(t.Rows(), expected) << text;  // physical order is id order
        }
      }
      // One row per N: the first in index order, the one of the smallest id.
      {
        TStringList names, directions, cases;
        names.Add("N");
        directions.Add("ASC");
        cases.Add("CASE");
        t.cursor.SetDistinctOrder(names, directions, cases);
        std::map<std::optional<Integer>, TRow> firsts;
        for (const TRow& r : expected) firsts.emplace(r.N, r);
        std::vector<TRow> distinct;
        for (auto& [n, r] : firsts) distinct.push_back(r);
        for (int pass = 0; pass < 2; ++pass) {
          ASSERT_EQ(t.Rows(), distinct) << text << " distinct, pass " << pass;
          ASSERT_EQ(t.cursor.GetRecordCount(), static_cast<Int64>(distinct.size())) << text;
        }
        t.cursor.DistinctFieldCount = 0;
        t.cursor.InvalidateRecordBitmap();
      }
      // The same filter within a range on N.
      t.cursor.SetIndexName("IX_N");
      const Integer low = static_cast<Integer>(random() % 10), high = low + static_cast<Integer>(random() % 4);
      std::vector<Byte> from = t.KeyN(low), to = t.KeyN(high);
      const bool exclusive = random() % 2 == 0;
      t.cursor.SetRange(from.data(), to.data(), exclusive, false, 1, 1);
      std::vector<TRow> ranged;
      for (const TRow& r : expected)
        if (r.N && (exclusive ? *r.N > low : *r.N >= low) && *r.N <= high) ranged.push_back(r);
      std::vector<TRow> rows = t.Rows();
      std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Id < b.Id; });
      ASSERT_EQ(rows, ranged) << text << " in " << low << ".." << high;
      t.cursor.ClearRange();
      t.cursor.ClearFilter();
      t.cursor.SetIndexName("");
    }
  }
}

// How a search is planned: contradictions read nothing, [5, 5] is one equality, an
// equality on a unique one-column index is taken at once, and a filter that an index scan
// enforces whole is not evaluated on the records it yields.
TEST(LocalCursorModel, SearchPlansMergeAndDetach) {
  TTable t("PLANS", 0, 1000, [](TABSIndexDefs& indexes, TABSConstraintDefs&) {
    TABSIndexDef* id = indexes.AddIndexDef();
    id->Name = "IX_ID";
    id->Unique = true;
    id->Columns = {{"ID", false, false, 20}};
  });
  for (Integer i = 0; i < 200; ++i) ASSERT_EQ(t.Insert("x", i % 50), lrOk);
  static int evaluations = 0;
  static TABSExpressionRecordTest original = nullptr;
  original = ExpressionRecordTest;
  ExpressionRecordTest = [](TABSExpression* e, Byte* record) {
    ++evaluations;
    return original(e, record);
  };
  // Every evaluation goes through the counted test, none through a prepared one.
  const TABSRecordTestPreparer preparer = RecordTestPreparer;
  RecordTestPreparer = nullptr;
  struct Case {
    const char* Filter;
    const char* Index;
    bool Contradicted;
    std::vector<Byte> Kinds;  // the kinds of the key conditions left, in order
    bool ScansFirst;          // the first of them is the scan's main condition
    Int64 Rows;
    bool Evaluated;           // the filter is evaluated on candidates
  };
  const Case cases[] = {
      {"N = 3 AND N = 4", "", true, {scEqual, scEqual}, false, 0, false},  // the list as it was
      {"N >= 5 AND N <= 5", "IX_N", false, {scEqual}, true, 4, true},  // N <= 5 is still tested
      {"ID = 7 AND N > 2", "", false, {scEqual}, true, 1, true},
      {"N > 47", "IX_N", false, {scGreater}, true, 8, false},
      {"N > 47 OR N < 1", "IX_N", false, {}, false, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    t.cursor.SetIndexName(c.Index);
    t.cursor.SetFilter(c.Filter, false, false);
    TABSRecordSearch search(*t.cursor.TableData, &t.cursor, true, true, nullptr, false);
    std::vector<Byte> record(static_cast<std::size_t>(t.cursor.RecordBufferSize));
    TABSRecordID id;
    evaluations = 0;
    search.Run(nullptr, {}, record.data(), id);
    EXPECT_EQ(search.Contradicted(), c.Contradicted);
    std::vector<Byte> kinds;
    for (const TABSScanCondition& k : search.Conditions().Items)
      if (k.IsKey()) kinds.push_back(k.Key.Kind);
    EXPECT_EQ(kinds, c.Kinds);
    EXPECT_EQ(search.Main() == 0, c.ScansFirst);
    EXPECT_EQ(evaluations > 0, c.Evaluated);
    EXPECT_EQ(t.cursor.GetRecordCount(), c.Rows);  // the filter is whole again
    EXPECT_EQ(static_cast<Int64>(t.Rows().size()), c.Rows);
    t.cursor.ClearFilter();
  }
  ExpressionRecordTest = original;
  RecordTestPreparer = preparer;
}

// A scan is planned only on the first 256 conditions of a search's list: an equality further
// on is tested on the records instead, however few it would read, and finds the same rows.
TEST(LocalCursorModel, OnlyTheFirst256ConditionsCanBeScannedOn) {
  TTable t("FAR_KEYS", 0, 1000, [](TABSIndexDefs& indexes, TABSConstraintDefs&) {
    for (int i = 0; i < 256; ++i) {
      TABSIndexDef* more = indexes.AddIndexDef();
      more->Name = "IX_N" + std::to_string(i);
      more->Columns = {{"N", false, false, 20}};
    }
  });
  for (Integer i = 0; i < 200; ++i) ASSERT_EQ(t.Insert("x", i % 50), lrOk);
  const std::vector<Byte> all = t.KeyN(0), seven = t.KeyN(7);
  // N >= 0 on each index but the last, at positions 0 to 255; N = 7 on the last, at 256.
  ASSERT_EQ(t.cursor.IndexDefs.Count(), 257);
  std::vector<TABSScanCondition> keys;
  for (Integer i = 0; i < t.cursor.IndexDefs.Count(); ++i) {
    const bool last = i + 1 == t.cursor.IndexDefs.Count();
    keys.push_back(TABSScanCondition::ForKey(t.cursor.IndexDefs.GetIndexDef(i)->ObjectId,
                                             last ? seven.data() : all.data(), 1, last ? scEqual : scGreaterOrEqual));
  }
  std::vector<Integer> found;
  std::vector<Byte> record(static_cast<std::size_t>(t.cursor.RecordBufferSize));
  TABSRecordID id;
  for (bool first = true; found.size() <= 200; first = false) {
    TABSRecordSearch search(*t.cursor.TableData, &t.cursor, true, first, nullptr, false);
    if (!first) search.SetStart(id, record.data());
    const bool hit = search.Run(nullptr, keys, record.data(), id);
    ASSERT_EQ(search.Conditions().Items.size(), 257u);
    EXPECT_LE(search.Main(), 255);
    EXPECT_LE(search.Partner(), 255);
    if (!hit) break;
    std::memcpy(t.cursor.CurrentRecord, record.data(), record.size());
    found.push_back(static_cast<Integer>(t.Current().Id));
  }
  EXPECT_EQ(found, (std::vector<Integer>{8, 58, 108, 158}));
}

// Two key conditions on one two-column index, of every kind, over one or both columns, as
// FindKey keys, a range and the distinct step give them: whatever the merging leaves of
// them is scanned as one range where they are side by side, an equality beside a bound too,
// and the rows are exactly those that meet both, forwards and backwards, whatever the
// cursor's order. A condition on one column beside one on both that it brackets makes the
// narrow range between them, not the whole run of the first column's value.
TEST(LocalCursorModel, TwoConditionsOnOneIndexScanAsOneRange) {
  TTable t("PAIRS", 0, 1000, [](TABSIndexDefs& indexes, TABSConstraintDefs&) {
    TABSIndexDef* two = indexes.AddIndexDef();
    two->Name = "IX_NAME_N";
    two->Columns = {{"NAME", false, false, 20}, {"N", false, false, 20}};
  });
  std::vector<TRow> model;
  for (const char* name : {"a", "b", "c", "d"})
    for (Integer n = 0; n < 5; ++n) {
      ASSERT_EQ(t.Insert(name, n), lrOk);
      model.push_back({static_cast<Int64>(model.size() + 1), name, n});
    }
  const Integer index = t.cursor.IndexDefs.FindByName("IX_NAME_N")->ObjectId;
  struct TKey {
    std::string Name;
    Integer N;
    std::vector<Byte> Buffer;
  };
  std::vector<TKey> keys;
  for (const char* name : {"b", "c"})
    for (Integer n : {1, 3}) {
      TKey k{name, n, t.KeyN(n)};
      TABSVariant v;
      v.SetAsString(name);
      t.cursor.SetFieldValue(v, fName, k.Buffer.data(), true);
      keys.push_back(std::move(k));
    }
  struct TCond {
    const TKey* Key;
    Integer Fields;
    Byte Kind;
  };
  auto meets = [](const TRow& r, const TCond& c) {
    int cmp = r.Name.compare(c.Key->Name);
    cmp = cmp < 0 ? -1 : cmp > 0;
    if (cmp == 0 && c.Fields == 2) cmp = *r.N < c.Key->N ? -1 : *r.N > c.Key->N;
    return TABSScanCondition::Meets(cmp, c.Kind);
  };
  auto toRun = [&](const std::vector<TCond>& conds) {
    std::vector<TABSScanCondition> run;
    for (const TCond& c : conds) run.push_back(TABSScanCondition::ForKey(index, c.Key->Buffer.data(), c.Fields, c.Kind));
    return run;
  };
  // The rows one search after another finds, from the end in the direction.
  auto scan = [&](const std::vector<TCond>& conds, bool forward) {
    std::vector<TRow> rows;
    std::vector<Byte> record(static_cast<std::size_t>(t.cursor.RecordBufferSize));
    TABSRecordID id;
    for (bool first = true; rows.size() <= model.size(); first = false) {
      TABSRecordSearch search(*t.cursor.TableData, &t.cursor, forward, first, nullptr, false);
      if (!first) search.SetStart(id, record.data());
      if (!search.Run(nullptr, toRun(conds), record.data(), id)) break;
      std::memcpy(t.cursor.CurrentRecord, record.data(), record.size());
      rows.push_back(t.Current());
    }
    if (!forward) std::reverse(rows.begin(), rows.end());
    return rows;
  };
  auto byId = [](std::vector<TRow> rows) {
    std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Id < b.Id; });
    return rows;
  };
  for (const char* order : {"IX_NAME_N", "", "IX_N"}) {
    t.cursor.SetIndexName(order);
    for (const TKey& ka : keys)
      for (const TKey& kb : keys)
        for (Integer fa : {1, 2})
          for (Integer fb : {1, 2})
            for (Byte a = scEqual; a <= scGreaterOrEqual; ++a)
              for (Byte b = scEqual; b <= scGreaterOrEqual; ++b) {
                const std::vector<TCond> conds = {{&ka, fa, a}, {&kb, fb, b}};
                std::vector<TRow> expected;
                for (const TRow& r : model)
                  if (meets(r, conds[0]) && meets(r, conds[1])) expected.push_back(r);
                const std::vector<TRow> forward = scan(conds, true), backward = scan(conds, false);
                ASSERT_EQ(byId(forward), expected)
                    << order << ": " << ka.Name << ka.N << "/" << fa << " kind " << int(a) << ", " << kb.Name
                    << kb.N << "/" << fb << " kind " << int(b);
                ASSERT_EQ(forward, backward) << order << ": kinds " << int(a) << ", " << int(b);
              }
  }
  // NAME = 'c' beside (NAME, N) >= ('c', 3) and beside (NAME, N) <= ('c', 1): each pair is
  // the scan's range, whichever comes first, and it yields just its rows.
  t.cursor.SetIndexName("IX_NAME_N");
  const TKey& c1 = keys[2];
  const TKey& c3 = keys[3];
  const std::vector<std::vector<TCond>> pairs = {
      {{&c1, 1, scEqual}, {&c3, 2, scGreaterOrEqual}}, {{&c3, 2, scGreaterOrEqual}, {&c1, 1, scEqual}},
      {{&c1, 1, scEqual}, {&c1, 2, scLessOrEqual}},    {{&c1, 2, scLessOrEqual}, {&c1, 1, scEqual}}};
  for (const auto& conds : pairs)
    for (bool forward : {true, false}) {
      TABSRecordSearch search(*t.cursor.TableData, &t.cursor, forward, true, nullptr, false);
      std::vector<Byte> record(static_cast<std::size_t>(t.cursor.RecordBufferSize));
      TABSRecordID id;
      ASSERT_TRUE(search.Run(nullptr, toRun(conds), record.data(), id));
      EXPECT_GE(search.Main(), 0);
      EXPECT_GE(search.Partner(), 0) << int(conds[0].Kind) << " " << int(conds[1].Kind) << " forward " << forward;
    }
}

// After deleting the current row of a filtered cursor, the cursor stands on the row that
// followed it among those the filter passes, else on the one before, in index and in
// physical order (as on a file's table); the steps go on from there.
TEST(LocalCursorModel, FilteredCursorGoesOnAfterADelete) {
  for (const char* index : {"IX_N", ""}) {
    SCOPED_TRACE(index);
    TTable t("GOES_ON");
    for (Integer i = 0; i < 10; ++i) ASSERT_EQ(t.Insert("x", i), lrOk);
    t.cursor.SetIndexName(index);
    t.cursor.SetFilter("N > 2 AND N <> 7", false, false);
    t.cursor.First();
    ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
    ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
    ASSERT_EQ(t.Current().N, 4);
    t.cursor.DeleteRecord();
    ASSERT_EQ(t.cursor.LastResult, lrOk);
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.Current().N, 5);
    ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
    EXPECT_EQ(t.Current().N, 6);
    ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
    EXPECT_EQ(t.Current().N, 8);
    t.cursor.DeleteRecord();
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.Current().N, 9);
    t.cursor.DeleteRecord();
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.Current().N, 6);
    ASSERT_EQ(t.cursor.GetRecord(gmPrior), grOk);
    EXPECT_EQ(t.Current().N, 5);
    EXPECT_EQ(t.cursor.GetRecordCount(), 3);
  }
}

// Another cursor changes the key of the row a filtered cursor stands on, so that the row no
// longer passes: the cursor's next steps in the table's order find the rows on either side.
TEST(LocalCursorModel, FilteredStepsFromARowWhoseKeyChangedElsewhere) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "next" : "prior");
    TTable t("KEY_CHANGED");
    for (Integer i = 1; i <= 40; ++i) ASSERT_EQ(t.Insert("x", i % 10), lrOk);
    t.cursor.SetFilter("N = 5", false, false);
    ASSERT_TRUE(t.Seek(25));
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    TABSLocalSession session;
    TABSLocalCursor other;
    OpenInNewSession(other, session, "KEY_CHANGED");
    TStringList names;
    names.Add("ID");
    ASSERT_TRUE(other.Locate(names, {Variant(Int64{25})}, false, false));
    ASSERT_EQ(other.GetRecord(gmCurrent), grOk);
    other.EditRecord();
    TABSVariant three;
    three.SetAsInteger(3);
    other.SetFieldValue(three, fN, nullptr, true);
    other.PostRecord(false);
    ASSERT_EQ(other.LastResult, lrOk);
    other.FreeRecordBuffer(other.CurrentRecord);
    other.Close();
    ASSERT_EQ(t.cursor.GetRecord(forward ? gmNext : gmPrior), grOk);
    EXPECT_EQ(t.Current().Id, forward ? 35 : 15);
  }
}

// A filter text that does not parse fails and leaves the cursor filtered as it was, never
// unfiltered.
TEST(LocalCursorModel, AFilterThatDoesNotParseKeepsTheOldOne) {
  TTable t("BAD_FILTER");
  for (Integer i = 0; i < 10; ++i) ASSERT_EQ(t.Insert("x", i), lrOk);
  t.cursor.SetFilter("N >= 5", false, false);
  ASSERT_EQ(t.Rows().size(), 5u);
  for (const char* text : {"= 1", "NOSUCH = 1", "", "N = 'x", "(N = 1"}) {
    EXPECT_THROW(t.cursor.SetFilter(text, false, false), EABSException) << text;
    EXPECT_EQ(t.Rows().size(), 5u) << text;
    EXPECT_EQ(t.cursor.GetRecordCount(), 5) << text;
  }
  t.cursor.ClearFilter();
  EXPECT_EQ(t.Rows().size(), 10u);
}

TEST(LocalCursorModel, RangesOnAnIndexBoundTheRows) {
  TTable t("RANGES");
  for (Integer i = 0; i < 40; ++i) ASSERT_EQ(t.Insert("x", i % 10), lrOk);
  t.cursor.SetIndexName("IX_N");
  std::vector<Byte> low = t.KeyN(3), high = t.KeyN(5);
  struct Case {
    bool startExclusive, endExclusive;
    Int64 count;
  } cases[] = {{false, false, 12}, {true, false, 8}, {false, true, 8}, {true, true, 4}};
  for (const Case& c : cases) {
    t.cursor.SetRange(low.data(), high.data(), c.startExclusive, c.endExclusive, 1, 1);
    const std::vector<TRow> rows = t.Rows();
    EXPECT_EQ(static_cast<Int64>(rows.size()), c.count);
    EXPECT_EQ(t.cursor.GetRecordCount(), c.count);
    for (const TRow& r : rows) EXPECT_TRUE(*r.N >= 3 && *r.N <= 5);
  }
  t.cursor.ClearRange();
  EXPECT_EQ(t.cursor.GetRecordCount(), 40);
}

TEST(LocalCursorModel, DistinctOrderShowsOneRowPerKey) {
  TTable t("DISTINCT");
  for (Integer i = 0; i < 30; ++i) ASSERT_EQ(t.Insert("x", (i * 7) % 5), lrOk);
  TStringList names, directions, cases;
  names.Add("N");
  directions.Add("ASC");
  cases.Add("CASE");
  t.cursor.SetDistinctOrder(names, directions, cases);
  for (int pass = 0; pass < 2; ++pass) {  // stepping, then from the bitmap the count built
    std::vector<Integer> keys;
    for (const TRow& r : t.Rows()) keys.push_back(*r.N);
    EXPECT_EQ(keys, (std::vector<Integer>{0, 1, 2, 3, 4}));
    EXPECT_EQ(t.cursor.GetRecordCount(), 5);
  }
}

TEST(LocalCursorModel, RecordNumbersFollowTheOrder) {
  TTable t("RECNO");
  for (Integer i = 0; i < 10; ++i) ASSERT_EQ(t.Insert("x", 9 - i), lrOk);
  for (const char* index : {"", "IX_N"}) {
    t.cursor.SetIndexName(index);
    t.cursor.SetRecNo(4);
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.Current().N, *index ? 3 : 6);
    EXPECT_EQ(t.cursor.GetRecNo(), 4);
    t.cursor.SetRecNo(100);  // beyond the count: the last record
    EXPECT_EQ(t.cursor.GetRecNo(), 10);
    t.cursor.First();
    EXPECT_EQ(t.cursor.GetRecNo(), -1);
    // Filtered, the numbers count the visible rows only (N 9..5 physically, 5..9 by index).
    t.cursor.SetFilter("N >= 5", false, false);
    t.cursor.SetRecNo(2);
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.Current().N, *index ? 6 : 8);
    EXPECT_EQ(t.cursor.GetRecNo(), 2);
    EXPECT_EQ(t.cursor.GetRecordCount(), 5);
    ASSERT_EQ(t.Insert("y", 7), lrOk);  // the table changed: the bitmap is rebuilt
    EXPECT_EQ(t.cursor.GetRecordCount(), 6);
    t.cursor.DeleteRecord();  // the row just inserted
    ASSERT_EQ(t.cursor.LastResult, lrOk);
    EXPECT_EQ(t.cursor.GetRecordCount(), 5);
    t.cursor.ClearFilter();
  }
}

// A prefix index (4 bytes of NAME) orders rows sharing the prefix by reading the records
// themselves through the table.
TEST(LocalCursorModel, PrefixIndexOrdersByWholeValues) {
  TTable t("PREFIX", 0, 1000, [](TABSIndexDefs& indexes, TABSConstraintDefs&) {
    TABSIndexDef* prefix = indexes.AddIndexDef();
    prefix->Name = "IX_NAME4";
    prefix->Columns = {{"NAME", false, false, 4}};
  });
  std::mt19937 random(7);
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) {
    std::string name = "abcd" + std::to_string(random() % 1000);
    if (i % 7 == 0) name = "ab" + std::to_string(i);
    names.push_back(name);
    ASSERT_EQ(t.Insert(name, i), lrOk);
  }
  for (int i = 0; i < 40; ++i) {  // deletes keep the ties resolvable
    ASSERT_TRUE(t.Seek(1 + 3 * i));
    t.cursor.DeleteRecord();
    names[static_cast<std::size_t>(3 * i)].clear();
  }
  std::erase(names, "");
  std::sort(names.begin(), names.end());
  t.cursor.SetIndexName("IX_NAME4");
  std::vector<std::string> seen;
  for (const TRow& r : t.Rows()) seen.push_back(r.Name);
  EXPECT_EQ(seen, names);
  std::vector<Byte> key(static_cast<std::size_t>(t.cursor.RecordBufferSize));
  t.cursor.InitRecordBuffer(key.data(), false);
  TABSVariant v;
  v.SetAsString(names[names.size() / 2]);
  t.cursor.SetFieldValue(v, fName, key.data(), true);
  t.cursor.KeyBuffer = key.data();
  t.cursor.KeyFieldCount = 1;
  ASSERT_TRUE(t.cursor.FindKey(scEqual));
  ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
  EXPECT_EQ(t.Current().Name, names[names.size() / 2]);
  t.cursor.KeyBuffer = nullptr;
}

TEST(LocalCursorModel, RecordBitmapPositions) {
  TTable t("BITMAP");
  for (Integer i = 0; i < 4; ++i) ASSERT_EQ(t.Insert("x", i), lrOk);
  EXPECT_EQ(CodeOf([] { TABSRecordBitmap bad(nullptr); }), 10425);
  TABSRecordBitmap bitmap(t.cursor.TableData);
  TABSRecordID id;
  EXPECT_FALSE(bitmap.FindRecord(true, true, id, id));
  bitmap.SetRecordBit({2, 0});
  bitmap.SetRecordBit({1, 0});
  ASSERT_TRUE(bitmap.FindRecord(true, true, id, id));
  EXPECT_EQ(id.PageNo, 1);
  ASSERT_TRUE(bitmap.FindRecord(false, true, id, id));
  EXPECT_EQ(id.PageNo, 2);
  EXPECT_EQ(bitmap.GetRecNoByRecordId({2, 0}), 2);
  EXPECT_EQ(bitmap.GetRecNoByRecordId({9, 0}), -1);
  EXPECT_TRUE(bitmap.IsStale());  // never stamped
  t.cursor.TableData->ResetRecordBitmap(bitmap, t.cursor.IndexDefs.FindByName("IX_N")->ObjectId);
  EXPECT_FALSE(bitmap.IsStale());
  bitmap.Valid = true;
  bitmap.SetRecordBit({1, 0});  // index numbering cannot place a record id
  EXPECT_FALSE(bitmap.Valid);
}

// Positions far from 0 and a lower one set after higher ones (a record written on an
// earlier page): the walks, record numbers and clearing see every position where it is.
TEST(LocalCursorModel, RecordBitmapPositionsFarFromZeroAndBelowTheFirst) {
  TTable t("BITMAPFAR");
  ASSERT_EQ(t.Insert("x", 1), lrOk);
  TABSRecordBitmap bitmap(t.cursor.TableData);
  bitmap.SetPositions({5000, 5070});
  bitmap.SetRecordBit({4100, 0});
  bitmap.SetRecordBit({4990, 0});
  bitmap.SetRecordBit({5200, 0});
  const std::vector<Integer> all = {4100, 4990, 5000, 5070, 5200};
  std::vector<Integer> forward, backward;
  TABSRecordID id;
  for (bool first = true; bitmap.FindRecord(first, true, id, id); first = false) forward.push_back(id.PageNo);
  for (bool first = true; bitmap.FindRecord(first, false, id, id); first = false) backward.push_back(id.PageNo);
  EXPECT_EQ(forward, all);
  EXPECT_EQ(backward, std::vector<Integer>(all.rbegin(), all.rend()));
  EXPECT_EQ(bitmap.GetRecordCount(), 5);
  for (std::size_t n = 0; n < all.size(); ++n) {
    EXPECT_EQ(bitmap.GetRecNoByRecordId({all[n], 0}), static_cast<Int64>(n) + 1);
    bitmap.GetRecordIdByRecNo(id, static_cast<Int64>(n) + 1);
    EXPECT_EQ(id.PageNo, all[n]);
  }
  EXPECT_EQ(bitmap.GetRecNoByRecordId({10, 0}), 1);     // before every set position
  EXPECT_EQ(bitmap.GetRecNoByRecordId({4991, 0}), 3);   // between: the next one's number
  EXPECT_EQ(bitmap.GetRecNoByRecordId({9000, 0}), -1);  // beyond the array
  bitmap.ClearRecordBit({4990, 0});
  bitmap.ClearRecordBit({7, 0});  // never set, before the array: nothing happens
  EXPECT_EQ(bitmap.GetRecordCount(), 4);
  ASSERT_TRUE(bitmap.FindRecord(false, true, id, {4100, 0}));
  EXPECT_EQ(id.PageNo, 5000);
  ASSERT_TRUE(bitmap.FindRecord(false, false, id, {4999, 0}));
  EXPECT_EQ(id.PageNo, 4100);
  EXPECT_FALSE(bitmap.FindRecord(false, false, id, {4100, 0}));
}

// Emptying, sizing and filling a bitmap whose set positions lie far from 0 work on the
// positions from 0, as for any other bitmap; record numbers outside the set bits raise the
// bit array's error however large they are.
TEST(LocalCursorModel, RecordBitmapSizeCountsPositionsFromZero) {
  TTable t("BITMAPSIZE");
  ASSERT_EQ(t.Insert("x", 1), lrOk);
  struct Case {
    const char* Step;
    std::function<void(TABSRecordBitmap&)> Change;
    Int64 Count;
    std::vector<std::pair<Integer, Int64>> RecNos;  // physical number, its record number
  };
  const Case cases[] = {
      {"Invalidate", [](TABSRecordBitmap& b) { b.Invalidate(); }, 0, {{3, -1}, {5000, -1}}},
      {"SetSize below", [](TABSRecordBitmap& b) { b.SetSize(10); }, 0, {{3, 1}, {9, 1}, {10, -1}, {5000, -1}}},
      {"SetSize above", [](TABSRecordBitmap& b) { b.SetSize(6000); }, 1, {{3, 1}, {5000, 1}, {5999, 2}, {6000, -1}}},
      {"SetAllBits", [](TABSRecordBitmap& b) { b.SetAllBits(); }, 5001, {{0, 1}, {3, 4}, {5000, 5001}, {5001, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Step);
    TABSRecordBitmap bitmap(t.cursor.TableData);
    bitmap.SetRecordBit({5000, 0});
    c.Change(bitmap);
    EXPECT_EQ(bitmap.GetRecordCount(), c.Count);
    for (const auto& [no, recNo] : c.RecNos) EXPECT_EQ(bitmap.GetRecNoByRecordId({no, 0}), recNo) << no;
  }
  TABSRecordBitmap bitmap(t.cursor.TableData);
  bitmap.SetRecordBit({5000, 0});
  TABSRecordID id;
  const Integer index = t.cursor.IndexDefs.FindByName("IX_N")->ObjectId;
  for (const Int64 n : {Int64{0}, Int64{2}, Int64{1} << 32, (Int64{1} << 32) + 1}) {
    EXPECT_EQ(CodeOf([&] { bitmap.GetRecordIdByRecNo(id, n); }), 10428) << n;
    TABSKeyPath path;
    EXPECT_EQ(CodeOf([&] { bitmap.GetKeyPathByRecNo(index, path, n); }), 10428) << n;
  }
  bitmap.GetRecordIdByRecNo(id, 1);
  EXPECT_EQ(id.PageNo, 5000);
}

// A clear beyond the end of the array grows it as a set does, by record id and by key path:
// the positions up to the cleared one then count the set bits before them.
TEST(LocalCursorModel, RecordBitmapClearBeyondTheArrayGrowsIt) {
  TTable t("BITMAPCLEAR");
  ASSERT_EQ(t.Insert("x", 1), lrOk);
  const Integer index = t.cursor.IndexDefs.FindByName("IX_N")->ObjectId;
  const Integer k = t.cursor.TableData->IndexManager->GetIndex(index)->GetKeysPerPage();
  struct Case {
    const char* Numbering;
    std::function<void(TABSRecordBitmap&, Integer, bool)> Change;  // position, set
    std::function<Int64(TABSRecordBitmap&, Integer)> RecNo;
  };
  const Case cases[] = {
      {"physical",
       [](TABSRecordBitmap& b, Integer at, bool set) {
         if (set) b.SetRecordBit({at, 0});
         else b.ClearRecordBit({at, 0});
       },
       [](TABSRecordBitmap& b, Integer at) { return b.GetRecNoByRecordId({at, 0}); }},
      {"key paths",
       [&](TABSRecordBitmap& b, Integer at, bool set) {
         TABSKeyPath path;
         path.FromNumber(at, k);
         if (set) b.SetKeyPathBit(index, path);
         else b.ClearKeyPathBit(index, path);
       },
       [&](TABSRecordBitmap& b, Integer at) {
         TABSKeyPath path;
         path.FromNumber(at, k);
         return b.GetRecNoByKeyPath(index, path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Numbering);
    const Integer low = k + 2, high = 3 * k + 5, cleared = 9 * k + 1;
    TABSRecordBitmap bitmap(t.cursor.TableData);
    c.Change(bitmap, low, true);
    c.Change(bitmap, high, true);
    c.Change(bitmap, cleared, false);
    EXPECT_EQ(bitmap.GetRecordCount(), 2);
    EXPECT_EQ(c.RecNo(bitmap, high + 1), 3);
    EXPECT_EQ(c.RecNo(bitmap, cleared), 3);
    EXPECT_EQ(c.RecNo(bitmap, cleared + 1), -1);
    EXPECT_EQ(c.RecNo(bitmap, high), 2);
  }
}

// The table back end turns a key path of an index (given by object id) into its bitmap
// position and back, by that index's keys per page, in the in-memory and the file database.
TEST(LocalCursorModel, TableConvertsKeyPathsAndPositions) {
  TSQLDatabase memory;
  TSQLScratchFile file("KEYPOS");
  for (TABSLocalSession* session : {&memory.session, &file.connection->session}) {
    SCOPED_TRACE(session->DatabaseName.c_str());
    TABSSQLProcessor sql(*session);
    for (const char* statement : {"CREATE TABLE KP (ID INTEGER, N INTEGER)", "CREATE INDEX KP_N ON KP (N)",
                                  "INSERT INTO KP VALUES (1, 1)"}) {
      sql.SetSQLText(statement);
      sql.Execute();
    }
    TABSLocalCursor cursor;
    cursor.Session = session;
    cursor.TableName = "KP";
    TABSFieldDefs f;
    TABSIndexDefs i;
    TABSConstraintDefs c;
    cursor.Open(f, i, c);
    cursor.LoadStructure();
    TABSTableData& table = *cursor.TableData;
    const Integer index = cursor.IndexDefs.FindByName("KP_N")->ObjectId;
    const Integer k = table.IndexManager->GetIndex(index)->GetKeysPerPage();
    for (const Int64 position : {Int64{0}, Int64{1}, Int64{k} - 1, Int64{k}, 3 * Int64{k} + 7, Int64{k} * k + 2}) {
      TABSKeyPath path, expected;
      table.PositionToKeyPath(index, position, path);
      expected.FromNumber(position, k);
      EXPECT_EQ(path.ToNumber(k), position);
      EXPECT_EQ(path.ToNumber(k), expected.ToNumber(k)) << position;
      EXPECT_EQ(table.KeyPathToPosition(index, expected), position);
    }
    cursor.Close();
    sql.SetSQLText("DROP TABLE KP");
    sql.Execute();
  }
}

// Two sessions on two threads write one table; the database lock keeps the records and
// the index whole.
TEST(LocalSessionAndDatabase, ConcurrentWritersShareOneTable) {
  TTable t("SHARED_WRITES");
  std::thread second([&] {
    TABSLocalSession session;
    TABSLocalCursor cursor;
    OpenInNewSession(cursor, session, "SHARED_WRITES");
    for (Integer k = 0; k < 1000; ++k) {
      cursor.InitRecordBuffer(cursor.CurrentRecord, true);
      TABSVariant v;
      v.SetAsInteger(k % 17);
      cursor.SetFieldValue(v, fN, nullptr, true);
      cursor.PostRecord(true);
      ASSERT_EQ(cursor.LastResult, lrOk);
    }
    cursor.FreeRecordBuffer(cursor.CurrentRecord);
    cursor.Close();
  });
  for (Integer k = 0; k < 1000; ++k) ASSERT_EQ(t.Insert("main", k % 13), lrOk);
  second.join();
  EXPECT_EQ(t.cursor.GetRecordCount(), 2000);
  t.cursor.SetIndexName("IX_N");
  const std::vector<TRow> rows = t.Rows();
  ASSERT_EQ(rows.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.N < b.N; }));
}

// A temporary index made for a session keeps its new pages with the session's other
// changes inside a transaction and hands them over at once outside one; the table keeps the
// open option of the cursor that opened it last.
TEST(LocalSessionAndDatabase, TemporaryIndexPagesFollowTheTransaction) {
  TTable t("TEMP_INDEX");
  for (Integer i = 0; i < 50; ++i) ASSERT_EQ(t.Insert("n" + std::to_string(i % 7), i), lrOk);
  TABSTableData* table = t.cursor.TableData;
  const Integer session = t.session.SessionID;
  TStringList names, directions, cases;
  names.Add("NAME");
  directions.Add("ASC");
  cases.Add("CASE");
  AnsiString indexName;
  bool created = false;
  t.session.StartTransaction();
  table->CreateIndexForFields(&t.cursor, names, indexName, created, directions, cases);
  EXPECT_TRUE(created);
  EXPECT_GT(table->PageManager->GetSessionPageCount(session), 0);
  t.session.Commit(false);
  EXPECT_EQ(table->PageManager->GetSessionPageCount(session), 0);
  names.Add("N");
  directions.Add("ASC");
  cases.Add("CASE");
  table->CreateIndexForFields(&t.cursor, names, indexName, created, directions, cases);
  EXPECT_TRUE(created);
  EXPECT_EQ(table->PageManager->GetSessionPageCount(session), 0);

  TABSLocalCursor other;
  other.Session = &t.session;
  other.TableName = "TEMP_INDEX";
  other.OpenOption = 5;
  TABSFieldDefs f;
  TABSIndexDefs i;
  TABSConstraintDefs c;
  other.Open(f, i, c);
  EXPECT_EQ(table->OpenOption, 5);
  other.Close();
}

TEST(LocalSessionAndDatabase, SharedBackEndsAndNames) {
  TTable t("SHARED");
  TABSLocalCursor other;
  other.Session = &t.session;
  other.TableName = "shared";
  TABSDatabaseData* database = t.cursor.TableData->Database;
  EXPECT_EQ(database->FindTableData(&other), t.cursor.TableData);
  EXPECT_EQ(database->GetTableData(&other), t.cursor.TableData);
  EXPECT_TRUE(t.session.TableExists("Shared"));
  EXPECT_FALSE(database->FreeIfDetached());
  EXPECT_EQ(database, GlobalMemoryDatabase());
  TABSLocalSession lower;
  lower.DatabaseName = "memory";  // a file name, not the memory database
  lower.DatabaseFileName = "/nonexistent/memory";
  EXPECT_EQ(CodeOf([&] { lower.SetConnected(true); }), 30364);  // no such file
  EXPECT_FALSE(lower.IsConnected());
  TABSLocalSession again;
  again.DatabaseName = "MEMORY";
  EXPECT_EQ(CodeOf([&] { again.CreateDatabase(); }), 20092);
  again.SetConnected(true);
  EXPECT_NE(again.SessionID, t.session.SessionID);
  again.StartTransaction();
  again.Rollback();
  EXPECT_EQ(CodeOf([&] { again.Commit(false); }), 20229);
  // Renaming needs the table closed everywhere.
  EXPECT_EQ(CodeOf([&] { t.cursor.TableData->RenameTable("X", nullptr); }), 10150);
}

// Constraint violations: the exact error, and the table left as it was.
TEST(LocalCursorConstraints, ViolationsRaiseTheirErrorsAndChangeNothing) {
  TTable t("CHECKED", 0, 1000, [](TABSIndexDefs& indexes, TABSConstraintDefs& constraints) {
    TABSIndexDef* key = indexes.AddIndexDef();
    key->Name = "PK_NAME";
    key->Primary = true;
    key->Columns = {{"NAME", false, false, 20}};
    TABSConstraintDefPrimary* primary = constraints.AddPrimary();
    primary->Name = "PK_NAME";
    primary->Target.TargetName = "PK_NAME";
    primary->Columns = {{"NAME", 0}};
    TABSConstraintDefCheck* check = constraints.AddCheck();
    check->Target.TargetName = "N";
    check->MinValue.SetAsInteger(0);
    check->MaxValue.SetAsInteger(100);
    TABSConstraintDefNotNull* notNull = constraints.AddNotNull();
    notNull->Target.TargetName = "N";
  });
  ASSERT_EQ(t.Insert("a", 5), lrOk);
  struct Case {
    const char* name;
    std::optional<Integer> n;
    const char* error;
  } cases[] = {
      {"b", -1, "Constraint '$C_Check$CHECKED$N' violated. Value in field 'N' cannot be lower than '0'"},
      {"b", 101, "Constraint '$C_Check$CHECKED$N' violated. Value in field 'N' cannot be greater than '100'"},
      {"b", std::nullopt, "Constraint '$C_NotNull$CHECKED$N' violated. Value in field 'N' cannot be null"},
      {"a", 7, "Primary Key constraint 'PK_NAME' violated. Duplicate found."},
      {"", 7, "Constraint 'PK_NAME' violated. Value in field 'NAME' cannot be null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.Insert(c.name, c.n.value_or(0), !c.n), lrException) << c.error;
    EXPECT_NE(t.cursor.LastErrorText.find(c.error), std::string::npos) << t.cursor.LastErrorText;
    EXPECT_EQ(t.cursor.GetRecordCount(), 1);
  }
  // The bounds themselves pass, and an update keeping its own key is no duplicate.
  EXPECT_EQ(t.Insert("b", 0), lrOk);
  EXPECT_EQ(t.Insert("c", 100), lrOk);
  ASSERT_TRUE(t.Seek(1));
  std::vector<Byte> old(t.cursor.CurrentRecord, t.cursor.CurrentRecord + t.cursor.RecordBufferSize);
  t.cursor.OldRecord = old.data();
  t.Set(fN, 50);
  t.cursor.PostRecord(false);
  EXPECT_EQ(t.cursor.LastResult, lrOk);
  t.SetText(fName, "b");  // now a duplicate of another row
  EXPECT_FALSE(t.cursor.CheckConstraints(false));
  t.cursor.OldRecord = nullptr;
  t.cursor.SetIndexName("PK_NAME");
  std::vector<std::string> names;
  for (const TRow& r : t.Rows()) names.push_back(r.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

// A table of the temporary database takes new records unchecked, but refuses edits and
// deletions with their own results; the same table in the memory database allows all.
TEST(LocalCursorConstraints, TemporaryDatabaseTablesOnlyTakeNewRecords) {
  struct Case {
    const char* database;
    Integer outOfRangeInsert, edit, remove;
  } cases[] = {
      {"TEMP", lrOk, lrEditTemporary, lrDeleteTemporary},
      {"MEMORY", lrException, lrOk, lrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    TTable t(
        "WORK", 0, 1000,
        [](TABSIndexDefs&, TABSConstraintDefs& constraints) {
          TABSConstraintDefCheck* check = constraints.AddCheck();
          check->Target.TargetName = "N";
          check->MinValue.SetAsInteger(0);
          check->MaxValue.SetAsInteger(100);
        },
        c.database);
    ASSERT_EQ(t.Insert("a", 5), lrOk);
    EXPECT_EQ(t.Insert("b", 101), c.outOfRangeInsert);
    ASSERT_TRUE(t.Seek(1));
    t.cursor.EditRecord();
    EXPECT_EQ(t.cursor.LastResult, c.edit);
    ASSERT_TRUE(t.Seek(1));
    t.cursor.DeleteRecord();
    EXPECT_EQ(t.cursor.LastResult, c.remove);
    EXPECT_EQ(t.cursor.GetRecordCount(), c.remove == lrOk ? 0 : 2);
  }
}

// A filter routine sees each candidate as a record buffer of the cursor: its fields and, at
// RecordIdOffset, the candidate's record id (what a dataset reads as the row's bookmark
// while filtering), however the search reaches the records: the table's order, the order of
// an index, or through another index's keys.
TEST(LocalCursorFilterCallback, SeesEachCandidatesRecordId) {
  TSQLDatabase memory;
  TSQLScratchFile file("CALLBACK");
  for (TABSLocalSession* session : {&memory.session, &file.connection->session}) {
    TABSSQLProcessor sql(*session);
    for (const char* statement : {"CREATE TABLE CB (ID INTEGER, N INTEGER)", "CREATE INDEX CB_N ON CB (N)"}) {
      sql.SetSQLText(statement);
      sql.Execute();
    }
    for (int i = 1; i <= 40; ++i) {
      sql.SetSQLText(("INSERT INTO CB VALUES (" + std::to_string(i) + "," + std::to_string(i % 10) + ")").c_str());
      sql.Execute();
    }
    TABSLocalCursor cursor;
    cursor.Session = session;
    cursor.TableName = "CB";
    TABSFieldDefs f;
    TABSIndexDefs i;
    TABSConstraintDefs c;
    cursor.Open(f, i, c);
    cursor.LoadStructure();
    cursor.CurrentRecord = cursor.AllocRecordBuffer();
    const Integer nOffset = cursor.FieldDefs.GetFieldDef(1)->MemoryOffset;
    // The ids of the rows with N = 3, as the cursor reaches them unfiltered.
    auto n = [&](const Byte* record) {
      Integer value;
      std::memcpy(&value, record + nOffset, 4);
      return value;
    };
    std::vector<std::pair<Integer, Word>> wanted;
    cursor.First();
    while (cursor.GetRecord(gmNext) == grOk)
      if (n(cursor.CurrentRecord) == 3) wanted.emplace_back(cursor.RecordId.PageNo, cursor.RecordId.RecordNo);
    ASSERT_EQ(wanted.size(), 4u);
    for (const char* filter : {"", "N >= 2 AND N <= 4", "ID > 0"}) {
      for (const char* index : {"", "CB_N"}) {
        SCOPED_TRACE(std::string(session->DatabaseName.c_str()) + " filter '" + filter + "' index '" + index + "'");
        cursor.SetIndexName(index);
        if (*filter) cursor.SetFilter(filter, false, false);
        std::vector<std::pair<Integer, Word>> accepted;
        cursor.FilterCallback = [&](TObject*, const Byte* record, TObject*) {
          if (n(record) != 3) return false;
          TABSRecordID id;
          std::memcpy(&id, record + cursor.RecordIdOffset, sizeof id);
          accepted.emplace_back(id.PageNo, id.RecordNo);
          return true;
        };
        cursor.InvalidateRecordBitmap();
        EXPECT_EQ(cursor.GetRecordCount(), 4);
        std::sort(accepted.begin(), accepted.end());
        accepted.erase(std::unique(accepted.begin(), accepted.end()), accepted.end());
        std::vector<std::pair<Integer, Word>> sortedWanted = wanted;
        std::sort(sortedWanted.begin(), sortedWanted.end());
        EXPECT_EQ(accepted, sortedWanted);
        cursor.FilterCallback = nullptr;
        cursor.ClearFilter();
        cursor.InvalidateRecordBitmap();
      }
    }
    cursor.FreeRecordBuffer(cursor.CurrentRecord);
    cursor.CurrentRecord = nullptr;
    cursor.Close();
    sql.SetSQLText("DROP TABLE CB");
    sql.Execute();
  }
}

TEST(LocalCursorConstraints, TableOperationErrors) {
  TTable t("ERRORS");
  TABSLocalCursor other;
  other.Session = &t.session;
  other.TableName = "NO_SUCH";
  TABSFieldDefs f;
  TABSIndexDefs i;
  TABSConstraintDefs c;
  EXPECT_EQ(CodeOf([&] { other.Open(f, i, c); }), 10028);
  EXPECT_EQ(CodeOf([&] { other.DeleteTable(); }), 20132);
  EXPECT_EQ(CodeOf([&] { t.cursor.FindKey(scEqual); }), 20258);
  EXPECT_EQ(CodeOf([&] { t.cursor.TableData->Locate(&t.cursor, nullptr); }), 10272);
  EXPECT_EQ(CodeOf([&] { t.cursor.OpenBlob(false, false, true, abmRead, 9); }), 10110);
  // A second cursor keeps the table from being deleted.
  other.TableName = "ERRORS";
  other.Open(f, i, c);
  EXPECT_EQ(CodeOf([&] { t.cursor.TableData->DeleteTable(&t.cursor, false); }), 20017);
  other.Close();
  TABSIndexDef dup;
  dup.Name = "IX_N";
  EXPECT_EQ(CodeOf([&] { t.cursor.AddIndex(dup); }), 20022);
  EXPECT_EQ(CodeOf([&] { t.cursor.DeleteIndex("IX_NONE"); }), 20021);
}

TEST(LocalCursorConstraints, TableLifecycle) {
  {
    // A cursor that makes its table when it opens drops it when the last cursor closes.
    TTable t("LIFE_AUTO");
    TABSLocalCursor own;
    own.Session = &t.session;
    own.TableName = "LIFE_TEMP";
    own.AutoCreate = own.InMemory = true;
    TABSFieldDefs f;
    f.AddFieldDef()->Name = "A";
    f.GetFieldDef(0)->SetDataType(atInteger, 0);
    TABSIndexDefs i;
    TABSConstraintDefs c;
    own.Open(f, i, c);
    TABSLocalCursor second;
    second.Session = &t.session;
    second.TableName = "LIFE_TEMP";
    second.Open(f, i, c);
    own.Close();
    EXPECT_TRUE(t.session.TableExists("LIFE_TEMP"));
    second.AutoCreate = second.InMemory = true;
    second.Close();
    EXPECT_FALSE(t.session.TableExists("LIFE_TEMP"));
  }
  {
    TTable t("LIFE");
    for (Integer i = 0; i < 5; ++i) ASSERT_EQ(t.Insert("x", i), lrOk);
    t.cursor.Close();
    t.cursor.EmptyTable();
    TABSFieldDefs f;
    TABSIndexDefs i;
    TABSConstraintDefs c;
    t.cursor.IsOpen = false;
    t.cursor.Open(f, i, c);
    t.cursor.LoadStructure();
    EXPECT_EQ(t.cursor.GetRecordCount(), 0);
    ASSERT_EQ(t.Insert("y", 1), lrOk);
    EXPECT_EQ(t.Current().Id, 1);  // the counter starts again
    t.cursor.Close();
    EXPECT_EQ(CodeOf([&] { t.cursor.RenameTable("LIFE"); }), 30452);
    t.cursor.RenameTable("LIFE2");
    EXPECT_TRUE(t.session.TableExists("life2"));
    EXPECT_FALSE(t.session.TableExists("LIFE"));
  }
  // A constraint kind without checks is refused when the table is made.
  TABSLocalSession session;
  session.DatabaseName = "MEMORY";
  session.SetConnected(true);
  TABSLocalCursor cursor;
  cursor.Session = &session;
  cursor.TableName = "BADKIND";
  TABSFieldDefs fields;
  fields.AddFieldDef()->Name = "A";
  fields.GetFieldDef(0)->SetDataType(atInteger, 0);
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  constraints.AddNotNull()->Target.TargetName = "A";
  constraints.GetConstraint(0)->Kind = 1;
  EXPECT_EQ(CodeOf([&] { cursor.CreateTable(fields, indexes, constraints); }), 30040);
  EXPECT_FALSE(session.TableExists("BADKIND"));
  TABSFieldDefs none;
  TABSConstraintDefs noConstraints;
  EXPECT_EQ(CodeOf([&] { cursor.CreateTable(none, indexes, noConstraints); }), 10025);
}

// A cursor that may make its missing table makes it only in the in-memory and the temporary
// database, and drops it again when it closes; a database file's missing table is refused
// as without the flag, and the file gains no table (even when the cursor calls itself
// temporary).
TEST(LocalCursorConstraints, AMissingTableIsMadeOnlyOutsideADatabaseFile) {
  const std::string path = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
                           "/vorlix_automade_" + std::to_string(getpid()) + ".abs";
  struct TCase {
    const char* Database;
    bool Temporary;
    Integer Code;  // of the Open
  };
  for (const TCase& c : {TCase{"MEMORY", false, 0}, TCase{"TEMP", true, 0}, TCase{"FILE", false, 10028},
                         TCase{"FILE", true, 10028}}) {
    SCOPED_TRACE(std::string(c.Database) + (c.Temporary ? ", temporary" : ""));
    const bool inFile = std::string(c.Database) == "FILE";
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    TABSLocalSession session;
    session.DatabaseName = c.Database;
    if (inFile) {
      TABSLocalSession creator;
      creator.DatabaseName = "AUTOMADE";
      creator.DatabaseFileName = path.c_str();
      creator.CreateDatabase();
      session.DatabaseName = "AUTOMADE";
      session.DatabaseFileName = path.c_str();
    }
    session.SetConnected(true);
    TABSLocalCursor cursor;
    cursor.Session = &session;
    cursor.TableName = "AUTOMADE";
    cursor.AutoCreate = true;
    cursor.Temporary = c.Temporary;
    TABSFieldDefs fields;
    fields.AddFieldDef()->Name = "A";
    fields.GetFieldDef(0)->SetDataType(atInteger, 0);
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    EXPECT_EQ(CodeOf([&] { cursor.Open(fields, indexes, constraints); }), c.Code);
    EXPECT_EQ(session.TableExists("AUTOMADE"), c.Code == 0);
    cursor.Close();
    EXPECT_FALSE(session.TableExists("AUTOMADE"));
    session.SetConnected(false);
  }
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

// A closed cursor opens again on its table, whatever database holds it.
TEST(LocalCursorConstraints, AClosedCursorOpensAgain) {
  const std::string path = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
                           "/vorlix_reopen_" + std::to_string(getpid()) + ".abs";
  for (const bool inFile : {false, true}) {
    SCOPED_TRACE(inFile ? "database file" : "in-memory database");
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    TABSLocalSession session;
    if (inFile) {
      TABSLocalSession creator;
      creator.DatabaseName = "REOPEN";
      creator.DatabaseFileName = path.c_str();
      creator.CreateDatabase();
      session.DatabaseName = "REOPEN";
      session.DatabaseFileName = path.c_str();
    } else {
      session.DatabaseName = "MEMORY";
    }
    session.SetConnected(true);
    TABSLocalCursor cursor;
    cursor.Session = &session;
    cursor.TableName = "REOPENED";
    TABSFieldDefs fields;
    fields.AddFieldDef()->Name = "A";
    fields.GetFieldDef(0)->SetDataType(atInteger, 0);
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    cursor.CreateTable(fields, indexes, constraints);
    cursor.Open(fields, indexes, constraints);
    cursor.Close();
    EXPECT_FALSE(cursor.IsOpen);
    cursor.Open(fields, indexes, constraints);
    ASSERT_NE(cursor.TableData, nullptr);
    cursor.LoadStructure();
    EXPECT_EQ(cursor.GetRecordCount(), 0);
    cursor.Close();
    cursor.DeleteTable();
    session.SetConnected(false);
  }
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

// An index added to a filled table holds every row; a unique one refuses duplicates after.
TEST(LocalCursorConstraints, AddedUniqueIndexGuardsItsKey) {
  TTable t("ADDED");
  for (Integer i = 0; i < 20; ++i) ASSERT_EQ(t.Insert("n" + std::to_string(i), i), lrOk);
  TABSIndexDef unique;
  unique.Name = "UX_NAME";
  unique.Unique = true;
  unique.Columns = {{"NAME", true, false, 20}};
  t.cursor.AddIndex(unique);
  t.cursor.SetIndexName("UX_NAME");
  EXPECT_EQ(t.Rows().size(), 20u);
  EXPECT_EQ(t.Rows().front().Name, "n9");  // descending
  EXPECT_EQ(t.Insert("n3", 1), lrException);
  // The constraint is named after the index's columns, whatever the index's own name.
  EXPECT_EQ(t.cursor.LastErrorText, "Constraint unique 'C_Unique$NAME' violated. Duplicate found. - Native error: 30320");
  t.cursor.SetIndexName("");
  t.cursor.DeleteIndex("UX_NAME");
  EXPECT_EQ(t.Insert("n3", 1), lrOk);
}

TEST(LocalCursorBlobs, RoundTripInEveryCompressionAroundTheBlockSize) {
  for (Byte algorithm : {Byte{0}, Byte{1}, Byte{2}, Byte{3}}) {
    TTable t("BLOBS", algorithm, 1000);
    const std::size_t sizes[] = {0, 1, 999, 1000, 1001, 2999, 3000, 3001};
    for (std::size_t size : sizes) {
      t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
      t.SetText(fName, "b");
      t.Set(fN, static_cast<Integer>(size));
      t.WriteBlob(Pattern(size, static_cast<unsigned>(size)));
      t.cursor.PostRecord(true);
      ASSERT_EQ(t.cursor.LastResult, lrOk);
    }
    t.cursor.First();
    for (std::size_t size : sizes) {
      ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
      EXPECT_EQ(t.ReadBlob(), Pattern(size, static_cast<unsigned>(size))) << int(algorithm) << " " << size;
      EXPECT_EQ(GetBufferBit(fData, t.cursor.CurrentRecord), size == 0);
    }
  }
}

TEST(LocalCursorBlobs, RollbackRestoresRowsAndTheirBlobs) {
  TTable t("TXN", 1, 500);
  for (Integer i = 0; i < 3; ++i) {
    t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
    t.SetText(fName, "k" + std::to_string(i));
    t.Set(fN, i);
    t.WriteBlob(Pattern(1200, static_cast<unsigned>(i)));
    t.cursor.PostRecord(true);
  }
  const std::vector<TRow> start = t.Rows();
  t.session.StartTransaction();
  ASSERT_TRUE(t.Seek(2));
  t.WriteBlob(Pattern(700, 99));
  t.Set(fN, 42);
  t.cursor.PostRecord(false);
  ASSERT_TRUE(t.Seek(1));
  t.cursor.DeleteRecord();
  ASSERT_EQ(t.Insert("new", 7), lrOk);
  ASSERT_NE(t.Rows(), start);
  t.session.Rollback();
  EXPECT_EQ(t.Rows(), start);
  t.cursor.First();
  for (Integer i = 0; i < 3; ++i) {
    ASSERT_EQ(t.cursor.GetRecord(gmNext), grOk);
    EXPECT_EQ(t.ReadBlob(), Pattern(1200, static_cast<unsigned>(i)));
  }
  t.cursor.SetIndexName("IX_N");
  EXPECT_EQ(t.Rows(), start);
  EXPECT_EQ(CodeOf([&] { t.session.Commit(false); }), 20229);
}

// Two sessions in transactions on one table at once: each rollback or commit touches only
// its own session's changes.
TEST(LocalSessionAndDatabase, TransactionsOfTwoSessionsStayApart) {
  TTable t("TWO_TXN");
  ASSERT_EQ(t.Insert("base", 1), lrOk);
  TABSLocalSession other;
  TABSLocalCursor cursor;
  OpenInNewSession(cursor, other, "TWO_TXN");
  ASSERT_NE(other.SessionID, t.session.SessionID);
  t.session.StartTransaction();
  other.StartTransaction();
  ASSERT_EQ(t.Insert("mine", 2), lrOk);
  cursor.InitRecordBuffer(cursor.CurrentRecord, true);
  TABSVariant v;
  v.SetAsInteger(3);
  cursor.SetFieldValue(v, fN, nullptr, true);
  cursor.PostRecord(true);
  ASSERT_EQ(cursor.LastResult, lrOk);
  t.session.Rollback();
  auto keys = [&] {
    std::vector<std::optional<Integer>> n;
    for (const TRow& r : t.Rows()) n.push_back(r.N);
    return n;
  };
  EXPECT_EQ(keys(), (std::vector<std::optional<Integer>>{1, 3}));
  other.Commit(false);
  EXPECT_EQ(keys(), (std::vector<std::optional<Integer>>{1, 3}));
  t.cursor.SetIndexName("IX_N");
  EXPECT_EQ(keys(), (std::vector<std::optional<Integer>>{1, 3}));
  cursor.FreeRecordBuffer(cursor.CurrentRecord);
  cursor.Close();
}

// BLOBs copy as stored between fields of one block size and coding, and are coded again
// for a field of another.
TEST(LocalCursorBlobs, CopyFieldTakesValuesAndBlobsToAnotherTable) {
  TTable from("COPY_FROM", 1, 400), same("COPY_SAME", 1, 400), other("COPY_OTHER", 2, 300);
  from.cursor.InitRecordBuffer(from.cursor.CurrentRecord, true);
  from.SetText(fName, "copied");
  from.WriteBlob(Pattern(1000, 7));
  from.cursor.PostRecord(true);
  ASSERT_EQ(from.cursor.LastResult, lrOk);
  for (TTable* to : {&same, &other}) {
    to->cursor.InitRecordBuffer(to->cursor.CurrentRecord, true);
    for (Integer f : {fName, fN, fData}) from.cursor.CopyField(f, true, &to->cursor, f);
    to->cursor.PostRecord(true);
    ASSERT_EQ(to->cursor.LastResult, lrOk);
    EXPECT_EQ(to->Current().Name, "copied");
    EXPECT_FALSE(to->Current().N.has_value());
    EXPECT_EQ(to->ReadBlob(), Pattern(1000, 7));
  }
  TTable& to = other;
  EXPECT_EQ(CodeOf([&] { from.cursor.CopyField(9, true, &to.cursor, 0); }), 10501);
  EXPECT_EQ(CodeOf([&] { from.cursor.CopyField(0, true, &to.cursor, 9); }), 10502);
  // One writing stream per field; readers may join it.
  TABSStream* writer = from.cursor.OpenBlob(false, true, false, abmReadWrite, fData);
  EXPECT_EQ(CodeOf([&] { from.cursor.OpenBlob(false, true, false, abmWrite, fData); }), 10115);
  TABSStream* reader = from.cursor.OpenBlob(false, false, true, abmRead, fData);
  EXPECT_EQ(CodeOf([&] { reader->WriteBuffer("x", 1); }), 10115);
  EXPECT_EQ(CodeOf([&] { reader->SetSize(Int64{0}); }), 10116);
  EXPECT_EQ(reader->GetSize(), 1000);
  EXPECT_EQ(writer->GetSize(), 1000);  // read-write starts with the stored value
  from.cursor.CloseBlob(fData);
  EXPECT_EQ(from.cursor.BlobStreams.Count(), 0);
}

// A hole in the list of open streams is reported by the operation that meets it, each under
// its own code: opening for writing, closing a field's streams, freeing them all.
TEST(LocalCursorBlobs, AMissingStreamIsReportedByTheOperationThatMeetsIt) {
  TTable t("NIL_STREAM");
  t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
  t.cursor.BlobStreams.Add(nullptr);
  const struct {
    const char* operation;
    std::function<void()> run;
    Integer code;
  } cases[] = {
      {"OpenBlob", [&] { t.cursor.OpenBlob(false, true, false, abmWrite, fData); }, 10114},
      {"CloseBlob", [&] { t.cursor.CloseBlob(fData); }, 10120},
      {"FreeBlobs", [&] { t.cursor.FreeBlobs(false); }, 10121},
      {"FreeBlobs written-only", [&] { t.cursor.FreeBlobs(true); }, 10121},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.run), c.code) << c.operation;
  t.cursor.BlobStreams.Clear();
}

// A value written during an edit that is then cancelled leaves the stored value as it was.
TEST(LocalCursorBlobs, CancelledEditKeepsTheStoredValue) {
  TTable t("CANCEL", 3, 600);
  t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
  t.WriteBlob(Pattern(900, 1));
  t.cursor.PostRecord(true);
  ASSERT_EQ(t.cursor.LastResult, lrOk);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    t.cursor.EditRecord();
    t.WriteBlob(Pattern(700, 2));
    t.WriteBlob({});  // written twice, then emptied
    t.cursor.CancelRecord(false);
    ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
    EXPECT_EQ(t.ReadBlob(), Pattern(900, 1));
  }
  // A new record's values go with its cancelled insert.
  t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
  t.WriteBlob(Pattern(300, 3));
  t.cursor.CancelRecord(true);
  EXPECT_EQ(t.cursor.GetRecordCount(), 1);
}

TEST(LocalCursorBlobs, DamagedStoredValueIsRefused) {
  TTable t("DAMAGED", 1, 500);
  t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
  t.WriteBlob(Pattern(1500, 5));
  t.cursor.PostRecord(true);
  auto& table = static_cast<TABSMemoryTableData&>(*t.cursor.TableData);
  const Byte* stored = table.Records().StoredRecord(t.cursor.RecordId);
  Byte* block = nullptr;
  std::memcpy(&block, stored + table.FieldManager->FieldDefs.GetFieldDef(fData)->MemoryOffset, sizeof block);
  ASSERT_EQ(t.cursor.GetRecord(gmCurrent), grOk);
  struct Damage {
    Integer offset;  // into the block, past its 12-byte header
    Byte value;
  } damages[] = {{12 + 0, 0xFF}, {12 + 4, 0x7F}, {12 + 12, 0x01}, {12 + 30, 0x55}};
  for (const Damage& d : damages) {
    const Byte saved = block[d.offset];
    block[d.offset] ^= d.value;
    EXPECT_NE(CodeOf([&] { t.ReadBlob(); }), 0) << d.offset;
    block[d.offset] = saved;
  }
  EXPECT_EQ(t.ReadBlob(), Pattern(1500, 5));
}

// Text longer than its field is cut to whole GBK characters; autoincrement values given to
// signed fields count as signed.
TEST(LocalCursorFields, LongTextAndSignedAutoincValues) {
  TTable t("FIELDS");
  const AnsiString gbk = "abcdefghijklmnopqrs\xB0\xA1";  // 19 ASCII letters, one 2-byte character
  t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
  t.SetText(fName, gbk);
  TABSVariant v;
  t.cursor.GetFieldValue(v, fName, true);
  EXPECT_EQ(v.GetAsString(), "abcdefghijklmnopqrs");  // 20 bytes fit: not half a character
  t.Set(fID, -5);
  t.Set(fN, 1);
  t.cursor.PostRecord(true);
  ASSERT_EQ(t.cursor.LastResult, lrOk);
  ASSERT_EQ(t.Insert("next", 2), lrOk);
  EXPECT_EQ(t.Current().Id, 1);  // -5 did not raise the counter
  EXPECT_EQ(t.cursor.GetLastAutoincValue(fID), 1);
}

TEST(LocalCursorFields, DefaultsPlainAndComputed) {
  struct Case {
    const char* declared;
    Int64 expected;
  } cases[] = {{"5", 5}, {"2 * 3 + 1", 7}, {"ABS(-4)", 4}};
  for (const Case& c : cases) {
    TTable t("DEFAULTS", 0, 1000, [&](TABSIndexDefs&, TABSConstraintDefs&) {});
    TABSFieldDef* n = t.cursor.TableData->FieldManager->FieldDefs.GetFieldDef(fN);
    n->DefaultValue.SetAsString(c.declared);
    n->RebuildDefaultExpression();
    t.cursor.InitRecordBuffer(t.cursor.CurrentRecord, true);
    t.cursor.PostRecord(true);
    ASSERT_EQ(t.cursor.LastResult, lrOk);
    EXPECT_EQ(t.Current().N, c.expected) << c.declared;
  }
}

TEST(MemoryRecordManager, SlotsAndApproximateNumbers) {
  TABSMemoryRecordManager records(4, 3);
  EXPECT_EQ(CodeOf([] { TABSMemoryRecordManager bad(0, 3); }), 10011);
  const Integer value = 7;
  TABSRecordID ids[5];
  for (TABSRecordID& id : ids) ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&value), id));
  EXPECT_EQ(ids[4].PageNo, 4);
  ASSERT_TRUE(records.DeleteRecord(0, ids[4]));
  TABSRecordID again;
  ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&value), again));
  EXPECT_EQ(again.PageNo, 4);  // the slot above the highest live one is used again
  ASSERT_TRUE(records.DeleteRecord(0, ids[2]));
  ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&value), again));
  EXPECT_EQ(again.PageNo, 5);  // a middle slot is not
  EXPECT_FALSE(records.DeleteRecord(0, ids[2]));
  // Approximate numbers grow with the slot.
  EXPECT_EQ(records.GetApproxRecNo(0, ids[0]), 1);
  EXPECT_EQ(records.GetApproxRecNo(0, again), records.RecordCount);
  EXPECT_LT(records.GetApproxRecNo(0, ids[1]), records.GetApproxRecNo(0, ids[4]));
  Byte buffer[4];
  TABSNavigationRequest request;
  request.RecordBuffer = buffer;
  request.RecordID = ids[2];
  records.GetRecord(0, request);
  EXPECT_EQ(request.Result, nrNotFound);
  request.Mode = nmNext;
  request.RecordID = again;
  records.GetRecord(0, request);
  EXPECT_EQ(request.Result, nrEof);
  request.Mode = nmPrior;
  request.RecordID = ids[0];
  records.GetRecord(0, request);
  EXPECT_EQ(request.Result, nrBof);
  for (Integer s : {0, 1, 3, 4, 5}) records.DeleteRecord(0, TABSRecordID{s, 0});
  ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&value), again));
  EXPECT_EQ(again.PageNo, 0);
}

// The in-memory database keeps its table back ends past their last cursor, temporary
// indexes or not: they hold the records.
TEST(LocalCursorConstraints, AMemoryTableStaysAfterItsLastCursorLeaves) {
  TTable t("STAYS");
  ASSERT_EQ(t.Insert("x", 1), lrOk);
  TStringList names, directions, caseFlags;
  names.Add("NAME");
  directions.Add("ASC");
  caseFlags.Add("");
  AnsiString indexName;
  bool created = false;
  t.cursor.CreateIndexForFields(names, directions, indexName, created, caseFlags);
  ASSERT_TRUE(created);
  TABSTableData* table = t.cursor.TableData;
  TABSDatabaseData& database = *table->Database;
  t.cursor.Close();
  EXPECT_TRUE(std::any_of(database.Tables.begin(), database.Tables.end(),
                          [&](const auto& owned) { return owned.get() == table; }));
  TABSFieldDefs f;
  TABSIndexDefs i;
  TABSConstraintDefs c;
  t.cursor.IsOpen = false;
  t.cursor.Open(f, i, c);
  t.cursor.LoadStructure();
  EXPECT_EQ(t.cursor.GetRecordCount(), 1);
}

}  // namespace


namespace {

// LocateByField with each comparison operator positions on the first record (in table
// order) whose N compares so with 20; rows N = 10, 20, 30 in that order.
void ExpectLocateByFieldOperators(TABSLocalCursor& cursor, Integer fieldN) {
  const struct {
    Byte op;
    bool found;
    Integer n;
  } cases[] = {
      {op::Equal, true, 20},   {op::NotEqual, true, 10},     {op::Greater, true, 30},
      {op::Less, true, 10},    {op::GreaterEqual, true, 20}, {op::LessEqual, true, 10},
  };
  for (const auto& c : cases) {
    TABSVariant value;
    value.SetAsInteger(20);
    ASSERT_EQ(cursor.LocateByField("N", c.op, value), c.found) << "operator " << int(c.op);
    ASSERT_EQ(cursor.GetRecord(gmCurrent), grOk);
    TABSVariant n;
    cursor.GetFieldValue(n, fieldN, true);
    EXPECT_EQ(n.GetAsInteger(), c.n) << "operator " << int(c.op);
  }
  TABSVariant none;
  none.SetAsInteger(30);
  EXPECT_FALSE(cursor.LocateByField("N", op::Greater, none));
}

}  // namespace

TEST(LocalCursorModel, LocateByFieldComparesWithTheOperatorGiven) {
  TTable t("LOCATE_OP");
  for (Int64 n : {10, 20, 30}) ASSERT_EQ(t.Insert("r", n), lrOk);
  ExpectLocateByFieldOperators(t.cursor, fN);
}

// A cursor that holds no table (never opened, or left closed by a rename) refuses what needs
// one with an engine error instead of following a table that is not there.
TEST(LocalCursorWithoutATable, RefusesWhatNeedsTheTable) {
  TTable t("UNATTACHED");
  t.cursor.FreeRecordBuffer(t.cursor.CurrentRecord);
  t.cursor.Close();
  t.cursor.RenameTable("UNATTACHED2");
  t.cursor.TableName = "UNATTACHED2";  // for the fixture's drop
  TABSLocalCursor& c = t.cursor;
  TABSIndexDefs defs;
  TABSIndexDef* def = defs.AddIndexDef();
  def->Name = "IX_NEW";
  def->Columns = {{"N", false, false, 20}};
  TStringList fields, none;
  fields.Add("N");
  AnsiString indexName;
  bool created = false;
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"RenameField", [&] { c.RenameField("N", "M"); }},
      {"AddIndex", [&] { c.AddIndex(*def); }},
      {"DeleteAllIndexes", [&] { c.DeleteAllIndexes(); }},
      {"CreateIndexForFields", [&] { c.CreateIndexForFields(fields, none, indexName, created, none); }},
      {"FindIndexForFields", [&] { c.FindIndexForFields(fields, none, none); }},
      {"GetRecordCount", [&] { c.GetRecordCount(); }},
      {"GetRecord", [&] { c.GetRecord(gmNext); }},
      {"SetRecNo", [&] { c.SetRecNo(1); }},
      {"GetRecNo", [&] { c.GetRecNo(); }},
      {"EditRecord", [&] { c.EditRecord(); }},
      {"PostRecord", [&] { c.PostRecord(true); }},
      {"CancelRecord", [&] { c.CancelRecord(true); }},
      {"DeleteRecord", [&] { c.DeleteRecord(); }},
      {"FindKey", [&] { c.FindKey(0); }},
      {"OpenBlob", [&] { c.OpenBlob(false, false, true, 1, 0); }},
      {"CloseBlob", [&] { c.CloseBlob(0); }},
      {"GetLastAutoincValue", [&] { c.GetLastAutoincValue(0); }},
      {"CheckConstraints", [&] { c.CheckConstraints(true); }},
      {"SetDistinctOrder", [&] { c.SetDistinctOrder(fields, none, none); }},
  };
  for (const auto& [name, run] : operations) EXPECT_EQ(CodeOf(run), 10260) << name;
  t.cursor.CurrentRecord = t.cursor.AllocRecordBuffer();
}
