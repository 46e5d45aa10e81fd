#include "dbengine/sql/sql_select.h"

#include <algorithm>
#include <charconv>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_group_by.h"
#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/ao_table_expr.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/sql_union.h"
#include "dbengine/storage/disk_database_data.h"
#include "platform/rtl/strings.h"

namespace {

// The table-directory lock of a database file, held while it lives when it could be taken.
class THeldTablesLock {
 public:
  explicit THeldTablesLock(TABSDiskDatabaseData* file) {
    if (file == nullptr) return;
    try {
      if (file->LockTables()) file_ = file;
    } catch (const EABSException&) {
      // Not held: every open takes it on its own.
    }
  }
  ~THeldTablesLock() {
    try {
      if (file_ != nullptr) file_->UnlockTables();
    } catch (const EABSException&) {
      // The lock goes with the file handle at the latest.
    }
  }
  THeldTablesLock(const THeldTablesLock&) = delete;
  THeldTablesLock& operator=(const THeldTablesLock&) = delete;

 private:
  TABSDiskDatabaseData* file_ = nullptr;  // whose lock is held
};

// The qualifiers of a FROM item's tables, upper-cased, into out.
void CollectQualifiers(const TABSTableReference& reference, std::vector<AnsiString>& out) {
  if (reference.RefKind == TABSTableReference::rkJoin) {
    if (reference.Left) CollectQualifiers(*reference.Left, out);
    if (reference.Right) CollectQualifiers(*reference.Right, out);
    return;
  }
  const AnsiString qualifier = reference.RefKind == TABSTableReference::rkTable ? reference.Qualifier() : reference.Alias;
  if (!qualifier.empty()) out.push_back(AnsiUpperCase(qualifier));
}

// The own names of a FROM item's tables that have an alias, upper-cased, into out.
void CollectOwnNames(const TABSTableReference& reference, std::vector<AnsiString>& out) {
  if (reference.RefKind == TABSTableReference::rkJoin) {
    if (reference.Left) CollectOwnNames(*reference.Left, out);
    if (reference.Right) CollectOwnNames(*reference.Right, out);
    return;
  }
  if (reference.RefKind == TABSTableReference::rkTable && !reference.Alias.empty())
    out.push_back(AnsiUpperCase(reference.TableName));
}

// A column of a table operand whose qualifier (with the table's own name beside an alias)
// every column of it has, or nullptr.
const TABSAOColumn* TableQualifier(TABSAO& op) {
  if (!op.IsTableOperand() || op.ColumnCount() == 0) return nullptr;
  const TABSAOColumn& first = op.Column(0);
  if (first.TableName.empty()) return nullptr;
  for (Integer i = 1; i < op.ColumnCount(); ++i)
    if (op.Column(i).TableName != first.TableName || op.Column(i).OwnTableName != first.OwnTableName) return nullptr;
  return &first;
}

// Whether a part of a WHERE conjunction cannot be an equality between a join of FROM items
// and a table joined to it under the qualifier: it is not field = field, or both fields are
// qualified by other names. (Such a field names no column of the table; and its matches in
// the join are the ones it had in the join before, where an ambiguous name was found out
// when the table that made it so was joined, as a column is only ever renamed to a name no
// other column has.)
bool NamesOtherTables(TABSExprNode* n, const TABSAOColumn& qualifier) {
  auto* comparison = dynamic_cast<TABSExprNodeComparison*>(n);
  if (comparison == nullptr) return true;
  if (comparison->Operator != op::Equal || comparison->Quantifier != 0 || comparison->OperandCount() != 2) return true;
  auto* a = dynamic_cast<TABSExprNodeField*>(comparison->Operand(0));
  auto* b = dynamic_cast<TABSExprNodeField*>(comparison->Operand(1));
  if (a == nullptr || b == nullptr || a->OuterReference || b->OuterReference) return true;
  auto other = [&qualifier](const TABSExprNodeField* f) {
    return !f->TableName.empty() && !IsQualifiedBy(qualifier, f->TableName) &&
           !IsQualifiedBy(qualifier, f->TableName, true);
  };
  return other(a) && other(b);
}

// A pair of column lists from the equalities of a condition, as select-list items. With
// narrow (left is the join of FROM items this statement made, after the first two, all of
// whose equalities were looked at when the second was joined to the first), a table joined
// looks only at the equalities that may name it: a FROM list of many tables linked in WHERE
// would look at every equality as often.
void TakeEquiJoins(TABSExpression* condition, TABSAO& left, TABSAO& right, TABSFields& leftKeys,
                   TABSFields& rightKeys, bool narrow = false) {
  if (condition == nullptr || condition->IsEmpty()) return;
  std::vector<std::pair<AnsiString, AnsiString>> firstColumns, secondColumns;
  const TABSAOColumn* qualifier =
      narrow && dynamic_cast<TABSAOJoin*>(&left) != nullptr ? TableQualifier(right) : nullptr;
  TABSExprNode* root = condition->Root;
  if (qualifier != nullptr && dynamic_cast<TABSExprNodeBoolean*>(root) != nullptr && root->Operator == op::And) {
    const std::vector<TABSExprNode*> all = root->Operands;
    std::vector<TABSExprNode*> candidates;
    for (TABSExprNode* n : all)
      if (!NamesOtherTables(n, *qualifier)) candidates.push_back(n);
    if (candidates.size() < all.size()) {
      // The candidates are looked at under a conjunction of their own; what is left of them
      // goes back in its place among the others.
      TABSExpression part(new TABSExprNodeBoolean(op::And));
      for (TABSExprNode* n : candidates) {
        root->ExtractOperand(n);
        part.Root->AddOperand(n);
      }
      auto putBack = [&] {
        std::vector<TABSExprNode*> kept;
        for (TABSExprNode* n : all) {
          const bool stayed = std::find(root->Operands.begin(), root->Operands.end(), n) != root->Operands.end();
          if (stayed || (part.Root != nullptr && part.Root->ExtractOperand(n))) kept.push_back(n);
        }
        for (TABSExprNode* n : kept) root->ExtractOperand(n);
        for (TABSExprNode* n : kept) root->AddOperand(n);
      };
      try {
        part.ExtractEquiJoinColumns(&left, &right, secondColumns, firstColumns);
      } catch (...) {
        putBack();
        throw;
      }
      putBack();
    } else {
      condition->ExtractEquiJoinColumns(&left, &right, secondColumns, firstColumns);
    }
  } else {
    condition->ExtractEquiJoinColumns(&left, &right, secondColumns, firstColumns);
  }
  for (std::size_t i = 0; i < firstColumns.size(); ++i) {
    TABSSelectListItem l, r;
    l.TableName = firstColumns[i].first;
    l.FieldName = firstColumns[i].second;
    r.TableName = secondColumns[i].first;
    r.FieldName = secondColumns[i].second;
    leftKeys.Add(l);
    rightKeys.Add(r);
  }
}

// Adds a plain field item for each field the expression reads that the list does not
// name yet: a projection made before grouping must keep what the aggregates, WHERE and
// HAVING still read.
void AddFieldsReadBy(TABSExprNode* node, TABSFields& items) {
  if (node == nullptr) return;
  if (auto* field = dynamic_cast<TABSExprNodeField*>(node)) {
    for (const TABSSelectListItem& item : items)
      if (!item.IsExpression && !item.AllFields && SameColumnName(item.FieldName, field->FieldName) &&
          SameColumnName(item.TableName, field->TableName))
        return;
    TABSSelectListItem item;
    item.TableName = field->TableName;
    item.FieldName = field->FieldName;
    items.Add(std::move(item));
    return;
  }
  for (TABSExprNode* operand : node->Operands) AddFieldsReadBy(operand, items);
}

}  // namespace

