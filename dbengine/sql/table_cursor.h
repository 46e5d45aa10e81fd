// Opening, creating and writing the tables that statements and operators work on, through
// the local cursor. Result tables of queries are made by one routine here, so that where
// they live is decided in one place.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dbengine/sql/local_cursor.h"

// The database result tables are made in: the temporary one, so that large results need not
// stay in memory and the in-memory database holds only the tables users put there.
inline constexpr const char* ResultDatabaseName = "TEMP";

// A local cursor that owns the record buffer it was opened with (a reader may point
// CurrentRecord at buffers of its own meanwhile).
class TABSTableCursor : public TABSLocalCursor {
 public:
  ~TABSTableCursor() override;

  Byte* OwnRecord = nullptr;  // freed with the cursor
};

// Opens tableName of the session's database, structure loaded and a record buffer ready;
// 10028 "Table not found, table name = %s" when it does not exist.
std::unique_ptr<TABSTableCursor> OpenTableCursor(TABSBaseSession& session, const AnsiString& tableName,
                                                 bool inMemory);
// Opens tableName as OpenTableCursor does, its fields first given the names of fields, in
// order: in the table and in the copies of its definitions its cursors share (nothing is
// renamed when the table has another number of fields). The name becomes the cursor's.
std::unique_ptr<TABSTableCursor> OpenRenamedTableCursor(TABSBaseSession& session, AnsiString tableName,
                                                        bool inMemory, const TABSFieldDefs& fields);
// Creates tableName (replacing one of that name) and opens it as OpenTableCursor does; with
// noTempFiles the table keeps its pages in memory, never in temporary files.
std::unique_ptr<TABSTableCursor> CreateTableCursor(TABSBaseSession& session, const AnsiString& tableName,
                                                   bool inMemory, TABSFieldDefs& fields, TABSIndexDefs& indexes,
                                                   TABSConstraintDefs& constraints, bool noTempFiles = false);
// Opens a cursor that was closed again, on its session's table of its name, as
// OpenTableCursor opens one; raises as that does.
void ReopenTableCursor(TABSTableCursor& cursor);
// Starts editing the current record; a refusal (record or table locked by another session,
// record changed or deleted meanwhile) raises 20228 with the outcome's text and code.
void EditCursorRecord(TABSLocalCursor& cursor);
// Posts the cursor's current record (an insert or an edit); a refused record raises the
// error the refusal carried (its native code kept), or 20228 with the outcome's text and code.
void PostCursorRecord(TABSLocalCursor& cursor, bool inserting);
// Runs fill on the current record and posts it; when either fails, the record is cancelled
// first (BLOB values written for it go with it) and the failure passes on.
void FillAndPost(TABSLocalCursor& cursor, bool inserting, const std::function<void()>& fill);
// Deletes the current record; a refusal raises as PostCursorRecord does.
void DeleteCursorRecord(TABSLocalCursor& cursor);
// Writes size bytes as the value of BLOB field (physical number) of the cursor's current
// record: the bytes go to the table's BLOB store, the record keeps its reference to them.
// REQUIRES the cursor is open.
void WriteBlobField(TABSLocalCursor& cursor, Integer field, const void* data, Integer size);
// Stores a value in field (physical number) of the current record. A BLOB field takes the
// value's bytes: a BLOB value's own, a text's characters (wide ones for a wide memo), any
// other value's text. REQUIRES value is not null for a BLOB field.
void StoreFieldValue(TABSLocalCursor& cursor, Integer field, TABSVariant& value);
// The value a new record's BLOB or memo field takes: its default expression's value where it
// has one (the declared default's text when that cannot be evaluated), else the default as
// declared. False when the field has no default or it comes out null.
bool BlobDefaultValue(const TABSFieldDef& field, TABSVariant& value);
// Stores the default of every BLOB and memo field (physical numbers) of the cursor's current
// record that given does not mark: the record's other fields take theirs when it is made.
// REQUIRES given has one entry per field of the table.
void StoreBlobDefaults(TABSLocalCursor& cursor, const std::vector<bool>& given);
// Reads field (physical number) of the cursor's current record: a BLOB field's content (its
// reference in the record means nothing elsewhere), as text (wide text for a wide memo), as
// an expression over the field reads it; any other field's value as the record holds it.
void ReadFieldValue(TABSCursor& cursor, Integer field, TABSVariant& value);
// Copies field from (physical) of the source's current record into field to (physical) of
// the destination's: BLOB bytes that mean the same in both fields are copied into the
// destination's BLOB store (never the reference, which means nothing to another table);
// any other value is read (ReadFieldValue) and stored converted to the destination's type
// (StoreFieldValue), which raises when it cannot convert. value is scratch.
void CopyRecordField(TABSCursor& source, Integer from, TABSLocalCursor& dest, Integer to, TABSVariant& value);
// Closes the cursor and deletes its table; failures are ignored (used on the way out).
void DropTableQuietly(TABSLocalCursor& cursor);
// The session's table name exists.
bool TableExists(TABSBaseSession& session, const AnsiString& tableName);
// A DATE or TIMESTAMP value (of type, converted from the type from) that a reader cannot take
// (ABSDateReadable, ABSTimeStampReadable) raises 30051, as a cast that fails: stored, it would
// fail every read of its row (SELECT *, the dataset's field), after reopening too, and shown,
// it would be no date. Conversions can make such values (a number taken as a day number, a
// TIME given no day). Values of other types pass.
void CheckReadableDate(const TABSVariant& value, TABSBaseDataType type, TABSBaseDataType from);
// A number going into an integer type must fit it (error 30051 otherwise): the conversion
// itself keeps the low bits, so 3000000000 would become the INTEGER -1294967296. A cast and
// a stored value are refused alike.
void CheckIntegerRange(const TABSVariant& value, TABSBaseDataType type);

// The steps of one structural change (a restructure: the new table made and filled, the old
// one dropped, the new one renamed), each of which commits on its own, made one commit of a
// database file (TABSDiskDatabaseData::BeginSingleCommit), so that a kill or a power cut
// leaves the table as it was or as it became. On a session of another database, or with
// inMemory, it does nothing. REQUIRES: the session is outside a transaction.
class TABSSingleCommit {
 public:
  TABSSingleCommit(TABSBaseSession& session, bool inMemory);
  // Drops what the steps wrote unless Commit ran.
  ~TABSSingleCommit();
  TABSSingleCommit(const TABSSingleCommit&) = delete;
  TABSSingleCommit& operator=(const TABSSingleCommit&) = delete;
  // Writes the steps in one commit. False when a failing step's own rollback took part of
  // them: nothing is written then, the file keeps the state from before.
  bool Commit();

 private:
  class TABSDiskDatabaseData* disk_ = nullptr;  // while the steps are held
  Integer session_ = InvalidSessionID;          // the session they belong to
};
