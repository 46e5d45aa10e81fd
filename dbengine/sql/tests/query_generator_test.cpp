// A random query generator: whole statements from the dialect's grammar, run on the in-memory
// database and on a database file and compared with SQLite over the same tables. It is built
// around a production table (Productions()): each rule it makes (a derived table in FROM at
// any depth, grouped or a set operation, joined; a subquery wherever one may stand; a name
// qualified or not, resolved in its own query or one, two or three levels out; an alias named
// like another table or like an alias of a query around; an aggregate beside a column of a
// query around; integer columns at their types' limits; INSERT, UPDATE, DELETE and ALTER TABLE
// between the queries, compared by the table's rows after them) is counted in the statements
// that hold it, and the CI seeds must make every one. Integer arithmetic is computed for
// SQLite by vx_ functions in the type this engine computes it in, so a result that type
// cannot hold fails on both sides (a failure on both sides agrees).
//
// Each seed makes its own tables and queries (TRandom is ours, so a seed means the same
// queries on every machine). CI runs the seeds of kCiSeeds; query_generator.sh runs any
// others (VORLIX_QUERY_SEEDS="1-500" or "3,17", VORLIX_QUERY_COUNT queries a seed) and
// prints how many statements were compared and how often each production came up. On a
// mismatch the test prints the seed, the statement in both dialects, the three answers, the
// statement cut down to what still fails, and the tables it reads.
//
// Productions of the grammar it never makes, and why:
//  - a column list after a derived table's alias ((SELECT ...) AS d (x, y)): the table
//    reference takes only an alias after a derived table; such a list is refused here.
//  - EXCEPT ALL, INTERSECT ALL and CORRESPONDING [BY]: SQLite has none of them, and no
//    statement of its means the same for every input.
//  - a parenthesised query primary ((SELECT ...) UNION (SELECT ...)), and a set operation
//    in parentheses inside a derived table: SQLite refuses both forms.
//  - NATURAL JOIN: over these tables (the same columns, NULLs in most) it joins on every
//    column; what it means for a column read unqualified afterwards differs between the two.
//  - USING after the first join: its left side is then a join, where a name two of its
//    tables have is ambiguous here unless the join below was made on it, while SQLite takes
//    the leftmost (the cases both mean alike are tested by name_scope_test).
//  - a subquery that reads a column of a query around in a derived table's FROM (LATERAL):
//    a derived table reads no query around it in this dialect.
//  - ROWNUM, RAND, SYSDATE, NOW, CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP and
//    LASTAUTOINC: their values are not the same from run to run or side to side.
//  - TODATE, TOSTRING and MIMETOBIN, and the trigonometric and logarithmic functions: SQLite
//    has no match for their formats and rounding.
//  - DISTINCT inside SUM, AVG, MIN or MAX: it is kept on the node and not used here.
//  - integer arithmetic on the limits of a type in WHERE, in a derived table or beside TOP:
//    each side evaluates it over other rows (SQLite stops at its LIMIT and skips what it does
//    not read), so only one of them would meet the overflow.
//  - a difference of two unsigned integers: the dialect computes A - B as A plus the
//    negation of B, which moves an unsigned B into the signed type above it.
//
// The generator only builds what both dialects mean alike. Where they do not meet:
//  - null comparison: a comparison with a NULL operand is false here, NULL in SQLite; NOT is
//    only put over predicates whose operands are never NULL, over IS NULL and over EXISTS
//    (K, never NULL in a table, is NULL in the rows an outer join pads); IS FALSE, IS NOT
//    TRUE and IS [NOT] UNKNOWN likewise, and IS NOT FALSE of a comparison that may be NULL
//    (false here) is IS TRUE in SQLite.
//  - null as a value: a column compared with a text or date constant takes NULL as a value
//    here (NULL < 'b' holds); such comparisons and LIKE are guarded by IS NOT NULL, and so
//    are comparisons of two texts (a subquery reads an outer reference as a constant).
//  - null in a CASE condition: a condition that is NULL raises "Value is Null" in a searched
//    CASE here; CASE conditions are comparisons and NULL tests, which are never NULL here.
//  - null in arithmetic functions: FLOOR, CEIL, ROUND, SIGN and POWER of NULL raise here;
//    their arguments are never NULL (COALESCE). A NULL literal is never an operand.
//  - null in concatenation: '||' skips a NULL operand here: operands are never NULL.
//  - LENGTH and POSITION of NULL are 0 here: SQLite is asked with COALESCE around them.
//  - IN over a subquery with NULLs: X IN (SELECT Y) is true here when X and a Y are both
//    NULL: the probe and the subquery's column are guarded by IS NOT NULL.
//  - empty text: the engine keeps no empty text; SUBSTRING never runs past a text's end
//    here, and an empty cell reads as NULL on both sides.
//  - text order: texts compare by our collator here (lower case before upper case, Chinese by
//    pinyin), by bytes in SQLite; compared and ordered texts are lower-case ASCII, and a
//    result whose texts mix cases, or hold GUIDs or numbers as text, is compared as a
//    multiset, never in order.
//  - integer width: arithmetic is computed in the operands' common type here (the wider of
//    one sign, the signed type that holds both of a signed and an unsigned one; an unsigned
//    type negates in the signed type above it), and a result past it is refused; 64 bits in
//    SQLite: general arithmetic reads small signed columns with small constants, and the
//    columns at their types' limits (E, I, J, N, O, Q, R) are computed for SQLite through
//    the vx_ functions, which fail where ours must.
//  - CURRENCY keeps four decimals through arithmetic here: what divides or multiplies it is
//    cast to FLOAT.
//  - CAST to INTEGER: INTEGER is 32 bits here and a value past it is refused, 64 bits in
//    SQLite: what reads the LARGEINT column is cast to LARGEINT here.
//  - division by zero raises here and is NULL in SQLite: divisors are non-zero constants.
//    (Integer division truncates in both.)
//  - rounding: ROUND rounds half to even here, half away from zero in SQLite: it never
//    meets a half. FLOOR, CEIL, ROUND and SIGN give an integer here, a REAL in SQLite (so
//    FLOOR(x) / 4 divides integers here): 0.0 is added to them.
//  - types of results: SUM and AVG may come back as a double here: numbers are compared by
//    value. A set operation's column takes its first member's type here (a FLOAT becomes an
//    INTEGER, a negative number a WORD), each value keeps its own in SQLite: the members'
//    columns are cast to FLOAT or VARCHAR(1000) (wide enough for three long memos).
//  - dates, times, Booleans, BLOBs and GUIDs: SQLite holds ISO texts for dates and times,
//    1 and 0 for Booleans, texts for BLOBs and GUIDs. Dates and times are shown through
//    EXTRACT and compared with their literals, Booleans through CASE.
//  - DISTINCT of an aggregate stands before its parenthesis here (COUNT DISTINCT (x)).
//  - COUNT's result is an INTEGER here: a count past its range raises 30135 "Integer
//    overflow in aggregate function" instead of a number; SQLite counts in 64 bits. A large
//    product agrees when SQLite's count is past 2,147,483,647 and ours is that error.
//  - ORDER BY names result columns and positions only here, GROUP BY columns and aliases:
//    both are generated so.
//  - TOP count, start here is LIMIT count OFFSET start - 1 in SQLite, over an order that
//    leaves no ties between different rows.
//  - EXCEPT ALL and INTERSECT ALL are not SQLite's: only their distinct forms are made.
//  - unqualified names found in two tables of a FROM list are ambiguous in SQLite: a name is
//    qualified unless its scope has one table.
//  - a plain MEMO or BLOB column is not ordered or grouped here: expressions of them are.
//  - a JOIN after a comma binds to the table before it here, to the whole list in SQLite: a
//    list goes on with JOINs once one is written.
// Where SQLite (3.40) answers wrongly, its statement is written so that it answers right:
//  - a set operation in FROM one of whose members joins RIGHT or FULL loses the WHERE of the
//    members before it when SQLite flattens it: such a member is read through a subquery of
//    its own (SELECT * FROM (...)) on SQLite's side.
//  - an UPDATE whose WHERE has a subquery reading the table being updated sees the rows it
//    has already changed in SQLite: SQLite is given the rows to change first (WHERE rowid
//    IN (SELECT rowid FROM T WHERE ...)); ours, as the standard, reads the table as it was.
// Shapes this engine refuses and SQLite answers, which the generator does not make:
//  - a left parenthesis right before a scalar subquery is taken as the subquery's own
//    (((SELECT ...) / 4) is refused): such a subquery never opens a parenthesised
//    expression (it is written 0 + (SELECT ...));
//  - an ON condition naming a table before a CROSS JOIN (refused as not found or not
//    applicable);
//  - an IN subquery whose column is the outer query's.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"
#include "platform/rtl/files.h"

