#include <gtest/gtest.h>

#include "platform/classes/class_registry.h"

namespace {

class TBase : public TComponent {
 public:
  using TComponent::TComponent;
  Integer Size = 1;
  AnsiString Text;
};

class TDerived : public TBase {
 public:
  using TBase::TBase;
  double Scale = 0;
};

class TUnregistered : public TDerived {
 public:
  using TDerived::TDerived;
};

class TSame : public TComponent {
 public:
  using TComponent::TComponent;
};

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass<TBase>("TBase").Field("Size", &TBase::Size, 1).Field("Text", &TBase::Text);
  // Size again: a new default replaces the base's property in its place.
  RegisterClass<TDerived>("TDerived").Field("Scale", &TDerived::Scale).Field("Size", &TDerived::Size, 2);
}

std::vector<AnsiString> Names(const TClassInfo* cls) {
  std::vector<AnsiString> names;
  for (const TPropInfo* p : cls->AllProperties()) names.push_back(p->Name);
  return names;
}

TEST(ClassRegistry, ClassesAreFoundByNameWithoutRegardToCase) {
  Register();
  EXPECT_EQ(GetClass("tbase"), GetClass("TBASE"));
  ASSERT_NE(GetClass("TBase"), nullptr);
  EXPECT_EQ(GetClass("TNothing"), nullptr);
  try {
    FindClass("TNothing");
    ADD_FAILURE() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message, "Class TNothing not found");
  }
}

TEST(ClassRegistry, ParentIsTheNearestRegisteredBaseAndPropertiesInherit) {
  Register();
  const TClassInfo* base = FindClass("TBase");
  const TClassInfo* derived = FindClass("TDerived");
  EXPECT_EQ(derived->Parent, base);
  EXPECT_EQ(base->Parent, FindClass("TComponent"));
  EXPECT_TRUE(derived->InheritsFrom(base));
  EXPECT_FALSE(base->InheritsFrom(derived));
  EXPECT_EQ(Names(derived), (std::vector<AnsiString>{"Tag", "Size", "Text", "Scale"}));
  EXPECT_EQ(derived->FindProperty("size")->Default, 2);
  EXPECT_EQ(base->FindProperty("Size")->Default, 1);
  EXPECT_EQ(derived->FindProperty("Nothing"), nullptr);
}

TEST(ClassRegistry, ObjectsOfUnregisteredClassesUseTheirNearestRegisteredBase) {
  Register();
  TUnregistered object(nullptr);
  EXPECT_EQ(ClassInfoOf(&object), FindClass("TDerived"));
  EXPECT_EQ(ClassInfoOfType(typeid(TUnregistered)), nullptr);
  EXPECT_EQ(ClassInfoOf(nullptr), nullptr);
}

TEST(ClassRegistry, FactoryCreatesAComponentOwnedByItsOwner) {
  Register();
  TComponent owner(nullptr);
  TComponent* created = FindClass("TDerived")->Create(&owner);
  ASSERT_NE(dynamic_cast<TDerived*>(created), nullptr);
  EXPECT_EQ(created->Owner(), &owner);
  EXPECT_FALSE(FindClass("TPersistent")->Create);
}

TEST(ClassRegistry, ANameTakenByAnotherClassIsRefusedAndTheSameClassKeepsItsRecord) {
  Register();
  const TClassInfo* first = &RegisterClass<TBase>("TBase").Info();
  EXPECT_EQ(first, FindClass("TBase"));
  EXPECT_THROW(RegisterClass<TSame>("TBase"), EStreamError);
  EXPECT_EQ(ClassInfoOfType(typeid(TSame)), nullptr);
}

}  // namespace
