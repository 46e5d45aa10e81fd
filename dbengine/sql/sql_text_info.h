// What a provider learns from a statement's text without running it: the one table it
// works on and the order its ORDER BY gives. The text is scanned, not parsed: quoted
// names and strings are skipped whole, and only the outermost level (outside
// parentheses) counts.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

class TDataSet;
class TIndexDef;

// The table of "SELECT … FROM t [alias] …", "INSERT [INTO] t", "UPDATE t" and
// "DELETE [FROM] t" (a qualified name as written, without quotes); empty for a join, a
// list of tables, a subquery in FROM or any other statement.
AnsiString TableNameFromSQL(const AnsiString& sql);

// A definition (in no collection) whose Fields are the ORDER BY columns of sql, ";"-
// separated, and whose DescFields are those sorted descending; a column given by number
// is dataSet's field at that position. nullptr without an ORDER BY, or when a column
// number has no field.
std::unique_ptr<TIndexDef> IndexForOrderBy(const AnsiString& sql, const TDataSet* dataSet);

// The statement's tokens before its last ORDER BY of the outermost level, one per line: the
// same for two SELECT texts that differ only in their order (or in spacing). Empty for any
// other statement and for a text with TOP or LIMIT, whose order decides which rows come.
AnsiString RowsPartOfSelect(const AnsiString& sql);