namespace {

using Rows = std::vector<std::string>;

// The seeds CI runs, and how many statements each makes.
// Statements of the CI seeds that still disagree with SQLite through faults not yet mended,
// one per line (query_generator_known.inc lists each with the fault it shows). A statement
// on the list is counted apart instead of failing; one that agrees again fails the test
// until it is taken off the list, so the list only shrinks. Any other disagreement fails.
const std::set<std::string>& KnownDisagreements() {
  static const std::set<std::string> known = {
#include "dbengine/sql/tests/query_generator_known.inc"
  };
  return known;
}

const std::vector<unsigned> kCiSeeds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
#if defined(__SANITIZE_ADDRESS__)
// The instrumented engine is about ten times slower: fewer statements keep the sanitizer run
// within its time. Those few do not reach the rarest productions, which the full run checks.
constexpr int kCiQueries = 50;
constexpr bool kCiMakesEveryProduction = false;
#else
constexpr int kCiQueries = 400;
constexpr bool kCiMakesEveryProduction = true;
#endif

// The grammar's productions the generator makes, named after the rule that makes them; each
// is counted in the statements that hold it. Those it never makes are listed at the top of
// this file with the reason.
const std::vector<std::string>& Productions() {
  static const std::vector<std::string> all = {
    "query_expression: UNION",
    "query_expression: UNION ALL",
    "query_expression: EXCEPT",
    "query_expression: INTERSECT",
    "query_expression: ORDER BY",
    "query_expression: ORDER BY a memo expression",
    "select: DISTINCT",
    "select: TOP",
    "select: GROUP BY",
    "select: GROUP BY an alias of a memo expression",
    "select: HAVING",
    "from_list: 2 table references",
    "from_list: 3 table references",
    "from_list: 4 table references",
    "from_list: 5 table references",
    "table_ref: table",
    "table_ref: table alias",
    "table_ref: table AS alias",
    "table_ref: a table twice under aliases (self-join)",
    "table_ref: alias named like another table",
    "table_ref: derived table",
    "table_ref: derived table in a derived table",
    "table_ref: derived table three deep",
    "table_ref: derived table alias",
    "table_ref: derived table AS alias",
    "table_ref: derived table without an alias",
    "derived table: UNION",
    "derived table: UNION ALL",
    "derived table: EXCEPT",
    "derived table: MINUS",
    "derived table: INTERSECT",
    "derived table: grouped",
    "derived table: DISTINCT",
    "derived table: a column from another column",
    "joined_table: JOIN (inner)",
    "joined_table: INNER JOIN",
    "joined_table: LEFT JOIN",
    "joined_table: LEFT OUTER JOIN",
    "joined_table: RIGHT JOIN",
    "joined_table: RIGHT OUTER JOIN",
    "joined_table: FULL JOIN",
    "joined_table: FULL OUTER JOIN",
    "joined_table: CROSS JOIN",
    "joined_table: USING",
    "joined_table: ON with a condition on one table",
    "joined_table: a join of a derived table",
    "joined_table: subquery in ON",
    "column ref: qualified, same query",
    "column ref: unqualified, same query",
    "column ref: qualified, resolved one level out",
    "column ref: unqualified, resolved one level out",
    "column ref: qualified, resolved two levels out",
    "column ref: unqualified, resolved two levels out",
    "column ref: qualified, resolved three levels out",
    "column ref: unqualified, resolved three levels out",
    "column ref: a derived table's column",
    "column ref: qualifier an alias named like a table",
    "subquery: scalar",
    "subquery: in the select list",
    "subquery: in the select list of a grouped query",
    "subquery: in HAVING",
    "subquery: FROM a derived table",
    "subquery: a table of a query around, under its own name",
    "subquery: a table of a query around, under an alias",
    "subquery: alias named like a table or alias of a query around",
    "subquery: an aggregate beside a column of a query around",
    "predicate: comparison with a scalar subquery",
    "predicate: scalar subquery on the left",
    "predicate: EXISTS subquery",
    "predicate: IN subquery",
    "predicate: IN value list",
    "predicate: BETWEEN",
    "predicate: LIKE",
    "predicate: quantified comparison ANY",
    "predicate: quantified comparison SOME",
    "predicate: quantified comparison ALL",
    "predicate: comparison with a DATE, TIME or TIMESTAMP literal",
    "predicate: BOOLEAN column = TRUE / FALSE",
    "predicate: a BOOLEAN column as a condition",
    "predicate: NOT over a parenthesised condition",
    "predicate: comparison of an integer column at its type's limits",
    "boolean test: IS TRUE",
    "boolean test: IS NOT FALSE",
    "boolean test: IS FALSE",
    "boolean test: IS NOT TRUE",
    "boolean test: IS UNKNOWN",
    "boolean test: IS NOT UNKNOWN",
    "value: arithmetic",
    "value: concatenation",
    "value: searched CASE",
    "value: simple CASE",
    "value: a memo expression",
    "value: a GUID column",
    "value: LENGTH of a BLOB column",
    "value: CASE choosing between BLOB columns",
    "function: COALESCE of BLOB columns",
    "aggregate: COUNT DISTINCT",
    "aggregate: COUNT(*) of a product past 2^31 rows",
    "function: ABS",
    "function: CAST",
    "function: COALESCE",
    "function: EXTRACT",
    "function: LENGTH",
    "function: POSITION",
    "function: POWER",
    "function: SUBSTRING",
    "function: FLOOR",
    "function: CEIL",
    "function: ROUND",
    "function: SIGN",
    "function: UPPER",
    "function: LOWER",
    "function: TRIM",
    "function: LTRIM",
    "function: RTRIM",
    "integer limits: sum",
    "integer limits: difference",
    "integer limits: product",
    "integer limits: quotient",
    "integer limits: negation",
    "integer limits: CAST to an integer type",
    "integer limits: SUM",
    "statement: INSERT VALUES",
    "statement: INSERT VALUES, a value past its column's type",
    "statement: INSERT SELECT",
    "statement: UPDATE",
    "statement: UPDATE SET a row from a subquery",
    "statement: DELETE",
    "statement: DELETE under an alias",
    "statement: ALTER TABLE ADD",
    "statement: ALTER TABLE RENAME a column",
    "statement: ALTER TABLE DROP",
    "statement: ALTER TABLE MODIFY an integer column to DATE",
    "statement: ALTER TABLE MODIFY to a wider type",
    "statement: UPDATE an added column",
  };
  return all;
}

// SplitMix64: small, and the same sequence on every compiler and library.
class TRandom {
 public:
  // The seed is scrambled first: a state of seed times the step would make every seed's
  // stream the next seed's shifted by one draw, and the seeds would repeat one another.
  explicit TRandom(std::uint64_t seed) : state_(Scramble(seed ^ 0x5DEECE66Dull)) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  static std::uint64_t Scramble(std::uint64_t z) {
    z = (z ^ (z >> 33)) * 0xFF51AFD7ED558CCDull;
    z = (z ^ (z >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return z ^ (z >> 33);
  }
  int Pick(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Chance(int oneIn) { return Pick(oneIn) == 0; }
  template <class T>
  T One(const std::vector<T>& items) { return items[static_cast<std::size_t>(Pick(static_cast<int>(items.size())))]; }

 private:
  std::uint64_t state_;
};

// A piece of SQL in our dialect and in SQLite's.
struct TText {
  std::string Ours, Theirs;
};
TText Same(const std::string& s) { return {s, s}; }
TText operator+(const TText& a, const TText& b) { return {a.Ours + b.Ours, a.Theirs + b.Theirs}; }
TText operator+(const TText& a, const std::string& b) { return {a.Ours + b, a.Theirs + b}; }
TText operator+(const std::string& a, const TText& b) { return {a + b.Ours, a + b.Theirs}; }

// ---------------------------------------------------------------------------------------
// The tables: T1..T5 of one layout (so that any two join, and a subquery may read any of
// them), a few rows each with NULLs and repeats; BIG of 1,300 rows for large products.

// Bound: an integer column that holds its type's limits; only the integer-bounds
// statements do arithmetic on it (where each side evaluates the same rows).
enum class TKind { Int, Real, Text, Date, Time, Stamp, Bool, Blob, Guid, Bound };

struct TColumn {
  const char* Name;
  const char* Type;      // ours
  const char* PeerType;  // SQLite's
  TKind Kind;
  bool Arithmetic;  // small and signed: read by arithmetic
  bool Lob;         // MEMO or BLOB: a plain column is not ordered or grouped
};

const std::vector<TColumn> kColumns = {
    {"K", "INTEGER", "INTEGER", TKind::Int, true, false},  // the row's number, never NULL
    {"A", "INTEGER", "INTEGER", TKind::Int, true, false},
    {"B", "SMALLINT", "INTEGER", TKind::Int, true, false},
    {"C", "LARGEINT", "INTEGER", TKind::Int, false, false},
    {"U", "WORD", "INTEGER", TKind::Int, false, false},
    {"F", "FLOAT", "REAL", TKind::Real, false, false},
    {"Y", "CURRENCY", "REAL", TKind::Real, false, false},
    {"S", "VARCHAR(8)", "TEXT", TKind::Text, false, false},
    {"W", "WIDESTRING(8)", "TEXT", TKind::Text, false, false},
    {"M", "MEMO", "TEXT", TKind::Text, false, true},
    {"D", "DATE", "TEXT", TKind::Date, false, false},
    {"H", "TIME", "TEXT", TKind::Time, false, false},
    {"P", "TIMESTAMP", "TEXT", TKind::Stamp, false, false},
    {"L", "BOOLEAN", "INTEGER", TKind::Bool, false, false},
    {"X", "BLOB", "TEXT", TKind::Blob, false, true},
    {"G", "GUID", "TEXT", TKind::Guid, false, false},
    {"E", "SMALLINT", "INTEGER", TKind::Bound, false, false},
    {"I", "INTEGER", "INTEGER", TKind::Bound, false, false},
    {"J", "LARGEINT", "INTEGER", TKind::Bound, false, false},
    {"N", "WORD", "INTEGER", TKind::Bound, false, false},
    {"O", "BYTE", "INTEGER", TKind::Bound, false, false},
    {"Q", "CARDINAL", "INTEGER", TKind::Bound, false, false},
    {"R", "SHORTINT", "INTEGER", TKind::Bound, false, false},
};

const TColumn& ColumnNamed(const std::string& name) {
  for (const TColumn& c : kColumns)
    if (name == c.Name) return c;
  return kColumns[0];
}

// An integer type of this engine: its width and sign, and the values it holds.
struct TIntType {
  int Bits = 32;
  bool Signed = true;
  __int128 Low() const { return Signed ? -(static_cast<__int128>(1) << (Bits - 1)) : 0; }
  __int128 High() const { return Signed ? (static_cast<__int128>(1) << (Bits - 1)) - 1 : (static_cast<__int128>(1) << Bits) - 1; }
  bool Holds(__int128 v) const { return v >= Low() && v <= High(); }
  const char* Name() const {
    if (Signed) return Bits == 8 ? "SHORTINT" : Bits == 16 ? "SMALLINT" : Bits == 32 ? "INTEGER" : "LARGEINT";
    return Bits == 8 ? "BYTE" : Bits == 16 ? "WORD" : "CARDINAL";
  }
};

TIntType IntTypeOf(const std::string& type) {
  for (int bits : {8, 16, 32, 64})
    for (bool sign : {true, false}) {
      TIntType t{bits, sign};
      if (bits < 64 || sign)
        if (type == t.Name()) return t;
    }
  return {};
}

// The type arithmetic on two integer types is computed in: the wider of two of one sign, and
// the signed type that holds both of a signed and an unsigned one.
TIntType Common(TIntType a, TIntType b) {
  if (a.Signed == b.Signed) return {std::max(a.Bits, b.Bits), a.Signed};
  const TIntType& s = a.Signed ? a : b;
  const TIntType& u = a.Signed ? b : a;
  return {std::min(64, std::max(s.Bits, 2 * u.Bits)), true};
}

// The limits each integer column holds besides small values.
std::vector<std::string> BoundValues(const std::string& column) {
  const TIntType t = IntTypeOf(ColumnNamed(column).Type);
  auto text = [](__int128 v) {
    if (v == -(static_cast<__int128>(1) << 63)) return std::string("-9223372036854775807 - 1");
    return std::to_string(static_cast<long long>(v));
  };
  std::vector<std::string> values = {text(t.Low()), text(t.High()), "0", "1", "7"};
  if (t.Signed) values.push_back("-1");
  if (t.Signed && t.Bits == 16) values.push_back("182");
  if (t.Signed && t.Bits == 32) values.push_back("46341");
  if (t.Signed && t.Bits == 64) values.push_back("3037000500");
  if (!t.Signed && t.Bits == 32) values.push_back("65536");
  return values;
}


// Texts are lower-case words of at least three letters (SUBSTRING from 1 to 3 never gives an
// empty text); a memo also holds one past a short string's 255 bytes.
const std::vector<std::string> kWords = {"abc", "abd", "bca", "cab", "zzz", "aab", "bab", "cca"};
const std::string kLongMemo = std::string(290, 'q') + "long";
const std::vector<std::string> kDates = {"2024-01-02", "1999-12-31", "2000-02-29", "2024-01-03"};
const std::vector<std::string> kTimes = {"10:30:15", "00:00:01", "23:59:59", "12:00:00"};
const std::vector<std::string> kStamps = {"2024-01-02 10:30:15", "1999-12-31 23:59:59", "2000-02-29 00:00:00",
                                          "2024-01-02 10:30:16"};
const std::vector<std::string> kGuids = {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
                                         "{00000000-0000-0000-0000-000000000001}",
                                         "{ABCDEF00-1111-2222-3333-444455556666}"};

TText Quoted(const std::string& s) { return Same("'" + s + "'"); }

// A value of the column for row k.
TText Value(TRandom& r, const TColumn& c, int k) {
  if (std::string(c.Name) == "K") return Same(std::to_string(k));
  if (r.Chance(6)) return Same("NULL");
  switch (c.Kind) {
    case TKind::Int:
      if (std::string(c.Name) == "C") return Same(r.One<std::string>({"0", "3000000000", "-5000000000", "7", "2"}));
      if (std::string(c.Name) == "U") return Same(r.One<std::string>({"0", "1", "3", "65535", "65534"}));
      if (std::string(c.Name) == "B") return Same(std::to_string(r.Pick(6) - 2));
      return Same(std::to_string(r.Pick(5)));
    case TKind::Real:
      if (std::string(c.Name) == "Y") return Same(r.One<std::string>({"0.25", "1.5", "-2.75", "10", "1.5"}));
      return Same(std::to_string(r.Pick(12) - 5) + (r.Chance(2) ? ".5" : ".0"));
    case TKind::Text:
      if (std::string(c.Name) == "M" && r.Chance(5)) return Quoted(kLongMemo);
      return Quoted(r.One(kWords));
    case TKind::Date: {
      const std::string v = r.One(kDates);
      return {"DATE '" + v + "'", "'" + v + "'"};
    }
    case TKind::Time: {
      const std::string v = r.One(kTimes);
      return {"TIME '" + v + "'", "'" + v + "'"};
    }
    case TKind::Stamp: {
      const std::string v = r.One(kStamps);
      return {"TIMESTAMP '" + v + "'", "'" + v + "'"};
    }
    case TKind::Bool: return r.Chance(2) ? TText{"TRUE", "1"} : TText{"FALSE", "0"};
    case TKind::Blob: return Quoted(r.One(kWords) + "blob");
    case TKind::Guid: return Quoted(r.One(kGuids));
    case TKind::Bound: return Same(r.One(BoundValues(c.Name)));
  }
  return Same("NULL");
}

// ---------------------------------------------------------------------------------------
// The three databases and how a statement is compared on them.

std::string Cell(std::string cell) { return cell.empty() ? "null" : TSQLite::Normal(cell); }

// A result's rows (TSQLDatabase::RunRows) as rows of normal cells; "error N" stays as it is.
Rows Split(const Rows& result) {
  if (result.size() == 1 && result[0].rfind("error ", 0) == 0) return result;
  Rows rows;
  for (const std::string& row : result) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
      const std::size_t bar = row.find('|', at);
      out += (at ? "|" : "") + Cell(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    rows.push_back(out);
  }
  return rows;
}

// Integer arithmetic for SQLite in this engine's types: vx_add(a, b, low, high) and vx_sub,
// vx_mul, vx_div, vx_neg(a, low, high), vx_cast(a, low, high) fail with "integer overflow"
// where the result is past the limits of the type the engine computes it in (SQLite would
// give a 64-bit number, or a REAL past those).
void Checked(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(context);
  const char op = static_cast<const char*>(sqlite3_user_data(context))[0];
  const __int128 a = sqlite3_value_int64(argv[0]);
  const __int128 b = argc == 4 ? sqlite3_value_int64(argv[1]) : 0;
  const __int128 low = sqlite3_value_int64(argv[argc - 2]), high = sqlite3_value_int64(argv[argc - 1]);
  __int128 v = a;
  switch (op) {
    case '+': v = a + b; break;
    case '-': v = a - b; break;
    case '*': v = a * b; break;
    case '/': v = a / b; break;  // (divisors are non-zero constants)
    case 'n': v = -a; break;
    default: break;
  }
  if (v < low || v > high) return sqlite3_result_error(context, "integer overflow", -1);
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(v));
}

// SUM for SQLite as the engine computes it: whole numbers summed exactly, "integer overflow"
// only where the end result is past 64 bits (SQLite's own sum fails where a running sum
// passes the edge, so its answer would hang on the order the rows come in).
struct TExactSum {
  // SQLite aligns an aggregate's context to 8 bytes, not the 16 of a 128-bit number: kept as
  // bytes, copied out and in.
  unsigned char Whole[sizeof(__int128)];
  double Real = 0;
  bool Any = false, AnyReal = false;
};

void ExactSumStep(sqlite3_context* context, int, sqlite3_value** argv) {
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return;
  auto* s = static_cast<TExactSum*>(sqlite3_aggregate_context(context, sizeof(TExactSum)));
  if (s == nullptr) return sqlite3_result_error_nomem(context);
  s->Any = true;
  // Reals summed in the rows' order as SQLite sums them.
  s->Real += sqlite3_value_double(argv[0]);
  if (type == SQLITE_INTEGER) {
    __int128 whole;
    std::memcpy(&whole, s->Whole, sizeof whole);
    whole += sqlite3_value_int64(argv[0]);
    std::memcpy(s->Whole, &whole, sizeof whole);
  } else {
    s->AnyReal = true;
  }
}

void ExactSumFinal(sqlite3_context* context) {
  auto* s = static_cast<TExactSum*>(sqlite3_aggregate_context(context, 0));
  if (s == nullptr || !s->Any) return sqlite3_result_null(context);
  if (s->AnyReal) return sqlite3_result_double(context, s->Real);
  __int128 whole;
  std::memcpy(&whole, s->Whole, sizeof whole);
  if (whole < std::numeric_limits<std::int64_t>::min() || whole > std::numeric_limits<std::int64_t>::max())
    return sqlite3_result_error(context, "integer overflow", -1);
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(whole));
}

// The in-memory database, a database file and SQLite, holding the same tables.
class TEngines {
 public:
  TEngines() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-generator-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    {
      TABSLocalSession creator;
      creator.DatabaseName = "GENERATOR";
      creator.DatabaseFileName = dir_ + "/g.abs";
      creator.CreateDatabase();
    }
    file = std::make_unique<TSQLFileConnection>(dir_ + "/g.abs", "GENERATOR");
    peer.Exec("PRAGMA case_sensitive_like = ON");
    static const char* const ops[][2] = {{"vx_add", "+"}, {"vx_sub", "-"}, {"vx_mul", "*"}, {"vx_div", "/"}};
    for (const auto& f : ops)
      sqlite3_create_function(peer.Handle(), f[0], 4, SQLITE_UTF8, const_cast<char*>(f[1]), Checked, nullptr, nullptr);
    sqlite3_create_function(peer.Handle(), "vx_neg", 3, SQLITE_UTF8, const_cast<char*>("n"), Checked, nullptr, nullptr);
    sqlite3_create_function(peer.Handle(), "vx_cast", 3, SQLITE_UTF8, const_cast<char*>("c"), Checked, nullptr, nullptr);
    sqlite3_create_function(peer.Handle(), "sum", 1, SQLITE_UTF8, nullptr, nullptr, ExactSumStep, ExactSumFinal);
  }
  ~TEngines() {
    file.reset();
    DeleteFile(dir_ + "/g.abs");
    RemoveDir(dir_);
  }
  // A statement that changes data, on all three; false (with a test failure) if one refuses.
  bool Exec(const TText& sql) {
    const std::string m = memory.Run(sql.Ours), f = file->Run(sql.Ours);
    if (m != "-" || f != "-") {
      ADD_FAILURE() << sql.Ours << "\n memory: " << m << " " << memory.lastMessage << "\n file: " << f << " "
                    << file->message;
      return false;
    }
    peer.Exec(sql.Theirs);
    return true;
  }

  // A statement's answer on each of ours; an exception other than the engine's is an error
  // too (shown with its text).
  std::string RunMemory(const std::string& sql) {
    try {
      const std::string out = memory.Run(sql);
      return out.rfind("error ", 0) == 0 ? out + " " + memory.lastMessage.c_str() : out;
    } catch (const std::exception& x) {
      return std::string("error (exception) ") + x.what();
    }
  }
  std::string RunFile(const std::string& sql) {
    try {
      const std::string out = file->Run(sql);
      return out.rfind("error ", 0) == 0 ? out + " " + file->message : out;
    } catch (const std::exception& x) {
      return std::string("error (exception) ") + x.what();
    }
  }
  // A query's rows on each of ours, one by one: a row of one empty text is a row here, where
  // the rows as one text would show it as none.
  Rows RowsMemory(const std::string& sql) {
    try {
      Rows out = memory.RunRows(sql);
      if (out.size() == 1 && out[0].rfind("error ", 0) == 0) out[0] += std::string(" ") + memory.lastMessage.c_str();
      return out;
    } catch (const std::exception& x) {
      return {std::string("error (exception) ") + x.what()};
    }
  }
  Rows RowsFile(const std::string& sql) {
    try {
      Rows out = file->RunRows(sql);
      if (out.size() == 1 && out[0].rfind("error ", 0) == 0) out[0] += " " + file->message;
      return out;
    } catch (const std::exception& x) {
      return {std::string("error (exception) ") + x.what()};
    }
  }

  TSQLDatabase memory;
  std::unique_ptr<TSQLFileConnection> file;
  TSQLite peer;
  std::vector<std::pair<std::string, std::string>> script;  // (table, statement that filled it), ours

 private:
  std::string dir_;
};

// ---------------------------------------------------------------------------------------
// The grammar.

// A table or derived table of a FROM list: the name it is read under is its alias, or a
// table's own name (a derived table without an alias has none: its columns are read
// unqualified). A table has every column; a derived table the ones its select list names.
struct TRef {
  std::string Table, Alias;
  TText Derived;                     // the derived table's query expression
  std::vector<std::string> Columns;  // of a derived table
  bool Padded = false;               // a derived table whose K an outer join inside may pad
  std::string Name() const { return Alias.empty() ? Table : Alias; }
  bool IsDerived() const { return !Derived.Ours.empty(); }
  bool Has(const std::string& column) const {
    return !IsDerived() || std::find(Columns.begin(), Columns.end(), column) != Columns.end();
  }
  TText Text() const {
    const std::string alias = Alias.empty() ? "" : (AliasAs ? " AS " : " ") + Alias;
    return IsDerived() ? "(" + Derived + ")" + alias : Same(Table + alias);
  }
  bool AliasAs = false;
};

// One query level: the tables its FROM exposes; when grouped, the columns that may be read
// outside an aggregate (qualified names).
struct TScope {
  std::vector<TRef> Refs;
  bool Grouped = false;
  bool Outer = false;  // an outer join pads a table of the FROM with NULLs (K too)
  std::vector<std::pair<std::string, std::string>> Keys;  // (qualifier, column)
  std::vector<TRef> Hidden;  // of the FROM, but not to be read (an ON reads its join's tables)
};

// An expression with what the comparison needs to know of it.
struct TExpr {
  TText Text;
  bool Nullable = true;
  bool Lower = true;    // a text of lower-case letters only (ordered alike by both)
  bool Letters = true;  // a text of letters only, of either case (LOWER makes it Lower)
  int MinLength = 3;    // of a text
  bool FromMemo = false;
};

// A select-list item.
struct TItem {
  TText Expr;
  bool OrderSafe = true;  // both order it alike
  bool Lob = false;       // a plain MEMO or BLOB column
  int Family = 0;         // 0 number, 1 text, 2 other: set operations pair like with like
  std::string Alias;      // given when the item joins its list, kept while the list is cut down
};
TItem Of(const TText& expr, int family = 0) {
  TItem item;
  item.Expr = expr;
  item.Family = family;
  return item;
}

struct TSelect {
  bool Distinct = false;
  int Top = 0, Start = 0;
  std::vector<TItem> Items;
  TText From;
  std::vector<TText> Where, Having;
  std::vector<std::string> GroupBy;
};

// A statement: one SELECT or several joined by set operations, and its ORDER BY.
struct TStatement {
  std::vector<TSelect> Members;
  std::vector<std::string> Operations;  // between members
  std::vector<std::string> OrderBy;     // positions, with " DESC"
  TText Fixed;                          // a statement made whole (a large product)
  bool Unordered = false;               // compared as a multiset whatever its ORDER BY
  bool Count = false;                   // one COUNT(*), which may be past INTEGER's range
};

// Whether an expression reads the column of a one-letter name (qualified or not).
bool MentionsColumn(const std::string& text, char name) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    if ((at == 0 || !word(text[at - 1])) && (at + 1 == text.size() || !word(text[at + 1]))) return true;
  return false;
}

