// SQLite in memory as the oracle of the differential tests: statements run, and results as
// rows of '|'-separated texts ("null" for a NULL), numbers written by value.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class TSQLite {
 public:
  using Rows = std::vector<std::string>;

  TSQLite() { sqlite3_open(":memory:", &db_); }
  ~TSQLite() { sqlite3_close(db_); }
  TSQLite(const TSQLite&) = delete;
  TSQLite& operator=(const TSQLite&) = delete;

  // Runs sql; a refusal is a test failure.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << "SQLite: " << sql << ": " << (error ? error : "");
      sqlite3_free(error);
    }
  }
  // The rows of a query; a refusal is a test failure.
  Rows Query(const std::string& sql) {
    Rows rows;
    std::string error;
    if (!TryQuery(sql, rows, error)) ADD_FAILURE() << "SQLite: " << sql << ": " << error;
    return rows;
  }
  // The rows of a query, or false with SQLite's message.
  bool TryQuery(const std::string& sql, Rows& rows, std::string& error) {
    rows.clear();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (i) row += "|";
        const unsigned char* text = sqlite3_column_text(s, i);
        row += text ? Normal(std::string(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(sqlite3_column_bytes(s, i))))
                    : "null";
      }
      rows.push_back(row);
    }
    const bool done = step == SQLITE_DONE;
    if (!done) error = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    return done;
  }
  // Whether SQLite refuses the statement.
  bool Refuses(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    const bool refused = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK;
    sqlite3_finalize(s);
    return refused;
  }
  // Numbers by value: 3, 3.0 and 3.00 are one.
  static std::string Normal(const std::string& v) {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0') return v;
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", d);
    return buffer;
  }

  // Rows in a stable order, to compare results whose order is not fixed.
  static Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The same of rows shown as "a|b;c|d" (TSQLDatabase::Run), numbers by value.
  static Rows Sorted(const std::string& shown) {
    Rows rows;
    for (std::size_t start = 0; !shown.empty();) {
      const std::size_t end = shown.find(';', start);
      rows.push_back(shown.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return SortedByValue(std::move(rows));
  }
  // The same of rows one by one (TSQLDatabase::RunRows), numbers by value.
  static Rows SortedByValue(Rows rows) {
    for (std::string& row : rows) {
      std::string out;
      for (std::size_t at = 0;;) {
        const std::size_t bar = row.find('|', at);
        out += (at ? "|" : "") + Normal(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      row = out;
    }
    return Sorted(std::move(rows));
  }

  sqlite3* Handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};
