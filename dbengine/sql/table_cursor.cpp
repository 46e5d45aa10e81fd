#include "dbengine/sql/table_cursor.h"

#include <cstdlib>

#include "dbengine/foundation/abs_exception.h"

TABSTableCursor::~TABSTableCursor() {
  try {
    Close();
  } catch (...) {
    // Going away detaches whatever the table says.
  }
  if (OwnRecord != nullptr) FreeRecordBuffer(OwnRecord);
}

namespace {

std::unique_ptr<TABSTableCursor> NewCursor(TABSBaseSession& session, const AnsiString& tableName, bool inMemory) {
  auto cursor = std::make_unique<TABSTableCursor>();
  cursor->Session = &session;
  cursor->TableName = tableName;
  cursor->InMemory = inMemory;
  return cursor;
}

void Ready(TABSTableCursor& cursor) {
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  cursor.Open(fields, indexes, constraints);
  cursor.LoadStructure();
  cursor.CurrentRecord = cursor.OwnRecord = cursor.AllocRecordBuffer();
  cursor.InitRecordBuffer(cursor.CurrentRecord, false);
}

[[noreturn]] void RaiseOutcome(TABSLocalCursor& cursor) {
  if (cursor.LastResult == lrException) {
    // The refusal's own text carries its code: keep both.
    AnsiString text = cursor.LastErrorText;
    const std::size_t at = text.rfind(" - Native error: ");
    if (at != AnsiString::npos) {
      const Integer code = std::atoi(text.c_str() + at + 17);
      throw EABSException(code, std::string_view(text).substr(0, at));
    }
    throw EABSException(20228, text);
  }
  throw EABSException(20228, "Record operation failed with result %d on table %s", {cursor.LastResult, cursor.TableName});
}

}  // namespace

std::unique_ptr<TABSTableCursor> OpenTableCursor(TABSBaseSession& session, const AnsiString& tableName,
                                                 bool inMemory) {
  auto cursor = NewCursor(session, tableName, inMemory);
  Ready(*cursor);
  return cursor;
}

std::unique_ptr<TABSTableCursor> CreateTableCursor(TABSBaseSession& session, const AnsiString& tableName,
                                                   bool inMemory, TABSFieldDefs& fields, TABSIndexDefs& indexes,
                                                   TABSConstraintDefs& constraints) {
  auto cursor = NewCursor(session, tableName, inMemory);
  cursor->CreateTable(fields, indexes, constraints);
  Ready(*cursor);
  return cursor;
}

void PostCursorRecord(TABSLocalCursor& cursor, bool inserting) {
  cursor.PostRecord(inserting);
  if (cursor.LastResult != lrOk) RaiseOutcome(cursor);
}

void DeleteCursorRecord(TABSLocalCursor& cursor) {
  cursor.DeleteRecord();
  if (cursor.LastResult != lrOk) RaiseOutcome(cursor);
}

void DropTableQuietly(TABSLocalCursor& cursor) {
  try {
    cursor.DeleteTable();
  } catch (...) {
    // Leaving anyway: a table that cannot be dropped stays behind.
  }
}

bool TableExists(TABSBaseSession& session, const AnsiString& tableName) { return session.TableExists(tableName); }
