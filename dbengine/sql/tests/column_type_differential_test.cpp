// Every column type under every predicate and every function that applies to it, on both
// table back ends (a table of the in-memory database and one of a database file) against
// each other and against SQLite. One table per type holds rows of the type's values, NULL
// and long memos among them, in an order that puts different values last, so that a read
// path giving one row another row's value shows. The cases come from tables: the column
// types with their values, and per kind of type the predicates and the functions.
//
// The two back ends must give the same answer to every statement, an error included. SQLite
// is asked only where the engine's rules and SQLite's meet. Where they differ (by design):
//  1. A comparison with a NULL operand is false here, and a text column compared with text
//     takes NULL as a value (NULL < 'b' holds); SQLite's answer is NULL. The statements put
//     to SQLite guard every predicate with "c IS NOT NULL".
//  2. The engine keeps no empty text: SQLite's empty results read as NULL.
//  3. Text compares by the pinned Chinese collation here (lower case before upper case, GBK
//     by pinyin), by bytes in SQLite: the rows SQLite holds have lower-case ASCII texts;
//     rows of mixed case and of Chinese text (keys from kEngineOnly on) are compared
//     between the back ends only, and left out of the answers compared with SQLite.
//  4. LENGTH of NULL is 0 and POSITION in NULL is 0 here, NULL in SQLite; '||' skips a NULL
//     operand here. SQLite is asked with COALESCE around them.
//  5. LIKE is case-sensitive here: SQLite runs with case_sensitive_like.
//  6. Arithmetic keeps the column's type here (INTEGER at 32 bits: a result the type cannot
//     hold is refused, ABS of a SHORTINT's -128 among them), SQLite computes in 64 bits:
//     arithmetic is compared with SQLite on small values. (An unsigned value negates in the
//     signed type above it, so it agrees.)
//  7. SQLite has no date, time, BLOB or GUID type: it holds ISO texts for dates and times
//     (which compare as the dates do), texts for BLOBs and GUIDs, 1 and 0 for Booleans.
//     Dates, times and Booleans are compared with SQLite through predicates and EXTRACT,
//     never as shown.
//  8. BYTES and VARBYTES combine with no other type in an expression and no text casts to
//     them: the rows are written through the table component, and only NULL tests apply.
// A text that a function makes of a memo is compared whole, its 70,002-byte value included.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"
#include "platform/data/field.h"
#include "platform/rtl/files.h"

