// A query session on the in-memory database, or a connection to a database file, and a
// statement processor over it: runs SQL texts and shows results as short texts
// ("1|a;2|null", rows in cursor order), or the error's native code.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/cursor.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/tests/instant_clock.h"

class TSQLDatabase {
 public:
  TSQLDatabase() {
    auto clock = std::make_unique<TInstantClock>();
    this->clock = clock.get();
    InstallClock(std::move(clock));
    session.DatabaseName = "MEMORY";
    session.SetConnected(true);
    processor = std::make_unique<TABSSQLProcessor>(session);
  }
  ~TSQLDatabase() {
    InstallClock(nullptr);
    processor.reset();
    if (session.InTransaction) session.Rollback();
    // The in-memory database is the process's: leave it empty for the next test.
    TStringList names;
    session.GetTableNames(names);
    for (Integer i = 0; i < names.Count(); ++i) {
      TABSLocalCursor dropper;
      dropper.Session = &session;
      dropper.TableName = names.Strings(i);
      try {
        dropper.DeleteTable();
      } catch (...) {
      }
    }
  }

  // Rows of the result (fields '|'-separated, rows ';'-separated), "" for none, "-" without
  // a cursor, or "error NNNNN". One row of one empty text shows as "" too: RunRows tells it
  // from none.
  std::string Run(const AnsiString& sql) {
    try {
      processor->SetSQLText(sql);
      TABSCursor* cursor = processor->Execute();
      if (cursor == nullptr) return "-";
      return Rows(*cursor);
    } catch (const EABSException& e) {
      lastMessage = e.Message;
      return "error " + std::to_string(e.NativeError);
    }
  }
  // The rows of the result one by one (fields '|'-separated), none without a cursor, or the
  // one row "error NNNNN".
  std::vector<std::string> RunRows(const AnsiString& sql) {
    try {
      processor->SetSQLText(sql);
      TABSCursor* cursor = processor->Execute();
      if (cursor == nullptr) return {};
      return RowList(*cursor);
    } catch (const EABSException& e) {
      lastMessage = e.Message;
      return {"error " + std::to_string(e.NativeError)};
    }
  }
  static std::vector<std::string> RowList(TABSCursor& cursor) {
    std::vector<std::string> rows;
    TABSVariant v;
    cursor.First();
    while (cursor.GetRecord(gmNext) == grOk) {
      std::string row;
      for (Integer i = 0; i < cursor.FieldDefs.Count(); ++i) {
        // A BLOB or memo shows its content, not the reference its record holds.
        ReadFieldValue(cursor, cursor.FieldDefs.GetFieldDef(i)->FieldNo, v);
        if (i) row += "|";
        row += v.IsNull() ? std::string("null") : v.GetAsString();
      }
      rows.push_back(row);
    }
    return rows;
  }
  static std::string Rows(TABSCursor& cursor) {
    std::string out;
    const std::vector<std::string> rows = RowList(cursor);
    // Counted, not told by the text so far: rows of an empty text each keep their ';'.
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? ";" : "") + rows[i];
    return out;
  }
  // The visible column names of the last result, '|'-separated.
  std::string Columns() {
    std::string out;
    TABSCursor* cursor = processor->GetResultCursor();
    for (Integer i = 0; cursor && i < cursor->FieldDefs.Count(); ++i)
      out += (i ? "|" : "") + cursor->FieldDefs.GetFieldDef(i)->Name;
    return out;
  }
  Int64 Affected() const { return processor->RowsAffected; }

  TABSLocalSession session;
  std::unique_ptr<TABSSQLProcessor> processor;
  AnsiString lastMessage;  // of the last error
  TInstantClock* clock;    // installed while the database lives
};

// A connection to a database file with its statement processor; Run answers as
// TSQLDatabase::Run does. Leaving rolls back an open transaction and disconnects, quietly:
// the file may be on a full disk or damaged on purpose.
struct TSQLFileConnection {
  TSQLFileConnection(const std::string& path, const char* databaseName, bool readOnly = false,
                     bool multiUser = false) {
    session.DatabaseName = databaseName;
    session.DatabaseFileName = path;
    session.ReadOnly = readOnly;
    session.MultiUser = multiUser;
    session.SetConnected(true);
    processor = std::make_unique<TABSSQLProcessor>(session);
  }
  ~TSQLFileConnection() {
    processor.reset();
    try {
      if (session.InTransaction) session.Rollback();
      session.SetConnected(false);
    } catch (...) {
    }
  }
  std::string Run(const std::string& sql) {
    try {
      processor->SetSQLText(sql.c_str());
      TABSCursor* cursor = processor->Execute();
      return cursor == nullptr ? "-" : TSQLDatabase::Rows(*cursor);
    } catch (const EABSException& e) {
      message = e.Message;
      return "error " + std::to_string(e.NativeError);
    }
  }
  std::vector<std::string> RunRows(const std::string& sql) {
    try {
      processor->SetSQLText(sql.c_str());
      TABSCursor* cursor = processor->Execute();
      return cursor == nullptr ? std::vector<std::string>{} : TSQLDatabase::RowList(*cursor);
    } catch (const EABSException& e) {
      message = e.Message;
      return {"error " + std::to_string(e.NativeError)};
    }
  }
  TABSLocalSession session;
  std::unique_ptr<TABSSQLProcessor> processor;
  std::string message;  // of the last error
};

// A new database file in a folder of its own (in shared memory where there is one) and a
// connection to it; both removed at the end.
class TSQLScratchFile {
 public:
  explicit TSQLScratchFile(const char* databaseName) {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorlix-sql-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    {
      TABSLocalSession creator;
      creator.DatabaseName = databaseName;
      creator.DatabaseFileName = dir_ + "/d.abs";
      creator.CreateDatabase();
    }
    connection = std::make_unique<TSQLFileConnection>(dir_ + "/d.abs", databaseName);
  }
  ~TSQLScratchFile() {
    connection.reset();
    DeleteFile(dir_ + "/d.abs");
    RemoveDir(dir_);
  }
  TSQLScratchFile(const TSQLScratchFile&) = delete;
  TSQLScratchFile& operator=(const TSQLScratchFile&) = delete;
  std::string Path() const { return dir_ + "/d.abs"; }
  std::unique_ptr<TSQLFileConnection> connection;

 private:
  std::string dir_;
};
