#include "dbengine/foundation/typed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/foundation/tests/foundation_test_support.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes Saved(const TABSVariant& v) {
  TABSMemoryStream s;
  v.SaveToStream(s);
  const auto* p = static_cast<const Byte*>(s.GetMemory());
  return Bytes(p, p + s.GetSize());
}

// Loads v from the bytes; returns the native error code, or 0 when the read succeeded.
Integer Load(TABSVariant& v, const Bytes& bytes) {
  TABSMemoryStream s;
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<Integer>(bytes.size()));
  s.Seek(Int64{0}, soBeginning);
  return CodeOf([&] { v.LoadFromStream(s); });
}

TEST(TypedValue, EmptyTextIsNeverHeld) {
  TABSVariant v;
  v.SetAsString("");
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.GetDataType(), btString);
  EXPECT_EQ(v.GetAsString(), "");
  EXPECT_EQ(CodeOf([&] { v.GetAsInteger(); }), 30016);
  EXPECT_EQ(CodeOf([&] { v.CheckNotNull(); }), 30016);
  v.SetAsWideString(u"");
  EXPECT_TRUE(v.IsNull());
  TABSVariant d(btString);
  d.SetAsDateNumber(ABSEmptyDate);  // converts to empty text: null as well
  EXPECT_TRUE(d.IsNull());
}

TEST(TypedValue, AValueKeepsItsType) {
  TABSVariant v;
  v.SetAsInteger(5);
  EXPECT_EQ(v.GetDataType(), btInteger);
  v.SetAsString("12");
  EXPECT_EQ(v.GetDataType(), btInteger);
  EXPECT_EQ(v.GetAsInteger(), 12);
  EXPECT_EQ(v.GetAsString(), "12");
  TABSVariant s(btString);
  s.SetAsInteger(-7);
  EXPECT_EQ(s.GetAsString(), "-7");
  EXPECT_EQ(s.GetDataSize(), 3);
  // A failed conversion leaves a null of the kept type.
  EXPECT_EQ(CodeOf([&] { v.SetAsString("x"); }), 30051);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.GetDataType(), btInteger);
}

TEST(TypedValue, TypedAccessorsRoundTrip) {
  TABSVariant v;
  v.SetAsExtended(1.25L);
  EXPECT_EQ(v.GetDataSize(), 10);
  EXPECT_EQ(v.GetAsExtended(), 1.25L);
  EXPECT_EQ(v.GetAsDouble(), 1.25);
  EXPECT_EQ(v.GetAsString(), "1.25");
  TABSVariant w;
  w.SetAsWideString(u"邮址");
  EXPECT_EQ(w.GetAsWideString(), u"邮址");
  EXPECT_EQ(w.GetAsString(), "邮址");
  TABSVariant t;
  t.SetAsDateTime(45293.5);
  EXPECT_EQ(t.GetAsTimeStamp().Date, 738887);
  EXPECT_EQ(t.GetAsTimeStamp().Time, 43200000);
  EXPECT_EQ(t.GetAsDateTime(), 45293.5);
  EXPECT_EQ(t.GetAsDate(), 45293.0);
  EXPECT_EQ(t.GetAsTime(), 0.5);
  TABSVariant b;
  b.SetAsBoolean(true);
  SmallInt raw = 0;
  ASSERT_TRUE(b.GetData(&raw));
  EXPECT_EQ(raw, -1);
  EXPECT_TRUE(b.GetAsBoolean());
  EXPECT_EQ(b.GetAsString(), "True");
  TABSVariant c;
  c.SetAsCurrency(2.5);
  EXPECT_EQ(c.GetDataType(), btCurrency);
  EXPECT_EQ(c.GetAsInteger(), 2);
}

TEST(TypedValue, StringLength) {
  TABSVariant a, w, n(btString), i;
  a.SetAsString("abc");
  w.SetAsWideString(u"abc");
  i.SetAsInteger(1);
  EXPECT_EQ(a.GetStringLength(), 3);
  EXPECT_EQ(w.GetStringLength(), 3);
  EXPECT_EQ(n.GetStringLength(), -1);
  EXPECT_EQ(i.GetStringLength(), -1);
}

