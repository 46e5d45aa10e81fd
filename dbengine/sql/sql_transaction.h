// START TRANSACTION, COMMIT [WORK] [FLUSH] and ROLLBACK [WORK]: the query session's
// transaction. None counts rows or yields a cursor.
#pragma once

#include "dbengine/sql/sql_command.h"

class TABSSQLStartTransaction : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;
  void Parse() override;
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;
};

class TABSSQLCommit : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;
  void Parse() override;
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;

 private:
  bool flush_ = false;  // FLUSH was written
};

class TABSSQLRollback : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;
  void Parse() override;
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;
};
