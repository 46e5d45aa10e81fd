#include "dbengine/sql/ddl_table_statements.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/constraint_manager.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

namespace {

constexpr const char* kFieldNameExpected = "Field name expected, but '%s' found at line %d, column %d";
constexpr const char* kIntegerExpected = "Integer expected, but '%s' found at line %d, column %d";
constexpr const char* kTokenExpected = "Token '%s' expected, but '%s' found at line %d, column %d";

TABSAdvancedDataType TypeByName(const AnsiString& name) {
  for (const TSQLFieldType& t : SQLFieldTypes)
    if (SameText(t.Name, name)) return t.AdvancedType;
  return 0;
}

// The message of a failure, whatever its class.
AnsiString MessageOf(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message;
  return e.what();
}

template <class F>
void Wrapped(Integer code, const char* format, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    throw EABSException(code, format, {MessageOf(e)});
  }
}

}  // namespace

// ---- parsing ----

void TABSDDLTableManipulation::CheckEnd() {
  if (!AtEnd()) TokenError(30246, kUnexpectedToken);
}

void TABSDDLTableManipulation::ParseIndexColumns(ddl::TABSIndex& index) {
  // At "(": names with options, separated by commas, up to ")".
  for (;;) {
    NextToken();
    if (!IsNameToken(*Token, true, false)) TokenError(30274, kFieldNameExpected);
    ddl::TABSIndexField column;
    column.Name = Token->Text;
    for (;;) {
      NextToken();
      if (IsWord(skw::ASC)) column.Descending = false;
      else if (IsWord(skw::DESC)) column.Descending = true;
      else if (IsWord(skw::CASE)) column.CaseInsensitive = false;
      else if (IsWord(skw::NOCASE)) column.CaseInsensitive = true;
      else break;
    }
    index.Columns.push_back(column);
    // The token that ends a column's options separates it from the next column, a comma or
    // not; only ")" ends the list.
    if (Token->TokenType == tktRightParenthesis) break;
  }
  NextToken();
}

void TABSDDLTableManipulation::ParseDefault(TSQLFieldDef& field) {
  NextToken();
  AnsiString text = UpperCase(Token->Text);
  for (const char* word : {"NOW", "CURRENT_TIMESTAMP", "CURRENT_TIME", "CURRENT_DATE", "SYSDATE"})
    if (text == word) {
      // A word or a quoted text replaces an earlier default; only an expression after one
      // is refused (below).
      field.DefaultGiven = true;
      field.Default.SetAsString(word);
      NextToken();
      return;
    }
  if (Token->TokenType == tktQuotedString) {
    field.DefaultGiven = true;
    field.Default.SetAsWideString(AnsiToWide("\"" + Token->Text + "\""));
    NextToken();
    return;
  }
  if (field.DefaultGiven) throw EABSException(30299, "default value for column '%s' declared twice", {field.Name});
  field.DefaultGiven = true;
  TABSExpression e;
  e.ParseValue(&Query, &Lexer);
  const TToken at = *Token;
  GetCurrentToken();
  const TABSVariant* value = nullptr;
  if (!e.IsEmpty()) {
    try {
      value = e.Evaluate(true);
    } catch (const std::exception&) {
      value = nullptr;
    }
  }
  if (value == nullptr)
    throw EABSException(30297, "Error parsing parameter '%s' at line %d, column %d", {at.Text, at.LineNum, at.ColumnNum});
  if (value->IsNull()) field.Default.SetNull();
  else field.Default.SetAsWideString(AnsiToWide(value->GetAsString()));
}