TEST(TypedValue, GetDataChecksTheBufferSize) {
  TABSVariant v;
  v.SetAsInteger(0x01020304);
  Byte buffer[4] = {};
  EXPECT_TRUE(v.GetData(buffer, -1));
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(CodeOf([&] { v.GetData(buffer, 3); }), 20056);
  TABSVariant empty;
  empty.SetData("", 1, btString);
  EXPECT_FALSE(empty.IsNull());
  EXPECT_FALSE(empty.GetData(buffer, 4));
  EXPECT_FALSE(TABSVariant(btInteger).GetData(buffer, 4));
}

TEST(TypedValue, SetNullKeepsTheBufferForReuse) {
  TABSVariant v;
  v.SetAsInteger(1);
  const void* buffer = v.GetDataBuffer();
  v.SetNull();
  EXPECT_TRUE(v.IsNull());
  v.SetAsInteger(2);
  EXPECT_FALSE(v.IsNull());
  EXPECT_EQ(v.GetDataBuffer(), buffer);
  EXPECT_EQ(v.GetAsInteger(), 2);
}

TEST(TypedValue, AssignAndSetDataCopyOrBorrow) {
  TABSVariant source;
  source.SetAsString("abc");
  TABSVariant copy, borrowed;
  copy.Assign(source, true);
  borrowed.Assign(source, false);
  EXPECT_NE(copy.GetDataBuffer(), source.GetDataBuffer());
  EXPECT_EQ(borrowed.GetDataBuffer(), source.GetDataBuffer());
  EXPECT_TRUE(borrowed.IsNotOwned());
  EXPECT_EQ(copy.GetAsString(), "abc");
  EXPECT_EQ(borrowed.GetAsString(), "abc");
  // A borrowed buffer is never written: a store drops it and takes its own.
  borrowed.SetAsString("xy");
  EXPECT_EQ(source.GetAsString(), "abc");
  EXPECT_FALSE(borrowed.IsNotOwned());

  const Integer record = 42;
  TABSVariant view;
  view.SetData(&record, 4, btInteger, false);
  EXPECT_EQ(view.GetDataBuffer(), &record);
  EXPECT_EQ(view.GetAsInteger(), 42);
  view.SetData(&record, 4, btInteger, true);
  EXPECT_NE(view.GetDataBuffer(), &record);
  const void* own = view.GetDataBuffer();
  const Integer other = 43;
  view.SetData(&other, 4, btInteger, true);  // same size: the own block is reused
  EXPECT_EQ(view.GetDataBuffer(), own);
  EXPECT_EQ(view.GetAsInteger(), 43);
  TABSVariant null(btInteger);
  view.Assign(null);
  EXPECT_TRUE(view.IsNull());
  EXPECT_EQ(view.GetDataType(), btInteger);
}

// Short values live inside the value and long ones in a block: a value going from one to the
// other, copies of either, and new contents taken from the value's own bytes keep every text.
TEST(TypedValue, ShortAndLongValuesFollowEachOther) {
  TABSVariant v;
  TABSVariant copy;
  for (const char* text : {"ab", "abcdefghijklmnopqrstuvwxyz", "abcdefg", "abcdefgh", "x", "a longer text again"}) {
    v.SetAsString(text);
    copy.Assign(v, true);
    v.SetAsString("changed afterwards");
    EXPECT_EQ(copy.GetAsString(), text);
    copy.Assign(copy, true);
    EXPECT_EQ(copy.GetAsString(), text);
  }
  struct OwnBytesCase {
    const char* Text;  // the value before
    Integer From;      // the new contents start here in its bytes, terminator included
  };
  for (const OwnBytesCase& c : {OwnBytesCase{"abcdefghijklmnop", 10}, OwnBytesCase{"abcdef", 2},
                                OwnBytesCase{"abcdefghi", 3}, OwnBytesCase{"abcdefghijk", 1}}) {
    v.SetAsString(c.Text);
    const auto* bytes = static_cast<const char*>(v.GetDataBuffer());
    const Integer size = v.GetDataSize() - c.From;
    v.SetData(bytes + c.From, size, btString, true);
    EXPECT_EQ(v.GetAsString(), std::string(c.Text).substr(static_cast<std::size_t>(c.From))) << c.Text;
  }
}