// Whether an expression names a column of a one-letter name without a qualifier.
bool MentionsUnqualified(const std::string& text, char name) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    if ((at == 0 || !word(text[at - 1])) && (at + 1 == text.size() || !word(text[at + 1]))) return true;
  return false;
}

// Whether an expression reads the memo column M.
bool MentionsMemo(const std::string& text) { return MentionsColumn(text, 'M'); }

// Whether an expression is a MEMO or BLOB column as it is.
bool IsPlainLob(const std::string& text) {
  const std::string name = text.substr(text.find('.') == std::string::npos ? 0 : text.find('.') + 1);
  return name.find_first_of(" (") == std::string::npos && ColumnNamed(name).Lob;
}

std::string Alias(std::size_t i) { return "C" + std::to_string(i + 1); }

TText Render(const TSelect& s, const std::vector<std::string>& orderBy, bool last) {
  TText out = Same(std::string("SELECT ") + (s.Distinct ? "DISTINCT " : ""));
  if (s.Top > 0) out.Ours += "TOP " + std::to_string(s.Top) + (s.Start > 0 ? ", " + std::to_string(s.Start) : "") + " ";
  for (std::size_t i = 0; i < s.Items.size(); ++i)
    out = out + (i ? ", " : "") + s.Items[i].Expr + " AS " + (s.Items[i].Alias.empty() ? Alias(i) : s.Items[i].Alias);
  out = out + " FROM " + s.From;
  for (std::size_t i = 0; i < s.Where.size(); ++i) out = out + (i ? " AND " : " WHERE ") + s.Where[i];
  for (std::size_t i = 0; i < s.GroupBy.size(); ++i) out = out + (i ? ", " : " GROUP BY ") + s.GroupBy[i];
  for (std::size_t i = 0; i < s.Having.size(); ++i) out = out + (i ? " AND " : " HAVING ") + s.Having[i];
  if (last)
    for (std::size_t i = 0; i < orderBy.size(); ++i) out = out + (i ? ", " : " ORDER BY ") + orderBy[i];
  if (s.Top > 0) out.Theirs += " LIMIT " + std::to_string(s.Top) + (s.Start > 0 ? " OFFSET " + std::to_string(s.Start - 1) : "");
  return out;
}

TText Render(const TStatement& st) {
  if (!st.Fixed.Ours.empty()) return st.Fixed;
  TText out;
  for (std::size_t i = 0; i < st.Members.size(); ++i) {
    if (i) out = out + " " + st.Operations[i - 1] + " ";
    out = out + Render(st.Members[i], st.OrderBy, i + 1 == st.Members.size());
  }
  return out;
}

// Whether the statement's order is total over rows both order alike: then it is compared in
// order.
bool Ordered(const TStatement& st) {
  if (st.Unordered || st.OrderBy.empty() || !st.Fixed.Ours.empty()) return false;
  const TSelect& first = st.Members[0];
  std::set<std::size_t> positions;
  for (const std::string& o : st.OrderBy) positions.insert(static_cast<std::size_t>(std::atoi(o.c_str())));
  for (std::size_t i = 0; i < first.Items.size(); ++i)
    if (!positions.count(i + 1)) return false;
  for (const TSelect& s : st.Members)
    for (const TItem& item : s.Items)
      if (!item.OrderSafe) return false;
  return true;
}

// Queries nest this deep: a subquery in a subquery in a subquery.
constexpr std::size_t kDeepest = 4;

class TGenerator {
 public:
  explicit TGenerator(unsigned seed) : r_(seed) { scopes_.reserve(8); }
  TRandom& Random() { return r_; }
  std::set<std::string>& Shapes() { return shapes_; }

  // The tables of this seed, on all three.
  bool MakeTables(TEngines& e) {
    for (int t = 1; t <= 5; ++t) {
      const std::string name = "T" + std::to_string(t);
      TText create = Same("CREATE TABLE " + name + " (");
      for (std::size_t i = 0; i < kColumns.size(); ++i)
        create = create + (i ? ", " : "") + TText{std::string(kColumns[i].Name) + " " + kColumns[i].Type,
                                                  std::string(kColumns[i].Name) + " " + kColumns[i].PeerType};
      create = create + ")";
      if (!e.Exec(create)) return false;
      e.script.push_back({name, create.Ours});
      const int rows = 3 + r_.Pick(6);
      rows_[name] = rows;
      TText insert = Same("INSERT INTO " + name + " VALUES ");
      for (int k = 1; k <= rows; ++k) {
        insert = insert + (k > 1 ? ", (" : "(");
        for (std::size_t i = 0; i < kColumns.size(); ++i) insert = insert + (i ? ", " : "") + Value(r_, kColumns[i], k);
        insert = insert + ")";
      }
      if (!e.Exec(insert)) return false;
      e.script.push_back({name, insert.Ours});
    }
    // BIG: 1,300 rows, so that three of them make 2,197,000,000.
    if (!e.Exec(Same("CREATE TABLE BIG (K INTEGER, A INTEGER)"))) return false;
    std::string insert = "INSERT INTO BIG VALUES ";
    for (int k = 1; k <= 1300; ++k) insert += (k > 1 ? ", (" : "(") + std::to_string(k) + ", " + std::to_string(k % 50) + ")";
    e.script.push_back({"BIG", "CREATE TABLE BIG (K INTEGER, A INTEGER)"});
    e.script.push_back({"BIG", "INSERT INTO BIG VALUES (k, k % 50) for k = 1..1300"});
    return e.Exec(Same(insert));
  }

  // One statement.
  TStatement Statement() {
    shapes_.clear();
    scopes_.clear();
    chain_.clear();
    TStatement st;
    const int kind = r_.Pick(20);
    if (kind == 0) return LargeProduct();
    if (kind <= 2) return SetOperation();
    if (kind == 3) return BoundQuery();
    st.Members.push_back(kind <= 7 ? Grouped() : Plain());
    Order(st);
    return st;
  }

 private:
  void Note(const std::string& shape) {
    static const std::set<std::string> known(Productions().begin(), Productions().end());
    if (!known.count(shape)) ADD_FAILURE() << "a production not in Productions(): " << shape;
    shapes_.insert(shape);
  }

  // --- names ---

  std::string Table() { return "T" + std::to_string(1 + r_.Pick(5)); }

  // A column of a kind from the scopes: mostly the innermost, sometimes an outer one (a
  // correlation, at any level out). Unqualified where the name finds that column alone.
  TExpr Column(TKind kind, bool arithmetic = false, bool allowLob = true) {
    std::vector<const TColumn*> columns;
    for (const TColumn& c : kColumns)
      if (c.Kind == kind && (!arithmetic || c.Arithmetic) && (allowLob || !c.Lob)) columns.push_back(&c);
    std::size_t level = scopes_.size() - 1;
    if (level > minOuter_ && !innerOnly_ && r_.Chance(4))
      level = minOuter_ + static_cast<std::size_t>(r_.Pick(static_cast<int>(level - minOuter_)));
    return ColumnAt(level, columns);
  }

  // Whether a qualifier of a level is seen from the innermost query: no nearer query exposes
  // a table or derived table under that name.
  bool Reachable(std::size_t level, const std::string& name) const {
    if (name.empty()) return false;
    for (std::size_t l = level + 1; l < scopes_.size(); ++l)
      for (const TRef& ref : scopes_[l].Refs)
        if (ref.Name() == name) return false;
    return true;
  }

  // Whether an unqualified name read in the innermost query finds ref's column of that
  // level: no nearer query exposes the name, nor another reference of that level.
  bool Unambiguous(std::size_t level, const TRef& ref, const std::string& column) const {
    for (std::size_t l = level + 1; l < scopes_.size(); ++l)
      for (const TRef& other : scopes_[l].Refs)
        if (other.Has(column)) return false;
    for (const TRef& other : scopes_[level].Refs)
      if (&other != &ref && other.Has(column)) return false;
    for (const TRef& other : scopes_[level].Hidden)
      if (other.Name() != ref.Name() && other.Has(column)) return false;
    return true;
  }

  const TRef* RefNamed(std::size_t level, const std::string& name) const {
    for (const TRef& ref : scopes_[level].Refs)
      if (ref.Name() == name) return &ref;
    return nullptr;
  }

  TExpr ColumnAt(std::size_t level, const std::vector<const TColumn*>& columns) {
    const TScope& scope = scopes_[level];
    const bool inner = level + 1 == scopes_.size();
    // (reference, column, may be written unqualified, must be)
    struct TChoice {
      const TRef* Ref;
      std::string Name;
      bool Bare, OnlyBare;
    };
    std::vector<TChoice> choices;
    auto consider = [&](const TRef* ref, const std::string& name) {
      if (ref == nullptr || !ref->Has(name)) return;
      const bool bare = Unambiguous(level, *ref, name);
      const bool qualified = inner ? !ref->Name().empty() : Reachable(level, ref->Name());
      if (bare || qualified) choices.push_back({ref, name, bare, !qualified});
    };
    if (scope.Grouped) {
      for (const auto& key : scope.Keys)
        for (const TColumn* c : columns)
          if (key.second == c->Name) consider(RefNamed(level, key.first), key.second);
    } else {
      for (const TRef& ref : scope.Refs)
        for (const TColumn* c : columns) consider(&ref, c->Name);
    }
    if (choices.empty()) {
      fellBack_ = true;
      return !inner ? ColumnAt(scopes_.size() - 1, columns) : Literal(*columns[0]);
    }
    const TChoice& choice = r_.One(choices);
    const bool bare = choice.OnlyBare || (choice.Bare && r_.Chance(inner ? 3 : 2));
    const std::size_t out = scopes_.size() - 1 - level;
    static const char* const levels[] = {"same query", "resolved one level out", "resolved two levels out",
                                         "resolved three levels out"};
    Note(std::string("column ref: ") + (bare ? "unqualified, " : "qualified, ") + levels[std::min<std::size_t>(out, 3)]);
    if (choice.Ref->IsDerived()) Note("column ref: a derived table's column");
    if (!bare && choice.Ref->Alias.size() == 2 && choice.Ref->Alias[0] == 'T') Note("column ref: qualifier an alias named like a table");
    TExpr e;
    e.Text = Same(bare ? choice.Name : choice.Ref->Name() + "." + choice.Name);
    e.Nullable = choice.Name != "K";
    e.FromMemo = choice.Name == "M";
    return e;
  }

  TExpr Literal(const TColumn& c) {
    TExpr e;
    e.Nullable = false;
    switch (c.Kind) {
      case TKind::Int: e.Text = Same(std::to_string(r_.Pick(5))); break;
      case TKind::Real: e.Text = Same(std::to_string(r_.Pick(6) - 2) + ".5"); break;
      case TKind::Date: {
        const std::string v = r_.One(kDates);
        e.Text = {"DATE '" + v + "'", "'" + v + "'"};
        break;
      }
      case TKind::Time: {
        const std::string v = r_.One(kTimes);
        e.Text = {"TIME '" + v + "'", "'" + v + "'"};
        break;
      }
      case TKind::Stamp: {
        const std::string v = r_.One(kStamps);
        e.Text = {"TIMESTAMP '" + v + "'", "'" + v + "'"};
        break;
      }
      // (TRUE = TRUE reads TRUE as a whole condition here: a Boolean value that is no literal)
      case TKind::Bool: e.Text = r_.Chance(2) ? TText{"CASE WHEN 1 = 1 THEN TRUE END", "1"} : TText{"CASE WHEN 1 = 1 THEN FALSE END", "0"}; break;
      case TKind::Guid: e.Text = Quoted(r_.One(kGuids)); break;
      case TKind::Bound: e.Text = Same(std::to_string(r_.Pick(5))); break;
      default: e.Text = Quoted(r_.One(kWords)); break;
    }
    return e;
  }

  // --- values ---

  TExpr Int(int depth) {
    if (depth <= 0 || r_.Chance(3)) {
      if (r_.Chance(4)) return Literal(kColumns[1]);
      return Column(TKind::Int, depth > -1 && r_.Chance(2), false);
    }
    TExpr e;
    switch (r_.Pick(14)) {
      case 0: case 1: {
        TExpr a = Arith(depth - 1), b = Arith(depth - 1);
        e.Text = "(" + a.Text + (r_.Chance(2) ? " + " : " - ") + b.Text + ")";
        e.Nullable = a.Nullable || b.Nullable;
        Note("value: arithmetic");
        return e;
      }
      case 2: {
        TExpr a = Arith(depth - 1);
        e.Text = "(" + a.Text + (r_.Chance(2) ? " * " : " / ") + std::to_string(1 + r_.Pick(3)) + ")";
        e.Nullable = a.Nullable;
        Note("value: arithmetic");
        return e;
      }
      case 3: {
        TExpr a = Arith(depth - 1);
        e.Text = "ABS(" + a.Text + ")";
        e.Nullable = a.Nullable;
        Note("function: ABS");
        return e;
      }
      case 4: {
        TExpr a = Int(depth - 1);
        e.Text = "COALESCE(" + a.Text + ", " + std::to_string(r_.Pick(4)) + ")";
        e.Nullable = false;
        Note("function: COALESCE");
        return e;
      }
      case 5: {
        TExpr t = Text(depth - 1);
        e.Text = {"LENGTH(" + t.Text.Ours + ")", "COALESCE(LENGTH(" + t.Text.Theirs + "), 0)"};
        e.Nullable = false;
        Note("function: LENGTH");
        return e;
      }
      case 6: {
        TExpr t = Text(depth - 1);
        const std::string what = r_.One<std::string>({"'b'", "'ab'", "'c'"});
        e.Text = {"POSITION(" + what + " IN " + t.Text.Ours + ")", "COALESCE(instr(" + t.Text.Theirs + ", " + what + "), 0)"};
        e.Nullable = false;
        Note("function: POSITION");
        return e;
      }
      case 7: {
        static const std::vector<std::pair<TKind, std::vector<std::pair<const char*, const char*>>>> parts = {
            {TKind::Date, {{"YEAR", "%Y"}, {"MONTH", "%m"}, {"DAY", "%d"}}},
            {TKind::Time, {{"HOUR", "%H"}, {"MINUTE", "%M"}, {"SECOND", "%S"}}},
            {TKind::Stamp, {{"YEAR", "%Y"}, {"DAY", "%d"}, {"MINUTE", "%M"}, {"SECOND", "%S"}}}};
        const auto& p = r_.One(parts);
        const auto& part = r_.One(p.second);
        TExpr c = Column(p.first);
        e.Text = {std::string("EXTRACT(") + part.first + " FROM " + c.Text.Ours + ")",
                  std::string("CAST(strftime('") + part.second + "', " + c.Text.Theirs + ") AS INTEGER)"};
        Note("function: EXTRACT");
        return e;
      }
      case 8: {
        TText c = CaseCondition(depth - 1);
        TExpr a = Int(depth - 1), b = Int(depth - 1);
        e.Text = "CASE WHEN " + c + " THEN " + a.Text + " ELSE " + b.Text + " END";
        Note("value: searched CASE");
        return e;
      }
      case 9: {
        TExpr v = Column(TKind::Int, true, false);
        TExpr a = Int(depth - 1), b = Int(depth - 1);
        const std::string k1 = std::to_string(r_.Pick(4)), k2 = std::to_string(r_.Pick(4));
        e.Text = "CASE " + v.Text + " WHEN " + k1 + " THEN " + a.Text + " WHEN " + k2 + " THEN " + b.Text +
                 (r_.Chance(2) ? TText() : " ELSE " + Int(depth - 1).Text) + " END";
        Note("value: simple CASE");
        return e;
      }
      case 10: {
        TExpr b = Column(TKind::Bool);
        e.Text = "CASE WHEN " + b.Text + TText{" = TRUE", " = 1"} + " THEN 1 WHEN " + b.Text + TText{" = FALSE", " = 0"} +
                 " THEN 0 END";
        Note("predicate: BOOLEAN column = TRUE / FALSE");
        return e;
      }
      case 11: {
        TExpr f = Real(depth - 1);
        // (SQLite's INTEGER is 64 bits wide, ours 32: what reads the LARGEINT column is cast
        // to LARGEINT here, where a value past INTEGER is refused)
        const char* target = MentionsColumn(f.Text.Ours, 'C') ? " AS LARGEINT)" : " AS INTEGER)";
        e.Text = {"CAST(" + f.Text.Ours + target, "CAST(" + f.Text.Theirs + " AS INTEGER)"};
        e.Nullable = f.Nullable;
        Note("function: CAST");
        return e;
      }
      case 12: {
        TExpr b = Column(TKind::Blob);
        TText blob = b.Text;
        // COALESCE and CASE give a BLOB as they give any other type
        switch (r_.Pick(3)) {
          case 1:
            blob = "COALESCE(" + b.Text + ", " + Column(TKind::Blob).Text + ")";
            Note("function: COALESCE of BLOB columns");
            break;
          case 2:
            blob = "CASE WHEN " + b.Text + " IS NULL THEN " + Column(TKind::Blob).Text + " ELSE " + b.Text + " END";
            Note("value: CASE choosing between BLOB columns");
            break;
          default: break;
        }
        e.Text = {"LENGTH(" + blob.Ours + ")", "COALESCE(LENGTH(" + blob.Theirs + "), 0)"};
        e.Nullable = false;
        Note("value: LENGTH of a BLOB column");
        return e;
      }
      default: return Scalar(depth, 0);
    }
  }

