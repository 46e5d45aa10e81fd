// Conversions between the platform's, the engine's and the advanced table definitions.
#include <gtest/gtest.h>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/definition_conversions.h"

namespace {

class DefinitionsTest : public ::testing::Test {
 protected:
  DefinitionsTest() : fields(nullptr, nullptr), indexes(nullptr, nullptr) {
    fields.Add("ID", ftAutoInc);
    fields.Add("NAME", ftString, 30);
    fields.Add("CITY", ftString, 10);
  }
  TFieldDefs fields;
  TIndexDefs indexes;
};

TEST_F(DefinitionsTest, IndexColumnsFollowTheListsAndOptions) {
  struct Case {
    const char* fields;
    TIndexOptions options;
    const char* desc;
    const char* sizes;
    std::vector<bool> descending;
    std::vector<Integer> lengths;
  };
  const Case cases[] = {
      {"NAME;CITY", 0, "", "", {false, false}, {20, 20}},
      {"NAME,CITY", 0, "", "", {false, false}, {20, 20}},
      {"NAME;CITY", ixDescending, "", "", {true, true}, {20, 20}},
      {"NAME;CITY", ixDescending, "CITY", "30;", {false, true}, {30, 20}},
      // A size belongs to the column at its place in the list; an empty place keeps 20.
      {"NAME;CITY", 0, "", ";30", {false, false}, {20, 30}},
      {"NAME,CITY", 0, "", " , 12 ", {false, false}, {20, 12}},
  };
  for (const Case& c : cases) {
    TABSIndexDef index;
    BuildIndexDef(index, "IX", c.fields, fields, c.sizes, "", c.desc, false, c.options);
    ASSERT_EQ(index.GetColumnCount(), 2) << c.fields;
    for (Integer i = 0; i < 2; ++i) {
      EXPECT_EQ(index.GetColumn(i).Descending, c.descending[i]) << c.fields << " " << i;
      EXPECT_EQ(index.GetColumn(i).Length, c.lengths[i]) << c.fields << " " << i;
    }
  }
}

TEST_F(DefinitionsTest, BadIndexDefinitionsAreRefusedWithTheirCodes) {
  auto code = [&](const char* name, const char* list) {
    TABSIndexDef index;
    try {
      BuildIndexDef(index, name, list, fields, "", "", "", false, 0);
    } catch (const EABSException& e) {
      return e.NativeError;
    }
    return 0;
  };
  EXPECT_EQ(code("", "NAME"), 20048);
  EXPECT_EQ(code("IX", ""), 20049);
  EXPECT_EQ(code("IX", "NAME;NOPE"), 20050);
}

TEST_F(DefinitionsTest, PrimaryIndexBecomesANamedPrimaryKeyConstraint) {
  TABSIndexDef index;
  BuildIndexDef(index, "PK", "ID", fields, "", "", "", false, ixPrimary);
  index.ObjectId = 17;
  TABSConstraintDefs constraints;
  TABSConstraintDef* c = IndexDefToConstraint(index, constraints);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Kind, ckPrimary);
  EXPECT_EQ(c->Name, "C_PK$ID");
  // The index that enforces it, by name and by object id.
  EXPECT_EQ(static_cast<TABSConstraintDefUnique*>(c)->Target.TargetName, "PK");
  EXPECT_EQ(static_cast<TABSConstraintDefUnique*>(c)->Target.TargetId, 17);
  TABSIndexDef plain;
  BuildIndexDef(plain, "IX", "NAME", fields, "", "", "", false, 0);
  EXPECT_EQ(IndexDefToConstraint(plain, constraints), nullptr);
}

TEST_F(DefinitionsTest, NotNullOnAutoincrementDoesNotMakeItRequired) {
  TABSAdvFieldDefs adv;
  FieldDefsToAdvFieldDefs(fields, adv);
  adv.Items(0)->Required = true;
  adv.Items(1)->Required = true;
  TABSFieldDefs engine;
  TABSIndexDefs engineIndexes;
  TABSConstraintDefs constraints;
  AdvFieldDefsToEngine(adv, engine, engineIndexes, false, constraints);
  ASSERT_EQ(constraints.Count(), 2);
  for (Integer i = 0; i < engine.Count(); ++i) engine.GetFieldDef(i)->ObjectId = 100 + i;
  for (Integer i = 0; i < constraints.Count(); ++i) {
    auto* notNull = static_cast<TABSConstraintDefNotNull*>(constraints.GetConstraint(i));
    notNull->Target.TargetId = engine.FindByName(notNull->Target.TargetName)->ObjectId;
  }
  TFieldDefs back(nullptr, nullptr);
  EngineToFieldDefs(engine, constraints, back);
  EXPECT_FALSE(back.Find("ID")->GetRequired());
  EXPECT_TRUE(back.Find("NAME")->GetRequired());
  EXPECT_EQ(back.Find("NAME")->GetSize(), 30);
  TABSAdvFieldDefs again;
  EngineToAdvFieldDefs(engine, engine, constraints, again);
  EXPECT_TRUE(again.FindByName("name")->Required);
  EXPECT_THROW(again.DeleteByName("nope"), EABSException);
}

TEST_F(DefinitionsTest, AdvancedIndexListsCopyWithoutTemporaryOnes) {
  TABSAdvIndexDefs adv;
  TABSAdvIndexDef* a = adv.AddIndexDef();
  a->Name = "KEEP";
  a->Fields = "NAME";
  a->DescFields = "name";
  TABSAdvIndexDef* b = adv.AddIndexDef();
  b->Name = "my_temporary_ix";
  TABSAdvIndexDef* c = adv.AddIndexDef();
  c->Name = "WORK";
  c->Temporary = true;
  TABSAdvIndexDefs copy;
  copy.Assign(adv, true);
  ASSERT_EQ(copy.Count(), 1);
  AdvIndexDefsToIndexDefs(copy, indexes);
  EXPECT_TRUE(indexes.Items(0)->Options & ixDescending);
}

}  // namespace
