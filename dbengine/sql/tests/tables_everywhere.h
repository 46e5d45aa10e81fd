// The same tables made on the in-memory database, on a database file and in SQLite, for the
// tests that compare the engine's two back ends with SQLite.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/tests/sqlite_peer.h"

// Runs each statement on all three; the engine's two must take it (a fatal failure otherwise).
template <std::size_t N>
void MakeTablesEverywhere(const char* const (&statements)[N], TSQLDatabase& memory, TSQLFileConnection& file,
                          TSQLite& peer) {
  for (const char* sql : statements) {
    ASSERT_EQ(memory.Run(sql), "-") << sql << ": " << memory.lastMessage;
    ASSERT_EQ(file.Run(sql), "-") << sql << ": " << file.message;
    peer.Exec(sql);
  }
}