  // An integer expression arithmetic may read: small signed columns and constants.
  TExpr Arith(int depth) {
    if (depth <= 0 || r_.Chance(2)) return r_.Chance(3) ? Literal(kColumns[1]) : Column(TKind::Int, true, false);
    TExpr a = Arith(depth - 1);
    TExpr e;
    e.Text = r_.Chance(2) ? "-(" + a.Text + ")" : "(" + a.Text + " + " + Arith(depth - 1).Text + ")";
    e.Nullable = true;
    return e;
  }

  TExpr Real(int depth) {
    TExpr e;
    if (depth <= 0 || r_.Chance(3)) return r_.Chance(4) ? Literal(kColumns[5]) : Column(TKind::Real);
    switch (r_.Pick(7)) {
      case 0: {
        TExpr a = Safe(Real(depth - 1)), b = r_.Chance(2) ? Real(depth - 1) : Int(depth - 1);
        const std::string sign = r_.One<std::string>({" + ", " - ", " * "});
        // (CURRENCY keeps four decimals here: a product that reads one is taken in FLOAT)
        if (sign == " * ")
          for (TExpr* x : {&a, &b})
            if (MentionsColumn(x->Text.Ours, 'Y'))
              x->Text = {"CAST(" + x->Text.Ours + " AS FLOAT)", "CAST(" + x->Text.Theirs + " AS REAL)"};
        e.Text = "(" + a.Text + sign + b.Text + ")";
        Note("value: arithmetic");
        return e;
      }
      case 1: {
        TExpr a = Safe(Real(depth - 1));
        // (CURRENCY keeps four decimals here: a quotient of one is taken as a FLOAT)
        if (MentionsColumn(a.Text.Ours, 'Y'))
          a.Text = {"CAST(" + a.Text.Ours + " AS FLOAT)", "CAST(" + a.Text.Theirs + " AS REAL)"};
        e.Text = "(" + a.Text + " / " + r_.One<std::string>({"2", "4", "0.5"}) + ")";
        Note("value: arithmetic");
        return e;
      }
      case 2: {
        // (F holds halves: plus a quarter they never meet a tie)
        TExpr a = ColumnAt(scopes_.size() - 1, {&ColumnNamed("F")});
        const std::string f = r_.One<std::string>({"FLOOR", "CEIL", "ROUND", "SIGN", "ABS"});
        // (An integer here, a REAL in SQLite: made a FLOAT by adding 0.0.)
        e.Text = "(" + f + "(COALESCE(" + a.Text + ", 1.5) + 0.25) + 0.0)";
        e.Nullable = false;
        Note("function: " + f);
        return e;
      }
      case 3: {
        TExpr a = Arith(depth - 1);
        e.Text = {"POWER(COALESCE(" + a.Text.Ours + ", 2), 2)", "POWER(COALESCE(" + a.Text.Theirs + ", 2), 2)"};
        e.Nullable = false;
        Note("function: POWER");
        return e;
      }
      case 4: {
        TExpr a = Int(depth - 1);
        e.Text = {"CAST(" + a.Text.Ours + " AS FLOAT)", "CAST(" + a.Text.Theirs + " AS REAL)"};
        Note("function: CAST");
        return e;
      }
      case 5: {
        TExpr a = Real(depth - 1);
        e.Text = "COALESCE(" + a.Text + ", " + Literal(kColumns[5]).Text + ")";
        e.Nullable = false;
        Note("function: COALESCE");
        return e;
      }
      default: return Scalar(depth, 1);
    }
  }

  TExpr Text(int depth) {
    TExpr e;
    if (depth <= 0 || r_.Chance(3)) return r_.Chance(5) ? Literal(kColumns[7]) : Column(TKind::Text);
    switch (r_.Pick(11)) {
      case 0: case 1: {
        TExpr a = Text(depth - 1);
        const int from = 1 + r_.Pick(std::min(3, a.MinLength));
        const bool length = r_.Chance(2);
        const int count = 1 + r_.Pick(4);
        e = a;
        e.Text = {"SUBSTRING(" + a.Text.Ours + " FROM " + std::to_string(from) +
                      (length ? " FOR " + std::to_string(count) : "") + ")",
                  "substr(" + a.Text.Theirs + ", " + std::to_string(from) + (length ? ", " + std::to_string(count) : "") + ")"};
        e.MinLength = std::max(1, std::min(length ? count : 99, a.MinLength - from + 1));
        Note("function: SUBSTRING");
        return e;
      }
      case 2: {
        TExpr a = Text(depth - 1);
        const std::string f = r_.One<std::string>({"UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM"});
        e = a;
        e.Text = f + "(" + a.Text + ")";
        if (f == "UPPER") e.Lower = false;
        // (a lower-cased GUID or number still holds braces, digits and signs, which the two
        // order apart)
        if (f == "LOWER") e.Lower = a.Letters;
        Note("function: " + f);
        return e;
      }
      case 3: case 4: {
        TExpr a = Text(depth - 1), b = r_.Chance(2) ? Text(depth - 1) : Literal(kColumns[7]);
        e.Text = "COALESCE(" + a.Text + ", " + b.Text + ")";
        e.Nullable = a.Nullable && b.Nullable;
        e.Lower = a.Lower && b.Lower;
        e.Letters = a.Letters && b.Letters;
        e.MinLength = std::min(a.MinLength, b.MinLength);
        e.FromMemo = a.FromMemo || b.FromMemo;
        Note("function: COALESCE");
        return e;
      }
      case 5: case 6: {
        TExpr a = NonNullText(depth - 1), b = NonNullText(depth - 1);
        e.Text = "(" + a.Text + " || " + b.Text + ")";
        e.Nullable = false;
        e.Lower = a.Lower && b.Lower;
        e.Letters = a.Letters && b.Letters;
        e.MinLength = a.MinLength + b.MinLength;
        e.FromMemo = a.FromMemo || b.FromMemo;
        Note("value: concatenation");
        return e;
      }
      case 7: {
        TText c = CaseCondition(depth - 1);
        TExpr a = Text(depth - 1), b = Text(depth - 1);
        e.Text = "CASE WHEN " + c + " THEN " + a.Text + " ELSE " + b.Text + " END";
        e.Lower = a.Lower && b.Lower;
        e.Letters = a.Letters && b.Letters;
        e.MinLength = std::min(a.MinLength, b.MinLength);
        e.FromMemo = a.FromMemo || b.FromMemo;
        Note("value: searched CASE");
        return e;
      }
      case 8: {
        TExpr a = Int(depth - 1);
        e.Text = {"CAST(" + a.Text.Ours + " AS VARCHAR(12))", "CAST(" + a.Text.Theirs + " AS TEXT)"};
        e.Lower = e.Letters = false;  // digits and signs: not ordered alike
        e.MinLength = 1;
        Note("function: CAST");
        return e;
      }
      case 9: {
        TExpr g = Column(TKind::Guid);
        e.Text = "LOWER(" + g.Text + ")";
        e.Lower = e.Letters = false;
        Note("value: a GUID column");
        return e;
      }
      default: {
        // The memo the known faults of ordering and grouping read.
        TExpr m = ColumnAt(scopes_.size() - 1, {&ColumnNamed("M")});
        if (scopes_.back().Grouped) return Text(depth - 1);
        e = m;
        switch (r_.Pick(3)) {
          case 0:
            e.Text = {"SUBSTRING(" + m.Text.Ours + " FROM 2)", "substr(" + m.Text.Theirs + ", 2)"};
            // One character shorter: a SUBSTRING around it must not run past its end.
            e.MinLength = std::max(1, m.MinLength - 1);
            break;
          case 1: e.Text = "COALESCE(" + m.Text + ", 'none')", e.Nullable = false; break;
          default:
            e.Text = {m.Text.Ours + " || 'x'", "COALESCE(" + m.Text.Theirs + ", '') || 'x'"};
            e.Nullable = false;
            e.MinLength = 1;
            break;
        }
        Note("value: a memo expression");
        return e;
      }
    }
  }

  // A number that may open a parenthesised expression: a parenthesis right before a scalar
  // subquery is taken as the subquery's own here (((SELECT ...) / 4) is refused).
  static TExpr Safe(TExpr e) {
    if (e.Text.Ours.rfind("(SELECT", 0) == 0) e.Text = "0 + " + e.Text;
    return e;
  }

  // Whether an expression reads K (never NULL in a table) of a table an outer join pads.
  bool Padded(const TExpr& e) const {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const std::string& text = e.Text.Ours;
    for (const TScope& scope : scopes_) {
      if (!scope.Outer) continue;
      // (K unqualified, of a table of this query or of one around)
      for (std::size_t at = text.find('K'); at != std::string::npos; at = text.find('K', at + 1))
        if ((at == 0 || (!word(text[at - 1]) && text[at - 1] != '.')) && (at + 1 == text.size() || !word(text[at + 1])))
          return true;
      for (const TRef& ref : scope.Refs) {
        const std::string name = ref.Name() + ".K";
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
          if ((at == 0 || !word(text[at - 1])) && (at + name.size() == text.size() || !word(text[at + name.size()])))
            return true;
      }
    }
    return false;
  }

  TExpr NonNullText(int depth) {
    TExpr a = Text(depth);
    if (!a.Nullable) return a;
    const std::string word = r_.One(kWords);
    a.Text = "COALESCE(" + a.Text + ", '" + word + "')";
    a.Nullable = false;
    return a;
  }

  // --- conditions ---

  // A condition that is never NULL here (comparisons and NULL tests), for CASE.
  TText CaseCondition(int depth) {
    switch (r_.Pick(4)) {
      case 0: return Column(TKind::Int).Text + " " + r_.One<std::string>({"=", "<", ">=", "<>"}) + " " + std::to_string(r_.Pick(4));
      case 1: return Column(TKind::Real).Text + " > " + Literal(kColumns[5]).Text;
      case 2: return Column(r_.Chance(2) ? TKind::Text : TKind::Date).Text + r_.One<std::string>({" IS NULL", " IS NOT NULL"});
      default: {
        TExpr a = Int(depth), b = Int(depth);
        return a.Text + " " + r_.One<std::string>({"=", "<", ">"}) + " " + b.Text;
      }
    }
  }

  // A condition: WHERE, HAVING and ON read NULL as false, as SQLite does.
  TText Condition(int depth, bool allowSubquery = true) {
    if (depth > 0 && r_.Chance(4)) {
      const bool both = r_.Chance(2);
      return "(" + Condition(depth - 1, allowSubquery) + (both ? " AND " : " OR ") + Condition(depth - 1, allowSubquery) + ")";
    }
    switch (r_.Pick(allowSubquery && scopes_.size() < kDeepest ? 16 : 10)) {
      case 0: case 1: {
        TExpr a = Safe(Int(depth)), b = r_.Chance(2) ? Int(depth) : Literal(kColumns[1]);
        const std::string op = r_.One<std::string>({"=", "<>", "<", ">", "<=", ">="});
        // (NOT over a comparison only where it is never NULL: null comparison)
        if (!a.Nullable && !b.Nullable && r_.Chance(3) && !Padded(a) && !Padded(b))
          return "NOT (" + a.Text + " " + op + " " + b.Text + ")";
        return a.Text + " " + op + " " + b.Text;
      }
      case 2: {
        TExpr a = Safe(Real(depth)), b = r_.Chance(2) ? Real(depth) : Int(depth);
        return a.Text + " " + r_.One<std::string>({"<", ">=", "="}) + " " + b.Text;
      }
      case 3: {
        TExpr a = Text(depth);
        while (!a.Lower) a = Text(depth);
        if (r_.Chance(2)) {
          TExpr b = Text(depth);
          if (b.Lower) {
            // (null as a value: either side may be a constant, an outer reference too)
            TText both = a.Text + " " + r_.One<std::string>({"=", "<", ">", "<>"}) + " " + b.Text;
            if (b.Nullable) both = "(" + b.Text + " IS NOT NULL AND " + both + ")";
            return a.Nullable ? "(" + a.Text + " IS NOT NULL AND " + both + ")" : both;
          }
        }
        TText compare = a.Text + " " + r_.One<std::string>({"=", "<", ">", "<>", ">="}) + " " + Quoted(r_.One(kWords));
        if (r_.Chance(3)) {
          compare = a.Text + " LIKE " + r_.One<std::string>({"'a%'", "'%b_'", "'_b%'", "'%'", "'%c'"});
          Note("predicate: LIKE");
        }
        return a.Nullable ? "(" + a.Text + " IS NOT NULL AND " + compare + ")" : compare;
      }
      case 4: {
        const TKind kind = r_.One<TKind>({TKind::Date, TKind::Time, TKind::Stamp});
        TExpr c = Column(kind);
        const std::vector<std::string>& values = kind == TKind::Date ? kDates : kind == TKind::Time ? kTimes : kStamps;
        const std::string prefix = kind == TKind::Date ? "DATE" : kind == TKind::Time ? "TIME" : "TIMESTAMP";
        const std::string v = r_.One(values), op = r_.One<std::string>({"=", "<", ">", ">="});
        Note("predicate: comparison with a DATE, TIME or TIMESTAMP literal");
        return "(" + c.Text + " IS NOT NULL AND " + c.Text + " " + op + " " + TText{prefix + " '" + v + "'", "'" + v + "'"} + ")";
      }
      case 5: {
        const TKind kind = r_.One<TKind>({TKind::Int, TKind::Real, TKind::Text, TKind::Date, TKind::Bool, TKind::Blob, TKind::Guid});
        TText c = Column(kind).Text + r_.One<std::string>({" IS NULL", " IS NOT NULL"});
        return r_.Chance(4) ? "NOT (" + c + ")" : c;
      }
      case 6: {
        TExpr a = Safe(Int(depth));
        const std::string low = std::to_string(r_.Pick(3) - 1), high = std::to_string(1 + r_.Pick(4));
        Note("predicate: BETWEEN");
        return a.Text + (r_.Chance(3) && !a.Nullable && !Padded(a) ? " NOT" : "") + " BETWEEN " + low + " AND " + high;
      }
      case 7: {
        TExpr a = Safe(Int(depth));
        Note("predicate: IN value list");
        return a.Text + (r_.Chance(3) && !a.Nullable && !Padded(a) ? " NOT" : "") + " IN (" +
               std::to_string(r_.Pick(4)) + ", " + std::to_string(r_.Pick(5)) + ", -1)";
      }
      case 8: {
        TExpr b = Column(TKind::Bool);
        const bool value = r_.Chance(2);
        Note("predicate: BOOLEAN column = TRUE / FALSE");
        return b.Text + (value ? TText{" = TRUE", " = 1"} : TText{" = FALSE", " = 0"});
      }
      case 9: {
        switch (r_.Pick(4)) {
          case 0: {
            // A boolean column standing as a condition.
            Note("predicate: a BOOLEAN column as a condition");
            return Column(TKind::Bool).Text;
          }
          case 1: {
            // IS TRUE / IS NOT FALSE leave a condition as it is; IS FALSE, IS NOT TRUE and IS
            // UNKNOWN only over one that is never NULL (null comparison). A comparison with a
            // NULL operand is false here, so IS NOT FALSE of it is false: SQLite's NULL IS NOT
            // FALSE is true, and it is asked IS TRUE of one that may be NULL.
            TExpr a = Safe(Int(depth));
            TText c = "(" + a.Text + " " + r_.One<std::string>({"=", "<", ">="}) + " " + std::to_string(r_.Pick(4)) + ")";
            const bool never = !a.Nullable && !Padded(a);
            const std::string test = never ? r_.One<std::string>({" IS TRUE", " IS NOT FALSE", " IS FALSE", " IS NOT TRUE", " IS UNKNOWN", " IS NOT UNKNOWN"})
                                           : r_.One<std::string>({" IS TRUE", " IS NOT FALSE"});
            Note("boolean test:" + test);
            if (test == " IS UNKNOWN") return c + TText{test, " IS NULL"};
            if (test == " IS NOT UNKNOWN") return c + TText{test, " IS NOT NULL"};
            if (test == " IS NOT FALSE" && !never) return c + TText{test, " IS TRUE"};
            return c + test;
          }
          case 2: {
            // The limits of the integer types, compared with constants (no arithmetic).
            const TColumn& c = r_.One<TColumn>({ColumnNamed("E"), ColumnNamed("I"), ColumnNamed("J"), ColumnNamed("N"), ColumnNamed("O"), ColumnNamed("Q"), ColumnNamed("R")});
            TExpr e = ColumnAt(scopes_.size() - 1, {&c});
            const std::vector<std::string> values = BoundValues(c.Name);
            std::string v = r_.One(values);
            if (v.find(' ') != std::string::npos) v = "(" + v + ")";
            Note("predicate: comparison of an integer column at its type's limits");
            return e.Text + " " + r_.One<std::string>({"=", "<>", "<", ">", "<=", ">="}) + " " + v;
          }
          default: {
            TExpr a = Safe(Int(depth));
            Note("predicate: NOT over a parenthesised condition");
            // (an AND of comparisons of non-NULL operands is never NULL)
            TExpr b = Safe(Int(depth));
            if (a.Nullable || b.Nullable || Padded(a) || Padded(b)) return a.Text + " <= " + b.Text;
            return "NOT (" + a.Text + " < 2 AND " + b.Text + " >= 0)";
          }
        }
      }
      case 10: case 11: return Exists(depth);
      case 12: return InSubquery(depth);
      case 13: return Quantified(depth);
      default: {
        TExpr a = Safe(Int(depth));
        TExpr s = Scalar(depth, 0);
        Note("predicate: comparison with a scalar subquery");
        if (r_.Chance(3)) {
          Note("predicate: scalar subquery on the left");
          return s.Text + " " + r_.One<std::string>({"<", "=", ">="}) + " " + a.Text;
        }
        return a.Text + " " + r_.One<std::string>({"<", "=", ">="}) + " " + s.Text;
      }
    }
  }