TEST(TypedValue, CastAndSetDataType) {
  TABSVariant memo;
  memo.SetData("ab", 2, btMemo);
  memo.CastTo(btString);
  EXPECT_EQ(memo.GetDataType(), btString);
  EXPECT_EQ(memo.GetDataSize(), 3);
  EXPECT_EQ(memo.GetAsString(), "ab");
  // A failed cast leaves the value as it was.
  EXPECT_EQ(CodeOf([&] { memo.CastTo(btInteger); }), 30051);
  EXPECT_EQ(memo.GetDataType(), btString);
  EXPECT_EQ(memo.GetAsString(), "ab");
  // SetDataType swallows the failure and leaves a null of the new type.
  memo.SetDataType(btInteger);
  EXPECT_TRUE(memo.IsNull());
  EXPECT_EQ(memo.GetDataType(), btInteger);
  TABSVariant n;
  n.SetAsString("12");
  n.SetDataType(btSmallInt);
  EXPECT_EQ(n.GetDataType(), btSmallInt);
  EXPECT_EQ(n.GetAsSmallInt(), 12);
  TABSVariant null(btString);
  null.CastTo(btDate);
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.GetDataType(), btDate);
}

TEST(TypedValue, CompareWithNullsAndPartialKeys) {
  TABSVariant null(btInteger), one, text, key;
  one.SetAsInteger(1);
  text.SetAsString("abX");
  key.SetAsString("ab");
  EXPECT_EQ(null.Compare(one, true), crLeftNull);
  EXPECT_EQ(null.Compare(one), crLess);
  EXPECT_EQ(one.Compare(null, true), crRightNull);
  EXPECT_EQ(one.Compare(null), crGreater);
  EXPECT_EQ(null.Compare(null, true), crBothNull);
  EXPECT_EQ(null.Compare(null), crEqual);
  EXPECT_EQ(text.Compare(key, false, false, true), crEqual);
  EXPECT_EQ(text.Compare(key), crGreater);
  EXPECT_EQ(key.Compare(text, false, false, true), crLess);
  TABSVariant upper;
  upper.SetAsString("ABX");
  EXPECT_EQ(text.Compare(upper, false, true), crEqual);
  TABSVariant five, fiveText;
  five.SetAsInteger(5);
  fiveText.SetAsString("5");
  EXPECT_EQ(five.Compare(fiveText), crEqual);
}

