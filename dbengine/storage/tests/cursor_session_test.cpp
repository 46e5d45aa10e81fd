#include <gtest/gtest.h>

#include "dbengine/storage/cursor.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/stub_cursor.h"

namespace {

// The smallest cursor: a table kept in TableFieldDefs, records only in CurrentRecord.
using TTestCursor = TStubCursor;

class TTestSession : public TABSBaseSession {
 public:
  bool IsConnected() override { return true; }
  void SetConnected(bool) override {}
  bool GetRepairMode() override { return false; }
  void SetRepairMode(bool) override {}
  void CreateDatabase() override {}
  void ReservedOperation() override {}
  void ReservedOperationWithText(const AnsiString&) override {}
  void GetTableNames(TStrings&) override {}
  bool TableExists(const AnsiString&) override { return false; }
  void StartTransaction() override { InTransaction = true; }
  void Commit(bool) override {
    CheckInTransaction();
    InTransaction = false;
  }
  void Rollback() override {
    CheckInTransaction();
    InTransaction = false;
  }
  void FlushBuffers() override {}
};

// A cursor on (ID INTEGER, NAME VARCHAR(5), S SHORTINT, C CARDINAL, F SINGLE, E EXTENDED,
// W WIDESTRING(3)), with a zero-filled current record.
struct Fixture {
  Fixture() {
    const std::pair<const char*, std::pair<TABSAdvancedDataType, Integer>> fields[] = {
        {"ID", {atInteger, 0}}, {"NAME", {atString, 5}},   {"S", {atShortInt, 0}}, {"C", {atCardinal, 0}},
        {"F", {atSingle, 0}},   {"E", {atExtended, 0}},    {"W", {atWideString, 3}}};
    for (const auto& [name, type] : fields) {
      TABSFieldDef* f = cursor.TableFieldDefs.AddFieldDef();
      f->Name = name;
      f->SetDataType(type.first, type.second);
    }
    cursor.LoadStructure();
    cursor.CurrentRecord = cursor.AllocRecordBuffer();
    cursor.ClearRecordBuffer(cursor.CurrentRecord);
  }
  ~Fixture() { cursor.FreeRecordBuffer(cursor.CurrentRecord); }
  TTestCursor cursor;
};

TEST(TABSCursor, RecordSizesFollowTheLayout) {
  Fixture fx;
  // bitmap 1, ID 4, NAME 6, S 1, C 4, F 4, E 10, W 8
  EXPECT_EQ(fx.cursor.FirstFieldOffset, 1);
  EXPECT_EQ(fx.cursor.RecordDataSize, 38);
  EXPECT_EQ(fx.cursor.RecordIdOffset, 38);
  EXPECT_EQ(fx.cursor.RawRecordSize, 44);
  EXPECT_EQ(fx.cursor.RecordBufferSize, 45);
  EXPECT_EQ(fx.cursor.CurrentRecord[0], 0xFF);  // every field null
}

// A record whose sizes do not fit in 32 bits is refused, not wrapped round.
TEST(TABSCursor, ARecordTooLargeForItsSizesIsRefused) {
  struct Case {
    Integer Offset, Size;
    bool Fits;
  };
  for (const Case& c : {Case{0x7FFFFFF0, 8, true}, Case{0x7FFFFFF0, 9, false}, Case{0x7FFFFFF0, 0x20, false}}) {
    Fixture fx;
    TABSFieldDef* last = fx.cursor.TableFieldDefs.Own(fx.cursor.TableFieldDefs.Count() - 1);
    last->MemoryOffset = c.Offset;
    last->MemorySize = c.Size;
    if (c.Fits) {
      fx.cursor.SetRecordSizes();
      EXPECT_EQ(fx.cursor.RecordBufferSize, 0x7FFFFFFF);
    } else {
      EXPECT_THROW(fx.cursor.SetRecordSizes(), EIntOverflow) << c.Size;
    }
  }
}

TEST(TABSCursor, FieldsWidenOnReadAndNarrowOnWrite) {
  Fixture fx;
  Byte* r = fx.cursor.CurrentRecord;
  const SmallInt s = -5;
  const Int64 c = 4000000000LL;
  const double f = 1.5, e = -2.25;
  fx.cursor.WriteFieldByNumber(2, &s, r);
  fx.cursor.WriteFieldByNumber(3, &c, r);
  fx.cursor.WriteFieldByNumber(4, &f, r);
  fx.cursor.WriteFieldByNumber(5, &e, r);
  SmallInt s2 = 0;
  Int64 c2 = 0;
  double f2 = 0, e2 = 0;
  EXPECT_TRUE(fx.cursor.ReadFieldByNumber(2, r, &s2));
  EXPECT_TRUE(fx.cursor.ReadFieldByNumber(3, r, &c2));
  EXPECT_TRUE(fx.cursor.ReadFieldByNumber(4, r, &f2));
  EXPECT_TRUE(fx.cursor.ReadFieldByNumber(5, r, &e2));
  EXPECT_EQ(s2, -5);
  EXPECT_EQ(c2, 4000000000LL);
  EXPECT_EQ(f2, 1.5);
  EXPECT_EQ(e2, -2.25);
  EXPECT_EQ(r[1 + 4 + 6], 0xFB);  // SHORTINT stored in one byte

  Integer untouched = 77;
  EXPECT_FALSE(fx.cursor.ReadFieldByNumber(0, r, &untouched));  // null
  EXPECT_EQ(untouched, 77);
  fx.cursor.WriteFieldByNumber(1, "", r);  // empty text stores null
  EXPECT_FALSE(fx.cursor.ReadFieldByNumber(1, r, nullptr));
  const WideChar empty[] = {0};
  fx.cursor.WriteFieldByNumber(6, empty, r);
  EXPECT_FALSE(fx.cursor.ReadFieldByNumber(6, r, nullptr));
  EXPECT_EQ(CodeOf([&] { fx.cursor.ReadFieldByNumber(7, r, nullptr); }), 10005);
  EXPECT_EQ(CodeOf([&] { fx.cursor.WriteFieldByNumber(-1, nullptr, r); }), 10006);
  EXPECT_EQ(CodeOf([&] { fx.cursor.ReadRecordField(0, fx.cursor.TableFieldDefs, nullptr, nullptr); }), 10003);
}

TEST(TABSCursor, TypedValuesInAndOut) {
  Fixture fx;
  TABSVariant v;
  v.SetAsString("42");
  fx.cursor.SetFieldValue(v, 0, nullptr, true);  // converted to INTEGER
  TABSVariant out;
  fx.cursor.GetFieldValue(out, 0, false);
  EXPECT_EQ(out.GetAsInteger(), 42);

  // Text longer than the field is cut to it and keeps its terminator inside the field.
  TABSVariant text;
  text.SetAsString("abcdefghij");
  fx.cursor.SetFieldValue(text, 1, nullptr, false);
  fx.cursor.GetFieldValue(out, 1, true);
  EXPECT_EQ(out.GetAsString(), "abcde");
  EXPECT_EQ(fx.cursor.CurrentRecord[1 + 4 + 5], 0);

  TABSVariant null;
  fx.cursor.SetFieldValue(null, 0, nullptr, false);
  fx.cursor.GetFieldValue(out, 0, true);
  EXPECT_TRUE(out.IsNull());
  EXPECT_EQ(CodeOf([&] { fx.cursor.GetFieldValue(out, 7, false); }), 10317);
  EXPECT_EQ(CodeOf([&] { fx.cursor.GetFieldValue(out, 7, true); }), 20191);
  EXPECT_EQ(CodeOf([&] { fx.cursor.SetFieldValue(out, 7, nullptr, true); }), 20192);
  EXPECT_EQ(CodeOf([&] { fx.cursor.SetFieldValue(out, 7, nullptr, false); }), 20193);
}

TEST(TABSCursor, SpareBytesAreClearedSoEqualRecordsCompareEqual) {
  Fixture fx;
  Byte* a = fx.cursor.AllocRecordBuffer();
  Byte* b = fx.cursor.AllocRecordBuffer();
  fx.cursor.ClearRecordBuffer(a);
  fx.cursor.ClearRecordBuffer(b);
  // The same text with different bytes behind its terminator (a field copies all 6 bytes).
  const char textA[6] = {'a', 'b', 0, 'd', 'x', 0}, textB[6] = {'a', 'b', 0, 'y', 0, 0};
  fx.cursor.WriteFieldByNumber(1, textA, a);
  fx.cursor.WriteFieldByNumber(1, textB, b);
  EXPECT_FALSE(TABSCursor::SameBufferBytes(a, b, fx.cursor.RecordDataSize));
  fx.cursor.ClearSpareFieldBytes(a);
  fx.cursor.ClearSpareFieldBytes(b);
  EXPECT_TRUE(TABSCursor::SameBufferBytes(a, b, fx.cursor.RecordDataSize));
  EXPECT_EQ(CodeOf([&] { TABSCursor::SameBufferBytes(nullptr, b, 1); }), 10122);
  EXPECT_EQ(CodeOf([&] { TABSCursor::SameBufferBytes(a, nullptr, 1); }), 10123);
  fx.cursor.FreeRecordBuffer(a);
  fx.cursor.FreeRecordBuffer(b);
  EXPECT_EQ(a, nullptr);
}

TEST(TABSCursor, ProjectionNamesAndNumbersVisibleFields) {
  Fixture fx;
  TStringList names, display, shortList, empty;
  fx.cursor.SetProjection(Strings(names, {"name", "ID", "C"}), Strings(display, {"A", "A", ""}));
  ASSERT_EQ(fx.cursor.FieldDefs.Count(), 3);
  EXPECT_EQ(fx.cursor.FieldDefs.GetItem(0)->Name, "A");
  EXPECT_EQ(fx.cursor.FieldDefs.GetItem(1)->Name, "A_1");
  EXPECT_EQ(fx.cursor.FieldDefs.GetItem(2)->Name, "C");
  EXPECT_EQ(fx.cursor.FieldDefs.GetFieldDef(1)->FieldNo, 0);
  // Visible field 1 reads table field 0.
  const Integer id = 9;
  fx.cursor.WriteFieldByNumber(1, &id, fx.cursor.CurrentRecord);
  Integer back = 0;
  EXPECT_TRUE(fx.cursor.ReadRecordField(0, fx.cursor.TableFieldDefs, &back, fx.cursor.CurrentRecord));
  EXPECT_EQ(back, 9);

  EXPECT_EQ(CodeOf([&] { fx.cursor.SetProjection(names, Strings(shortList, {"x"})); }), 10321);
  EXPECT_EQ(CodeOf([&] { fx.cursor.SetProjection(empty, empty); }), 10322);
  TStringList missing, missingDisplay;
  EXPECT_EQ(CodeOf([&] { fx.cursor.SetProjection(Strings(missing, {"ID", "NOPE"}), Strings(missingDisplay, {"", ""})); }),
            10323);
  EXPECT_EQ(fx.cursor.FieldDefs.Count(), 3);  // unchanged by the failures
}

TEST(TABSCursor, RangesFiltersAndIndexState) {
  Fixture fx;
  fx.cursor.RecordBitmap.emplace();
  fx.cursor.RecordBitmap->Valid = true;
  Byte key[4] = {};
  fx.cursor.SetRange(key, nullptr, false, true, 1, 0);
  EXPECT_TRUE(fx.cursor.HasRange());
  EXPECT_TRUE(fx.cursor.IsRestricted());
  EXPECT_FALSE(fx.cursor.RecordBitmap->Valid);
  fx.cursor.RecordBitmap->Valid = true;
  fx.cursor.ClearRange();
  EXPECT_FALSE(fx.cursor.HasRange());
  EXPECT_FALSE(fx.cursor.RecordBitmap->Valid);
  EXPECT_FALSE(fx.cursor.IsRestricted());
  fx.cursor.FilterCallback = [](TObject*, const Byte*, TObject*) { return true; };
  EXPECT_TRUE(fx.cursor.IsFiltered());

  TABSIndexDef* index = fx.cursor.IndexDefs.AddIndexDef();
  index->Name = "BYID";
  index->ObjectId = 12;
  fx.cursor.SetIndexName("byid");
  EXPECT_EQ(fx.cursor.IndexID, 12);
  EXPECT_TRUE(fx.cursor.HasIndex());
  fx.cursor.SetIndexName("other");
  EXPECT_FALSE(fx.cursor.HasIndex());

  fx.cursor.RecordId = TABSRecordID{7, 3};
  fx.cursor.Eof = true;
  TABSCursorPosition* saved = fx.cursor.SavePosition();
  fx.cursor.First();
  fx.cursor.RecordId = TABSRecordID{1, 1};
  fx.cursor.RestorePosition(saved);
  TABSCursor::FreePosition(saved);
  EXPECT_TRUE(fx.cursor.Eof);
  const auto page = fx.cursor.RecordId.PageNo;  // a copy: the record id is packed
  EXPECT_EQ(page, 7);
  EXPECT_EQ(fx.cursor.CompareBookmarks(TABSRecordID{2, 9}, TABSRecordID{3, 0}), -1);

  EXPECT_EQ(CodeOf([&] { fx.cursor.RenameField("nope", "x"); }), 30345);
  EXPECT_EQ(CodeOf([&] { fx.cursor.RenameField("ID", "name"); }), 30346);
  fx.cursor.RenameField("ID", "KEY");
  EXPECT_EQ(fx.cursor.TableFieldDefs.IndexOfName("key"), 0);
}

TEST(TABSBaseSession, NamedObjectsAreReplacedByIdOrName) {
  TTestSession session;
  EXPECT_EQ(session.SessionID, -1);
  session.AddNamedObject(std::make_unique<TABSSessionNamedObjectSequenceValue>(5, 10));
  session.AddNamedObject(std::make_unique<TABSSessionNamedObjectSequenceValue>(6, 20));
  session.AddNamedObject(std::make_unique<TABSSessionNamedObjectSequenceValue>(5, 30));
  ASSERT_EQ(session.GetNamedObjectCount(), 2);
  EXPECT_EQ(static_cast<TABSSessionNamedObjectSequenceValue*>(session.GetNamedObject(1))->LastValue, 30);

  auto named = std::make_unique<TABSSessionNamedObject>(-1);
  named->ObjectName = "Seq";
  session.AddNamedObject(std::move(named));
  EXPECT_NE(session.FindNamedObject("SEQ"), nullptr);
  EXPECT_EQ(session.FindNamedObjectById(7), nullptr);
  session.DeleteNamedObject(7);
  EXPECT_EQ(session.GetNamedObjectCount(), 3);
  session.DeleteNamedObject(6);
  EXPECT_EQ(session.GetNamedObjectCount(), 2);

  EXPECT_EQ(CodeOf([&] { session.Commit(false); }), 20229);
  EXPECT_EQ(CodeOf([&] { session.Rollback(); }), 20229);
  session.StartTransaction();
  session.Commit(true);
  EXPECT_FALSE(session.InTransaction);
}

}  // namespace