  // X op ANY / SOME / ALL (subquery): SQLite has none; it is asked the same through EXISTS.
  // The probe and the subquery's column are never NULL (a comparison with NULL is false here).
  TText Quantified(int depth) {
    TExpr probe = Safe(Int(depth));
    std::vector<TText> where;
    const TText from = SubqueryFrom(where);
    innerOnly_ = true;
    TExpr column = Column(TKind::Int, false, false);
    innerOnly_ = false;
    where.push_back(column.Text + " IS NOT NULL");
    scopes_.pop_back();
    const std::string op = r_.One<std::string>({"=", "<>", "<", ">", "<=", ">="});
    const std::string q = r_.One<std::string>({"ANY", "SOME", "ALL"});
    Note("predicate: quantified comparison " + q);
    // (SQLite is asked through MIN and MAX of the column, which keeps the probe outside the
    // subquery, where its unqualified names mean what they mean here; over no rows ANY is
    // false and ALL true)
    const std::string inner = InnerFromText(from, where, false), x = probe.Text.Theirs;
    auto of = [&](const char* f) { return std::string("(SELECT ") + f + "(" + column.Text.Theirs + ")" + inner + ")"; };
    std::string theirs;
    if (q != "ALL") {
      if (op == "=") theirs = x + " IN (SELECT " + column.Text.Theirs + inner + ")";
      else if (op == "<>") theirs = "(" + x + " <> " + of("MIN") + " OR " + x + " <> " + of("MAX") + ")";
      else theirs = x + " " + op + " " + of(op[0] == '>' ? "MIN" : "MAX");
    } else {
      if (op == "<>") theirs = x + " NOT IN (SELECT " + column.Text.Theirs + inner + ")";
      else if (op == "=") theirs = "COALESCE(" + x + " = " + of("MIN") + " AND " + x + " = " + of("MAX") + ", 1)";
      else theirs = "COALESCE(" + x + " " + op + " " + of(op[0] == '>' ? "MAX" : "MIN") + ", 1)";
    }
    return {"(" + probe.Text.Ours + " IS NOT NULL AND " + probe.Text.Ours + " " + op + " " + q + " (SELECT " + column.Text.Ours +
                InnerFromText(from, where, true) + "))",
            "(" + probe.Text.Theirs + " IS NOT NULL AND " + theirs + ")"};
  }

  // --- subqueries ---

  // The FROM of a subquery: one or two tables, often one the outer query reads, under its
  // own name or an alias; and the condition that ties it to the outer query.
  // What is nested in this subquery reads this subquery and no query further out (a subquery
  // two levels down that reads the outermost query is refused here), until the caller
  // restores minOuter_.
  TText SubqueryFrom(std::vector<TText>& where) {
    TScope scope;
    if (scopes_.size() == 1 && chain_.empty() && r_.Chance(8)) chain_ = r_.One<std::string>({"B", "C", "U"});
    const bool chained = !chain_.empty() && derivedDepth_ < 3;
    const int count = chained ? 1 : r_.Chance(4) ? 2 : 1;
    std::vector<std::string> outside, outsideNames;
    for (const TScope& s : scopes_)
      for (const TRef& o : s.Refs) {
        if (!o.IsDerived()) outside.push_back(o.Table);
        if (!o.Name().empty()) outsideNames.push_back(o.Name());
      }
    for (int i = 0; i < count; ++i) {
      auto shown = [&](const std::string& name) {
        for (const TRef& o : scope.Refs)
          if (o.Name() == name) return true;
        return false;
      };
      TRef ref;
      if (chained || (derivedDepth_ < 3 && r_.Chance(5))) {
        if (chained) without_ = chain_;
        ref = DerivedTable(count == 1);
        Note("subquery: FROM a derived table");
      } else {
        // The same table as one outside, often.
        ref.Table = r_.Chance(3) || outside.empty() ? Table() : r_.One(outside);
        if (shown(ref.Table) || r_.Chance(2)) ref.Alias = "s" + std::to_string(scopes_.size()) + std::to_string(i);
        const bool sameAsOutside = std::find(outside.begin(), outside.end(), ref.Table) != outside.end();
        if (sameAsOutside) Note(ref.Alias.empty() ? "subquery: a table of a query around, under its own name" : "subquery: a table of a query around, under an alias");
      }
      // An alias that a query around reads under another table or alias: it hides that one.
      if (!ref.Alias.empty() && r_.Chance(5) && !outsideNames.empty()) {
        const std::string name = r_.One(outsideNames);
        if (!shown(name) && name != ref.Table) {
          ref.Alias = name;
          Note("subquery: alias named like a table or alias of a query around");
        }
      }
      scope.Refs.push_back(ref);
    }
    TText from;
    for (std::size_t i = 0; i < scope.Refs.size(); ++i) from = from + (i ? ", " : "") + scope.Refs[i].Text();
    scopes_.push_back(scope);
    if (scope.Refs.size() == 2) where.push_back(Same(scope.Refs[0].Name() + ".A = " + scope.Refs[1].Name() + ".A"));
    // The correlation: an inner column against an outer one, of any query around.
    const bool deepest = chained && scopes_.size() == kDeepest;
    const std::size_t outer = deepest ? 0 : static_cast<std::size_t>(r_.Pick(static_cast<int>(scopes_.size() - 1)));
    const TKind kind = deepest ? TKind::Int : r_.One<TKind>({TKind::Int, TKind::Int, TKind::Int, TKind::Real, TKind::Text});
    std::vector<const TColumn*> columns;
    for (const TColumn& c : kColumns)
      if (deepest ? c.Name == chain_ : c.Kind == kind) columns.push_back(&c);
    TExpr inner = ColumnAt(scopes_.size() - 1, columns), out = ColumnAt(outer, columns);
    TText correlation = inner.Text + " " + r_.One<std::string>({"=", "<", ">", "<=", "<>"}) + " " + out.Text;
    // (null as a value: the outer text is a constant here, and the inner side a constant where
    // the query has no text column)
    if (kind == TKind::Text) {
      if (out.Nullable) correlation = "(" + out.Text + " IS NOT NULL AND " + correlation + ")";
      if (inner.Nullable) correlation = "(" + inner.Text + " IS NOT NULL AND " + correlation + ")";
    }
    where.push_back(correlation);
    if (deepest) chain_.clear();
    // (a chain goes down to the deepest level)
    if (chained && scopes_.size() < kDeepest) where.push_back(Exists(0));
    if (r_.Chance(3)) where.push_back(Condition(0, scopes_.size() < kDeepest));
    return from;
  }

  std::string InnerFromText(const TText& from, const std::vector<TText>& where, bool ours) {
    std::string out = " FROM " + (ours ? from.Ours : from.Theirs);
    for (std::size_t i = 0; i < where.size(); ++i) out += (i ? " AND " : " WHERE ") + (ours ? where[i].Ours : where[i].Theirs);
    return out;
  }

  // A scalar subquery: an aggregate of the inner table; family 0 an integer, 1 a real.
  TExpr Scalar(int depth, int family) {
    if (scopes_.size() >= kDeepest) return family == 0 ? Literal(kColumns[1]) : Literal(kColumns[5]);
    std::vector<TText> where;
    const std::size_t minOuter = minOuter_;
    const TText from = SubqueryFrom(where);
    TText what;
    innerOnly_ = true;
    if (family == 0) {
      switch (r_.Pick(5)) {
        case 0: what = Same("COUNT(*)"); break;
        case 1: what = "MAX(" + Arith(depth - 1).Text + ")"; break;
        case 2: what = "MIN(" + Column(TKind::Int, false, false).Text + ")"; break;
        case 3: what = "COUNT(" + Column(r_.One<TKind>({TKind::Int, TKind::Text, TKind::Date})).Text + ")"; break;
        default: {
          // An aggregate beside a column of a query around (a constant for this subquery).
          std::vector<std::size_t> levels;
          for (std::size_t l = 0; l + 1 < scopes_.size(); ++l)
            if (!scopes_[l].Grouped) levels.push_back(l);
          if (levels.empty()) {
            what = Same("COUNT(*)");
            break;
          }
          innerOnly_ = false;
          fellBack_ = false;
          TExpr outer = ColumnAt(r_.One(levels), {&ColumnNamed("K"), &ColumnNamed("A"), &ColumnNamed("B")});
          if (fellBack_) outer = Literal(kColumns[1]);
          innerOnly_ = true;
          what = (r_.Chance(2) ? Same("COUNT(*)") : "MAX(" + Column(TKind::Int, true, false).Text + ")") + " + " + outer.Text;
          Note("subquery: an aggregate beside a column of a query around");
          break;
        }
      }
    } else {
      what = "SUM(" + Column(TKind::Real).Text + ")";
    }
    innerOnly_ = false;
    minOuter_ = minOuter;
    scopes_.pop_back();
    TExpr e;
    e.Text = {"(SELECT " + what.Ours + InnerFromText(from, where, true) + ")",
              "(SELECT " + what.Theirs + InnerFromText(from, where, false) + ")"};
    Note("subquery: scalar");
    return e;
  }

  TText Exists(int depth) {
    std::vector<TText> where;
    const std::size_t minOuter = minOuter_;
    const TText from = SubqueryFrom(where);
    minOuter_ = minOuter;
    scopes_.pop_back();
    (void)depth;
    Note("predicate: EXISTS subquery");
    const std::string no = r_.Chance(3) ? "NOT " : "";
    return {no + "EXISTS (SELECT *" + InnerFromText(from, where, true) + ")",
            no + "EXISTS (SELECT *" + InnerFromText(from, where, false) + ")"};
  }

  TText InSubquery(int depth) {
    TExpr probe = Safe(Int(depth));
    std::vector<TText> where;
    const std::size_t minOuter = minOuter_;
    const TText from = SubqueryFrom(where);
    // (Its column is the inner table's: an outer column there is refused here.)
    innerOnly_ = true;
    TExpr column = Column(TKind::Int, false, false);
    innerOnly_ = false;
    where.push_back(column.Text + " IS NOT NULL");
    minOuter_ = minOuter;
    scopes_.pop_back();
    Note("predicate: IN subquery");
    const std::string no = r_.Chance(3) ? " NOT" : "";
    return {"(" + probe.Text.Ours + " IS NOT NULL AND " + probe.Text.Ours + no + " IN (SELECT " + column.Text.Ours +
                InnerFromText(from, where, true) + "))",
            "(" + probe.Text.Theirs + " IS NOT NULL AND " + probe.Text.Theirs + no + " IN (SELECT " + column.Text.Theirs +
                InnerFromText(from, where, false) + "))"};
  }


 public:
  // --- integers at their types' limits ---

  struct TBound {
    TText Text;
    TIntType Type;
  };

  static std::string Limits(TIntType t) {
    auto text = [](__int128 v) {
      return v == -(static_cast<__int128>(1) << 63) ? std::string("-9223372036854775807 - 1") : std::to_string(static_cast<long long>(v));
    };
    return text(t.Low()) + ", " + text(t.High());
  }

  // An integer expression over the integer columns, typed as this engine types it; SQLite
  // computes it through the vx_ functions, which fail where the engine's type cannot hold
  // the result.
  TBound BoundExpr(int depth) {
    static const std::vector<std::string> names = {"E", "I", "J", "N", "O", "Q", "R", "A", "B", "K"};
    if (depth <= 0 || r_.Chance(3)) {
      if (r_.Chance(4)) {
        const std::string v = r_.One(BoundValues(r_.One<std::string>({"E", "I", "J", "N", "Q"})));
        const bool negative = v[0] == '-';
        const std::string digits = negative ? v.substr(1, v.find(' ') == std::string::npos ? std::string::npos : v.find(' ') - 1) : v;
        // (an integer literal is an INTEGER below 2147483647, a LARGEINT from there; a sign
        // negates it in its type)
        const TIntType t{std::stoull(digits) < 2147483647ull ? 32 : 64, true};
        return {Same(v.find(' ') != std::string::npos ? "(" + v + ")" : negative ? "(" + v + ")" : v), t};
      }
      const TColumn& c = ColumnNamed(r_.One(names));
      // (where the query has no such column, a literal stands in: an INTEGER)
      const bool fellBack = fellBack_;
      fellBack_ = false;
      const TText text = ColumnAt(scopes_.size() - 1, {&c}).Text;
      const TIntType t = fellBack_ ? TIntType{32, true} : IntTypeOf(c.Type);
      fellBack_ = fellBack_ || fellBack;
      return {text, t};
    }
    TBound a = BoundExpr(depth - 1);
    switch (r_.Pick(6)) {
      case 0: case 1: {
        TBound b = BoundExpr(depth - 1);
        const TIntType t = Common(a.Type, b.Type);
        const std::string op = a.Type.Signed || b.Type.Signed ? r_.One<std::string>({"+", "-"}) : "+";
        Note(op == "+" ? "integer limits: sum" : "integer limits: difference");
        return {{"(" + a.Text.Ours + " " + op + " " + b.Text.Ours + ")",
                 std::string(op == "+" ? "vx_add(" : "vx_sub(") + a.Text.Theirs + ", " + b.Text.Theirs + ", " + Limits(t) + ")"},
                t};
      }
      case 2: {
        TBound b = BoundExpr(depth - 1);
        const TIntType t = Common(a.Type, b.Type);
        Note("integer limits: product");
        return {{"(" + a.Text.Ours + " * " + b.Text.Ours + ")", "vx_mul(" + a.Text.Theirs + ", " + b.Text.Theirs + ", " + Limits(t) + ")"}, t};
      }
      case 3: {
        const std::string d = r_.One<std::string>({"2", "3", "-1", "7"});
        const TIntType t = Common(a.Type, TIntType{32, true});
        Note("integer limits: quotient");
        return {{"(" + a.Text.Ours + " / " + d + ")", "vx_div(" + a.Text.Theirs + ", " + d + ", " + Limits(t) + ")"}, t};
      }
      case 4: {
        // (an unsigned type negates in the signed type above it)
        const TIntType t = a.Type.Signed ? a.Type : TIntType{std::min(64, 2 * a.Type.Bits), true};
        Note("integer limits: negation");
        return {{"-(" + a.Text.Ours + ")", "vx_neg(" + a.Text.Theirs + ", " + Limits(t) + ")"}, t};
      }
      default: {
        const TIntType t = IntTypeOf(ColumnNamed(r_.One(names)).Type);
        Note("integer limits: CAST to an integer type");
        return {{"CAST(" + a.Text.Ours + " AS " + t.Name() + ")", "vx_cast(" + a.Text.Theirs + ", " + Limits(t) + ")"}, t};
      }
    }
  }