namespace {

using Rows = std::vector<std::string>;

// Rows with keys from here on hold values SQLite orders or measures otherwise (3 above).
constexpr int kEngineOnly = 100;

enum class TKind { Integer, Unsigned, Real, Text, Memo, Blob, Guid, Date, Time, Stamp, Logical, Bytes };

// A value as this engine's SQL writes it and as SQLite's does ("" for a value of a row that
// only the engine holds).
struct TValue {
  std::string Ours;
  std::string Theirs;
};

struct TColumnType {
  const char* Name;       // as CREATE TABLE writes it here
  const char* PeerName;   // SQLite's column type
  TKind Kind;
  std::vector<TValue> Values;  // the rows' values, keys 1, 2, ...
  std::vector<TValue> Extra;   // rows only the engine holds, keys kEngineOnly, ...
};

TValue Same(const std::string& v) { return {v, v}; }
TValue Null() { return Same("NULL"); }
TValue Quoted(const std::string& v) { return Same("'" + v + "'"); }
TValue Date(const char* v) { return {std::string("DATE '") + v + "'", std::string("'") + v + "'"}; }
TValue Time(const char* v) { return {std::string("TIME '") + v + "'", std::string("'") + v + "'"}; }
TValue Stamp(const char* v) { return {std::string("TIMESTAMP '") + v + "'", std::string("'") + v + "'"}; }

const std::string kLong300 = std::string(299, 'q') + "z";      // past a short string's 255 bytes
const std::string kLong70k = std::string(70000, 'm') + "by";   // past 64 KB

std::vector<TValue> Integers(const char* low, const char* high) {
  return {Same("0"), Same(high), Same("-7"), Null(), Same("12"), Same(low), Same("5")};
}
std::vector<TValue> Unsigned(const char* high) {
  return {Same("0"), Same(high), Same("7"), Null(), Same("12"), Same("200"), Same("5")};
}
std::vector<TValue> AutoValues(const char* high) {  // an autoincrement column is never NULL
  return {Same("3"), Same(high), Same("7"), Same("12"), Same("1")};
}
const std::vector<TValue> kShortTexts = {Quoted("abc"), Quoted("b"), Quoted("zz"), Null(), Quoted(" ab "),
                                         Quoted("abd"), Quoted("cab")};
const std::vector<TValue> kMemoTexts = {Quoted("abc"), Quoted(kLong300), Quoted("b"), Null(), Quoted(kLong70k),
                                        Quoted(" ab "), Quoted("abd")};
// Two bytes a character: the long value passes 70,000 bytes with half as many characters.
const std::vector<TValue> kWideMemoTexts = {Quoted("abc"), Quoted(kLong300), Quoted("b"), Null(),
                                            Quoted(kLong70k.substr(35000)), Quoted(" ab "), Quoted("abd")};
const std::vector<TValue> kBlobTexts = {Quoted("abc"), Quoted(kLong70k), Quoted("x"), Null(), Quoted(kLong300),
                                        Quoted("b")};
const std::vector<TValue> kOtherTexts = {Quoted("Abc"), Quoted("中文字")};
const std::vector<TValue> kReals = {Same("2.75"), Same("-0.5"), Same("0"), Null(), Same("12.25"), Same("-3"),
                                    Same("1024")};
const std::vector<TValue> kDates = {Date("2024-01-02"), Date("1900-03-01"), Null(), Date("2024-12-31"),
                                    Date("2000-02-29"), Date("1999-01-01")};
const std::vector<TValue> kTimes = {Time("10:30:15"), Time("00:00:01"), Null(), Time("23:59:59"), Time("12:00:00")};
const std::vector<TValue> kStamps = {Stamp("2024-01-02 10:30:15"), Stamp("1900-03-01 00:00:00"), Null(),
                                     Stamp("2024-01-02 10:30:16"), Stamp("2000-02-29 23:59:59")};
const std::vector<TValue> kLogicals = {{"TRUE", "1"}, {"FALSE", "0"}, Null(), {"TRUE", "1"}, {"FALSE", "0"}};
const std::vector<TValue> kGuids = {Quoted("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
                                    Quoted("{00000000-0000-0000-0000-000000000001}"), Null(),
                                    Quoted("{ABCDEF00-1111-2222-3333-444455556666}"),
                                    Quoted("{6F9619FF-8B86-D011-B42D-00C04FC964FE}")};
// Written through the table component (8): the texts are the fields' bytes.
const std::vector<TValue> kBytes = {Same("ab"), Same("xyz"), Null(), Same("q"), Same("ab")};

// One name for each type (CLOB, WIDECLOB, DOUBLE, MONEY, LOGICAL and BIT name the same
// types as MEMO, WIDEMEMO, FLOAT, CURRENCY and BOOLEAN).
const std::vector<TColumnType>& ColumnTypes() {
  static const std::vector<TColumnType> types = {
      {"SMALLINT", "INTEGER", TKind::Integer, Integers("-32768", "32767"), {}},
      {"SHORTINT", "INTEGER", TKind::Integer, Integers("-128", "127"), {}},
      {"INTEGER", "INTEGER", TKind::Integer, Integers("-2147483647", "2147483647"), {}},
      {"LARGEINT", "INTEGER", TKind::Integer, Integers("-9000000000000000000", "3000000000"), {}},
      {"BYTE", "INTEGER", TKind::Unsigned, Unsigned("255"), {}},
      {"WORD", "INTEGER", TKind::Unsigned, Unsigned("65535"), {}},
      {"CARDINAL", "INTEGER", TKind::Unsigned, Unsigned("4000000000"), {}},
      {"AUTOINC", "INTEGER", TKind::Integer, AutoValues("2147483647"), {}},
      {"AUTOINCSHORTINT", "INTEGER", TKind::Integer, AutoValues("127"), {}},
      {"AUTOINCSMALLINT", "INTEGER", TKind::Integer, AutoValues("32767"), {}},
      {"AUTOINCINTEGER", "INTEGER", TKind::Integer, AutoValues("2147483647"), {}},
      {"AUTOINCLARGEINT", "INTEGER", TKind::Integer, AutoValues("3000000000"), {}},
      {"AUTOINCBYTE", "INTEGER", TKind::Unsigned, AutoValues("255"), {}},
      {"AUTOINCWORD", "INTEGER", TKind::Unsigned, AutoValues("65535"), {}},
      {"AUTOINCCARDINAL", "INTEGER", TKind::Unsigned, AutoValues("4000000000"), {}},
      {"FLOAT", "REAL", TKind::Real, kReals, {}},
      {"SINGLE", "REAL", TKind::Real, kReals, {}},
      {"EXTENDED", "REAL", TKind::Real, kReals, {}},
      {"CURRENCY", "REAL", TKind::Real, kReals, {}},
      {"CHAR(8)", "TEXT", TKind::Text, kShortTexts, kOtherTexts},
      {"VARCHAR(20)", "TEXT", TKind::Text, kShortTexts, kOtherTexts},
      {"STRING(400)", "TEXT", TKind::Text, {Quoted("abc"), Quoted(kLong300), Quoted("b"), Null(), Quoted("abd")},
       kOtherTexts},
      {"WIDECHAR(8)", "TEXT", TKind::Text, kShortTexts, kOtherTexts},
      {"WIDESTRING(20)", "TEXT", TKind::Text, kShortTexts, kOtherTexts},
      {"MEMO", "TEXT", TKind::Memo, kMemoTexts, kOtherTexts},
      {"FORMATTEDMEMO", "TEXT", TKind::Memo, kMemoTexts, kOtherTexts},
      {"WIDEMEMO", "TEXT", TKind::Memo, kWideMemoTexts, kOtherTexts},
      {"BLOB", "TEXT", TKind::Blob, kBlobTexts, {}},
      {"GRAPHIC", "TEXT", TKind::Blob, kBlobTexts, {}},
      {"GUID", "TEXT", TKind::Guid, kGuids, {}},
      {"DATE", "TEXT", TKind::Date, kDates, {}},
      {"TIME", "TEXT", TKind::Time, kTimes, {}},
      {"DATETIME", "TEXT", TKind::Stamp, kStamps, {}},
      {"TIMESTAMP", "TEXT", TKind::Stamp, kStamps, {}},
      {"BOOLEAN", "INTEGER", TKind::Logical, kLogicals, {}},
      {"BYTES(4)", "TEXT", TKind::Bytes, kBytes, {}},
      {"VARBYTES(6)", "TEXT", TKind::Bytes, kBytes, {}},
  };
  return types;
}

// A function of the column as each dialect writes it ("c" stands for the column); Guard
// limits the rows SQLite is asked about (6), TextResult says the value is a text.
struct TFunction {
  const char* Ours;
  const char* Theirs;  // nullptr: the back ends only
  const char* Guard;   // nullptr: every row
  bool TextResult;
};

const std::vector<TFunction>& FunctionsOf(TKind kind) {
  // Small enough for every integer type to hold the result (6).
  static const char* const kSmall = "c BETWEEN -100 AND 100";
  static const std::vector<TFunction> integers = {
      {"ABS(c)", "ABS(c)", kSmall, false},       {"c + 1", "c + 1", kSmall, false},
      {"c * 2", "c * 2", kSmall, false},         {"-c", "-c", kSmall, false},
      {"1 - c", "1 - c", kSmall, false},         {"0.5 - c", "0.5 - c", kSmall, false},
      {"COALESCE(c, -1)", "COALESCE(c, -1)", nullptr, false},
      {"CAST(c AS VARCHAR(30))", "CAST(c AS TEXT)", nullptr, true},
      {"CAST(c AS FLOAT)", "CAST(c AS REAL)", nullptr, false},
  };
  static const std::vector<TFunction> reals = {
      {"ABS(c)", "ABS(c)", nullptr, false},     {"c + 1", "c + 1", nullptr, false},
      {"c * 2", "c * 2", nullptr, false},       {"-c", "-c", nullptr, false},
      {"COALESCE(c, -1)", "COALESCE(c, -1)", nullptr, false},
  };
  static const std::vector<TFunction> texts = {
      {"LENGTH(c)", "COALESCE(LENGTH(c), 0)", nullptr, false},
      {"UPPER(c)", "UPPER(c)", nullptr, true},
      {"LOWER(c)", "LOWER(c)", nullptr, true},
      {"SUBSTRING(c FROM 2 FOR 3)", "substr(c, 2, 3)", nullptr, true},
      {"SUBSTRING(c FROM 2)", "substr(c, 2)", nullptr, true},
      {"TRIM(c)", "TRIM(c)", nullptr, true},
      {"LTRIM(c)", "LTRIM(c)", nullptr, true},
      {"RTRIM(c)", "RTRIM(c)", nullptr, true},
      {"c || 'x'", "COALESCE(c, '') || 'x'", nullptr, true},
      {"'x' || c", "'x' || COALESCE(c, '')", nullptr, true},
      {"COALESCE(c, 'none')", "COALESCE(c, 'none')", nullptr, true},
      {"CASE WHEN c > 'b' THEN c ELSE 'none' END", "CASE WHEN c > 'b' THEN c ELSE 'none' END", nullptr, true},
      {"POSITION('b' IN c)", "COALESCE(instr(c, 'b'), 0)", nullptr, false},
      {"CAST(c AS VARCHAR(5))", "substr(c, 1, 5)", nullptr, true},
  };
  static const std::vector<TFunction> blobs = {
      {"LENGTH(c)", "COALESCE(LENGTH(c), 0)", nullptr, false},
      {"UPPER(c)", "UPPER(c)", nullptr, true},
      {"SUBSTRING(c FROM 2 FOR 3)", "substr(c, 2, 3)", nullptr, true},
      {"POSITION('b' IN c)", "COALESCE(instr(c, 'b'), 0)", nullptr, false},
  };
  static const std::vector<TFunction> guids = {
      {"LENGTH(c)", "COALESCE(LENGTH(c), 0)", nullptr, false},
      {"LOWER(c)", "LOWER(c)", nullptr, true},
      {"SUBSTRING(c FROM 2 FOR 8)", "substr(c, 2, 8)", nullptr, true},
      {"COALESCE(c, 'none')", "COALESCE(c, 'none')", nullptr, true},
  };
  static const std::vector<TFunction> dates = {
      {"EXTRACT(YEAR FROM c)", "CAST(strftime('%Y', c) AS INTEGER)", nullptr, false},
      {"EXTRACT(MONTH FROM c)", "CAST(strftime('%m', c) AS INTEGER)", nullptr, false},
      {"EXTRACT(DAY FROM c)", "CAST(strftime('%d', c) AS INTEGER)", nullptr, false},
      {"CAST(c AS VARCHAR(30))", nullptr, nullptr, true},
  };
  static const std::vector<TFunction> times = {
      {"EXTRACT(HOUR FROM c)", "CAST(strftime('%H', c) AS INTEGER)", nullptr, false},
      {"EXTRACT(MINUTE FROM c)", "CAST(strftime('%M', c) AS INTEGER)", nullptr, false},
      {"EXTRACT(SECOND FROM c)", "CAST(strftime('%S', c) AS INTEGER)", nullptr, false},
      {"CAST(c AS VARCHAR(30))", nullptr, nullptr, true},
  };
  static const std::vector<TFunction> stamps = [] {
    std::vector<TFunction> all(dates.begin(), dates.end() - 1);
    all.insert(all.end(), times.begin(), times.end());
    return all;
  }();
  static const std::vector<TFunction> logicals = {
      {"COALESCE(c, FALSE)", nullptr, nullptr, false},
      {"CAST(c AS VARCHAR(5))", nullptr, nullptr, true},
  };
  static const std::vector<TFunction> none;
  switch (kind) {
    case TKind::Integer: return integers;
    case TKind::Unsigned: return integers;
    case TKind::Real: return reals;
    case TKind::Text:
    case TKind::Memo: return texts;
    case TKind::Blob: return blobs;
    case TKind::Guid: return guids;
    case TKind::Date: return dates;
    case TKind::Time: return times;
    case TKind::Stamp: return stamps;
    case TKind::Logical: return logicals;
    case TKind::Bytes: return none;
  }
  return none;
}

// A predicate over the column in both dialects; Theirs empty: the back ends only.
struct TPredicate {
  std::string Ours;
  std::string Theirs;
};

// The predicates of a type: each comparison against values of its rows (the first three
// distinct non-null ones, and every value with "="), BETWEEN, IN, NOT, the NULL tests, and
// LIKE patterns for texts.
std::vector<TPredicate> PredicatesOf(const TColumnType& type) {
  std::vector<TPredicate> out = {{"c IS NULL", "c IS NULL"}, {"c IS NOT NULL", "c IS NOT NULL"}};
  if (type.Kind == TKind::Bytes) return out;
  std::vector<TValue> values;
  for (const std::vector<TValue>* list : {&type.Values, &type.Extra})
    for (const TValue& v : *list)
      if (v.Ours != "NULL" &&
          std::none_of(values.begin(), values.end(), [&](const TValue& w) { return w.Ours == v.Ours; }))
        values.push_back(v);
  auto both = [&](const std::string& ours, const std::string& theirs, bool onlyOurs) {
    out.push_back({ours, onlyOurs ? std::string() : theirs});
  };
  auto compare = [&](const char* op, const TValue& v) {
    both(std::string("c ") + op + " " + v.Ours, std::string("c ") + op + " " + v.Theirs, v.Theirs.empty());
  };
  for (const TValue& v : values) compare("=", v);
  if (type.Kind == TKind::Logical) {
    compare("<>", values[0]);
    both("NOT (c = TRUE)", "NOT (c = 1)", false);
    return out;
  }
  const TValue& a = values[0];
  const TValue& b = values[1 % values.size()];
  const TValue& c = values[2 % values.size()];
  for (const char* op : {"<>", "<", ">", "<=", ">="})
    for (const TValue* v : {&a, &b}) compare(op, *v);
  both("c BETWEEN " + b.Ours + " AND " + a.Ours, "c BETWEEN " + b.Theirs + " AND " + a.Theirs, false);
  both("c BETWEEN " + a.Ours + " AND " + c.Ours, "c BETWEEN " + a.Theirs + " AND " + c.Theirs, false);
  both("c NOT BETWEEN " + b.Ours + " AND " + a.Ours, "c NOT BETWEEN " + b.Theirs + " AND " + a.Theirs, false);
  both("c IN (" + a.Ours + ", " + c.Ours + ")", "c IN (" + a.Theirs + ", " + c.Theirs + ")", false);
  both("c NOT IN (" + b.Ours + ", " + c.Ours + ")", "c NOT IN (" + b.Theirs + ", " + c.Theirs + ")", false);
  both("NOT (c = " + a.Ours + ")", "NOT (c = " + a.Theirs + ")", false);
  both("c = " + a.Ours + " OR c = " + b.Ours, "c = " + a.Theirs + " OR c = " + b.Theirs, false);
  if (type.Kind == TKind::Text || type.Kind == TKind::Memo || type.Kind == TKind::Blob || type.Kind == TKind::Guid) {
    for (const char* pattern : {"'a%'", "'%b_'", "'_b%'", "'%y'", "'%'", "'{6F%'", "'%中%'"})
      both(std::string("c LIKE ") + pattern, std::string("c LIKE ") + pattern, false);
    both("c NOT LIKE '%a%'", "c NOT LIKE '%a%'", false);
  }
  return out;
}

// Long values are shown by their length and a digest, so that failures stay readable.
std::string Shown(const std::string& value) {
  if (value.size() <= 60) return value;
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : value) h = (h ^ ch) * 1099511628211ull;
  return value.substr(0, 12) + "...(" + std::to_string(value.size()) + " bytes, " + std::to_string(h % 1000003) + ")";
}

// The rows of a statement's result, each cell as Shown and numbers by value; "error N"
// for a statement the engine refuses.
Rows OurRows(TABSSQLProcessor& processor, const std::string& sql) {
  Rows rows;
  try {
    processor.SetSQLText(sql);
    TABSCursor* cursor = processor.Execute();
    if (cursor == nullptr) return rows;
    TABSVariant v;
    cursor->First();
    while (cursor->GetRecord(gmNext) == grOk) {
      std::string row;
      for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
        ReadFieldValue(*cursor, cursor->FieldDefs.GetFieldDef(i)->FieldNo, v);
        if (i) row += "|";
        row += v.IsNull() ? std::string("null") : Shown(TSQLite::Normal(v.GetAsString()));
      }
      rows.push_back(row);
    }
  } catch (const EABSException& e) {
    return {"error " + std::to_string(e.NativeError)};
  } catch (const std::exception& e) {
    // (Negating a CARDINAL raises the platform's integer overflow.)
    return {std::string("exception ") + e.what()};
  }
  return rows;
}

// A database file in a fresh directory, memory-backed where the machine has it, open
// through the database component (so that table components find it by name).
class TScratchDatabase {
 public:
  TScratchDatabase() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-column-types-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    database_.SetDatabaseFileName(dir_ + "/t.abs");
    database_.SetDatabaseName("COLUMNTYPES");
    database_.CreateDatabase();
    database_.Open();
    processor = std::make_unique<TABSSQLProcessor>(*database_.LocalSession());
  }
  ~TScratchDatabase() {
    processor.reset();
    database_.Close();
    DeleteFile(dir_ + "/t.abs");
    RemoveDir(dir_);
  }
  std::unique_ptr<TABSSQLProcessor> processor;

 private:
  std::string dir_;
  TABSDatabase database_{nullptr};
};

class TColumnTypes : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { peer_.Exec("PRAGMA case_sensitive_like = ON"); }

  const TColumnType& Type() const { return ColumnTypes()[GetParam()]; }

  void Exec(const std::string& ours, const std::string& theirs) {
    ASSERT_EQ(OurRows(*memory_.processor, ours), Rows{}) << "memory: " << ours;
    ASSERT_EQ(OurRows(*file_.processor, ours), Rows{}) << "file: " << ours;
    if (!theirs.empty()) peer_.Exec(theirs);
  }

  // T (k INTEGER, c type) of the type's rows in the three databases.
  void MakeTable() {
    const TColumnType& type = Type();
    Exec(std::string("CREATE TABLE T (k INTEGER, c ") + type.Name + ")",
         std::string("CREATE TABLE T (k INTEGER, c ") + type.PeerName + ")");
    if (type.Kind == TKind::Bytes) {
      WriteThroughTables();
      return;
    }
    int key = 1;
    for (const TValue& v : type.Values) {
      const std::string k = std::to_string(key++);
      Exec("INSERT INTO T (k, c) VALUES (" + k + ", " + v.Ours + ")",
           "INSERT INTO T (k, c) VALUES (" + k + ", " + v.Theirs + ")");
    }
    key = kEngineOnly;
    for (const TValue& v : type.Extra)
      Exec("INSERT INTO T (k, c) VALUES (" + std::to_string(key++) + ", " + v.Ours + ")", "");
  }

  // BYTES and VARBYTES take no value from SQL: the table component writes the rows.
  void WriteThroughTables() {
    for (const bool onFile : {false, true}) {
      TABSTable table(nullptr);
      table.SetDatabaseName(onFile ? "COLUMNTYPES" : "MEMORY");
      table.SetTableName("T");
      table.Open();
      int key = 1;
      for (const TValue& v : Type().Values) {
        table.Append();
        table.FieldByName("k")->SetAsInteger(key++);
        if (v.Ours != "NULL") table.FieldByName("c")->SetAsString(v.Ours);
        table.Post();
      }
      table.Close();
    }
    // (Every row but the NULL one holds bytes on both back ends.)
    for (TABSSQLProcessor* processor : {memory_.processor.get(), file_.processor.get()})
      EXPECT_EQ(OurRows(*processor, "SELECT COUNT(*) FROM T WHERE c IS NOT NULL"), Rows{"4"}) << Type().Name;
    int key = 1;
    for (const TValue& v : Type().Values)
      peer_.Exec("INSERT INTO T (k, c) VALUES (" + std::to_string(key++) + ", " +
                 (v.Ours == "NULL" ? std::string("NULL") : "'" + v.Ours + "'") + ")");
  }

  // Runs one statement on both back ends, and, when theirs is given, on SQLite: the back
  // ends must agree, and with SQLite on the rows SQLite holds.
  void Check(const std::string& ours, const std::string& theirs, const std::string& what) {
    const Rows inMemory = OurRows(*memory_.processor, ours);
    const Rows onFile = OurRows(*file_.processor, ours);
    EXPECT_EQ(inMemory, onFile) << Type().Name << ", " << what << ": " << Shown(ours);
    if (theirs.empty()) return;
    Rows peerRows;
    std::string error;
    if (!peer_.TryQuery(theirs, peerRows, error)) {
      ADD_FAILURE() << "SQLite: " << Shown(theirs) << ": " << error;
      return;
    }
    for (std::string& row : peerRows) row = Cells(row);
    // (A row's key comes first; an error or a count reads as a key below kEngineOnly.)
    Rows mine;
    for (const std::string& row : inMemory)
      if (std::atoi(row.c_str()) < kEngineOnly) mine.push_back(Cells(row));
    EXPECT_EQ(mine, peerRows) << Type().Name << ", " << what << " against SQLite: " << Shown(ours) << "  /  "
                              << Shown(theirs);
  }

  // A row as the two sides are compared: an empty text reads as NULL (2), a long one as
  // Shown.
  static std::string Cells(const std::string& row) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = row.find('|', start);
      const std::string cell = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (start) out += "|";
      out += cell.empty() ? std::string("null") : Shown(cell);
      if (end == std::string::npos) return out;
      start = end + 1;
    }
  }

  TSQLDatabase memory_;
  TScratchDatabase file_;
  TSQLite peer_;
};

TEST_P(TColumnTypes, PredicatesAndFunctionsAgree) {
  MakeTable();
  const TColumnType& type = Type();
  // The whole table first: what the other statements read.
  const bool shownAlike = type.Kind == TKind::Integer || type.Kind == TKind::Unsigned || type.Kind == TKind::Real ||
                         type.Kind == TKind::Text || type.Kind == TKind::Memo || type.Kind == TKind::Blob ||
                         type.Kind == TKind::Guid;
  Check("SELECT k, c FROM T ORDER BY k", shownAlike ? "SELECT k, c FROM T ORDER BY k" : "", "the rows");
  for (const TPredicate& p : PredicatesOf(type)) {
    // What SQLite is asked leaves NULLs out (1), but where the predicate tests for them.
    const bool nullTest = p.Ours.rfind("c IS", 0) == 0;
    auto guarded = [&](const std::string& w) { return nullTest ? w : "c IS NOT NULL AND (" + w + ")"; };
    Check("SELECT k FROM T WHERE " + p.Ours + " ORDER BY k", "", p.Ours);
    if (p.Theirs.empty()) {
      Check("SELECT COUNT(*) FROM T WHERE " + p.Ours, "", p.Ours);
      continue;
    }
    Check("SELECT k FROM T WHERE " + guarded(p.Ours) + " ORDER BY k",
          "SELECT k FROM T WHERE " + guarded(p.Theirs) + " ORDER BY k", p.Ours);
    // Counted too where a row is tested against its own value or for NULL (the aggregate
    // reads the rows on its own road).
    if (nullTest || p.Ours.rfind("c = ", 0) == 0)
      Check("SELECT COUNT(*) FROM T WHERE (" + guarded(p.Ours) + ") AND k < " + std::to_string(kEngineOnly),
            "SELECT COUNT(*) FROM T WHERE " + guarded(p.Theirs), p.Ours);
  }
  for (const TFunction& f : FunctionsOf(type.Kind)) {
    const std::string ours = f.Ours, theirs = f.Theirs ? f.Theirs : "";
    const std::string where = f.Guard ? std::string(" WHERE ") + f.Guard : "";
    Check("SELECT k, " + ours + " FROM T ORDER BY k", "", f.Ours);
    const Rows everyRow = OurRows(*memory_.processor, "SELECT k, " + ours + " FROM T ORDER BY k");
    const Rows guardedRows =
        where.empty() ? everyRow : OurRows(*memory_.processor, "SELECT k, " + ours + " FROM T" + where + " ORDER BY k");
    if (!theirs.empty())
      Check("SELECT k, " + ours + " FROM T" + where + " ORDER BY k",
            "SELECT k, " + theirs + " FROM T" + where + " ORDER BY k", f.Ours);
    // The function in a condition, against the values of two of its rows: the first and the
    // last row of the table that give one (the last of the rows SQLite holds for SQLite).
    std::vector<std::string> asked;  // of SQLite
    for (const bool peer : {true, false}) {
      if (peer && theirs.empty()) continue;
      std::vector<std::string> constants;
      for (const std::string& row : peer ? guardedRows : everyRow) {
        const std::string value = row.substr(row.find('|') + 1);
        if (row.rfind("error", 0) == 0 || value == "null" || value.empty() || value.find("...(") != std::string::npos ||
            (peer && std::atoi(row.c_str()) >= kEngineOnly))
          continue;
        if (constants.size() < 2) constants.push_back(value);
        else constants.back() = value;
      }
      for (const std::string& value : constants) {
        if (!peer && !f.Guard && std::find(asked.begin(), asked.end(), value) != asked.end()) continue;
        if (peer) asked.push_back(value);
        const std::string literal = f.TextResult ? "'" + value + "'" : value;
        const std::string condition = ours + " = " + literal;
        // The guard goes first: a row it leaves out is never computed, so a product its type
        // cannot hold there does not refuse the whole statement.
        const std::string guard = peer && f.Guard ? std::string(f.Guard) + " AND " : "";
        Check("SELECT k FROM T WHERE " + guard + condition + " ORDER BY k",
              peer ? "SELECT k FROM T WHERE " + guard + theirs + " = " + literal + " ORDER BY k" : "", condition);
      }
    }
  }
}