void TABSDDLTableManipulation::ParseColumnDefinition() {
  auto owned = std::make_unique<TSQLFieldDef>();
  TSQLFieldDef& field = *owned;
  if (IsWord(skw::IF)) {
    NextToken();
    if (!IsWord(skw::NOT)) ExpectedError(30488, "NOT");
    NextToken();
    if (!IsWord(skw::EXISTS)) ExpectedError(30489, "EXISTS");
    NextToken();
    field.IfNotExists = true;
  }
  field.Name = Token->Text;
  NextToken();
  if (!IsWordToken(*Token) && Token->TokenType != tktBracketedString && Token->TokenType != tktReservedWord)
    TokenError(30228, "Field type expected, but '%s' found at line %d, column %d");
  field.DataType = TypeByName(Token->Text);
  if (field.DataType == 0)
    throw EABSException(30232, "Unknown field type '%s' at line %d, column %d", {Token->Text, Token->LineNum, Token->ColumnNum});
  field.TypeGiven = true;
  NextToken();
  if ((field.DataType >= atChar && field.DataType <= atWideString) || IsBytesAdvancedDataType(field.DataType)) {
    if (Token->TokenType != tktLeftParenthesis) TokenError(30233, "'(' symbol expected, but '%s' found at line %d, column %d");
    NextToken();
    if (Token->TokenType != tktInt) TokenError(30235, "Decimal constant expected, but '%s' found at line %d, column %d");
    // The size is read in full: a size past 32 bits is refused as too long for any field,
    // where cutting it to 32 bits made VARCHAR(4294967297) a column of one character.
    errno = 0;
    const long long size = std::strtoll(Token->Text.c_str(), nullptr, 10);
    if (errno == ERANGE || size > std::numeric_limits<Integer>::max()) throw EABSException(10189, "Invalid field size %d", {size});
    field.Size = static_cast<Integer>(size);
    field.SizeGiven = true;
    NextToken();
    if (Token->TokenType != tktRightParenthesis)
      TokenError(30236, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
    NextToken();
  }
  if (IsAutoincAdvancedDataType(field.DataType) && Token->TokenType == tktLeftParenthesis) {
    auto readInt = [this](Int64& out) {
      NextToken();
      if (Token->TokenType != tktInt) TokenError(30292, kIntegerExpected);
      errno = 0;
      out = std::strtoll(Token->Text.c_str(), nullptr, 10);
      if (errno == ERANGE) TokenError(30291, kIntegerExpected);
    };
    for (NextToken(); Token->TokenType != tktRightParenthesis; NextToken()) {
      if (AtEnd()) EndError(30290);
      if (Token->TokenType == tktComma) continue;
      const SmallInt id = Token->TokenType == tktReservedWord ? Token->ReservedWordId : KeywordNone;
      if (id == skw::INCREMENT) {
        readInt(field.Increment);
        field.IncrementGiven = true;
      } else if (id == skw::INITIALVALUE || id == skw::STARTVALUE) {
        readInt(field.InitialValue);
        field.InitialGiven = true;
      } else if (id == skw::MINVALUE) {
        readInt(field.Minimum);
        field.MinimumGiven = true;
      } else if (id == skw::MAXVALUE) {
        readInt(field.Maximum);
        field.MaximumGiven = true;
      } else if (id == skw::NOMINVALUE) {
        field.Minimum = 0;
        field.MinimumGiven = true;
      } else if (id == skw::NOMAXVALUE) {
        field.Maximum = 9223372036854775807LL;
        field.MaximumGiven = true;
      } else if (id == skw::CYCLED || id == skw::NOCYCLED) {
        field.Cycled = id == skw::CYCLED;
        field.CycleGiven = true;
      } else if (field.DataType == atAutoInc && TypeByName(Token->Text) != 0) {
        static const std::pair<const char*, TABSAdvancedDataType> counters[] = {
            {"SHORTINT", atAutoIncShortInt}, {"SMALLINT", atAutoIncSmallInt}, {"INTEGER", atAutoInc},
            {"LARGEINT", atAutoIncLargeInt}, {"BYTE", atAutoIncByte},         {"WORD", atAutoIncWord},
            {"CARDINAL", atAutoIncCardinal}};
        TABSAdvancedDataType chosen = 0;
        for (const auto& [name, type] : counters)
          if (SameText(Token->Text, name)) chosen = type;
        if (chosen == 0 && IsAutoincAdvancedDataType(TypeByName(Token->Text))) chosen = TypeByName(Token->Text);
        if (chosen == 0)
          throw EABSException(30295, "Unsupported Autoinc DataType (%s) found at line %d, column %d",
                              {Token->Text, Token->LineNum, Token->ColumnNum});
        field.DataType = chosen;
      } else {
        TokenError(30294, kUnexpectedToken);
      }
    }
    NextToken();
  }
  // Column options up to "," or ")".
  while (!AtEnd() && Token->TokenType != tktComma && Token->TokenType != tktRightParenthesis) {
    bool moved = false;
    if (IsWord(skw::NOT)) {
      NextToken();
      if (!IsWord(skw::NULL_))
        TokenError(Token->TokenType == tktReservedWord ? 2011 : 30237,
                   "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d");
      field.NullabilityGiven = field.Required = true;
    } else if (IsWord(skw::NULL_)) {
      field.NullabilityGiven = true;
      field.Required = false;
    } else if (IsWord(skw::DEFAULT)) {
      ParseDefault(field);
      moved = true;
    } else if (IsWord(skw::MINVALUE) || IsWord(skw::MAXVALUE)) {
      const bool min = IsWord(skw::MINVALUE);
      NextToken();
      // The bound is kept as the text written and becomes a value of the column's type once
      // the column's type is known (ApplyRange): taken as a 64-bit integer first, 'b' would
      // become 0 on a text column (refusing every non-empty text), 1.5 would become 1 on a
      // FLOAT column and '2020-01-01' the day 2020 on a DATE column. A sign written before a
      // number is part of the bound.
      AnsiString text = Token->Text;
      TToken next;
      if ((text == "-" || text == "+") && Lexer.PeekNextToken(next) &&
          (next.TokenType == tktInt || next.TokenType == tktFloat)) {
        NextToken();
        text += Token->Text;
      }
      TABSVariant& v = min ? field.MinValue : field.MaxValue;
      // With its terminator, so that an empty text is a bound too and not a missing one.
      v.SetData(text.c_str(), static_cast<Integer>(text.size()) + 1, btString);
      (min ? field.MinValueGiven : field.MaxValueGiven) = true;
    } else if (IsWord(skw::NOMINVALUE) || IsWord(skw::NOMAXVALUE)) {
      (IsWord(skw::NOMINVALUE) ? field.MinValue : field.MaxValue).SetNull();
      (IsWord(skw::NOMINVALUE) ? field.MinValueGiven : field.MaxValueGiven) = true;
    } else if (IsWord(skw::BLOBBLOCKSIZE) || IsWord(skw::BLOBCOMPRESSIONMODE)) {
      const bool block = IsWord(skw::BLOBBLOCKSIZE);
      NextToken();
      if (Token->TokenType != tktInt) TokenError(30292, kIntegerExpected);
      // The block size is 32-bit and the mode one byte: a number past that is refused as one
      // past 64 bits is, rather than cut to another block size or mode (257 would pass as
      // the mode 1).
      errno = 0;
      const long long n64 = std::strtoll(Token->Text.c_str(), nullptr, 10);
      const long long most = block ? std::numeric_limits<Integer>::max() : std::numeric_limits<Byte>::max();
      if (errno == ERANGE || n64 > most) TokenError(30291, kIntegerExpected);
      const auto n = static_cast<Integer>(n64);
      if (block) {
        field.BlobBlockSize = n;
        field.BlobBlockSizeGiven = true;
      } else {
        field.Mode = static_cast<Byte>(n);
        field.ModeGiven = true;
      }
    } else if (IsWord(skw::BLOBCOMPRESSIONALGORITHM)) {
      NextToken();
      const AnsiString name = UpperCase(Token->Text);
      field.Algorithm = name == "ZLIB" ? 1 : name == "BZIP" ? 2 : name == "PPM" ? 3 : 0;
      field.AlgorithmGiven = true;
    } else if (IsWord(skw::PRIMARY) || IsWord(skw::UNIQUE)) {
      ddl::TABSIndex index;
      index.Primary = IsWord(skw::PRIMARY);
      index.Unique = !index.Primary;
      index.Columns.push_back({field.Name, false, false});
      indexes_.push_back(index);
      if (index.Primary) {
        TToken next;
        Lexer.PeekNextToken(next);
        if (IsReservedWord(next, skw::KEY)) NextToken();
      }
    }
    if (!moved) {
      NextToken();
      if (!IsNameToken(*Token, true, false) && Token->TokenType != tktRightParenthesis && Token->TokenType != tktComma)
        TokenError(30229, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
    }
  }
  fields_.push_back(std::move(owned));
}

void TABSDDLTableManipulation::ParseElementList() {
  if (Token->TokenType != tktLeftParenthesis)
    throw EABSException(30226, kTokenExpected, {AnsiString("("), Token->Text, Token->LineNum, Token->ColumnNum});
  while (!AtEnd() && Token->TokenType != tktRightParenthesis) {
    NextToken();
    if (!IsNameToken(*Token, true, false)) TokenError(30227, kFieldNameExpected);
    if (IsWord(skw::PRIMARY)) {
      ddl::TABSIndex index;
      index.Primary = true;
      NextToken();
      if (IsWord(skw::KEY)) NextToken();
      if (Token->TokenType != tktLeftParenthesis) {
        index.Name = Token->Text;
        NextToken();
      }
      ParseIndexColumns(index);
      indexes_.push_back(index);
    } else if (IsWord(skw::UNIQUE) || IsWord(skw::INDEX)) {
      ddl::TABSIndex index;
      if (IsWord(skw::UNIQUE)) {
        index.Unique = true;
        NextToken();
        if (Token->TokenType != tktReservedWord) TokenError(30267, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
      }
      if (!IsWord(skw::INDEX)) TokenError(30268, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
      NextToken();
      if (Token->TokenType != tktLeftParenthesis) {
        if (!IsNameToken(*Token, true, false)) TokenError(30269, "index name expected, but '%s' found at line %d, column %d");
        index.Name = Token->Text;
        NextToken();
      }
      ParseIndexColumns(index);
      indexes_.push_back(index);
    } else {
      ParseColumnDefinition();
    }
  }
  NextToken();
}

TABSBaseSession& TABSDDLTableManipulation::TableSession() {
  return Query.SessionFor(databaseName_, MemoryFlag || Query.InMemory, password_);
}

void TABSDDLTableManipulation::CopyToFieldDef(const TSQLFieldDef& s, TABSFieldDef& d) {
  d.Name = s.Name;
  if (s.TypeGiven || s.SizeGiven) {
    const TABSAdvancedDataType type = s.TypeGiven ? s.DataType : d.AdvancedType;
    // A GUID is written without a length and always holds its 38-character text form.
    d.SetDataType(type, type == atGuid ? 38 : s.SizeGiven ? s.Size : d.Size);
  }
  if (s.IncrementGiven) d.AutoincIncrement = s.Increment;
  if (s.InitialGiven) d.AutoincInitialValue = s.InitialValue;
  if (s.MinimumGiven) d.AutoincMinValue = s.Minimum;
  if (s.MaximumGiven) d.AutoincMaxValue = s.Maximum;
  if (s.CycleGiven) d.AutoincCycled = s.Cycled;
  if (s.BlobBlockSizeGiven) d.BlobBlockSize = s.BlobBlockSize;
  if (s.AlgorithmGiven) d.BlobCompressionAlgorithm = s.Algorithm;
  if (s.ModeGiven) d.BlobCompressionMode = s.Mode;
  if (s.DefaultGiven) {
    d.DefaultValue.Assign(s.Default);
    d.RebuildDefaultExpression();
  }
}

void TABSDDLTableManipulation::CheckColumn(const TABSFieldDef& d) const {
  if (d.Size <= 0 && (IsStringAdvancedDataType(d.AdvancedType) || IsBytesAdvancedDataType(d.AdvancedType)))
    throw EABSException(30453, "Cannot create table '%s' with field: %s %s(%d)",
                        {tableName_, d.Name, GetBaseDataTypeName(d.BaseType), d.Size});
  if (IsBlobAdvancedDataType(d.AdvancedType) && d.BlobCompressionAlgorithm != 0 &&
      (d.BlobCompressionMode == 0 || d.BlobCompressionMode > 9))
    throw EABSException(20257,
                        "Invalid BlobCompressionMode (must be in 1..9 range) for blob field '%s'. Cannot create "
                        "table '%s'",
                        {d.Name, tableName_});
}

void TABSDDLTableManipulation::ApplyRange(const TSQLFieldDef& s, const TABSFieldDef& d,
                                          TABSConstraintDefs& constraints) {
  if (!s.MinValueGiven && !s.MaxValueGiven) return;
  TABSConstraintDefCheck* check = nullptr;
  for (Integer k = 0; k < constraints.Count() && check == nullptr; ++k) {
    TABSConstraintDef* c = constraints.GetConstraint(k);
    if (c->Kind == ckCheck && SameText(static_cast<TABSConstraintDefCheck*>(c)->Target.TargetName, d.Name))
      check = static_cast<TABSConstraintDefCheck*>(c);
  }
  TABSVariant low, high;
  if (check != nullptr) {
    low.Assign(check->MinValue);
    high.Assign(check->MaxValue);
  }
  if (s.MinValueGiven) low.Assign(s.MinValue);
  if (s.MaxValueGiven) high.Assign(s.MaxValue);
  // The bounds are compared with the column's values, so they take its type; a bound the
  // type cannot hold ('abc' on an INTEGER, 300 on a BYTE) fails the statement with the
  // conversion's error.
  for (TABSVariant* v : {&low, &high})
    if (!v->IsNull()) v->CastTo(d.BaseType);
  if (low.IsNull() && high.IsNull()) {
    for (Integer k = 0; k < constraints.Count(); ++k)
      if (constraints.GetConstraint(k) == check) {
        constraints.Delete(k);
        break;
      }
    return;
  }
  if (check == nullptr) {
    check = constraints.AddCheck();  // named with the table's other unnamed constraints
    check->Target.TargetName = d.Name;
  }
  check->MinValue.Assign(low);
  check->MaxValue.Assign(high);
}

void TABSDDLTableManipulation::BuildIndexDefs(TABSIndexDefs& indexes, TABSConstraintDefs& constraints) const {
  for (const ddl::TABSIndex& index : indexes_) {
    AnsiString name = index.Name;
    if (name.empty()) {
      name = index.Primary ? "C_PK" : index.Unique ? "C_Unique" : "i";
      for (const ddl::TABSIndexField& c : index.Columns) name += "$" + c.Name;
    }
    TABSIndexDef* def = indexes.AddIndexDef();
    def->Name = name;
    def->Unique = index.Unique;
    def->Primary = index.Primary;
    for (const ddl::TABSIndexField& c : index.Columns) def->Columns.push_back({c.Name, c.Descending, c.CaseInsensitive, kWholeField});
    if (index.Primary || index.Unique) {
      TABSConstraintDefUnique* constraint =
          index.Primary ? static_cast<TABSConstraintDefUnique*>(constraints.AddPrimary()) : constraints.AddUnique();
      // Named after its columns as the table component names it, whatever the index's name.
      constraint->Name = TABSBaseConstraintManager::NameForIndex(*def);
      constraint->Target.TargetName = name;
      for (const ddl::TABSIndexField& c : index.Columns) constraint->Columns.push_back({c.Name, 0});
    }
  }
}

// ---- CREATE TABLE ----

void TABSDDLCreateTable::Parse() {
  if (!NextToken()) throw EABSException(30249, "Blank SQL command");
  if (IsWord(skw::IF)) {
    NeedNextToken();
    if (!IsWord(skw::NOT)) ExpectedError(30486, "NOT");
    NeedNextToken();
    if (!IsWord(skw::EXISTS)) ExpectedError(30487, "EXISTS");
    NeedNextToken();
    ifNotExists_ = true;
  }
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  ParseElementList();
  CheckEnd();
}

void TABSDDLCreateTable::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  RowsAffected = 0;
  // Opening the statement's database is part of creating the table: a file that is missing
  // or refuses the password fails as a creation.
  TABSBaseSession* opened = nullptr;
  bool exists = false;
  Wrapped(30248, "Error creating table: '%s'", [&] {
    opened = &TableSession();
    exists = TableExists(*opened, tableName_);
  });
  TABSBaseSession& session = *opened;
  if (exists) {
    if (ifNotExists_) return;
    throw EABSException(30247, "Cannot create table. Table '%s' already exists", {tableName_});
  }
  Wrapped(30248, "Error creating table: '%s'", [&] {
    RefuseInTransaction(session, 20182, "CreateTable");
    TABSFieldDefs fields;
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    for (const auto& owned : fields_) {
      const TSQLFieldDef& f = *owned;
      // A column the table component would refuse is refused here too (VARCHAR(0) made a
      // column that kept no text), and MINVALUE/MAXVALUE bound the column as written.
      TABSFieldDef& field = *fields.AddFieldDef();
      CopyToFieldDef(f, field);
      CheckColumn(field);
      if (f.Required) constraints.AddNotNull()->Target.TargetName = f.Name;
      ApplyRange(f, field, constraints);
    }
    BuildIndexDefs(indexes, constraints);
    TABSTableCursor cursor;
    cursor.Session = &session;
    cursor.TableName = tableName_;
    cursor.InMemory = MemoryFlag || Query.InMemory;
    cursor.CreateTable(fields, indexes, constraints);
  });
}

// ---- DROP TABLE, TRUNCATE ----

void TABSDDLDropTable::Parse() {
  if (!NextToken()) throw EABSException(30251, "Blank SQL command");
  if (IsWord(skw::IF)) {
    NeedNextToken();
    if (!IsWord(skw::EXISTS)) ExpectedError(30485, "EXISTS");
    NeedNextToken();
  }
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  CheckEnd();
}

void TABSDDLDropTable::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  RowsAffected = 0;
  // A database that cannot be opened fails the drop instead of passing for one without the
  // table: with a wrong password the table is still there, and a drop reported done would
  // leave it behind.
  TABSBaseSession* opened = nullptr;
  bool exists = false;
  Wrapped(30250, "Error dropping table: '%s'", [&] {
    opened = &TableSession();
    exists = TableExists(*opened, tableName_);
  });
  if (!exists) return;
  TABSBaseSession& session = *opened;
  Wrapped(30250, "Error dropping table: '%s'", [&] {
    RefuseInTransaction(session, 20183, "DeleteTable");
    TABSTableCursor cursor;
    cursor.Session = &session;
    cursor.TableName = tableName_;
    cursor.DeleteTable();
  });
}

void TABSDDLTruncateTable::Parse() {
  if (!NextToken()) throw EABSException(30490, "Blank SQL command");
  if (IsWord(skw::TABLE)) NeedNextToken();
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  CheckEnd();
}

void TABSDDLTruncateTable::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  RowsAffected = 0;
  // Opening the statement's database is part of emptying the table: a database that cannot
  // be opened fails as a truncation too.
  Wrapped(30491, "Error truncating table: '%s'", [&] {
    TABSTableCursor cursor;
    cursor.Session = &TableSession();
    cursor.TableName = tableName_;
    cursor.EmptyTable();
  });
}

// ---- ALTER TABLE, RENAME TABLE ----

void TABSDDLAlterTable::Parse() {
  if (!NextToken()) throw EABSException(30261, "Blank SQL command");
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  if (Token->TokenType != tktReservedWord)
    TokenError(30253, "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d");
  if (IsWord(skw::ADD) || IsWord(skw::MODIFY)) {
    action_ = IsWord(skw::ADD) ? aaAdd : aaModify;
    NeedNextToken();
    ParseElementList();
  } else if (IsWord(skw::DROP)) {
    action_ = aaDrop;
    NeedNextToken();
    NextToken();
    ParseFieldNameList(dropNames_);
    if (Token->TokenType == tktRightParenthesis) NextToken();
  } else if (IsWord(skw::RENAME)) {
    NeedNextToken();
    if (IsWord(skw::TO)) {
      action_ = aaRenameTable;
      if (!NextToken()) EndError(30161);
      newTableName_ = Token->Text;
      NextToken();
    } else {
      action_ = aaRenameColumn;
      if (IsWord(skw::COLUMN)) NeedNextToken();
      oldNames_.push_back(Token->Text);
      NeedNextToken();
      if (!IsWord(skw::TO)) ExpectedError(30352, "TO");
      if (!NextToken()) EndError(30161);
      newNames_.push_back(Token->Text);
      NextToken();
    }
  } else {
    TokenError(30252, "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d");
  }
  // "ALTER TABLE t DROP COLUMN a garbage" must not pass as a drop of a.
  if (!AtEnd()) TokenError(30500, kUnexpectedToken);
}

void TABSDDLRenameTable::Parse() {
  if (AtEnd()) throw EABSException(30354, "Blank SQL command");
  ParseTableName(databaseName_, tableName_, MemoryFlag, password_, alias_);
  if (!IsWord(skw::TO)) ExpectedError(30355, "TO");
  if (!NextToken()) EndError(30161);
  newTableName_ = Token->Text;
  action_ = aaRenameTable;
}

void TABSDDLAlterTable::Restructure() {
  TABSBaseSession& session = TableSession();
  const bool inMemory = MemoryFlag || Query.InMemory;
  // On a file the steps below (the new table made and filled, the old one dropped, the new
  // one renamed) are one commit: a kill between two of them would leave the rows under the
  // passing name and no table of the statement's name.
  TABSSingleCommit single(session, inMemory);
  std::unique_ptr<TABSTableCursor> old = OpenTableCursor(session, tableName_, inMemory);
  TABSFieldDefs fields;
  fields.AssignDefs(old->TableFieldDefs);
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  for (Integer i = 0; i < old->IndexDefs.Count(); ++i)
    if (!old->IndexDefs.GetIndexDef(i)->Temporary) indexes.AddIndexDef()->Assign(*old->IndexDefs.GetIndexDef(i));
  constraints.AssignDefs(old->ConstraintDefs);
  auto addNotNull = [&](const AnsiString& field) { constraints.AddNotNull()->Target.TargetName = field; };
  if (action_ == aaAdd) {
    for (const auto& owned : fields_) {
      const TSQLFieldDef& f = *owned;
      if (fields.FindByName(f.Name) != nullptr) {
        if (f.IfNotExists) continue;
        throw EABSException(30351, "Field by name '%s' already exists", {f.Name});
      }
      TABSFieldDef& field = *fields.AddFieldDef();
      CopyToFieldDef(f, field);
      CheckColumn(field);
      if (f.Required) addNotNull(f.Name);
      ApplyRange(f, field, constraints);
    }
  } else if (action_ == aaModify) {
    for (const auto& owned : fields_) {
      const TSQLFieldDef& f = *owned;
      TABSFieldDef* d = fields.FindByName(f.Name);
      if (d == nullptr) throw EABSException(30259, "Field '%s' not found", {f.Name});
      CopyToFieldDef(f, *d);
      CheckColumn(*d);
      if (f.NullabilityGiven) {
        // NOT NULL and NULL replace the column's constraint as CREATE and ADD set it; rows
        // that hold a NULL make the copy into the new table fail, so NOT NULL over them is
        // refused and the table stays as it was.
        for (Integer k = constraints.Count() - 1; k >= 0; --k) {
          TABSConstraintDef* c = constraints.GetConstraint(k);
          if (c->Kind == ckNotNull && SameText(static_cast<TABSConstraintDefNotNull*>(c)->Target.TargetName, d->Name))
            constraints.Delete(k);
        }
        if (f.Required) addNotNull(d->Name);
      }
      ApplyRange(f, *d, constraints);
    }
  } else if (action_ == aaRenameColumn) {
    for (std::size_t i = 0; i < oldNames_.size(); ++i) {
      TABSFieldDef* d = fields.FindByName(oldNames_[i]);
      if (d == nullptr) throw EABSException(30345, "Field '%s' not found", {oldNames_[i]});
      if (fields.FindByName(newNames_[i]) != nullptr)
        throw EABSException(30346, "Cannot rename field '%s'. Field '%s' already exists", {oldNames_[i], newNames_[i]});
      d->Name = newNames_[i];
      for (Integer k = 0; k < indexes.Count(); ++k)
        for (TABSIndexColumn& c : indexes.GetIndexDef(k)->Columns)
          if (SameText(c.FieldName, oldNames_[i])) c.FieldName = newNames_[i];
      for (Integer k = 0; k < constraints.Count(); ++k) {
        TABSConstraintDef* c = constraints.GetConstraint(k);
        if (c->Kind == ckNotNull || c->Kind == ckCheck) {
          AnsiString& target = static_cast<TABSConstraintDefNotNull*>(c)->Target.TargetName;
          if (SameText(target, oldNames_[i])) target = newNames_[i];
        } else {
          for (TABSConstraintColumn& column : static_cast<TABSConstraintDefUnique*>(c)->Columns)
            if (SameText(column.FieldName, oldNames_[i])) column.FieldName = newNames_[i];
        }
      }
    }
  } else {
    for (const AnsiString& name : dropNames_) {
      const Integer i = fields.IndexOfName(name);
      if (i < 0) throw EABSException(30259, "Field '%s' not found", {name});
      fields.Delete(i);
      // Indexes and constraints over the dropped column go with it.
      for (Integer k = indexes.Count() - 1; k >= 0; --k)
        for (const TABSIndexColumn& c : indexes.GetIndexDef(k)->Columns)
          if (SameText(c.FieldName, name)) {
            indexes.Delete(k);
            break;
          }
    }
  }
  for (Integer k = constraints.Count() - 1; k >= 0; --k) {
    // Constraints are rebuilt from the surviving indexes and fields.
    TABSConstraintDef* c = constraints.GetConstraint(k);
    const bool keep = c->Kind == ckNotNull || c->Kind == ckCheck
                          ? fields.FindByName(static_cast<TABSConstraintDefNotNull*>(c)->Target.TargetName) != nullptr
                          : indexes.FindByName(static_cast<TABSConstraintDefUnique*>(c)->Target.TargetName) != nullptr;
    if (!keep) constraints.Delete(k);
  }
  BuildIndexDefs(indexes, constraints);
  // Named for the table as CREATE TABLE names them, not for the new table the rows are
  // copied into under a passing name.
  TABSBaseConstraintManager::NameConstraints(constraints, tableName_);
  for (Integer i = 0; i < indexes.Count(); ++i) indexes.GetIndexDef(i)->RootPage = -1;
  const AnsiString temporaryName = GetUniqueName("TmpTableForAlter");
  std::unique_ptr<TABSTableCursor> fresh =
      CreateTableCursor(session, temporaryName, inMemory, fields, indexes, constraints);
  try {
    // Each new field's source field, found once for all the rows: -1 for a field added.
    std::vector<std::pair<Integer, Integer>> copies;
    for (Integer i = 0; i < fresh->TableFieldDefs.Count(); ++i) {
      AnsiString name = fresh->TableFieldDefs.GetFieldDef(i)->Name;
      for (std::size_t k = 0; k < newNames_.size(); ++k)
        if (SameText(name, newNames_[k])) name = oldNames_[k];
      if (const TABSFieldDef* from = old->TableFieldDefs.FindByName(name)) copies.emplace_back(from->FieldNo, i);
    }
    // A column added with a memo or BLOB default gives it to the rows already there, as
    // its other defaults come with the new record.
    std::vector<bool> copied(static_cast<std::size_t>(fresh->TableFieldDefs.Count()));
    for (const auto& copy : copies) copied[static_cast<std::size_t>(copy.second)] = true;
    TABSVariant value;
    const std::function<void()> fill = [&] {
      StoreBlobDefaults(*fresh, copied);
      for (const auto& [from, to] : copies) CopyRecordField(*old, from, *fresh, to, value);
    };
    old->First();
    while (old->GetRecord(gmNext) == grOk) {
      fresh->InitRecordBuffer(fresh->CurrentRecord, true);
      // A row refused (a value that cannot convert, a NULL under NOT NULL) is cancelled, so
      // that the BLOB values already copied for it go with it.
      FillAndPost(*fresh, true, fill);
    }
  } catch (...) {
    fresh->Close();
    DropTableQuietly(*fresh);
    throw;
  }
  old->Close();
  old->DeleteTable();
  fresh->Close();
  fresh->RenameTable(tableName_);
  fresh.reset();
  old.reset();
  if (!single.Commit()) throw EABSException(30347, "Restructure table error: '%s'", {AnsiString("the change was rolled back")});
}

void TABSDDLAlterTable::Execute(bool, TABSAO*, TABSCursor*, bool&, bool) {
  RowsAffected = 0;
  Wrapped(30265, "Error altering table: '%s'", [&] {
    if (action_ == aaRenameColumn)
      RefuseInTransaction(TableSession(), 20179, "RenameField");
    else if (action_ == aaRenameTable)
      RefuseInTransaction(TableSession(), 20181, "RenameTable");
    else
      RefuseInTransaction(TableSession(), 20180, "RestructureTable");
    if (action_ != aaRenameTable) {
      Restructure();
      return;
    }
    TABSTableCursor cursor;
    cursor.Session = &TableSession();
    cursor.TableName = tableName_;
    cursor.RenameTable(newTableName_);
  });
}