  // Arithmetic on the integer columns, where both sides evaluate the same rows: the select
  // list of a query over one table or derived table, without TOP, perhaps summed.
  TStatement BoundQuery() {
    TStatement st;
    TSelect s;
    scopes_.push_back({});
    s.From = From(scopes_.back(), s.Where, 1, false);
    const bool sum = r_.Chance(4);
    for (int i = 0, n = 1 + r_.Pick(3); i < n; ++i) {
      TBound b = BoundExpr(2);
      s.Items.push_back(Of(sum ? "SUM(" + b.Text + ")" : b.Text));
    }
    if (sum) Note("integer limits: SUM");
    scopes_.pop_back();
    NameItems(s);
    st.Members.push_back(s);
    return st;
  }

  // --- changes between queries ---

  // Whether a row's values all fit: ours refuses a value its column's type cannot hold.
  struct TChange {
    TText Sql;
    std::string Table;
    TText Check;       // a query SQLite fails on when ours must refuse the change
    int FirstKey = 0;  // of the rows an INSERT ... VALUES adds
  };

  // An INSERT, UPDATE, DELETE or ALTER TABLE on one of the tables.
  TChange Change() {
    shapes_.clear();
    scopes_.clear();
    chain_.clear();
    TChange c;
    c.Table = Table();
    const std::string& t = c.Table;
    std::vector<std::pair<std::string, std::string>>& extra = extra_[t];
    const int kind = r_.Pick(extra.empty() ? 8 : 10);
    if (kind <= 1) {
      // INSERT ... VALUES, sometimes a value past its column's type.
      std::vector<const TColumn*> columns = {&kColumns[0]};
      for (const TColumn& col : kColumns)
        if (&col != &kColumns[0] && r_.Chance(2)) columns.push_back(&col);
      const int rows = 1 + r_.Pick(2);
      bool past = false;
      TText values;
      for (int k = 0; k < rows; ++k) {
        values = values + (k ? ", (" : "(");
        const int key = ++rows_[t];
        for (std::size_t i = 0; i < columns.size(); ++i) {
          TText v = Value(r_, *columns[i], key);
          if (columns[i]->Kind == TKind::Bound && r_.Chance(6)) {
            const TIntType type = IntTypeOf(columns[i]->Type);
            v = Same(r_.Chance(2) || !type.Signed && type.Bits == 32 ? std::to_string(static_cast<long long>(type.High() + 1))
                                                                     : std::to_string(static_cast<long long>(type.Low() - 1)));
            if (type.Bits == 64) v = Same("9223372036854775807");
            else past = true;
          }
          values = values + (i ? ", " : "") + v;
        }
        values = values + ")";
      }
      std::string names;
      for (std::size_t i = 0; i < columns.size(); ++i) names += (i ? ", " : "") + std::string(columns[i]->Name);
      c.Sql = "INSERT INTO " + t + " (" + names + ") VALUES " + values;
      if (past) c.Check = Same("past");
      c.FirstKey = rows_[t] - rows + 1;
      Note(past ? "statement: INSERT VALUES, a value past its column's type" : "statement: INSERT VALUES");
    } else if (kind == 2) {
      // INSERT ... SELECT from another table (or the same), keys moved past the rows there.
      const std::string from = Table();
      std::vector<std::string> names = {"K", "A"};
      for (const char* n : {"B", "S", "E", "I", "N", "F"})
        if (r_.Chance(2)) names.push_back(n);
      std::string list, select;
      for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i ? ", " : "") + names[i];
        select += (i ? ", " : "") + (names[i] == "K" ? "s.K + " + std::to_string(100 + (rows_[t] += 20)) : "s." + names[i]);
      }
      scopes_.push_back({});
      scopes_.back().Refs.push_back({from, "s"});
      TText where = r_.Chance(2) ? " WHERE " + Condition(1) : TText();
      scopes_.pop_back();
      const bool parenthesised = r_.Chance(3);
      c.Sql = "INSERT INTO " + t + " (" + list + ") " + TText{parenthesised ? "(" : "", ""} + "SELECT " + select + " FROM " + from +
              " s" + where + TText{parenthesised ? ")" : "", ""};
      Note("statement: INSERT SELECT");
    } else if (kind <= 4) {
      // UPDATE, the values perhaps past their column's type (then ours refuses it whole).
      // Only the columns kept at their types' limits take such values: A and B stay small,
      // as general arithmetic reads them without the vx_ functions (B + B of SMALLINT 32767
      // is refused here, 65534 in SQLite); E and I have their types.
      scopes_.push_back({});
      scopes_.back().Refs.push_back({t, ""});
      std::vector<std::string> sets;
      TText set, check;
      const TColumn& target = ColumnNamed(r_.One<std::string>({"E", "I", "J", "N", "O", "Q", "R", "E", "I"}));
      TBound b = BoundExpr(1);
      const TIntType type = IntTypeOf(target.Type);
      set = std::string(target.Name) + " = " + TText{b.Text.Ours, b.Text.Theirs};
      check = "vx_cast(" + b.Text + ", " + Limits(type) + ")";
      if (r_.Chance(3)) {
        set = set + ", S = " + Quoted(r_.One(kWords));
      }
      if (r_.Chance(4)) {
        // A row value from a subquery (the first row, NULLs for none: an aggregate gives one).
        set = Same("(A, B) = (SELECT MAX(u.A), MIN(u.B) FROM " + Table() + " u WHERE u.K = " + t + ".K)");
        check = Same("1");
        Note("statement: UPDATE SET a row from a subquery");
      }
      TText where = r_.Chance(4) ? TText() : " WHERE " + Condition(1);
      scopes_.pop_back();
      c.Sql = "UPDATE " + t + " SET " + set + where;
      c.Check = "SELECT " + check + " FROM " + t + where;
      // (SQLite evaluates a WHERE whose subquery reads the table being updated row by row,
      // over the rows it has already changed; ours, as the standard, over the table as it
      // was: SQLite is given the rows to change first)
      if (where.Theirs.find("SELECT") != std::string::npos)
        c.Sql.Theirs = "UPDATE " + t + " SET " + set.Theirs + " WHERE rowid IN (SELECT rowid FROM " + t + where.Theirs + ")";
      Note("statement: UPDATE");
    } else if (kind <= 6) {
      scopes_.push_back({});
      scopes_.back().Refs.push_back({t, r_.Chance(2) ? "x" : ""});
      const std::string alias = scopes_.back().Refs[0].Alias;
      TText where = " WHERE " + Condition(1);
      scopes_.pop_back();
      c.Sql = "DELETE FROM " + t + (alias.empty() ? TText() : TText{" " + alias, " AS " + alias}) + where;
      Note(alias.empty() ? "statement: DELETE" : "statement: DELETE under an alias");
    } else if (kind == 7 || extra.size() < 1) {
      const std::string name = "Z" + std::to_string(columnCount_++);
      const std::string type = r_.One<std::string>({"INTEGER", "SMALLINT", "VARCHAR(8)"});
      c.Sql = {"ALTER TABLE " + t + " ADD (" + name + " " + type + ")", "ALTER TABLE " + t + " ADD COLUMN " + name + " " + type};
      extra.push_back({name, type});
      Note("statement: ALTER TABLE ADD");
    } else {
      auto& column = extra[static_cast<std::size_t>(r_.Pick(static_cast<int>(extra.size())))];
      const int what = r_.Pick(4);
      if (what == 0) {
        const std::string name = "Z" + std::to_string(columnCount_++);
        c.Sql = {"ALTER TABLE " + t + " RENAME " + column.first + " TO " + name,
                 "ALTER TABLE " + t + " RENAME COLUMN " + column.first + " TO " + name};
        column.first = name;
        Note("statement: ALTER TABLE RENAME a column");
      } else if (what == 1) {
        c.Sql = {"ALTER TABLE " + t + " DROP (" + column.first + ")", "ALTER TABLE " + t + " DROP COLUMN " + column.first};
        extra.erase(extra.begin() + (&column - &extra[0]));
        Note("statement: ALTER TABLE DROP");
      } else if (what == 2) {
        // A wider type keeps the values (SQLite keeps its own).
        const std::string type = column.second == "VARCHAR(8)" ? "VARCHAR(20)" : r_.One<std::string>({"LARGEINT", "INTEGER", "DATE"});
        c.Sql = {"ALTER TABLE " + t + " MODIFY (" + column.first + " " + type + ")", ""};
        if (column.second == "SMALLINT" && type == "INTEGER") column.second = type;
        else if (type != "INTEGER") column.second = type;
        Note(type == "DATE" ? "statement: ALTER TABLE MODIFY an integer column to DATE" : "statement: ALTER TABLE MODIFY to a wider type");
      } else {
        const std::string value = column.second == "VARCHAR(8)" ? "S" : column.second == "DATE" ? "NULL" : "A + 1";
        c.Sql = Same("UPDATE " + t + " SET " + column.first + " = " + value);
        Note("statement: UPDATE an added column");
      }
    }
    return c;
  }

  // The table's rows in a form both show alike.
  TText Contents(const std::string& t) {
    TText cols = Same("K, A, B, C, U, F, Y, S, W, M, X, G, E, I, J, N, O, Q, R, ") +
                 TText{"EXTRACT(DAY FROM D), EXTRACT(SECOND FROM H), CASE WHEN L = TRUE THEN 1 WHEN L = FALSE THEN 0 END",
                       "CAST(strftime('%d', D) AS INTEGER), CAST(strftime('%S', H) AS INTEGER), L"};
    for (const auto& [name, type] : extra_[t])
      cols = cols + ", " + (type == "DATE" ? "CASE WHEN " + name + " IS NULL THEN 1 ELSE 0 END" : name);
    return "SELECT " + cols + " FROM " + t;
  }

  // --- FROM ---

  // The FROM of a top-level query: up to five tables, some repeated under aliases, joined by
  // commas (linked in WHERE) or by JOIN ... ON; cross products only where few rows come out.
  TText From(TScope& scope, std::vector<TText>& where, int most, bool crossAllowed) {
    const int count = 1 + r_.Pick(most);
    std::map<std::string, int> uses;
    auto taken = [&](const std::string& name) {
      for (const TRef& o : scope.Refs)
        if (o.Name() == name) return true;
      return false;
    };
    for (int i = 0; i < count; ++i) {
      TRef ref;
      if (!baseOnly_ && derivedDepth_ < 3 && r_.Chance(derivedDepth_ == 0 ? 4 : 7)) {
        ref = DerivedTable(count == 1);
        if (ref.Padded) scope.Outer = true;
      } else {
        ref.Table = !scope.Refs.empty() && r_.Chance(4) && !scope.Refs[0].IsDerived() ? scope.Refs[0].Table : Table();
        if (uses[ref.Table]++ > 0) Note("table_ref: a table twice under aliases (self-join)");
        if (uses[ref.Table] > 1 || taken(ref.Table) || r_.Chance(2)) ref.Alias = "a" + std::to_string(i);
        if (!ref.Alias.empty()) {
          ref.AliasAs = r_.Chance(3);
          Note(ref.AliasAs ? "table_ref: table AS alias" : "table_ref: table alias");
        } else {
          Note("table_ref: table");
        }
      }
      // An alias named like a table that no other reference of this FROM is read under (it
      // may be one a query around or inside reads).
      if (!ref.Alias.empty() && r_.Chance(5)) {
        const std::string name = Table();
        if (!taken(name) && name != ref.Table) {
          ref.Alias = name;
          Note("table_ref: alias named like another table");
        }
      }
      scope.Refs.push_back(ref);
    }
    if (count > 1) Note("from_list: " + std::to_string(count) + " table references");
    auto key = [&](const TRef& x) {
      std::vector<std::string> keys;
      for (const char* k : {"A", "B", "K", "U", "C"})
        if (x.Has(k)) keys.push_back(k);
      return r_.One(keys);
    };
    auto link = [&](const TRef& x, const TRef& y) { return Same(x.Name() + "." + key(x) + " = " + y.Name() + "." + key(y)); };
    const bool explicitJoins = count > 1 && r_.Chance(2);
    TText from = scope.Refs[0].Text();
    // (An ON condition does not reach the tables before a CROSS JOIN here: refused.)
    int linkable = 0;
    bool rightOrFull = false;
    for (int i = 1; i < count; ++i) {
      const TRef ref = scope.Refs[static_cast<std::size_t>(i)];
      const TRef other = scope.Refs[static_cast<std::size_t>(linkable + r_.Pick(i - linkable))];
      if (ref.IsDerived() || other.IsDerived()) Note("joined_table: a join of a derived table");
      // (Once one JOIN is written the list goes on with JOINs: a JOIN after a comma binds
      // to the table before it here, to the whole list in SQLite.)
      if (explicitJoins) {
        const std::string kind = r_.One<std::string>({"JOIN", "INNER JOIN", "LEFT JOIN", "LEFT OUTER JOIN", "RIGHT JOIN",
                                                      "RIGHT OUTER JOIN", "FULL JOIN", "FULL OUTER JOIN", "CROSS JOIN"});
        Note("joined_table: " + kind + (kind.find("JOIN") == 0 ? " (inner)" : ""));
        if (kind.find("LEFT") == 0 || kind.find("RIGHT") == 0 || kind.find("FULL") == 0) scope.Outer = true;
        rightOrFull = rightOrFull || kind.find("RIGHT") == 0 || kind.find("FULL") == 0;
        if (kind == "CROSS JOIN") {
          from = from + " CROSS JOIN " + ref.Text();
          if (!crossAllowed) where.push_back(link(ref, other));
          linkable = i;
          continue;
        }
        // USING names a column both sides have, read qualified afterwards; only on the first
        // join, whose left side is one table.
        if (i == 1 && r_.Chance(6)) {
          const std::string k = r_.One<std::string>({"K", "A"});
          from = from + " " + kind + " " + ref.Text() + TText{" USING (" + k + ")", " ON " + other.Name() + "." + k + " = " + ref.Name() + "." + k};
          Note("joined_table: USING");
          continue;
        }
        TText on = link(ref, other);
        if (r_.Chance(4)) on = on + " AND " + link(ref, other);
        if (r_.Chance(5)) {
          const TRef& one = r_.Chance(2) ? ref : other;
          on = on + " AND " + one.Name() + "." + (one.Has("B") ? "B" : "A") + " > 0";
          Note("joined_table: ON with a condition on one table");
        }
        if (r_.Chance(8) && scopes_.size() < 3 && !rightOrFull) {
          // A subquery in ON, reading the two tables it joins. (Not after a RIGHT or FULL
          // join: SQLite refuses some, "ON clause references tables to its right".)
          std::vector<TRef> refs = {other, ref};
          scopes_.back().Hidden = scopes_.back().Refs;
          std::swap(scopes_.back().Refs, refs);
          const bool outer = scopes_.back().Outer;
          scopes_.back().Outer = true;  // (NULL in the rows the join pads)
          on = on + " AND " + (r_.Chance(2) ? Exists(0) : InSubquery(0));
          scopes_.back().Outer = outer;
          std::swap(scopes_.back().Refs, refs);
          scopes_.back().Hidden.clear();
          Note("joined_table: subquery in ON");
        }
        from = from + " " + kind + " " + ref.Text() + " ON " + on;
      } else {
        from = from + ", " + ref.Text();
        if (!crossAllowed || !r_.Chance(3)) where.push_back(link(ref, other));
      }
    }
    return from;
  }

  // A derived table: a query of its own (it reads no query around it), exposing K, A and a
  // few more columns under their own names: from the column of that name, from another of
  // its type (A from B), one column twice, aggregates of a grouping, or the columns of a
  // set operation's members.
  TRef DerivedTable(bool alone) {
    std::vector<TScope> around;
    around.swap(scopes_);
    scopes_.reserve(16);
    const std::size_t minOuter = minOuter_;
    const bool innerOnly = innerOnly_;
    minOuter_ = 0;
    innerOnly_ = false;
    ++derivedDepth_;
    Note(derivedDepth_ == 1 ? "table_ref: derived table" : derivedDepth_ == 2 ? "table_ref: derived table in a derived table"
                                                                             : "table_ref: derived table three deep");
    const int form = r_.Pick(6);
    std::string without, chain;
    without.swap(without_);
    chain.swap(chain_);
    std::vector<std::string> names = {"K", "A"};
    for (const TColumn& c : kColumns) {
      const std::string name = c.Name;
      if (name == "K" || name == "A" || name == without || !r_.Chance(3)) continue;
      // (set operations and groups: no plain MEMO or BLOB, and like with like)
      if (form <= 1 && (c.Lob || c.Kind == TKind::Bool || c.Kind == TKind::Guid || name == "Y" || name == "W")) continue;
      names.push_back(name);
    }
    for (std::size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[static_cast<std::size_t>(r_.Pick(static_cast<int>(i)))]);
    TRef ref;
    ref.Columns = names;
    auto column = [&](const std::string& name) { return ColumnAt(scopes_.size() - 1, {&ColumnNamed(name)}).Text; };
    if (form == 0) {
      // The members read tables only (their columns are of one type each).
      const bool baseOnly = baseOnly_;
      baseOnly_ = true;
      TText text;
      std::string previous;
      for (int m = 0, members = 2 + (r_.Chance(3) ? 1 : 0); m < members; ++m) {
        TSelect s;
        scopes_.push_back({});
        s.From = From(scopes_.back(), s.Where, 2, false);
        for (const std::string& name : names) {
          s.Items.push_back(Of(column(name)));
          s.Items.back().Alias = name;
        }
        if (r_.Chance(2)) s.Where.push_back(Condition(1));
        // (a member's outer join pads K of the set operation's rows as well)
        ref.Padded = ref.Padded || scopes_.back().Outer;
        scopes_.pop_back();
        if (m > 0) {
          std::string op = r_.One<std::string>({"UNION", "UNION ALL", "EXCEPT", "INTERSECT", "MINUS"});
          // INTERSECT binds tighter here, SQLite reads left to right: one level of operators.
          if (!previous.empty() && (op == "INTERSECT") != (previous == "INTERSECT")) op = previous;
          previous = op;
          Note("derived table: " + op);
          text = text + " " + (op == "MINUS" ? TText{"MINUS", "EXCEPT"} : Same(op)) + " ";
        }
        TText member = Render(s, {}, true);
        // (SQLite flattens a set operation in FROM whose member joins RIGHT or FULL and then
        // loses the WHERE of the members before it; a member read through a subquery of its
        // own is not flattened so)
        if (s.From.Theirs.find("RIGHT ") != std::string::npos || s.From.Theirs.find("FULL ") != std::string::npos)
          member.Theirs = "SELECT * FROM (" + member.Theirs + ")";
        text = text + member;
      }
      baseOnly_ = baseOnly;
      ref.Derived = text;
    } else if (form == 1) {
      TSelect s;
      scopes_.push_back({});
      s.From = From(scopes_.back(), s.Where, 2, false);
      if (r_.Chance(2)) s.Where.push_back(Condition(1));
      TExpr group = ColumnAt(0, {&ColumnNamed("A")});
      for (const std::string& name : names) {
        if (name == "A") s.Items.push_back(Of(group.Text));
        else if (name == "K") s.Items.push_back(Of(Same("COUNT(*)")));
        else s.Items.push_back(Of(r_.One<std::string>({"MIN(", "MAX("}) + column(name) + ")"));
        s.Items.back().Alias = name;
      }
      s.GroupBy.push_back(group.Text.Ours);
      if (r_.Chance(3)) s.Having.push_back(Same("COUNT(*) > 1"));
      scopes_.pop_back();
      Note("derived table: grouped");
      ref.Derived = Render(s, {}, true);
    } else {
      TSelect s;
      scopes_.push_back({});
      s.From = From(scopes_.back(), s.Where, 3, false);
      for (int i = 0, n = r_.Pick(3); i < n; ++i) s.Where.push_back(Condition(2));
      bool lob = false;
      // WHERE and ON read an unqualified name as the select list's alias of a column here,
      // as the column of the FROM list in SQLite: a column shown under another's name only
      // where neither condition names that one unqualified.
      std::string conditions = s.From.Ours;
      for (const TText& w : s.Where) conditions += " " + w.Ours;
      const bool bareA = MentionsUnqualified(conditions, 'A'), bareB = MentionsUnqualified(conditions, 'B');
      for (const std::string& name : names) {
        TText e;
        if (name == "A" && r_.Chance(3) && !bareA) {
          e = r_.Chance(2) ? column("B") : "(" + column("A") + " + 1)";
          Note("derived table: a column from another column");
        } else if (name == "B" && r_.Chance(3) && !bareB) {
          e = column("A");
          Note("derived table: a column from another column");
        } else {
          e = column(name);
        }
        lob = lob || ColumnNamed(name).Lob;
        s.Items.push_back(Of(e));
        s.Items.back().Alias = name;
      }
      ref.Padded = scopes_.back().Outer;
      if (!lob && r_.Chance(5)) {
        s.Distinct = true;
        Note("derived table: DISTINCT");
      }
      scopes_.pop_back();
      ref.Derived = Render(s, {}, true);
    }
    // (SQLite refuses some flattened derived tables with a RIGHT or FULL join, "ON clause
    // references tables to its right"; a LIMIT keeps it from flattening them)
    if (ref.Derived.Theirs.find("RIGHT ") != std::string::npos || ref.Derived.Theirs.find("FULL ") != std::string::npos)
      ref.Derived.Theirs += " LIMIT -1";
    --derivedDepth_;
    scopes_.swap(around);
    chain_.swap(chain);
    minOuter_ = minOuter;
    innerOnly_ = innerOnly;
    if (alone && r_.Chance(4)) {
      Note("table_ref: derived table without an alias");
    } else {
      // (the count in full: cut to its last digit, the eleventh derived table of a statement
      // took the alias of the first, and a name of it became ambiguous)
      ref.Alias = "d" + std::to_string(derivedDepth_) + std::to_string(derivedCount_++);
      ref.AliasAs = r_.Chance(2);
      Note(ref.AliasAs ? "table_ref: derived table AS alias" : "table_ref: derived table alias");
    }
    return ref;
  }

  // --- queries ---

  // A select-list item over the current scope.
  TItem Item(int depth) {
    TItem item = AnyItem(depth);
    if (IsPlainLob(item.Expr.Ours)) {
      item.Lob = true;
      item.OrderSafe = false;
    }
    return item;
  }

  TItem AnyItem(int depth) {
    TItem item;
    switch (r_.Pick(10)) {
      case 0: case 1: case 2: {
        TExpr e = Int(depth);
        item.Expr = e.Text;
        return item;
      }
      case 3: {
        item.Expr = Real(depth).Text;
        return item;
      }
      case 4: case 5: case 6: {
        TExpr e = Text(depth);
        item.Expr = e.Text;
        item.Family = 1;
        item.OrderSafe = e.Lower;
        return item;
      }
      case 7: {
        TExpr e = Scalar(depth, r_.Chance(4) ? 1 : 0);
        Note("subquery: in the select list");
        item.Expr = e.Text;
        return item;
      }
      case 8: {
        // A column as it is, of any type both show alike.
        const TKind kind = r_.One<TKind>({TKind::Int, TKind::Real, TKind::Text, TKind::Blob, TKind::Guid});
        TExpr e = Column(kind);
        item.Expr = e.Text;
        item.Family = kind == TKind::Int || kind == TKind::Real ? 0 : kind == TKind::Text ? 1 : 2;
        item.OrderSafe = kind != TKind::Guid && kind != TKind::Blob;
        return item;
      }
      default: {
        TExpr e = Text(depth);
        for (int tries = 0; !e.FromMemo && tries < 20; ++tries) e = Text(std::max(depth, 1));
        item.Expr = e.Text;
        item.Family = 1;
        item.OrderSafe = e.Lower;
        return item;
      }
    }
  }

  TSelect Plain() {
    TSelect s;
    scopes_.push_back({});
    s.From = From(scopes_.back(), s.Where, 5, false);
    for (int i = 0, n = 1 + r_.Pick(4); i < n; ++i) s.Items.push_back(Item(2));
    for (int i = 0, n = r_.Pick(3); i < n; ++i) s.Where.push_back(Condition(2));
    bool lob = false;
    for (const TItem& item : s.Items) lob = lob || item.Lob;
    if (!lob && r_.Chance(4)) {
      s.Distinct = true;
      Note("select: DISTINCT");
    }
    scopes_.pop_back();
    NameItems(s);
    return s;
  }

  static void NameItems(TSelect& s) {
    for (std::size_t i = 0; i < s.Items.size(); ++i)
      if (s.Items[i].Alias.empty()) s.Items[i].Alias = Alias(i);
  }

  // GROUP BY columns (under aliases or not) with aggregates, HAVING, and subqueries reading
  // the group's columns.
  TSelect Grouped() {
    TSelect s;
    scopes_.push_back({});
    const bool whole = r_.Chance(5);  // one group of the whole input
    s.From = From(scopes_.back(), s.Where, whole ? 4 : 3, whole);
    for (int i = 0, n = r_.Pick(2); i < n; ++i) s.Where.push_back(Condition(1));
    TScope& scope = scopes_.back();
    if (!whole) {
      Note("select: GROUP BY");
      for (int i = 0, n = 1 + r_.Pick(2); i < n; ++i) {
        const TRef& ref = r_.One(scope.Refs);
        const TColumn& c = r_.One<TColumn>({kColumns[1], kColumns[2], kColumns[3], kColumns[5], kColumns[7], kColumns[9],
                                            kColumns[8], kColumns[4]});
        if (c.Lob) {
          // An expression of the memo, grouped under its alias.
          TExpr m = ColumnAt(scopes_.size() - 1, {&c});
          const std::size_t at = s.Items.size();
          s.Items.push_back(Of({"SUBSTRING(" + m.Text.Ours + " FROM 2)", "substr(" + m.Text.Theirs + ", 2)"}, 1));
          s.Items.back().Alias = Alias(at);
          s.GroupBy.push_back(Alias(at));
          Note("select: GROUP BY an alias of a memo expression");
          continue;
        }
        if (!ref.Has(c.Name)) continue;
        const bool bare = ref.Name().empty() || (Unambiguous(scopes_.size() - 1, ref, c.Name) && r_.Chance(2));
        const std::string qualified = bare ? c.Name : ref.Name() + "." + c.Name;
        if (std::find(s.GroupBy.begin(), s.GroupBy.end(), qualified) != s.GroupBy.end()) continue;
        scope.Keys.push_back({ref.Name(), c.Name});
        s.GroupBy.push_back(qualified);
        if (r_.Chance(4) == false) s.Items.push_back(Of(Same(qualified), c.Kind == TKind::Text ? 1 : 0));
      }
    }
    // Aggregates read the group's rows: the scope is not grouped for their arguments.
    auto aggregate = [&]() -> TItem {
      switch (r_.Pick(8)) {
        case 0: return Of(Same("COUNT(*)"), 0);
        case 1: {
          const TKind kind = r_.One<TKind>({TKind::Int, TKind::Text, TKind::Date, TKind::Bool, TKind::Blob});
          return Of("COUNT(" + Column(kind).Text + ")", 0);
        }
        case 2: {
          TExpr c = Column(r_.Chance(2) ? TKind::Int : TKind::Text, false, false);
          Note("aggregate: COUNT DISTINCT");
          return Of({"COUNT DISTINCT (" + c.Text.Ours + ")", "COUNT(DISTINCT " + c.Text.Theirs + ")"}, 0);
        }
        case 3: {
          TExpr c = r_.Chance(2) ? Arith(1) : Column(TKind::Int);
          return Of("SUM(" + c.Text + ")", 0);
        }
        case 4: return Of("AVG(" + (r_.Chance(2) ? Column(TKind::Real) : Column(TKind::Int)).Text + ")", 0);
        case 5: {
          TExpr t = Column(TKind::Text);
          return Of(r_.One<std::string>({"MIN(", "MAX("}) + t.Text + ")", 1);
        }
        case 6: {
          TExpr d = Column(TKind::Date);
          return Of({"EXTRACT(DAY FROM MAX(" + d.Text.Ours + "))", "CAST(strftime('%d', MAX(" + d.Text.Theirs + ")) AS INTEGER)"});
        }
        default: return Of(r_.One<std::string>({"MIN(", "MAX("}) + Arith(1).Text + ")", 0);
      }
    };
    scope.Grouped = false;
    std::vector<TItem> aggregates;
    for (int i = 0, n = 1 + r_.Pick(3); i < n; ++i) aggregates.push_back(aggregate());
    TText havingAggregate = aggregate().Expr;
    scopes_.back().Grouped = true;
    for (TItem& a : aggregates) s.Items.push_back(a);
    // A subquery reading the group's columns, in the list or in HAVING.
    if (!whole && r_.Chance(3)) {
      s.Items.push_back(Of(Scalar(1, 0).Text));
      Note("subquery: in the select list of a grouped query");
    }
    if (!whole && r_.Chance(2)) {
      Note("select: HAVING");
      switch (r_.Pick(3)) {
        case 0: s.Having.push_back("COUNT(*) > " + Same(std::to_string(r_.Pick(3)))); break;
        case 1:
          s.Having.push_back(havingAggregate + " " + r_.One<std::string>({"<", ">", ">="}) + " " + Scalar(1, 0).Text);
          Note("subquery: in HAVING");
          break;
        default: {
          if (r_.Chance(2)) {
            s.Having.push_back(Exists(1));
            Note("subquery: in HAVING");
          } else {
            s.Having.push_back(Same("COUNT(*) >= 1"));
          }
          break;
        }
      }
    }
    if (s.Items.empty()) s.Items.push_back(Of(Same("COUNT(*)")));
    if (r_.Chance(6)) {
      s.Distinct = true;
      Note("select: DISTINCT");
    }
    scopes_.pop_back();
    NameItems(s);
    return s;
  }

  // ORDER BY every position (so the order is total), in a random order and direction; TOP
  // over it at times.
  void Order(TStatement& st) {
    if (!r_.Chance(2)) return;
    const TSelect& s = st.Members[0];
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < s.Items.size(); ++i)
      if (!s.Items[i].Lob) positions.push_back(i + 1);
    if (positions.size() != s.Items.size()) return;
    for (std::size_t i = positions.size(); i > 1; --i) std::swap(positions[i - 1], positions[static_cast<std::size_t>(r_.Pick(static_cast<int>(i)))]);
    for (std::size_t p : positions) st.OrderBy.push_back(std::to_string(p) + (r_.Chance(3) ? " DESC" : ""));
    Note("query_expression: ORDER BY");
    bool memo = false;
    for (const TItem& item : s.Items) memo = memo || MentionsMemo(item.Expr.Ours);
    if (memo) Note("query_expression: ORDER BY a memo expression");
    if (st.Members.size() == 1 && Ordered(st) && r_.Chance(2)) {
      st.Members[0].Top = 1 + r_.Pick(4);
      if (r_.Chance(2)) st.Members[0].Start = 1 + r_.Pick(3);
      Note("select: TOP");
    }
  }

  TStatement SetOperation() {
    TStatement st;
    const int members = 2 + (r_.Chance(3) ? 1 : 0);
    std::vector<int> families;
    for (int m = 0; m < members; ++m) {
      TSelect s;
      scopes_.push_back({});
      s.From = From(scopes_.back(), s.Where, 2, false);
      if (m == 0) {
        for (int i = 0, n = 1 + r_.Pick(2); i < n; ++i) {
          TItem item = Item(1);
          while (item.Lob || item.Family == 2) item = Item(1);
          families.push_back(item.Family);
          s.Items.push_back(item);
        }
      } else {
        for (int family : families) {
          TItem item = Item(1);
          while (item.Lob || item.Family != family) item = Item(1);
          s.Items.push_back(item);
        }
      }
      if (r_.Chance(2)) s.Where.push_back(Condition(1));
      scopes_.pop_back();
      // A set operation's column takes its first member's type here: every member's column
      // is cast to one type.
      for (TItem& item : s.Items)
        item.Expr = item.Family == 0 ? TText{"CAST(" + item.Expr.Ours + " AS FLOAT)", "CAST(" + item.Expr.Theirs + " AS REAL)"}
                                     : TText{"CAST(" + item.Expr.Ours + " AS VARCHAR(1000))", item.Expr.Theirs};
      NameItems(s);
      st.Members.push_back(s);
      if (m > 0) {
        const std::string op = r_.One<std::string>({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"});
        Note("query_expression: " + op);
        st.Operations.push_back(op);
      }
    }
    // INTERSECT binds tighter here, SQLite reads left to right: one level of operators.
    if (st.Operations.size() == 2 && (st.Operations[0] == "INTERSECT") != (st.Operations[1] == "INTERSECT"))
      st.Operations[1] = st.Operations[0];
    Order(st);
    return st;
  }

  // COUNT(*) over three or four copies of BIG (and perhaps a small table): SQLite is asked for
  // the product of their counts. (A condition makes this engine read every combination.)
  TStatement LargeProduct() {
    TStatement st;
    const int copies = 3 + r_.Pick(2);
    std::string from;
    std::string product;
    for (int i = 0; i < copies; ++i) {
      const std::string alias = "b" + std::to_string(i);
      from += (i ? ", BIG " : "BIG ") + alias;
      product += (i ? " * " : "") + std::string("(SELECT COUNT(*) FROM BIG ") + alias + ")";
    }
    if (r_.Chance(2)) {
      const std::string small = Table();
      from += ", " + small;
      product += " * (SELECT COUNT(*) FROM " + small + ")";
    }
    st.Fixed = {"SELECT COUNT(*) FROM " + from, "SELECT " + product};
    st.Count = true;
    Note("aggregate: COUNT(*) of a product past 2^31 rows");
    return st;
  }

  TRandom r_;
  std::vector<TScope> scopes_;
  bool innerOnly_ = false;  // an aggregate's argument inside a subquery reads the inner tables
  std::size_t minOuter_ = 0;  // the outermost query level a subquery being made may read
  int derivedDepth_ = 0;      // derived tables being made, one in another
  bool fellBack_ = false;     // ColumnAt found no column of the level asked for
  // A column the subqueries below the outermost query leave out of their FROM (each reads one
  // derived table without it), so that the deepest reads the outermost's column unqualified,
  // three levels out: across scopes that share their names that is otherwise very rare.
  std::string chain_;
  std::string without_;  // a column the derived table being made leaves out
  int columnCount_ = 0;       // for the names of added columns
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> extra_;  // added columns (name, type)
  int derivedCount_ = 0;      // for their aliases
  bool baseOnly_ = false;     // FROM lists of tables only (members of a derived set operation)
  std::set<std::string> shapes_;
  std::map<std::string, int> rows_;
};

// ---------------------------------------------------------------------------------------
// Running and comparing.

struct TAnswers {
  Rows Memory, File, Peer;
  std::string PeerError;
  bool PeerRefused = false;
};

TAnswers Answers(TEngines& e, const TStatement& st) {
  const TText sql = Render(st);
  TAnswers a;
  a.Memory = Split(e.RowsMemory(sql.Ours));
  a.File = Split(e.RowsFile(sql.Ours));
  if (e.peer.Refuses(sql.Theirs)) {
    a.PeerRefused = e.peer.TryQuery(sql.Theirs, a.Peer, a.PeerError) || true;
  } else if (!e.peer.TryQuery(sql.Theirs, a.Peer, a.PeerError)) {
    // SQLite fails while running (an integer the engine's type cannot hold): ours must fail too.
    a.Peer = {"error"};
    for (Rows* ours : {&a.Memory, &a.File})
      if (ours->size() == 1 && (*ours)[0].rfind("error", 0) == 0) *ours = a.Peer;
  }
  for (std::string& row : a.Peer) {
    // SQLite's cells as ours are read: empty texts are NULL. TryQuery has written its
    // numbers by value already; written so again, 1500000003.5 (shown "1.5e+09") would
    // read as the whole number 1500000000.
    std::string out;
    std::size_t at = 0;
    for (;;) {
      const std::size_t bar = row.find('|', at);
      const std::string cell = row.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      out += (at ? "|" : "") + (cell.empty() ? std::string("null") : cell);
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    row = out;
  }
  if (st.Count && a.Peer.size() == 1 && a.Peer[0].find_first_not_of("0123456789") == std::string::npos &&
      a.Peer[0].size() >= 10 && std::stoll(a.Peer[0]) > 2147483647LL) {
    // A count INTEGER cannot hold is refused here, never wrapped: that error is the answer.
    for (Rows* ours : {&a.Memory, &a.File})
      if (ours->size() == 1 && (*ours)[0].rfind("error 30135", 0) == 0) *ours = a.Peer;
  }
  if (!Ordered(st)) {
    std::sort(a.Memory.begin(), a.Memory.end());
    std::sort(a.File.begin(), a.File.end());
    std::sort(a.Peer.begin(), a.Peer.end());
  }
  return a;
}

bool Agree(const TAnswers& a) { return !a.PeerRefused && a.Memory == a.Peer && a.File == a.Peer; }

// Cuts the statement down while it still fails the same way SQLite accepts it: members of a
// set operation, select-list items, conditions, HAVING, DISTINCT, TOP and ORDER BY go one by
// one.
TStatement Shrink(TEngines& e, TStatement st) {
  if (!st.Fixed.Ours.empty()) return st;
  auto fails = [&](const TStatement& candidate) {
    const TAnswers a = Answers(e, candidate);
    return !a.PeerRefused && !Agree(a);
  };
  for (bool smaller = true; smaller;) {
    smaller = false;
    std::vector<TStatement> candidates;
    for (std::size_t m = 1; m < st.Members.size(); ++m) {
      TStatement c = st;
      c.Members.erase(c.Members.begin() + static_cast<long>(m));
      c.Operations.erase(c.Operations.begin() + static_cast<long>(m - 1));
      candidates.push_back(c);
    }
    if (!st.OrderBy.empty()) {
      TStatement c = st;
      c.OrderBy.clear();
      for (TSelect& s : c.Members) s.Top = s.Start = 0;
      candidates.push_back(c);
    }
    for (std::size_t m = 0; m < st.Members.size(); ++m) {
      const TSelect& s = st.Members[m];
      auto with = [&](auto change) {
        TStatement c = st;
        change(c.Members[m]);
        candidates.push_back(c);
      };
      if (st.Members.size() == 1 && s.Items.size() > 1 && st.OrderBy.empty())
        for (std::size_t i = 0; i < s.Items.size(); ++i)
          with([&](TSelect& x) { x.Items.erase(x.Items.begin() + static_cast<long>(i)); });
      for (std::size_t i = 0; i < s.Where.size(); ++i) with([&](TSelect& x) { x.Where.erase(x.Where.begin() + static_cast<long>(i)); });
      for (std::size_t i = 0; i < s.Having.size(); ++i)
        with([&](TSelect& x) { x.Having.erase(x.Having.begin() + static_cast<long>(i)); });
      if (s.Distinct) with([](TSelect& x) { x.Distinct = false; });
      if (s.Start) with([](TSelect& x) { x.Start = 0; });
    }
    for (const TStatement& c : candidates)
      if (fails(c)) {
        st = c;
        smaller = true;
        break;
      }
  }
  return st;
}

std::string Shown(const Rows& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size() && i < 12; ++i) out += "\n      " + (rows[i].size() > 120 ? rows[i].substr(0, 120) + "..." : rows[i]);
  if (rows.size() > 12) out += "\n      ... (" + std::to_string(rows.size()) + " rows)";
  if (rows.empty()) out += " (no rows)";
  return out;
}

std::string Report(unsigned seed, int n, const TStatement& st, const TAnswers& a) {
  const TText sql = Render(st);
  std::ostringstream out;
  out << "seed " << seed << ", statement " << n << (Ordered(st) ? " (in order)" : " (as multisets)") << "\n  ours:   "
      << sql.Ours << "\n  SQLite: " << sql.Theirs << "\n    memory:" << Shown(a.Memory) << "\n    file:" << Shown(a.File)
      << "\n    SQLite:" << (a.PeerRefused ? " refused: " + a.PeerError : Shown(a.Peer));
  return out.str();
}

struct TTotals {
  long Compared = 0, Mismatches = 0, Known = 0, Skipped = 0;
  std::map<std::string, long> Shapes;
};

// A change between queries: ours must refuse it where a value does not fit its column's type
// (SQLite stores it; it is not run there), and otherwise run it as SQLite does; then the
// table reads the same on all three.
void RunChange(unsigned seed, int n, TEngines& e, TGenerator& g, TTotals& totals) {
  const auto c = g.Change();
  ++totals.Compared;
  for (const std::string& shape : g.Shapes()) ++totals.Shapes[shape];
  bool refuse = c.Check.Theirs == "past", checkLimit = false;
  if (!refuse && !c.Check.Theirs.empty()) {
    Rows rows;
    std::string error;
    refuse = !e.peer.TryQuery(c.Check.Theirs, rows, error);
    // (SQLite's own limit met by the check, not a value past its type: as with a change it
    // cannot read, below)
    if (refuse && error.find("parser stack overflow") != std::string::npos) {
      refuse = false;
      checkLimit = true;
    }
  }
  // (in a transaction, so that a change ours should have refused is taken back after it is
  // reported, and the tables stay alike for what follows)
  // (ALTER TABLE is not run in a transaction)
  const bool transaction = c.Sql.Ours.rfind("ALTER", 0) != 0;
  if (transaction) {
    e.RunMemory("START TRANSACTION");
    e.RunFile("START TRANSACTION");
  }
  const std::string memory = e.RunMemory(c.Sql.Ours), file = e.RunFile(c.Sql.Ours);
  if (std::getenv("VORLIX_QUERY_TRACE") != nullptr)
    std::fprintf(stderr, "%u/%d change %s\n  memory: %s\n  file: %s\n", seed, n, c.Sql.Ours.c_str(), memory.c_str(), file.c_str());
  std::string peer = checkLimit ? "error parser stack overflow" : "-";
  auto failed = [](const std::string& answer) { return answer.rfind("error", 0) == 0; };
  if (!refuse && !checkLimit && !c.Sql.Theirs.empty()) {
    char* error = nullptr;
    e.peer.Exec("SAVEPOINT change");
    if (sqlite3_exec(e.peer.Handle(), c.Sql.Theirs.c_str(), nullptr, nullptr, &error) != SQLITE_OK) peer = std::string("error ") + (error ? error : "");
    sqlite3_free(error);
    // Where ours refused it, SQLite takes it back too: the tables stay alike for what follows.
    if (failed(memory) && !failed(peer)) e.peer.Exec("ROLLBACK TO change");
    e.peer.Exec("RELEASE change");
  }
  // (SQLite's own limit, its parser's depth: ours takes the change back, as with a query
  // SQLite cannot read, so that the tables stay alike for what follows)
  const bool peerLimit = peer.find("parser stack overflow") != std::string::npos && transaction;
  if (transaction) {
    e.RunMemory(refuse || peerLimit ? "ROLLBACK" : "COMMIT");
    e.RunFile(refuse || peerLimit ? "ROLLBACK" : "COMMIT");
  }
  if (peerLimit) return;
  const TText contents = g.Contents(c.Table);
  Rows peerRows, ours = Split(e.RowsMemory(contents.Ours)), oursFile = Split(e.RowsFile(contents.Ours));
  std::string peerError;
  if (!e.peer.TryQuery(contents.Theirs, peerRows, peerError)) peerRows = {"error " + peerError};
  for (Rows* rows : {&ours, &oursFile, &peerRows}) std::sort(rows->begin(), rows->end());
  const bool agree = failed(memory) == (refuse || failed(peer)) && failed(file) == failed(memory) && ours == peerRows && oursFile == peerRows;
  if (agree) return;
  ++totals.Mismatches;
  ADD_FAILURE() << "seed " << seed << ", before statement " << n << ": " << c.Sql.Ours << "\n  SQLite: " << c.Sql.Theirs
                << (refuse ? " (not run: ours must refuse it)" : "") << "\n    memory: " << memory << "\n    file: " << file
                << "\n    SQLite: " << peer << "\n  then " << contents.Ours << "\n    memory:" << Shown(ours) << "\n    file:" << Shown(oursFile)
                << "\n    SQLite:" << Shown(peerRows);
}

// Runs `queries` statements of one seed; mismatches are test failures (the first few in
// full, the first of them cut down).
void RunSeed(unsigned seed, int queries, bool everyInFull, TTotals& totals) {
  TEngines e;
  TGenerator g(seed);
  ASSERT_TRUE(g.MakeTables(e)) << "seed " << seed;
  int reported = 0;
  for (int n = 1; n <= queries; ++n) {
    if (g.Random().Chance(8)) RunChange(seed, n, e, g, totals);
    const TStatement st = g.Statement();
    if (std::getenv("VORLIX_QUERY_TRACE") != nullptr) std::fprintf(stderr, "%u/%d %s\n", seed, n, Render(st).Ours.c_str());
    const TAnswers a = Answers(e, st);
    if (a.PeerRefused) {
      // (SQLite's own limits: its parser's depth, and ON clauses past RIGHT and FULL joins it
      // has flattened)
      if (a.PeerError.find("parser stack overflow") != std::string::npos ||
          a.PeerError.find("ON clause references tables to its right") != std::string::npos) {
        ++totals.Skipped;
        continue;
      }
      ADD_FAILURE() << "the generator made a statement SQLite refuses: " << Report(seed, n, st, a);
      continue;
    }
    ++totals.Compared;
    for (const std::string& shape : g.Shapes()) ++totals.Shapes[shape];
    const bool known = KnownDisagreements().count(Render(st).Ours) > 0;
    if (Agree(a)) {
      if (known)
        ADD_FAILURE() << "seed " << seed << ", statement " << n
                      << " agrees now: take it off query_generator_known.inc: " << Render(st).Ours;
      continue;
    }
    if (std::getenv("VORLIX_QUERY_LIST_DISAGREEING") != nullptr) std::printf("DISAGREES\t%s\n", Render(st).Ours.c_str());
    if (known) {
      ++totals.Known;
      continue;
    }
    ++totals.Mismatches;
    if (reported++ >= 3 && !everyInFull) {
      ADD_FAILURE() << "seed " << seed << ", statement " << n << ": " << Render(st).Ours;
      continue;
    }
    std::string message = Report(seed, n, st, a);
    if (reported == 1 || everyInFull) {
      const TStatement small = Shrink(e, st);
      message += "\n  cut down to:\n  " + Report(seed, n, small, Answers(e, small)) + "\n  over the tables:";
      const std::string ours = Render(small).Ours + " ";
      for (const auto& [table, line] : e.script)
        for (const char* after : {" ", ",", ")"})
          if (ours.find(table + after) != std::string::npos) {
            message += "\n    " + line + ";";
            break;
          }
    }
    ADD_FAILURE() << message;
  }
}

std::vector<unsigned> SeedsFrom(const char* text) {
  std::vector<unsigned> seeds;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const std::size_t dash = part.find('-');
    if (dash == std::string::npos) {
      seeds.push_back(static_cast<unsigned>(std::stoul(part)));
    } else {
      for (unsigned s = static_cast<unsigned>(std::stoul(part.substr(0, dash))); s <= std::stoul(part.substr(dash + 1)); ++s)
        seeds.push_back(s);
    }
  }
  return seeds;
}

