// The published properties of the engine's components (session, database, table, query),
// each carried by a layout: left out at its default, written once set, read back unchanged.
#include "platform/classes/testing/published_properties.h"

#include <gtest/gtest.h>

#include "dbengine/sql/engine_registration.h"

namespace {

class EnginePublishedTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineComponents(); }
};

TEST_F(EnginePublishedTest, SessionAndDatabase) {
  ExpectNamesPublished("TABSSession", {{"AutoSessionName"}, {"KeepConnections"}, {"SessionName", "'Work'"},
                                       // An automatic name is not written.
                                       {"SessionName", "'Work'", kNotStored, "%s\nAutoSessionName = True"}});
  ExpectNamesPublished("TABSDatabase",
                       {{"DatabaseFileName", "'rules.dat'"}, {"DatabaseName", "'Rules'"}, {"Exclusive"},
                        {"Password"}, {"ReadOnly"}, {"HandleShared"}, {"KeepConnection"},
                        {"MaxConnections", "500", kAlwaysStored}, {"MultiUser", "False", kAlwaysStored},
                        {"SilentMode"}, {"DisableTempFiles"},
                        // Starts as the owning or default session's name: written whenever set.
                        {"SessionName", "'Work'", kAlwaysStored},
                        // The engine's version, read-only in effect: always written, never taken.
                        {"CurrentVersion", "'6.07 '", kAlwaysStored},
                        // Opening is not part of a layout check.
                        {"Connected", "False", kNotStored}});
}

TEST_F(EnginePublishedTest, TableAndQuery) {
  const std::initializer_list<TPublishedName> dataSet = {
      {"DatabaseName", "'Rules'"}, {"SessionName", "'Work'"},
      // No declared default: always written.
      {"InMemory", "False", kAlwaysStored}, {"ReadOnly", "True", kAlwaysStored}, {"AutoCalcFields"},
      {"Filter", "'Kind = 1'"}, {"Filtered"}, {"FilterOptions", "[foCaseInsensitive]"},
      {"CurrentVersion", "'6.07 '", kAlwaysStored}, {"Active", "False", kNotStored}};
  ExpectNamesPublished("TABSTable", dataSet);
  ExpectNamesPublished("TABSQuery", dataSet);
  ExpectNamesPublished("TABSTable",
                       {{"StoreDefs"}, {"IndexFieldNames", "'Kind'"}, {"IndexName", "'ByKind'"},
                        {"TableName", "'FilterRule'"}, {"Exclusive"}, {"MasterFields", "'Kind'"},
                        {"ExportToSqlOptions.Structure"}, {"ExportToSqlOptions.AddDropTable"},
                        {"ExportToSqlOptions.BlobSettings"}, {"ExportToSqlOptions.Data"},
                        {"ExportToSqlOptions.FieldNamesInInserts"}, {"IndexDefs"}, {"FieldDefs"}});
  ExpectNamesPublished("TABSQuery", {{"ParamCheck"}, {"RequestLive"},
                                     {"SQL.Strings", "('select * from FilterRule' 'where FilterKind=1')"}});
  ExpectReferences("TABSTable", {"MasterSource"});
  ExpectReferences("TABSQuery", {"DataSource"});
}

}  // namespace
