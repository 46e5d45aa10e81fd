// Parameters: ParseSQL's reading of SQL text, typed values and the definition lists.
#include <gtest/gtest.h>

#include "platform/data/db_error.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"
#include "platform/data/params.h"

namespace {

struct ParseCase {
  const char* sql;
  const char* parsed;
  std::vector<AnsiString> names;
};

class ParseSQLTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseSQLTest, ReplacesReferencesAndCreatesParams) {
  const ParseCase& c = GetParam();
  TParams params;
  EXPECT_EQ(params.ParseSQL(c.sql, true), c.parsed);
  ASSERT_EQ(params.Count(), static_cast<Integer>(c.names.size()));
  for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(params.Items(static_cast<Integer>(i))->Name, c.names[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSQLTest,
    testing::Values(
        ParseCase{"select * from t where a = :a", "select * from t where a = ?", {"a"}},
        ParseCase{"insert into t values(:x,:Y2)", "insert into t values(?,?)", {"x", "Y2"}},
        ParseCase{"where a = :a or b = :a", "where a = ? or b = ?", {"a", "a"}},
        ParseCase{"where a = ':notparam' and b = :p", "where a = ':notparam' and b = ?", {"p"}},
        ParseCase{"where \"col:x\" = :\"my param\"", "where \"col:x\" = ?", {"my param"}},
        ParseCase{"select a::int from t", "select a:int from t", {}},
        ParseCase{"select 1: from t", "select 1: from t", {}},
        ParseCase{"where t = :名称;", "where t = ?;", {"名称"}},
        ParseCase{"where a=:a+1", "where a=?+1", {"a"}},
        ParseCase{"where a = 'it''s :x'", "where a = 'it''s :x'", {}},
        ParseCase{"", "", {}}));

TEST(ParamsTest, TypedSettersSetTheDataTypeAndNullReadsAsZero) {
  TParams params;
  TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
  EXPECT_TRUE(p->IsNull());
  EXPECT_EQ(p->GetAsInteger(), 0);
  EXPECT_EQ(p->GetAsString(), "");
  p->SetAsInteger(42);
  EXPECT_EQ(p->GetDataType(), ftInteger);
  EXPECT_EQ(p->GetAsString(), "42");
  EXPECT_TRUE(p->GetBound());
  p->SetAsString("12.5");
  EXPECT_EQ(p->GetDataType(), ftString);
  EXPECT_DOUBLE_EQ(p->GetAsFloat(), 12.5);
  p->Clear();
  EXPECT_TRUE(p->IsNull());
  EXPECT_FALSE(p->GetBound());
  // An unknown-typed parameter takes its type from the value.
  TParam* q = params.CreateParam(ftUnknown, "Q", ptInput);
  q->SetValue(Variant(2.5));
  EXPECT_EQ(q->GetDataType(), ftFloat);
}

TEST(ParamsTest, ParamByNameAssignValuesAndValueLists) {
  TParams a;
  a.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(1);
  a.CreateParam(ftString, "Name", ptInput)->SetAsString("x");
  TParams b;
  b.CreateParam(ftInteger, "id", ptInput)->SetAsInteger(7);
  b.CreateParam(ftString, "Other", ptInput)->SetAsString("y");
  a.AssignValues(&b);
  EXPECT_EQ(a.ParamByName("id")->GetAsInteger(), 7);
  EXPECT_EQ(a.ParamByName("NAME")->GetAsString(), "x");
  EXPECT_FALSE(a.IsEqual(&b));
  try {
    a.ParamByName("missing");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "Parameter 'missing' not found");
  }
  a.SetParamValues("ID;Name", VarArrayOf({Variant(3), Variant("z")}));
  Variant values = a.GetParamValues("ID;Name");
  EXPECT_EQ(values[0].AsInteger(), 3);
  EXPECT_EQ(values[1].AsString(), "z");
}

TEST(DefsTest, FieldDefsFindAndRejectDuplicates) {
  TFieldDefs defs(nullptr, nullptr);
  defs.Add("ID", ftInteger, 0, true);
  defs.Add("Name", ftString, 30);
  EXPECT_EQ(defs.Find("name")->GetSize(), 30);
  EXPECT_EQ(defs.Find("NAME")->GetFieldNo(), 2);
  EXPECT_TRUE(defs.Find("id")->GetRequired());
  EXPECT_THROW(defs.Add("id", ftString, 5), EDatabaseError);
  EXPECT_EQ(defs.Count(), 2);
  try {
    defs.Find("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "Field 'x' not found");
  }
  defs.Items(1)->ChildDefs()->Add("Part", ftInteger);
  EXPECT_TRUE(defs.Items(1)->HasChildDefs());
  EXPECT_EQ(defs.Items(1)->ChildDefs()->Items(0)->ParentDef(), defs.Items(1));
}

struct IndexCase {
  const char* fields;
  bool caseInsensitive;
  const char* expected;  // index name, "" for none
};

class IndexForFieldsTest : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexForFieldsTest, PrefersExactThenLeadingFields) {
  TIndexDefs defs(nullptr, nullptr);
  defs.Add("ByNameCity", "Name;City", 0);
  defs.Add("ByName", "Name", ixDescending);
  defs.Add("ByCity", "City", ixCaseInsensitive);
  defs.Add("ByExpr", "Zip", ixExpression);
  defs.Add("ByCityName", "City;Name", 0);
  const IndexCase& c = GetParam();
  TIndexDef* def = defs.GetIndexForFields(c.fields, c.caseInsensitive);
  EXPECT_EQ(def ? def->Name : AnsiString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexForFieldsTest,
                         testing::Values(IndexCase{"name", false, "ByNameCity"},  // descending one skipped
                                         IndexCase{"City", false, "ByCity"}, IndexCase{"City", true, "ByCity"},
                                         IndexCase{"Name", true, ""}, IndexCase{"Zip", false, ""},
                                         IndexCase{"City;Name", false, "ByCityName"}, IndexCase{"Nam", false, ""}));

TEST(DefsTest, IndexDefErrors) {
  TIndexDefs defs(nullptr, nullptr);
  defs.Add("Primary", "ID", ixPrimary | ixUnique);
  EXPECT_THROW(defs.Add("primary", "X", 0), EDatabaseError);
  try {
    defs.FindIndexForFields("X");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "No index for fields 'X'");
  }
  try {
    defs.Find("Other");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "Index 'Other' not found");
  }
}

}  // namespace