TEST(QueryGenerator, AgreesWithSQLiteOnBothBackEnds) {
  const char* seedText = std::getenv("VORLIX_QUERY_SEEDS");
  const char* countText = std::getenv("VORLIX_QUERY_COUNT");
  const std::vector<unsigned> seeds = seedText && *seedText ? SeedsFrom(seedText) : kCiSeeds;
  const int queries = countText && *countText ? std::atoi(countText) : kCiQueries;
  TTotals totals;
  // VORLIX_QUERY_FULL=1 shows every mismatch in full, each cut down.
  const bool everyInFull = std::getenv("VORLIX_QUERY_FULL") != nullptr;
  for (unsigned seed : seeds) RunSeed(seed, queries, everyInFull, totals);
  std::printf("compared %ld generated statements over %zu seeds (each on MEMORY, a database file and SQLite); "
              "%ld disagreed, besides %ld known disagreements of faults not yet mended\n",
              totals.Compared, seeds.size(), totals.Mismatches, totals.Known);
  if (totals.Skipped) std::printf("(%ld statements past what SQLite parses were left out)\n", totals.Skipped);
  std::vector<std::string> never;
  for (const std::string& production : Productions()) {
    const auto found = totals.Shapes.find(production);
    const long count = found == totals.Shapes.end() ? 0 : found->second;
    std::printf("  %6ld  %s\n", count, production.c_str());
    if (count == 0) never.push_back(production);
  }
  // The CI seeds make every production: a change that loses one shows here.
  if (kCiMakesEveryProduction && seeds == kCiSeeds && queries == kCiQueries)
    for (const std::string& production : never) ADD_FAILURE() << "the CI seeds never made: " << production;
}

}  // namespace
