// Datasets in layouts: persistent fields written under their dataset and read back into
// it, and parameters stored as "ParamData".
#include <gtest/gtest.h>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/data/data_registration.h"
#include "platform/data/field_classes.h"
#include "platform/data/params.h"
#include "platform/data/testing/memory_data_set.h"

namespace {

// A dataset with parameters, as a query keeps them.
class TParamDataSet : public TMemoryDataSet {
 public:
  explicit TParamDataSet(TComponent* owner) : TMemoryDataSet(owner), Params(this) {}
  TParams Params;

 protected:
  void DefineProperties(TFiler& filer) override {
    TMemoryDataSet::DefineProperties(filer);
    DefineParamData(filer, &Params);
  }
};

void Register() {
  RegisterDataClasses();
  RegisterClass<TMemoryDataSet>("TMemoryDataSet");
  RegisterClass<TParamDataSet>("TParamDataSet");
}

TEST(LayoutTest, PersistentFieldsAndParamsSurviveAWriteAndARead) {
  Register();
  TParamDataSet original(nullptr);
  original.SetName("Query");
  original.Params.CreateParam(ftInteger, "ID", ptInput);
  original.Params.CreateParam(ftString, "名称", ptInput)->Size = 20;
  auto* id = new TIntegerField(&original);
  id->SetName("QueryID");
  id->SetFieldName("ID");
  id->SetDisplayLabel("编号");
  id->SetDataSet(&original);
  auto* total = new TFloatField(&original);
  total->SetName("QueryTotal");
  total->SetFieldName("Total");
  total->SetFieldKind(fkCalculated);
  total->SetDisplayFormat("0.00");
  total->SetDataSet(&original);

  TWriter writer;
  const AnsiString text = writer.WriteRootComponent(&original);
  EXPECT_NE(text.find("ParamData"), AnsiString::npos) << text;

  TReader reader(text, "query");
  std::unique_ptr<TComponent> read = reader.ReadRootComponent();
  auto* copy = dynamic_cast<TParamDataSet*>(read.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Params.Count(), 2);
  EXPECT_EQ(copy->Params.Items(1)->Name, "名称");
  EXPECT_EQ(copy->Params.Items(1)->GetDataType(), ftString);
  EXPECT_EQ(copy->Params.Items(1)->Size, 20);
  EXPECT_EQ(copy->Params.Items(0)->ParamType, ptInput);
  ASSERT_EQ(copy->FieldCount(), 2);
  EXPECT_EQ(copy->Fields()->Fields(0)->GetDisplayLabel(), "编号");
  auto* readTotal = dynamic_cast<TFloatField*>(copy->FieldByName("Total"));
  ASSERT_NE(readTotal, nullptr);
  EXPECT_EQ(readTotal->GetFieldKind(), fkCalculated);
  EXPECT_EQ(readTotal->GetDisplayFormat(), "0.00");
  // The persistent fields define the records when the dataset opens.
  copy->Open();
  copy->AppendRecord({Variant(7)});
  EXPECT_EQ(copy->FieldByName("ID")->GetAsInteger(), 7);
  EXPECT_FALSE(copy->DefaultFields());
}

}  // namespace
