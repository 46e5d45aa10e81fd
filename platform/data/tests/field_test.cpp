// Fields: conversions between each field type and the C++ types, the errors of bad values,
// display and edit texts, validation and the native layouts' C++ forms.
#include "platform/data/field_classes.h"
#include "platform/data/tests/data_set_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"

namespace {

// One field of each type, open and inserting a record.
std::unique_ptr<TMemoryDataSet> MakeAllTypes() {
  auto d = std::make_unique<TMemoryDataSet>(nullptr);
  struct Def {
    const char* name;
    TFieldType type;
    Integer size;
  };
  for (const Def& def : {Def{"S", ftString, 10}, Def{"W", ftWideString, 5}, Def{"I", ftInteger, 0},
                         Def{"SI", ftSmallint, 0}, Def{"WD", ftWord, 0}, Def{"L", ftLargeint, 0},
                         Def{"A", ftAutoInc, 0}, Def{"B", ftBoolean, 0}, Def{"F", ftFloat, 0},
                         Def{"C", ftCurrency, 0}, Def{"BCD", ftBCD, 4}, Def{"D", ftDate, 0}, Def{"T", ftTime, 0},
                         Def{"DT", ftDateTime, 0}, Def{"TS", ftTimeStamp, 0}, Def{"G", ftGuid, 0},
                         Def{"VB", ftVarBytes, 4}, Def{"M", ftMemo, 0}})
    d->FieldDefs()->Add(def.name, def.type, def.size);
  d->Open();
  d->Insert();
  return d;
}

using Setter = std::function<void(TField*)>;
using Getter = std::function<AnsiString(TField*)>;

Setter Str(AnsiString v) { return [v](TField* f) { f->SetAsString(v); }; }
Setter Int(Integer v) { return [v](TField* f) { f->SetAsInteger(v); }; }
Setter Flt(double v) { return [v](TField* f) { f->SetAsFloat(v); }; }
Setter Bool(bool v) { return [v](TField* f) { f->SetAsBoolean(v); }; }
Setter Date(double v) { return [v](TField* f) { f->SetAsDateTime(v); }; }
Setter Var(Variant v) { return [v](TField* f) { f->SetAsVariant(v); }; }
AnsiString AsStr(TField* f) { return f->GetAsString(); }
AnsiString AsInt(TField* f) { return IntToStr(f->GetAsInteger()); }
AnsiString AsFlt(TField* f) { return FloatToStr(f->GetAsFloat()); }
AnsiString AsDate(TField* f) { return FloatToStr(f->GetAsDateTime()); }
AnsiString AsBool(TField* f) { return f->GetAsBoolean() ? "true" : "false"; }
AnsiString Display(TField* f) { return f->GetDisplayText(); }
AnsiString Null(TField* f) { return f->IsNull() ? "null" : "value"; }

struct ConversionCase {
  const char* field;
  Setter set;
  Getter get;
  const char* expected;  // the getter's text, or the error's message
};

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, ConvertsOrRaisesTheStandardText) {
  const ConversionCase& c = GetParam();
  auto d = MakeAllTypes();
  TField* field = d->FieldByName(c.field);
  AnsiString result;
  AnsiString error = ErrorOf([&] {
    c.set(field);
    result = c.get(field);
  });
  EXPECT_EQ(error.empty() ? result : error, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversionTest,
    testing::Values(
        ConversionCase{"I", Str("42"), AsFlt, "42"},
        ConversionCase{"I", Str("abc"), AsStr, "'abc' is not a valid integer value"},
        ConversionCase{"I", Str("3000000000"), AsStr,
                       "3000000000 is not a valid value for field 'I'. The allowed range is -2147483648 to 2147483647"},
        ConversionCase{"I", Flt(2.5), AsStr, "2"},
        ConversionCase{"I", Flt(3.5), AsStr, "4"},
        ConversionCase{"I", Int(7), AsBool, "true"},
        ConversionCase{"I", Date(1), AsStr, "Cannot access field 'I' as type DateTime"},
        ConversionCase{"I", Str(""), Null, "null"},
        ConversionCase{"SI", Int(40000), AsStr,
                       "40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
        ConversionCase{"SI", Int(-32768), AsStr, "-32768"},
        ConversionCase{"WD", Int(-1), AsStr, "-1 is not a valid value for field 'WD'. The allowed range is 0 to 65535"},
        ConversionCase{"WD", Int(65535), AsInt, "65535"},
        ConversionCase{"L", Str("9007199254740993"), AsStr, "9007199254740993"},
        ConversionCase{"L", Str("9007199254740993"), AsInt, "Cannot access field 'L' as type Integer"},
        ConversionCase{"A", Int(12), AsStr, "12"},
        ConversionCase{"F", Str("1.5"), AsStr, "1.5"},
        ConversionCase{"F", Str("x"), AsStr, "'x' is not a valid floating point value"},
        ConversionCase{"F", Int(7), AsInt, "7"},
        ConversionCase{"F", Bool(true), AsStr, "Cannot access field 'F' as type Boolean"},
        ConversionCase{"C", Flt(2.5), AsStr, "2.5"},
        ConversionCase{"BCD", Str("12.34567"), AsStr, "12.3457"},
        ConversionCase{"BCD", Flt(1e20), AsStr, "Invalid value for field 'BCD'"},
        ConversionCase{"BCD", Int(3), AsFlt, "3"},
        ConversionCase{"B", Str("t"), AsStr, "True"},
        ConversionCase{"B", Str("FALSE"), AsStr, "False"},
        ConversionCase{"B", Str("no"), AsStr, "'no' is not a valid boolean value"},
        ConversionCase{"B", Int(5), AsInt, "1"},
        ConversionCase{"S", Str("abcdefghijkl"), AsStr, "abcdefghij"},
        ConversionCase{"S", Str("汉字汉字汉字"), AsStr, "汉字汉字汉"},
        ConversionCase{"S", Int(12), AsFlt, "12"},
        ConversionCase{"S", Str("x"), AsInt, "'x' is not a valid integer value"},
        ConversionCase{"S", Bool(true), AsBool, "true"},
        ConversionCase{"S", Var(Variant(2.5)), AsStr, "2.5"},
        ConversionCase{"S", Var(::Null()), Null, "null"},
        ConversionCase{"W", Str("abcdefg"), AsStr, "abcde"},
        ConversionCase{"W", Str("汉字"), AsStr, "汉字"},
        ConversionCase{"D", Date(45356.75), AsDate, "45356"},
        ConversionCase{"D", Date(45356.75), AsStr, "2024-3-5"},
        ConversionCase{"D", Str("2024-3-5"), AsFlt, "45356"},
        ConversionCase{"D", Str("2024-13-5"), AsStr, "'2024-13-5' is not a valid date and time"},
        ConversionCase{"T", Date(45356.75), AsDate, "0.75"},
        ConversionCase{"T", Date(0.75), AsStr, "18:00:00"},
        ConversionCase{"DT", Date(45356.75), AsDate, "45356.75"},
        ConversionCase{"DT", Date(-1.25), AsDate, "-1.25"},
        ConversionCase{"DT", Date(45356.75), AsStr, "2024-3-5 18:00:00"},
        ConversionCase{"TS", Date(45356.75), AsDate, "45356.75"},
        ConversionCase{"TS", Date(45356.75), AsStr, "2024-3-5 18:00:00"},
        ConversionCase{"TS", Var(::Null()), Display, ""},
        ConversionCase{"D", Var(::Null()), Display, ""},
        ConversionCase{"G", Str("{00000000-0000-0000-0000-00000000000A}"), AsStr, "{00000000-0000-0000-0000-00000000000A}"},
        ConversionCase{"G", Str("nope"), AsStr, "'nope' is not a valid GUID value"},
        ConversionCase{"VB", Str("abcdef"), AsStr, "abcd"},
        ConversionCase{"M", Str("a long memo"), AsStr, "a long memo"},
        ConversionCase{"M", Str("a long memo"), Display, "(MEMO)"},
        ConversionCase{"M", Str(""), Display, "(Memo)"}));

struct TextCase {
  const char* field;
  Setter set;
  std::function<void(TField*)> configure;
  const char* display;
  const char* edit;
};

class TextTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextTest, FormatsDisplayAndEditTexts) {
  const TextCase& c = GetParam();
  auto d = MakeAllTypes();
  TField* field = d->FieldByName(c.field);
  c.configure(field);
  c.set(field);
  EXPECT_EQ(field->GetDisplayText(), c.display);
  EXPECT_EQ(field->GetText(), c.edit);
}

void NoFormat(TField*) {}
std::function<void(TField*)> Numeric(const char* display, const char* edit) {
  return [=](TField* f) {
    static_cast<TNumericField*>(f)->SetDisplayFormat(display);
    static_cast<TNumericField*>(f)->SetEditFormat(edit);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextTest,
    testing::Values(TextCase{"I", Int(1234567), Numeric("#,##0", ""), "1,234,567", "1,234,567"},
                    TextCase{"I", Int(1234567), Numeric("#,##0", "0"), "1,234,567", "1234567"},
                    TextCase{"F", Flt(3.14159), Numeric("0.00", ""), "3.14", "3.14"},
                    TextCase{"F", Flt(3.14159), NoFormat, "3.14159", "3.14159"},
                    TextCase{"BCD", Str("2.5"), Numeric("0.000", ""), "2.500", "2.500"},
                    TextCase{"I", Str(""), Numeric("#,##0", ""), "", ""},
                    TextCase{"DT", Date(45356.75),
                             [](TField* f) { static_cast<TDateTimeField*>(f)->SetDisplayFormat("yyyy/mm/dd hh:nn"); },  // "/" is the date separator
                             "2024-03-05 18:00", "2024-3-5 18:00:00"},
                    TextCase{"B", Bool(true), [](TField* f) { static_cast<TBooleanField*>(f)->SetDisplayValues("是;否"); },
                             "是", "是"},
                    TextCase{"S", Str("abc"),
                             [](TField* f) {
                               f->OnGetText = [](TField* s, AnsiString& text, bool display) {
                                 text = (display ? "[" : "(") + s->GetAsString() + (display ? "]" : ")");
                               };
                             },
                             "[abc]", "(abc)"}));

// A string field keeps the text cut to its size, never half a double-byte character, and
// nothing of an earlier longer value: for a short field and one of 300 bytes.
TEST(FieldTest, StringsAreCutToTheFieldSizeOnCharacterBoundaries) {
  auto d = std::make_unique<TMemoryDataSet>(nullptr);
  d->FieldDefs()->Add("S", ftString, 5);
  d->FieldDefs()->Add("L", ftString, 300);
  d->Open();
  d->Insert();
  const AnsiString wide = "\xB0\xA1";  // one double-byte character
  struct Case {
    const char* field;
    AnsiString value, kept;
  };
  const AnsiString a299(299, 'a');
  for (const Case& c : {Case{"S", "abcdefgh", "abcde"}, Case{"S", "abcd" + wide, "abcd"}, Case{"S", "abc" + wide, "abc" + wide},
                        Case{"S", "ab", "ab"}, Case{"S", "", ""}, Case{"S", wide + wide + wide, wide + wide},
                        Case{"L", a299 + "bc", a299 + "b"}, Case{"L", a299 + wide, a299}, Case{"L", "short", "short"},
                        Case{"L", AnsiString(300, 'z'), AnsiString(300, 'z')}}) {
    TField* f = d->FieldByName(c.field);
    f->SetAsString(c.value);
    EXPECT_EQ(f->GetAsString(), c.kept) << c.field << " " << c.value.size();
  }
}

TEST(FieldTest, OnSetTextAndOnValidateSeeTheNewValue) {
  auto d = MakeAllTypes();
  TField* s = d->FieldByName("S");
  s->OnSetText = [](TField* f, const AnsiString& text) { f->SetAsString(text + "!"); };
  AnsiString seen;
  s->OnValidate = [&](TField* f) { seen = f->GetAsString(); };
  s->SetText("hi");
  EXPECT_EQ(seen, "hi!");
  EXPECT_EQ(s->GetAsString(), "hi!");
  Integer changes = 0;
  s->OnChange = [&](TField*) { ++changes; };
  s->SetAsString("x");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(d->GetModified());
}

TEST(FieldTest, ReadOnlyFieldsAndMissingDatasets) {
  auto d = MakeAllTypes();
  TField* i = d->FieldByName("I");
  i->SetReadOnly(true);
  EXPECT_FALSE(i->CanModify());
  EXPECT_EQ(ErrorOf([&] { i->SetAsInteger(1); }), "Field 'I' cannot be modified");
  TIntegerField loose(nullptr);
  loose.SetFieldName("Loose");
  EXPECT_EQ(ErrorOf([&] { loose.GetAsInteger(); }), "Field 'Loose' has no dataset");
  EXPECT_EQ(ErrorOf([&] { d->FieldByName("S")->SetSize(-1); }), "Cannot perform this operation on an open dataset");
}

TEST(FieldTest, OldNewAndCurrentValues) {
  auto d = MakePeople(3);
  TField* name = d->FieldByName("Name");
  d->Edit();
  name->SetAsString("Edited");
  EXPECT_EQ(name->GetOldValue().AsString(), "N1");
  EXPECT_EQ(name->GetNewValue().AsString(), "Edited");
  EXPECT_EQ(name->GetCurValue().AsString(), "N1");
  d->Post();
  EXPECT_EQ(name->GetOldValue().AsString(), "Edited");
}

TEST(FieldTest, BlobValuesArePostedWithTheRecordAndDroppedByCancel) {
  auto d = MakeAllTypes();
  TField* memo = d->FieldByName("M");
  d->FieldByName("I")->SetAsInteger(1);
  memo->SetAsString("first text");
  d->Post();
  EXPECT_EQ(memo->GetAsString(), "first text");
  auto* blob = static_cast<TBlobField*>(memo);
  EXPECT_EQ(blob->GetBlobSize(), 10);
  d->Edit();
  memo->SetAsString("changed");
  EXPECT_EQ(memo->GetAsString(), "changed");
  d->Cancel();
  EXPECT_EQ(memo->GetAsString(), "first text");
  d->Edit();
  memo->Clear();
  d->Post();
  EXPECT_TRUE(memo->IsNull());
  EXPECT_EQ(memo->GetAsString(), "");
  EXPECT_EQ(ErrorOf([&] { memo->SetAsString("x"); }), "Dataset not in edit or insert mode");
}

TEST(FieldTest, DefaultFieldsFollowTheirDefinitions) {
  auto d = MakeAllTypes();
  EXPECT_EQ(d->FieldCount(), 18);
  EXPECT_TRUE(d->DefaultFields());
  EXPECT_EQ(d->FieldByName("S")->GetDataSize(), 11);
  EXPECT_EQ(d->FieldByName("W")->GetDataSize(), 12);
  EXPECT_EQ(d->FieldByName("G")->GetSize(), 38);
  EXPECT_EQ(d->FieldByName("I")->GetAlignment(), 1);
  EXPECT_EQ(d->FieldByName("S")->GetDisplayWidth(), 10);
  EXPECT_EQ(d->FieldByName("SI")->GetDisplayWidth(), 6);
  EXPECT_EQ(d->FieldByName("L")->GetDisplayWidth(), 15);
  EXPECT_EQ(d->FieldByName("D")->GetDisplayWidth(), 10);
  // Editors ask which characters a field takes.
  struct CharCase {
    const char* field;
    const char* accepted;
    const char* refused;
  };
  for (const CharCase& c : {CharCase{"I", "0123456789+-", ".eEa "}, CharCase{"F", "0123456789+-.eE", "a ,"},
                            CharCase{"BCD", "0123456789+-.", "eEa"}, CharCase{"S", "aZ .\x81", ""}}) {
    TField* field = d->FieldByName(c.field);
    for (const char* p = c.accepted; *p; ++p) EXPECT_TRUE(field->IsValidChar(*p)) << c.field << " " << *p;
    for (const char* p = c.refused; *p; ++p) EXPECT_FALSE(field->IsValidChar(*p)) << c.field << " " << *p;
  }
  EXPECT_TRUE(d->FieldByName("M")->IsBlob());
  // Every BLOB kind of a definition gets a BLOB field of that kind.
  TMemoryDataSet blobs(nullptr);
  for (TFieldType type : {ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftOraBlob, ftOraClob})
    blobs.FieldDefs()->Add("B" + std::to_string(type), type);
  blobs.Open();
  for (TField* field : *blobs.Fields()) {
    EXPECT_TRUE(field->IsBlob()) << field->GetFieldName();
    EXPECT_EQ("B" + std::to_string(field->GetDataType()), field->GetFieldName());
  }
  EXPECT_NE(dynamic_cast<TMemoField*>(blobs.FieldByName("B" + std::to_string(ftOraClob))), nullptr);
  d->Cancel();
  d->Close();
  EXPECT_EQ(d->FieldCount(), 0);
}

}  // namespace

// A field freed is out of its data set's list before anyone hears that it goes, so a holder
// that looks the field up again on the news does not find it.
TEST(FieldTest, AFreedFieldHasLeftItsDataSetWhenItsRemovalIsHeard) {
  class THolder : public TComponent {
   public:
    using TComponent::TComponent;
    TDataSet* DataSet = nullptr;
    std::vector<std::string> Heard;
    void Notification(TComponent* component, TOperation operation) override {
      TComponent::Notification(component, operation);
      if (operation == opRemove && dynamic_cast<TField*>(component) != nullptr)
        Heard.push_back(DataSet->FindField("Extra") == nullptr ? "gone" : "still listed");
    }
  };
  auto d = std::make_unique<TMemoryDataSet>(nullptr);
  auto* extra = new TIntegerField(d.get());
  extra->SetFieldName("Extra");
  extra->SetDataSet(d.get());
  THolder holder(nullptr);
  holder.DataSet = d.get();
  extra->FreeNotification(&holder);
  delete extra;
  EXPECT_EQ(holder.Heard, (std::vector<std::string>{"gone"}));
  EXPECT_EQ(d->Fields()->Count(), 0);
}

// A data set freed under a data source leaves it without a data set, and the data set is
// freed whole (it drops the source from its list before its own destructor runs).
TEST(FieldTest, AFreedDataSetLeavesItsSourceWithout) {
  auto d = MakePeople(2);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  RowsLink link(2);
  link.SetDataSource(&source);
  ASSERT_TRUE(link.Active());
  d.reset();
  EXPECT_EQ(source.GetDataSet(), nullptr);
  EXPECT_FALSE(link.Active());
}