TEST(TypedValue, PlatformVariants) {
  const struct {
    Variant in;
    Byte type;
    const char* text;
  } cases[] = {
      {Variant(short(5)), btSmallInt, "5"},
      {Variant(7), btInteger, "7"},
      {Variant(1.5f), btSingle, "1.5"},
      {Variant(2.5), btFloat, "2.5"},
      {Variant(Currency::FromRaw(12500)), btCurrency, "1.25"},
      {VarFromDateTime(45293.5), btDateTime, "2024-1-2 12:00:00"},
      {Variant(u"邮址"), btWideString, "邮址"},
      {Variant(true), btLogical, "True"},
      {Variant(static_cast<signed char>(-3)), btShortInt, "-3"},
      {Variant(static_cast<unsigned char>(200)), btByte, "200"},
      {Variant(static_cast<unsigned short>(60000)), btWord, "60000"},
      {Variant(4000000000u), btCardinal, "4000000000"},
      {Variant(5000000000LL), btLargeInt, "5000000000"},
      {Variant("abc"), btString, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TABSVariant v;
    v.SetAsVariant(c.in);
    EXPECT_EQ(v.GetDataType(), c.type);
    EXPECT_EQ(v.GetAsString(), c.text);
    const Variant out = v.GetAsVariant();
    EXPECT_EQ(VarToStr(out), c.text);
  }
  TABSVariant v;
  v.SetAsInteger(1);
  v.SetAsVariant(Null());
  EXPECT_TRUE(v.IsNull());
  EXPECT_TRUE(VarIsNull(v.GetAsVariant()));
  EXPECT_EQ(CodeOf([&] { v.SetAsVariant(VarAsError(1)); }), 30113);
  TABSVariant blob;
  blob.SetData("abc", 3, btBlob);
  EXPECT_EQ(VarToStr(blob.GetAsVariant()), "ab");
  TABSVariant memo;
  memo.SetData("abc", 3, btMemo);
  EXPECT_EQ(CodeOf([&] { memo.GetAsVariant(); }), 30114);
  TABSVariant empty;
  empty.SetAsDateNumber(ABSEmptyDate);
  EXPECT_TRUE(VarIsNull(empty.GetAsVariant()));
  EXPECT_EQ(VarType(TABSVariant().GetAsVariant()), varNull);
}

// ---- stream form ----

TEST(TypedValueStream, BytesOfTheStoredForm) {
  TABSVariant nullInteger(btInteger), one, text, wide, empty;
  one.SetAsInteger(1);
  text.SetAsString("ab");
  wide.SetAsWideString(u"a");
  const struct {
    const TABSVariant* value;
    Bytes bytes;
  } cases[] = {
      {&nullInteger, {0x07, 0xFF}},
      {&one, {0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
      {&text, {0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00}},
      {&wide, {0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 'a', 0x00, 0x00, 0x00}},
      {&empty, {0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Saved(*c.value), c.bytes);
    TABSVariant back(btFloat);
    ASSERT_EQ(Load(back, c.bytes), 0);
    EXPECT_EQ(back.GetDataType(), c.value->GetDataType());
    EXPECT_EQ(back.IsNull(), c.value->IsNull());
    EXPECT_EQ(Saved(back), c.bytes);
  }
}

TEST(TypedValueStream, EveryTypeRoundTrips) {
  std::vector<std::unique_ptr<TABSVariant>> values;
  auto add = [&](auto set) {
    values.push_back(std::make_unique<TABSVariant>());
    set(*values.back());
  };
  add([](TABSVariant& v) { v.SetAsShortInt(-5); });
  add([](TABSVariant& v) { v.SetAsSmallInt(-500); });
  add([](TABSVariant& v) { v.SetAsLargeInt(-5000000000); });
  add([](TABSVariant& v) { v.SetAsByte(200); });
  add([](TABSVariant& v) { v.SetAsWord(60000); });
  add([](TABSVariant& v) { v.SetAsCardinal(4000000000u); });
  add([](TABSVariant& v) { v.SetAsSingle(1.5f); });
  add([](TABSVariant& v) { v.SetAsDouble(-2.25); });
  add([](TABSVariant& v) { v.SetAsExtended(3.125L); });
  add([](TABSVariant& v) { v.SetAsDateNumber(738887); });
  add([](TABSVariant& v) { v.SetAsTimeNumber(1000); });
  add([](TABSVariant& v) { v.SetAsTimeStamp({738887, 1000}); });
  add([](TABSVariant& v) { v.SetAsBoolean(true); });
  add([](TABSVariant& v) { v.SetAsCurrency(9.5); });
  add([](TABSVariant& v) { v.SetAsString("邮址"); });
  add([](TABSVariant& v) { v.SetData("memo", 4, btMemo); });
  add([](TABSVariant& v) { v.SetData("\x01\x02", 2, btBlob); });
  add([](TABSVariant& v) { v.SetData("\x01\x00\x03", 3, btBytes); });
  for (const auto& v : values) {
    const Bytes bytes = Saved(*v);
    TABSVariant back;
    ASSERT_EQ(Load(back, bytes), 0) << int(v->GetDataType());
    EXPECT_EQ(back.GetDataSize(), v->GetDataSize());
    EXPECT_EQ(std::memcmp(back.GetDataBuffer(), v->GetDataBuffer(), v->GetDataSize()), 0);
    EXPECT_FALSE(back.IsNotOwned());
  }
}

TEST(TypedValueStream, DamagedFormsRaiseTheirFieldsCode) {
  const struct {
    Bytes bytes;
    Integer error;
  } cases[] = {
      {{}, 10183},                                                // no type byte
      {{25, 0xFF}, 10183},                                        // no such type
      {{0, 0, 1, 0, 0, 0, 0}, 10183},                             // a present value without a type
      {{7}, 10184},                                               // no null state
      {{7, 0, 4, 0}, 10185},                                      // short size
      {{7, 0, 3, 0, 0, 0, 1, 2, 3}, 10185},                       // not the size of an INTEGER
      {{7, 0, 4, 0, 0, 0, 1, 2}, 10186},                          // data cut short by the stream's end
      {{3, 0, 0, 0, 0, 0}, 10185},                                // empty
      {{3, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 10185},                    // negative
      {{3, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0}, 10186},                 // 2 GB promised, one byte there
      {{4, 0, 3, 0, 0, 0, 'a', 0, 0}, 10185},                     // odd wide text
      {{3, 0, 2, 0, 0, 0, 'a', 'b'}, 10186},                      // text without terminator
      {{4, 0, 4, 0, 0, 0, 'a', 0, 'b', 0}, 10186},                // wide text without terminator
  };
  for (const auto& c : cases) {
    TABSVariant v;
    v.SetAsInteger(9);
    EXPECT_EQ(Load(v, c.bytes), c.error) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(v.IsNull());
  }
  // A null state other than 0 is read as null.
  TABSVariant v;
  EXPECT_EQ(Load(v, {7, 1}), 0);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.GetDataType(), btInteger);
}

// A value whose bytes the stream ends before is a short read of its data: the data's code
// with the stream helpers' read message, as for any other cut field, and nothing is
// allocated for the size the stream cannot hold.
TEST(TypedValueStream, DataCutShortIsAShortReadOfTheData) {
  const struct {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {{7, 0, 4, 0, 0, 0, 1, 2}, "Cannot read from stream. Position = 6, Stream size = 8, Block size = 4, Bytes Read = 2"},
      {{3, 0, 4, 0, 0, 0, 'a'}, "Cannot read from stream. Position = 6, Stream size = 7, Block size = 4, Bytes Read = 1"},
      {{3, 0, 0xFF, 0xFF, 0xFF, 0x7F},
       "Cannot read from stream. Position = 6, Stream size = 6, Block size = 2147483647, Bytes Read = 0"},
  };
  for (const auto& c : cases) {
    TABSMemoryStream s;
    s.Write(c.bytes.data(), static_cast<Integer>(c.bytes.size()));
    s.Seek(Int64{0}, soBeginning);
    TABSVariant v;
    try {
      v.LoadFromStream(s);
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(c.bytes);
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 10186) << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(std::string(e.TextWithoutCode().c_str()), c.message);
    }
    EXPECT_TRUE(v.IsNull());
  }
}

// Uses a value read from untrusted bytes in every way a caller might.
void Exercise(TABSVariant& v) {
  TABSVariant copy;
  copy.Assign(v, true);
  (void)v.Compare(copy, true, true, true);
  (void)v.GetStringLength();
  (void)v.GetAsString();
  (void)v.GetAsWideString();
  for (Byte t = 0; t <= 25; ++t) {
    TABSVariant c;
    c.Assign(v, true);
    try {
      c.CastTo(t);
    } catch (const EABSException&) {
    }
  }
  const Bytes again = Saved(v);
  TABSVariant back;
  ASSERT_EQ(Load(back, again), 0);
  ASSERT_EQ(Saved(back), again);
}

TEST(TypedValueStream, RandomAndBitFlippedInputsRaiseOnlyEngineErrors) {
  std::mt19937 random(20240102);
  std::vector<Bytes> seeds;
  {
    TABSVariant v;
    v.SetAsInteger(1);
    seeds.push_back(Saved(v));
    v.Clear(0);
    v.SetAsString("邮址abc");
    seeds.push_back(Saved(v));
    v.Clear(0);
    v.SetAsWideString(u"ab");
    seeds.push_back(Saved(v));
    v.Clear(0);
    v.SetAsTimeStamp({738887, 5});
    seeds.push_back(Saved(v));
    v.Clear(0);
    v.SetAsExtended(2.5L);
    seeds.push_back(Saved(v));
    v.Clear(0);
    v.SetData("memo text", 9, btMemo);
    seeds.push_back(Saved(v));
  }
  int loaded = 0;
  for (int i = 0; i < 30000; ++i) {
    Bytes input;
    if (i % 3 == 0) {
      input.resize(random() % 24);
      for (Byte& b : input) b = static_cast<Byte>(random());
      if (!input.empty()) input[0] = static_cast<Byte>(input[0] % 27);  // mostly plausible types
    } else {
      input = seeds[random() % seeds.size()];
      const int flips = 1 + random() % 3;
      for (int f = 0; f < flips; ++f) input[random() % input.size()] ^= static_cast<Byte>(1u << (random() % 8));
      if (i % 3 == 2) input.resize(random() % (input.size() + 1));
    }
    TABSVariant v;
    try {
      TABSMemoryStream s;
      if (!input.empty()) s.Write(input.data(), static_cast<Integer>(input.size()));
      s.Seek(Int64{0}, soBeginning);
      v.LoadFromStream(s);
    } catch (const EABSException&) {
      continue;
    }
    ++loaded;
    try {
      Exercise(v);
    } catch (const EABSException&) {
    }
  }
  EXPECT_GT(loaded, 100);
}

}  // namespace
