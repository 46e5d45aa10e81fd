// CREATE [UNIQUE] INDEX name ON table (column [ASC | DESC] [CASE | NOCASE], ...) and DROP
// INDEX [db .] table . name.
#pragma once

#include <vector>

#include "dbengine/sql/ddl_table_statements.h"

class TABSDDLCreateIndex : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;
  void Parse() override;
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;

 private:
  ddl::TABSIndex index_;
  AnsiString databaseName_, tableName_, alias_, password_;
};

class TABSDDLDropIndex : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;
  // 30498 "Table name expected, but '%s' found at line %d, column %d" without a table.
  void Parse() override;
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;

 private:
  AnsiString indexName_, databaseName_, tableName_, password_;
};