TABSTableReference::TABSTableReference() = default;
TABSTableReference::~TABSTableReference() = default;

TABSSQLSelect::~TABSSQLSelect() { Query.ForgetScope(this); }

std::unique_ptr<TABSExpression> TABSSQLSelect::NewExpression() const {
  auto e = std::make_unique<TABSExpression>();
  e->InMemory = Query.InMemory;
  return e;
}

void TABSSQLSelect::ResolveAliases(TABSExpression& condition, TABSAO* first, TABSAO* second) const {
  if (selectAll_) return;
  std::vector<TABSSelectAlias> aliases;
  for (const TABSSelectListItem& item : selectList_)
    if (!item.IsExpression && !item.Alias.empty()) aliases.push_back({item.Alias, item.TableName, item.FieldName});
  // Without aliases there is nothing to resolve: the walk over the tree is left out.
  if (!aliases.empty()) condition.ResolveSelectAliases(aliases, first, second);
}

void TABSSQLSelect::Parse() {
  if (AtEnd()) throw EABSException(30155, "Blank SQL command");
  if (!IsWord(skw::SELECT)) TokenError(30156, "SQL token expected, but '%s' found at line %d, column %d");
  command_ = Lexer.GetCurrentCommandNo();
  firstToken_ = Lexer.GetPosition();
  NextToken();
  if (IsWord(skw::ALL)) {
    NextToken();
  } else if (IsWord(skw::DISTINCT)) {
    distinct_ = true;
    NextToken();
  }
  if (IsWord(skw::TOP)) {
    auto readInt = [this](Integer code) {
      NextToken();
      // A number beyond the 32-bit range is no row count: refused as any other token.
      Integer n = 0;
      if (Token->TokenType == tktInt) {
        const char* end = Token->Text.data() + Token->Text.size();
        const auto [at, error] = std::from_chars(Token->Text.data(), end, n);
        if (error == std::errc() && at == end) return n;
      }
      if (Token->TokenType == tktParameter && Token->ParamValue) return Token->ParamValue->GetAsInteger();
      TokenError(code, "Integer expected, but '%s' found at line %d, column %d");
    };
    topCount_ = readInt(30158);
    NextToken();
    if (Token->TokenType == tktComma) {
      topStart_ = readInt(30159);
      NextToken();
    }
  }
  if (IsSymbol("*")) {
    selectAll_ = true;
    NextToken();
  } else {
    for (;;) {
      ParseSelectItem();
      if (Token->TokenType != tktComma) break;
      NextToken();
    }
  }
  if (IsWord(skw::INTO)) {
    IntoTableName.clear();
    IntoDatabaseName.clear();
    MemoryFlag = false;
    NextToken();
    if (!IsNameToken(*Token)) TokenError(30165, kTableNameExpected);
    if (IsWord(skw::MEMORY)) {
      MemoryFlag = true;
      NextToken();
      if (IsWord(skw::IMMEDIATE)) {
        IntoImmediate = true;
        NextToken();
      }
    }
    IntoTableName = NameOf(*Token);
    NextToken();
    if (Token->TokenType == tktDot) {
      NextToken();
      if (!IsNameToken(*Token, false)) TokenError(30166, kTableNameExpected);
      IntoDatabaseName = IntoTableName;
      IntoTableName = NameOf(*Token);
      NextToken();
    }
  }
  if (!IsWord(skw::FROM)) ExpectedError(30184, "FROM");
  NextToken();
  for (bool first = true;; first = false) {
    if (!IsNameToken(*Token) && Token->TokenType != tktLeftParenthesis)
      TokenError(first ? 30180 : 30181, kTableNameExpected);
    std::unique_ptr<TABSTableReference> reference = ParseTableReference();
    if (!reference) TokenError(first ? 30183 : 30182, kTableNameExpected);
    from_.push_back(std::move(reference));
    if (Token->TokenType != tktComma) break;
    NextToken();
  }
  if (IsWord(skw::WHERE)) {
    NextToken();
    where_ = NewExpression();
    where_->ParseCondition(&Query, &Lexer);
    GetCurrentToken();
  }
  if (IsWord(skw::GROUP)) {
    NextToken();
    if (!IsWord(skw::BY)) ExpectedError(30185, "BY");
    NextToken();
    ParseFieldReferenceList(groupBy_);
  }
  if (IsWord(skw::HAVING)) {
    NextToken();
    having_ = NewExpression();
    having_->ParseCondition(&Query, &Lexer);
    GetCurrentToken();
  }
  ParseOrderBy();
  qualifiers_.clear();
  for (const auto& reference : from_) CollectQualifiers(*reference, qualifiers_);
  Query.NoteScope(this, Lexer, command_, firstToken_, Lexer.GetPosition(), qualifiers_);
}

