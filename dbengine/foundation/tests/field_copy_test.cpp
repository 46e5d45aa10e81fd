// CopyFieldValue between fields of two in-memory datasets: the BLOB length header, wide
// text into and out of binary BLOBs, 64-bit integer destinations and the plain assignment.
#include "dbengine/foundation/field_copy.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/data/field.h"
#include "platform/rtl/codepage.h"
#include "platform/data/testing/memory_data_set.h"

namespace {

std::unique_ptr<TMemoryDataSet> MakeInserting() {
  auto d = std::make_unique<TMemoryDataSet>(nullptr);
  d->FieldDefs()->Add("B", ftBlob);
  d->FieldDefs()->Add("B2", ftBlob);
  d->FieldDefs()->Add("M", ftMemo);
  d->FieldDefs()->Add("WM", ftWideMemo);
  d->FieldDefs()->Add("W", ftWideString, 10);
  d->FieldDefs()->Add("I", ftInteger);
  d->FieldDefs()->Add("L", ftLargeint);
  d->FieldDefs()->Add("S", ftString, 20);
  d->FieldDefs()->Add("VB", ftVarBytes, 8);
  d->FieldDefs()->Add("BY", ftBytes, 3);
  d->FieldDefs()->Add("F", ftFloat);
  d->FieldDefs()->Add("BO", ftBoolean);
  d->Open();
  d->Insert();
  return d;
}

AnsiString Bytes(std::initializer_list<int> bytes) {
  AnsiString s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

using Setter = void (*)(TField*);

struct CopyCase {
  const char* name;
  const char* from;
  Setter set;
  const char* to;
  AnsiString expected;  // the destination's bytes or text; "<null>" for null
};

AnsiString Read(TField* field) {
  if (field->IsNull()) return "<null>";
  if (field->GetDataType() == ftWideString) return WideToAnsi(field->GetAsWideString());
  return field->GetAsString();
}

class CopyFieldValueTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyFieldValueTest, CopiesByTheSourceAndDestinationKinds) {
  const CopyCase& c = GetParam();
  auto from = MakeInserting();
  auto to = MakeInserting();
  c.set(from->FieldByName(c.from));
  CopyFieldValue(from->FieldByName(c.from), to->FieldByName(c.to));
  EXPECT_EQ(Read(to->FieldByName(c.to)), c.expected);
}

const AnsiString kHeaded = Bytes({1, 0, 0, 1, 4, 0, 0, 0}) + "abcd";
const AnsiString kWrongLength = Bytes({1, 0, 0, 1, 5, 0, 0, 0}) + "abcd";

INSTANTIATE_TEST_SUITE_P(
    Kinds, CopyFieldValueTest,
    testing::Values(
        CopyCase{"HeaderDropped", "B", [](TField* f) { f->SetAsString(kHeaded); }, "B2", "abcd"},
        CopyCase{"HeaderOfAnotherLengthKept", "B", [](TField* f) { f->SetAsString(kWrongLength); }, "B2", kWrongLength},
        CopyCase{"ShortBlobWhole", "B", [](TField* f) { f->SetAsString(Bytes({1, 0, 0, 1})); }, "B2",
                 Bytes({1, 0, 0, 1})},
        CopyCase{"HeaderDroppedIntoMemo", "B", [](TField* f) { f->SetAsString(kHeaded); }, "M", "abcd"},
        CopyCase{"WideIntoBlobAsCodeUnits", "W", [](TField* f) { f->SetAsWideString(u"ab"); }, "B",
                 Bytes({'a', 0, 'b', 0})},
        CopyCase{"BlobIntoWideByCodeUnits", "B", [](TField* f) { f->SetAsString(Bytes({'a', 0, 'b', 0, 'c'})); },
                 "W", "ab"},
        CopyCase{"WideIntoMemoAsText", "W", [](TField* f) { f->SetAsWideString(u"ab"); }, "M", "ab"},
        CopyCase{"MemoIntoWideAsText", "M", [](TField* f) { f->SetAsString("ab"); }, "W", "ab"},
        CopyCase{"IntegerIntoLargeInt", "I", [](TField* f) { f->SetAsInteger(-7); }, "L", "-7"},
        CopyCase{"TextBeyond32BitsIntoLargeInt", "S", [](TField* f) { f->SetAsString("5000000000"); }, "L",
                 "5000000000"},
        CopyCase{"FloatBeyond32BitsIntoLargeInt", "F", [](TField* f) { f->SetAsFloat(-5e9); }, "L", "-5000000000"},
        CopyCase{"BooleanIntoLargeInt", "BO", [](TField* f) { f->SetAsBoolean(true); }, "L", "1"},
        CopyCase{"NullIntegerIntoLargeIntStaysNull", "I", [](TField* f) { f->Clear(); }, "L", "<null>"},
        CopyCase{"LargeIntWhole", "L", [](TField* f) { f->SetAsLargeInt(1099511627776); }, "L", "1099511627776"},
        CopyCase{"LargeIntIntoText", "L", [](TField* f) { f->SetAsLargeInt(1099511627776); }, "S", "1099511627776"},
        CopyCase{"NullLargeIntClears", "L", [](TField* f) { f->Clear(); }, "S", "<null>"},
        CopyCase{"VarBytes", "VB", [](TField* f) { f->SetAsString("xyz"); }, "VB", "xyz"},
        CopyCase{"VarBytesIntoBlob", "VB", [](TField* f) { f->SetAsString("xyz"); }, "B", "xyz"},
        CopyCase{"BytesIntoBlob", "BY", [](TField* f) { f->SetAsString("xyz"); }, "B", "xyz"},
        CopyCase{"BlobIntoVarBytes", "B", [](TField* f) { f->SetAsString("xyz"); }, "VB", "xyz"},
        CopyCase{"TextAssigned", "S", [](TField* f) { f->SetAsString("abc"); }, "M", "abc"},
        // A wide memo holds UTF-16 code units, a memo the text's own bytes: between the two
        // the text moves, not the bytes; other copies of a wide memo keep its code units.
        CopyCase{"WideMemoIntoMemoAsText", "WM", [](TField* f) { f->SetAsString("ab"); }, "M", "ab"},
        CopyCase{"MemoIntoWideMemoAsText", "M", [](TField* f) { f->SetAsString("ab"); }, "WM", "ab"},
        CopyCase{"NullWideMemoIntoMemo", "WM", [](TField* f) { f->Clear(); }, "M", "<null>"},
        CopyCase{"WideMemoWhole", "WM", [](TField* f) { f->SetAsString("ab"); }, "WM", "ab"},
        CopyCase{"WideMemoIntoBlobAsCodeUnits", "WM", [](TField* f) { f->SetAsString("ab"); }, "B",
                 Bytes({'a', 0, 'b', 0})},
        CopyCase{"WideMemoIntoText", "WM", [](TField* f) { f->SetAsString("ab"); }, "S", "ab"},
        CopyCase{"WideMemoIntoWide", "WM", [](TField* f) { f->SetAsString("ab"); }, "W", "ab"}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace
