// The key a kept result table is known by: the types, sizes and BLOB settings of its fields,
// tested without making it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbengine/foundation/data_types.h"
#include "dbengine/sql/relational_operator.h"

namespace {

// INTEGER, STRING(20), BLOB; then the change of one case.
void MakeFields(TABSFieldDefs& fields, const std::function<void(TABSFieldDefs&)>& change = nullptr) {
  auto add = [&](const char* name, TABSAdvancedDataType type, Integer size) {
    TABSFieldDef* f = fields.AddFieldDef();
    f->Name = name;
    f->SetDataType(type, size);
  };
  add("A", atInteger, 0);
  add("B", atString, 20);
  add("C", atBlob, 0);
  if (change) change(fields);
}

TEST(ResultTableKey, HasKeyAgreesWithTheKeyMade) {
  TABSFieldDefs base;
  MakeFields(base);
  const std::string key = TABSResultTableSpares::Key(base);
  EXPECT_TRUE(TABSResultTableSpares::HasKey(base, key));
  struct TCase {
    const char* name;
    std::function<void(TABSFieldDefs&)> change;
    bool same;
  };
  const TCase cases[] = {
      {"another name", [](TABSFieldDefs& f) { f.GetFieldDef(0)->Name = "Z"; }, true},
      {"another type", [](TABSFieldDefs& f) { f.GetFieldDef(0)->SetDataType(atFloat, 0); }, false},
      {"another size", [](TABSFieldDefs& f) { f.GetFieldDef(1)->SetDataType(atString, 21); }, false},
      {"another compression", [](TABSFieldDefs& f) { f.GetFieldDef(2)->BlobCompressionAlgorithm = 1; }, false},
      {"another compression mode", [](TABSFieldDefs& f) { f.GetFieldDef(2)->BlobCompressionMode = 3; }, false},
      {"another block size", [](TABSFieldDefs& f) { f.GetFieldDef(2)->BlobBlockSize = 4096; }, false},
      {"one field more", [](TABSFieldDefs& f) { f.AddFieldDef()->SetDataType(atInteger, 0); }, false},
  };
  for (const TCase& c : cases) {
    TABSFieldDefs other;
    MakeFields(other, c.change);
    EXPECT_EQ(TABSResultTableSpares::HasKey(other, key), c.same) << c.name;
    EXPECT_EQ(TABSResultTableSpares::Key(other) == key, c.same) << c.name;
    EXPECT_TRUE(TABSResultTableSpares::HasKey(other, TABSResultTableSpares::Key(other))) << c.name;
  }
  EXPECT_FALSE(TABSResultTableSpares::HasKey(base, key.substr(0, key.size() - 1)));
}

}  // namespace