AnsiString TABSSQLSelect::MakeUniqueAlias(const AnsiString& tableName, const AnsiString& fieldName) const {
  for (Integer n = 1;; ++n) {
    const AnsiString candidate = fieldName + "_" + std::to_string(n);
    bool taken = false;
    for (const TABSSelectListItem& item : selectList_)
      if (SameColumnName(item.TableName, tableName) && (SameColumnName(item.FieldName, candidate) || SameColumnName(item.Alias, candidate)))
        taken = true;
    if (!taken) return candidate;
  }
}

void TABSSQLSelect::ParseSelectItem() {
  TABSSelectListItem item;
  auto listed = [this](const AnsiString& tableName, const AnsiString& fieldName) {
    if (fieldName == "*") return false;
    for (const TABSSelectListItem& earlier : selectList_)
      if (!earlier.IsExpression && SameColumnName(earlier.TableName, tableName) && SameColumnName(earlier.FieldName, fieldName))
        return true;
    return false;
  };
  // Most items are plain columns: one not listed before is read from its tokens, as the
  // expression that parsing it would make is dropped once its names are read.
  std::shared_ptr<TABSExpression> expression;
  const TToken* tableToken = nullptr;
  const TToken* fieldToken = nullptr;
  const Integer used = TABSExpression::LoneColumnAt(Lexer, tableToken, fieldToken);
  if (used > 0 && !listed(tableToken != nullptr ? tableToken->Text : AnsiString(), fieldToken->Text)) {
    if (tableToken != nullptr) item.TableName = tableToken->Text;
    item.FieldName = fieldToken->Text;
    Lexer.SetPosition(Lexer.GetPosition() + used);
  } else {
    // A plain field's expression is free for the next item to parse into.
    expression = spareItem_ ? std::move(spareItem_) : NewExpression();
    expression->ParseValue(&Query, &Lexer);
  }
  GetCurrentToken();
  if (expression && expression->IsEmpty())
    TokenError(30160, "Expression expected, but '%s' found at line %d, column %d");
  // A backquoted alias may start with any character. A symbol of an expression is no alias:
  // "SELECT a = FROM t" is a mistyped condition, not a column named "=".
  auto isAliasToken = [this] {
    return (Token->TokenType == tktString && !IsOperatorSymbol(Token->Text)) ||
           Token->TokenType == tktQuotedString || Token->TokenType == tktBracketedString;
  };
  if (IsWord(skw::AS)) {
    NextToken();
    if (!isAliasToken()) TokenError(30162, "Field pseudonym expected, but '%s' found at line %d, column %d");
    item.Alias = Token->Text;
    NextToken();
  } else if (isAliasToken()) {
    item.Alias = Token->Text;
    NextToken();
  }
  if (!expression) {
    item.AllFields = item.FieldName == "*";
  } else if (const TABSExprNodeField* field = expression->Root->AsField(); field == nullptr) {
    item.IsExpression = true;
    item.Expression = std::move(expression);
  } else {
    item.TableName = field->TableName;
    item.FieldName = field->FieldName;
    if (listed(item.TableName, item.FieldName)) {
      item.IsExpression = true;
      item.Duplicate = true;
      if (item.Alias.empty()) item.Alias = MakeUniqueAlias(item.TableName, item.FieldName);
      item.Expression = std::move(expression);
    } else {
      item.AllFields = item.FieldName == "*";
      spareItem_ = std::move(expression);
    }
  }
  // Most select lists are short: room for a few items at once instead of at every doubling.
  if (selectList_.capacity() == 0) selectList_.reserve(4);
  selectList_.Add(std::move(item));
}