// "||" makes text of whatever it joins: numbers, dates and truth values are joined by their
// texts, as SQLite joins numbers, into a text column wide enough for them, not into a column
// of the operands' own type that the joined text does not fit.
TEST(Concatenation, OfOtherTypesIsText) {
  TSQLDatabase db;
  TSQLite peer;
  ASSERT_EQ(db.Run("CREATE TABLE T (I INTEGER, D DOUBLE, L LARGEINT, S SMALLINT, DT DATE, B LOGICAL); "
                   "INSERT INTO T VALUES (2000000000, 2.5, -9000000000000000000, -7, DATE '2005-01-02', TRUE)"),
            "-");
  peer.Exec("CREATE TABLE T (I INTEGER, D DOUBLE, L INTEGER, S INTEGER); "
            "INSERT INTO T VALUES (2000000000, 2.5, -9000000000000000000, -7)");
  const struct {
    const char *items, *texts;
    bool peer;  // SQLite's text is compared too (the peer reads a text that looks like a number as one)
  } cases[] = {
      {"D || D", "2.52.5", true},
      {"I || D || S", "20000000002.5-7", true},
      {"(I || I) || 'x'", "20000000002000000000x", true},
      {"I || I", "20000000002000000000", false},
      {"L || L", "-9000000000000000000-9000000000000000000", false},
      {"S || S, S || I", "-7-7|-72000000000", false},
      {"DT || DT, B || B, DT || I", "2005-1-22005-1-2|TrueTrue|2005-1-22000000000", false},
  };
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT ") + c.items + " FROM T";
    EXPECT_EQ(db.Run(sql.c_str()), c.texts) << sql << " " << db.lastMessage;
    if (c.peer) {
      EXPECT_EQ(peer.Query(sql).at(0), c.texts) << sql;
    }
  }
}

// Signed and unsigned integers, floating values and money meet: a difference with an
// unsigned operand and a CASE or COALESCE choosing between a signed and an unsigned value
// keep the sign, on both back ends and as SQLite has it; a cast to an integer type that
// the value does not fit is refused, not wrapped.
TEST(MixedTypes, KeepTheSign) {
  TSQLDatabase memory;
  TScratchDatabase file;
  TSQLite peer;
  const char* ours = "CREATE TABLE T (H SHORTINT, S SMALLINT, B BYTE, W WORD, C CARDINAL, F FLOAT, Y CURRENCY, "
                     "L LARGEINT)";
  for (TABSSQLProcessor* p : {memory.processor.get(), file.processor.get()}) {
    ASSERT_EQ(OurRows(*p, ours), Rows{});
    ASSERT_EQ(OurRows(*p, "INSERT INTO T VALUES (-8, -1, 3, 5, 7, 2.5, 1.5, 3000000000)"), Rows{});
  }
  peer.Exec("CREATE TABLE T (H INTEGER, S INTEGER, B INTEGER, W INTEGER, C INTEGER, F REAL, Y REAL, L INTEGER); "
            "INSERT INTO T VALUES (-8, -1, 3, 5, 7, 2.5, 1.5, 3000000000)");
  const struct {
    const char* items;
    const char* expected;  // "error N": refused here, not asked of SQLite
  } cases[] = {
      {"F - W, Y - W, F / 0.5 - W", "-2.5|-3.5|0"},
      {"1 - W, B - W, W - W, -W", "-4|-2|0|-5"},
      {"1 - B, -B, 1 - C, -C, C - C", "-2|-3|-6|-7|0"},
      {"CASE WHEN S < 0 THEN S ELSE W END, CASE WHEN S > 0 THEN W ELSE S END", "-1|-1"},
      {"CASE WHEN H < 0 THEN H ELSE C END, COALESCE(S, W), COALESCE(H, B)", "-8|-1|-8"},
      {"CAST(L AS INTEGER)", "error 30051"},
      {"CAST(-S AS WORD), CAST(L - 1 AS CARDINAL), CAST(F * 2 AS SMALLINT)", "1|2999999999|5"},
      {"CAST(S AS WORD)", "error 30051"},
      {"CAST(F * 1e10 AS INTEGER)", "error 30051"},
  };
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT ") + c.items + " FROM T";
    EXPECT_EQ(OurRows(*memory.processor, sql), Rows{c.expected}) << "memory: " << sql;
    EXPECT_EQ(OurRows(*file.processor, sql), Rows{c.expected}) << "file: " << sql;
    if (std::string(c.expected).rfind("error", 0) != 0) {
      EXPECT_EQ(peer.Query(sql).at(0), c.expected) << "SQLite: " << sql;
    }
  }
}

std::string TypeName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = ColumnTypes()[info.param].Name;
  auto odd = [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); };
  name.erase(std::remove_if(name.begin(), name.end(), odd), name.end());
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryType, TColumnTypes, ::testing::Range(std::size_t{0}, ColumnTypes().size()), TypeName);

}  // namespace