void TABSSQLSelect::ParseFieldReferenceList(TABSFields& list) {
  for (;;) {
    TABSExpression e;
    e.ParseValue(&Query, &Lexer);
    if (e.IsEmpty() || !e.IsField()) {
      GetCurrentToken();
      throw EABSException(10409, "Field name expected, but expression '%s...' found at line %d, column %d",
                          {Token->Text, Token->LineNum, Token->ColumnNum});
    }
    GetCurrentToken();
    TABSSelectListItem item;
    e.GetFieldName(item.TableName, item.FieldName);
    list.Add(item);
    if (Token->TokenType != tktComma) return;
    NextToken();
    if (!IsNameToken(*Token, true, false)) TokenError(10410, kUnexpectedToken);
  }
}

std::unique_ptr<TABSTableReference> TABSSQLSelect::ParseTableReference(bool withJoins) {
  std::unique_ptr<TABSTableReference> reference;
  if (IsNameToken(*Token)) {
    reference = std::make_unique<TABSTableReference>();
    if (IsWord(skw::SELECT)) {
      reference->RefKind = TABSTableReference::rkDerived;
      reference->Derived = std::make_unique<TABSSQLUnion>(Lexer, Query);
      reference->Derived->Parse();
      GetCurrentToken();
    } else {
      reference->InMemory = Query.InMemory;
      if (IsWord(skw::MEMORY)) {
        reference->InMemory = true;
        NextToken();
      }
      AnsiString name = NameOf(*Token);
      if (Token->TokenType == tktParameter && !name.empty() && name[0] == '"') {
        // A parameter may carry "database" . table: doubled quotation marks count as one.
        std::size_t i = 1;
        AnsiString database;
        while (i < name.size()) {
          if (name[i] == '"' && i + 1 < name.size() && name[i + 1] == '"') {
            database += '"';
            i += 2;
          } else if (name[i] == '"') {
            break;
          } else {
            database += name[i++];
          }
        }
        reference->DatabaseName = database;
        name = i + 2 <= name.size() ? name.substr(i + 2) : AnsiString();
      }
      reference->TableName = name;
      NextToken();
      if (Token->TokenType == tktDot) {
        NextToken();
        reference->DatabaseName = reference->TableName;
        reference->TableName = NameOf(*Token);
        NextToken();
      }
      ParseAlias(reference->Alias);
      if (IsWord(skw::PASSWORD)) {
        NextToken();
        if (Token->TokenType != tktQuotedString && Token->TokenType != tktParameter)
          TokenError(30178,
                     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
        reference->Password = NameOf(*Token);
        NextToken();
      }
    }
  } else if (Token->TokenType == tktLeftParenthesis) {
    NextToken();
    reference = ParseTableReference();
    if (!reference) TokenError(30179, "Field name expected, but '%s' found at line %d, column %d");
    if (Token->TokenType == tktRightParenthesis) NextToken();
    AnsiString alias;
    ParseAlias(alias);
    reference->Alias = alias;
  } else {
    return nullptr;
  }
  if (withJoins) ParseJoins(reference);
  return reference;
}

void TABSSQLSelect::ParseJoins(std::unique_ptr<TABSTableReference>& reference) {
  for (;;) {
    Byte type = 1;
    bool natural = false, sawWord = false;
    auto word = [&](Integer code) {
      sawWord = true;
      NextToken();
      if (Token->TokenType != tktReservedWord) TokenError(code, kUnexpectedToken);
    };
    if (IsWord(skw::CROSS)) {
      type = 0;
      word(30168);
    }
    if (IsWord(skw::NATURAL)) {
      natural = true;
      word(30169);
    }
    if (IsWord(skw::INNER)) {
      type = 1;
      word(30170);
    } else if (IsWord(skw::LEFT)) {
      type = 2;
      word(30171);
    } else if (IsWord(skw::RIGHT)) {
      type = 3;
      word(30172);
    } else if (IsWord(skw::FULL)) {
      type = 4;
      word(30173);
    }
    if (IsWord(skw::OUTER)) word(30174);
    if (!IsWord(skw::JOIN)) {
      if (!sawWord) return;
      ExpectedError(30175, "JOIN");
    }
    NextToken();
    // A CROSS JOIN has no ON of its own that could close joins written after its table: they
    // join the whole product (a CROSS JOIN b RIGHT JOIN c keeps c's rows when a or b is empty).
    std::unique_ptr<TABSTableReference> right = ParseTableReference(type != 0);
    if (!right) TokenError(30176, kTableNameExpected);
    auto join = std::make_unique<TABSTableReference>();
    if (IsWord(skw::ON)) {
      NextToken();
      join->On = NewExpression();
      join->On->ParseCondition(&Query, &Lexer);
      GetCurrentToken();
    } else if (IsWord(skw::USING)) {
      NextToken();
      if (Token->TokenType != tktLeftParenthesis) ExpectedError(30167, "(");
      NextToken();
      ParseFieldNameList(join->Using);
      if (Token->TokenType == tktRightParenthesis) NextToken();
    }
    join->RefKind = TABSTableReference::rkJoin;
    join->JoinType = type;
    join->Natural = natural;
    join->Left = std::move(reference);
    join->Right = std::move(right);
    reference = std::move(join);
  }
}

bool TABSSQLSelect::IsSelfContained() {
  return !dependent_ && (!where_ || where_->IsEmpty()) && (!having_ || having_->IsEmpty());
}

std::unique_ptr<TABSAO> TABSSQLSelect::BuildReference(TABSTableReference& reference, bool allowUnapplied,
                                                      TABSAO* outerOp, TABSCursor* outerCursor, bool padded) {
  switch (reference.RefKind) {
    case TABSTableReference::rkTable: {
      const bool inMemory = reference.InMemory || Query.InMemory;
      std::unique_ptr<TABSTableCursor> table;
      try {
        table = OpenTableCursor(Query.SessionFor(reference.DatabaseName, inMemory, reference.Password), reference.TableName, inMemory);
      } catch (const EABSException& e) {
        // The open's own message is quoted whole, its code too: 10303 says that a table of
        // the statement could not be opened, the inner code which check refused it (not
        // found, locked, damaged ...). The code of this failure stays the last one.
        throw EABSException(10303, "Error on opening table \"%s\" (InMemory = %d) in SQL query: %s",
                            {reference.TableName, static_cast<Integer>(inMemory), e.Message});
      }
      auto op = std::make_unique<TABSAOTable>(reference.TableName, reference.Alias, std::move(table));
      if (!reference.Alias.empty()) {
        // A name that this list or a SELECT around it exposes means that table, from the
        // innermost scope outward; an own name is a last resort.
        const AnsiString own = AnsiUpperCase(reference.TableName);
        if (std::find(qualifiers_.begin(), qualifiers_.end(), own) != qualifiers_.end() ||
            (firstToken_ >= 0 && Query.EnclosingScopeExposes(Lexer, command_, firstToken_, own)))
          op->ForgetOwnName();
        else if (std::find(sharedOwnNames_.begin(), sharedOwnNames_.end(), own) != sharedOwnNames_.end())
          op->ShareOwnName();
      }
      return op;
    }
    case TABSTableReference::rkDerived: {
      std::unique_ptr<TABSAO> op = reference.Derived->BuildOperatorTree(true, allowUnapplied, outerOp, outerCursor);
      // The derived table's own operators keep the names of its own query: its conditions
      // and the subqueries in them read its tables by their qualifiers when they run. This
      // statement sees the derived table through an operator of its own, which shows only
      // the columns of its select list, under the alias.
      op = std::make_unique<TABSAODerivedTable>(std::move(op), reference.Alias);
      if (!reference.Derived->IsSelfContained()) dependent_ = true;
      return op;
    }
    case TABSTableReference::rkJoin: break;
  }
  const Byte type = reference.JoinType;
  std::unique_ptr<TABSAO> left =
      BuildReference(*reference.Left, allowUnapplied, outerOp, outerCursor, padded || type == jkRight || type == jkFull);
  std::unique_ptr<TABSAO> right =
      BuildReference(*reference.Right, allowUnapplied, outerOp, outerCursor, padded || type == jkLeft || type == jkFull);
  if (reference.On) ResolveAliases(*reference.On, left.get(), right.get());
  TABSFields leftKeys, rightKeys;
  if (type != jkCross && !reference.Natural) {
    if (!reference.Using.empty()) {
      for (const AnsiString& name : reference.Using) {
        TABSSelectListItem l, r;
        l.FieldName = r.FieldName = name;
        if (reference.Left->RefKind == TABSTableReference::rkTable) l.TableName = reference.Left->Qualifier();
        if (reference.Right->RefKind == TABSTableReference::rkTable) r.TableName = reference.Right->Qualifier();
        leftKeys.Add(l);
        rightKeys.Add(r);
      }
    } else {
      TakeEquiJoins(reference.On.get(), *left, *right, leftKeys, rightKeys);
      // An equality of WHERE taken into a join below an outer join would no longer judge
      // the rows of NULLs the outer join adds: there it stays in WHERE.
      if (type == jkInner && !padded) TakeEquiJoins(where_.get(), *left, *right, leftKeys, rightKeys);
    }
  }
  std::unique_ptr<TABSExpression> residual;
  if (type == jkLeft || type == jkRight || type == jkFull) residual = std::move(reference.On);
  auto join = std::make_unique<TABSAOJoin>(std::move(left), std::move(right), type, reference.Natural, leftKeys,
                                           rightKeys, std::move(residual), !reference.Using.empty());
  if ((type == jkInner || type == jkCross) && reference.On && !reference.On->IsEmpty()) {
    reference.On->PushDownConditions(join.get(), outerOp, false, true, outerCursor);
    if (!reference.On->IsEmpty() && !allowUnapplied)
      throw EABSException(20270, "ON condition for JOIN is not applicable");
  }
  return join;
}

std::unique_ptr<TABSAO> TABSSQLSelect::BuildFromList(bool allowUnapplied, TABSAO* outerOp, TABSCursor* outerCursor) {
  // Opening a table of a database file takes the file's table-directory lock and gives it
  // back: for a FROM list of several tables of the statement's own database file it is
  // held across them all, taken once. (Where it cannot be taken now, each table's open
  // waits for it and reports as it did.)
  TABSDiskDatabaseData* file = nullptr;
  if (from_.size() >= 3) {
    for (const auto& reference : from_) {
      TABSDiskDatabaseData* data = nullptr;
      if (reference->RefKind == TABSTableReference::rkTable && reference->DatabaseName.empty() &&
          !reference->InMemory && !Query.InMemory) {
        auto* session = dynamic_cast<TABSLocalSession*>(&Query.SessionFor("", false));
        if (session != nullptr) data = dynamic_cast<TABSDiskDatabaseData*>(session->DatabaseData);
      }
      if (data == nullptr || (file != nullptr && data != file)) {
        file = nullptr;
        break;
      }
      file = data;
    }
  }
  THeldTablesLock held(file);
  qualifiers_.clear();
  for (const auto& reference : from_) CollectQualifiers(*reference, qualifiers_);
  std::vector<AnsiString> ownNames;
  for (const auto& reference : from_) CollectOwnNames(*reference, ownNames);
  std::sort(ownNames.begin(), ownNames.end());
  sharedOwnNames_.clear();
  for (std::size_t i = 1; i < ownNames.size(); ++i)
    if (ownNames[i] == ownNames[i - 1] && (sharedOwnNames_.empty() || sharedOwnNames_.back() != ownNames[i]))
      sharedOwnNames_.push_back(ownNames[i]);
  std::unique_ptr<TABSAO> tree = BuildReference(*from_[0], allowUnapplied, outerOp, outerCursor);
  for (std::size_t i = 1; i < from_.size(); ++i) {
    std::unique_ptr<TABSAO> right = BuildReference(*from_[i], allowUnapplied, outerOp, outerCursor);
    TABSFields leftKeys, rightKeys;
    TakeEquiJoins(where_.get(), *tree, *right, leftKeys, rightKeys, i >= 2);
    const Byte type = leftKeys.empty() ? jkCross : jkInner;
    tree = std::make_unique<TABSAOJoin>(std::move(tree), std::move(right), type, false, leftKeys, rightKeys, nullptr);
  }
  return tree;
}

void TABSSQLSelect::ShowRepeatedColumnsApart(TABSAO& tree, TABSFields& items) {
  std::vector<Integer> named;  // the column of each plain item so far (-1: none or several)
  // The columns an all-fields item shows, wherever it stands in the list: an item that names
  // one of them again under an alias would otherwise rename it at both places (SELECT T.*,
  // A AS W would show W, B, C, W). Without an alias both places show the name anyway.
  std::vector<Integer> starred;
  for (const TABSSelectListItem& item : items)
    if (item.AllFields && !item.IsExpression)
      for (Integer column : tree.FindColumns(item.TableName, AnsiString("*"), true)) starred.push_back(column);
  for (TABSSelectListItem& item : items) {
    if (item.IsExpression || item.AllFields || item.FieldName.empty()) continue;
    const TABSColumnList found = tree.FindColumns(item.TableName, item.FieldName, true);
    const Integer column = found.size() == 1 ? found[0] : -1;
    const bool shownByStar =
        column >= 0 && !item.Alias.empty() && std::find(starred.begin(), starred.end(), column) != starred.end();
    if (!shownByStar && (column < 0 || std::find(named.begin(), named.end(), column) == named.end())) {
      named.push_back(column);
      continue;
    }
    // Named before in other words (Q.A and A): a column of its own, as a repeated name is,
    // so that each shows under its own alias.
    item.IsExpression = true;
    item.Duplicate = true;
    if (item.Alias.empty()) item.Alias = MakeUniqueAlias(item.TableName, item.FieldName);
    item.Expression = std::make_shared<TABSExpression>(new TABSExprNodeField(nullptr, item.TableName, item.FieldName));
  }
}

std::unique_ptr<TABSAO> TABSSQLSelect::BuildOperatorTree(bool keepLive, bool allowUnapplied, TABSAO* outerOp,
                                                         TABSCursor* outerCursor) {
  dependent_ = false;
  // The operators take the list's expressions over; a later build starts from the parsed list.
  TABSFields items = selectList_;
  std::unique_ptr<TABSAO> tree = BuildFromList(allowUnapplied, outerOp, outerCursor);
  // WHERE and HAVING may name a select-list alias (a qualified name of a column of the FROM
  // list names that column).
  if (where_) ResolveAliases(*where_, tree.get(), nullptr);
  if (having_) ResolveAliases(*having_, tree.get(), nullptr);
  ShowRepeatedColumnsApart(*tree, items);
  // HAVING without GROUP BY judges the whole table as one group, as in standard SQL: left
  // unapplied it would be a filter the statement silently skips. The select list may then
  // show aggregates and constants; a column of the table is refused as under any grouping.
  bool grouping = !groupBy_.empty() || (having_ && !having_->IsEmpty());
  if (!selectAll_)
    for (const TABSSelectListItem& item : items)
      if (item.IsExpression && item.Expression->HasAggregate()) grouping = true;
  auto plainComputed = [](const TABSSelectListItem& item) {
    return item.IsExpression && !item.Expression->HasAggregate();
  };
  bool projectedBeforeGroup = false;
  // The select list may read the row around a subquery; one it cannot find there is read
  // from further out, as a condition left unapplied is.
  auto project = [&](TABSFields& list, bool distinct) {
    tree->SetProjectionContext(outerOp, outerCursor, allowUnapplied);
    tree->SetProjection(list, distinct);
    if (tree->ProjectionUnresolved()) dependent_ = true;
  };
  if (grouping || tree->IsTableOperand()) {
    bool computed = false;
    for (const TABSSelectListItem& item : items) computed = computed || plainComputed(item);
    if (computed && grouping) {
      // GROUP BY may name an alias of a computed column: compute the columns first.
      for (const TABSSelectListItem& item : items)
        for (const TABSSelectListItem& g : groupBy_)
          if (plainComputed(item) && SameColumnName(item.Alias, g.FieldName)) projectedBeforeGroup = true;
      if (projectedBeforeGroup) {
        // The projection leaves the aggregates to the grouping above, but the fields
        // they (and WHERE and HAVING) read must stay visible to it.
        // The fields keep their own names there: under their aliases the grouping above
        // would no longer find a qualified column of a join (GROUP BY a1.U, where the join
        // has named it U_1), and the aliases are given by the projection above anyway.
        TABSFields computedFirst = items;
        for (TABSSelectListItem& item : computedFirst)
          if (!item.IsExpression) item.Alias.clear();
        for (const TABSSelectListItem& item : items)
          if (item.IsExpression && item.Expression->HasAggregate()) AddFieldsReadBy(item.Expression->Root, computedFirst);
        if (where_) AddFieldsReadBy(where_->Root, computedFirst);
        if (having_) AddFieldsReadBy(having_->Root, computedFirst);
        tree = std::make_unique<TABSAOTableExpr>(std::move(tree));
        project(computedFirst, false);
        // The computed items now name their columns.
        for (std::size_t i = 0; i < items.size(); ++i)
          if (items[i].IsExpression) items[i] = computedFirst[i];
      }
    } else if (computed) {
      tree = std::make_unique<TABSAOTableExpr>(std::move(tree));
    }
  }
  if (where_) where_->PushDownConditions(tree.get(), outerOp, false, true, outerCursor);
  if (grouping) {
    auto groups = std::make_unique<TABSAOGroupBy>(std::move(tree), groupBy_, items);
    groups->RowsOnly = RowsOnly;
    tree = std::move(groups);
  }
  const bool copyLater = !keepLive && tree->IsTableOperand() && topCount_ < 0;
  if (!copyLater && tree->IsTableOperand() && distinct_) tree = std::make_unique<TABSAOTableExpr>(std::move(tree));
  if (!copyLater) project(items, distinct_);
  if (grouping && having_) {
    having_->PushDownConditions(tree.get(), outerOp, false, false, outerCursor);
    if (!having_->IsEmpty() && !allowUnapplied) throw EABSException(20244, "'Having' condition is not applicable");
  }
  if (where_) {
    where_->PushDownConditions(tree.get(), outerOp, false, true, outerCursor);
    if (!where_->IsEmpty() && !allowUnapplied) throw EABSException(30144, "Search condition is not applicable");
  }
  if (copyLater) {
    // The list names the table's columns as it would in a live result: a qualifier that is
    // neither the table nor its alias is refused alike.
    static_cast<TABSAOTable*>(tree.get())->CheckQualifiers(items);
    tree = std::make_unique<TABSAOTableExpr>(std::move(tree));
    project(items, distinct_);
  }
  ApplyOrderBy(*tree);
  if (topCount_ >= 0) {
    tree = std::make_unique<TABSAOSQLTopRowCount>(std::move(tree));
    tree->SetTop(topStart_, topCount_);
  }
  return tree;
}
