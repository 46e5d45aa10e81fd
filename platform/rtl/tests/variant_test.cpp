#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/datetime.h"
#include "platform/rtl/settings.h"

namespace {

class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

Variant Cur(Int64 raw) { return Variant(Currency::FromRaw(raw)); }

// The message of the EVariantError that f raises (or a marker when it raises none).
template <typename F>
std::string VariantErrorOf(F&& f) {
  try {
    f();
  } catch (const EVariantError& e) {
    return e.Message;
  }
  return "(no EVariantError)";
}

TEST_F(VariantTest, ConstructorsChooseTheKinds) {
  struct Case {
    Variant value;
    TVarType type;
  } cases[] = {
      {Variant(), varEmpty},
      {Null(), varNull},
      {Variant(true), varBoolean},
      {Variant(static_cast<ShortInt>(-1)), varShortInt},
      {Variant(static_cast<Byte>(1)), varByte},
      {Variant(static_cast<SmallInt>(1)), varSmallint},
      {Variant(static_cast<Word>(1)), varWord},
      {Variant(1), varInteger},
      {Variant(1u), varLongWord},
      {Variant(Int64{1}), varInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant(Currency::FromRaw(15000)), varCurrency},
      {VarFromDateTime(1.5), varDate},
      {Variant("abc"), varString},
      {Variant('a'), varString},
      {Variant(AnsiString("abc")), varString},
      {Variant(u"abc"), varOleStr},
      {Variant(u'a'), varOleStr},
      {VarAsError(5), varError},
      {VarArrayOf({1, 2}), varArray | varVariant},
      {VarArrayCreate(0, 1, varByte), varArray | varByte},
  };
  for (const Case& c : cases) EXPECT_EQ(VarType(c.value), c.type) << VarTypeAsText(c.type);
  EXPECT_EQ(Variant('a').AsString(), "a");
}

TEST_F(VariantTest, TypeNames) {
  struct Case {
    TVarType type;
    const char* name;
  } cases[] = {{varEmpty, "Empty"},    {varInteger, "Integer"},       {varOleStr, "OleStr"},
               {varString, "String"},  {varInt64, "Int64"},           {0x000F, "$000F"},
               {0x0123, "$0123"},      {varArray | varVariant, "Array Variant"},
               {varArray | varByte, "Array Byte"}};
  for (const Case& c : cases) EXPECT_EQ(VarTypeAsText(c.type), c.name);
}

TEST_F(VariantTest, ConversionsToIntegers) {
  struct Case {
    Variant value;
    Int64 expected;
  } cases[] = {
      {Variant(), 0},          {Variant(true), -1},      {Variant(false), 0},
      {Variant(2.5), 2},       {Variant(3.5), 4},        {Variant(-2.5), -2},   // half to even
      {Cur(25000), 2},         {Cur(35000), 4},          {Cur(-15001), -2},
      {Variant("12"), 12},     {Variant(" -12"), -12},   {Variant("$FF"), 255},
      {Variant("12.5"), 12},   {Variant("1e3"), 1000},   {Variant("tRUe"), -1},
      {Variant(u"42"), 42},    {VarFromDateTime(1.75), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.AsInt64(), c.expected) << VarToStr(c.value);

  EXPECT_EQ(VariantErrorOf([] { Variant("abc").AsInteger(); }),
            "Could not convert variant of type (String) into type (Integer)");
  EXPECT_EQ(VariantErrorOf([] { Null().AsInteger(); }), "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_THROW(Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(VarAsError(3).AsInteger(), EVariantTypeCastError);
  EXPECT_EQ(VarAsError(3).AsError(), 3);
  // Out of the target's range, whether from an integer, a float or text.
  const std::pair<Variant, TVarType> overflows[] = {
      {Variant(70000), varSmallint},   {Variant(-1), varByte},       {Variant(256), varByte},
      {Variant(1e10), varInteger},     {Variant(std::nan("")), varInteger},
      {Variant("70000"), varSmallint}, {Variant(-1), varLongWord},   {Variant(1e19), varInt64},
  };
  for (const auto& [value, type] : overflows) {
    EXPECT_THROW(VarAsType(value, type), EVariantOverflowError) << VarToStr(value) << " " << VarTypeAsText(type);
  }
  EXPECT_EQ(Variant(4294967295u).AsLongWord(), 4294967295u);
  EXPECT_EQ(Variant(-128).AsShortInt(), -128);
}

TEST_F(VariantTest, ConversionsToFloatsCurrencyDatesAndBooleans) {
  EXPECT_EQ(Variant("1.25").AsDouble(), 1.25);
  EXPECT_EQ(Variant(Int64{1} << 53).AsDouble(), 9007199254740992.0);
  EXPECT_EQ(Cur(15000).AsDouble(), 1.5);
  EXPECT_THROW(Variant("1,5").AsDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant(1e300).AsSingle(), EVariantOverflowError);
  EXPECT_EQ(Variant(0.1).AsSingle(), 0.1f);

  EXPECT_EQ(Variant("1.23456").AsCurrency(), Currency::FromRaw(12346));
  EXPECT_EQ(Variant(-2.5).AsCurrency(), Currency::FromRaw(-25000));
  EXPECT_EQ(Variant(7).AsCurrency(), Currency::FromRaw(70000));
  EXPECT_THROW(Variant(std::numeric_limits<Int64>::max()).AsCurrency(), EVariantOverflowError);

  EXPECT_EQ(Variant("2024-3-5").AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(Variant("2024-3-5 6:00").AsDateTime(), EncodeDate(2024, 3, 5) + 0.25);
  EXPECT_EQ(Variant(45000).AsDateTime(), 45000);
  EXPECT_EQ(VariantErrorOf([] { Variant("xyz").AsDateTime(); }),
            "Could not convert variant of type (String) into type (Date)");
  EXPECT_EQ(VarType(VarAsType(Variant("2024-3-5"), varDate)), varDate);

  struct Bool {
    Variant value;
    bool expected;
  } bools[] = {{Variant(), false},    {Variant(2), true},    {Variant(0.0), false}, {Variant("false"), false},
               {Variant("TRUE"), true}, {Variant("0.5"), true}, {Variant("0"), false}, {Cur(1), true}};
  for (const Bool& b : bools) EXPECT_EQ(b.value.AsBoolean(), b.expected) << VarToStr(b.value);
  EXPECT_THROW(Variant("yes").AsBoolean(), EVariantTypeCastError);
}

TEST_F(VariantTest, ConversionsToText) {
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Null(), ""},  // VarToStr only
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(-12), "-12"},
      {Variant(4294967295u), "4294967295"},
      {Variant(1.5), "1.5"},
      {Variant(0.1f), "0.100000001490116"},  // a Single shows its exact value
      {Cur(-15), "-0.0015"},
      {VarFromDateTime(EncodeDate(2024, 3, 5) + 0.25), "2024-3-5 6:00:00"},
      {VarFromDateTime(EncodeDate(2024, 3, 5)), "2024-3-5"},
      {Variant(u"中文"), "中文"},
  };
  for (const Case& c : cases) EXPECT_EQ(VarToStr(c.value), c.text);
  EXPECT_EQ(Variant("中文").AsWideString(), u"中文");
  EXPECT_EQ(VarToWideStr(Null()), u"");
  EXPECT_EQ(VarToStrDef(Null(), "none"), "none");
  EXPECT_EQ(VarToStrDef(Variant(5), "none"), "5");
  EXPECT_EQ(VariantErrorOf([] { Null().AsString(); }), "Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(VariantErrorOf([] { VarToStr(VarArrayOf({1})); }),
            "Could not convert variant of type (Array Variant) into type (String)");
  DecimalSeparator = ',';
  EXPECT_EQ(VarToStr(Variant(1.5)), "1,5");
  EXPECT_EQ(Variant("2,5").AsDouble(), 2.5);
}

TEST_F(VariantTest, VarAsTypeKeepsOrClearsTheKind) {
  const Variant v(42);
  EXPECT_EQ(VarType(VarAsType(v, varEmpty)), varEmpty);
  EXPECT_EQ(VarType(VarAsType(v, varNull)), varNull);
  EXPECT_EQ(VarAsType(v, varOleStr).AsWideString(), u"42");
  EXPECT_EQ(VarType(VarAsType(v, varByte)), varByte);
  EXPECT_EQ(VarType(VarAsType(Null(), varNull)), varNull);
  for (TVarType target : {varDispatch, varUnknown, varVariant, TVarType(varArray | varInteger)}) {
    EXPECT_THROW(VarAsType(v, target), EVariantTypeCastError) << target;
  }
  EXPECT_THROW(VarAsType(Null(), varInteger), EVariantTypeCastError);
}

TEST_F(VariantTest, Comparisons) {
  struct Case {
    Variant a, b;
    TVariantRelationship expected;
  } cases[] = {
      {Null(), Null(), vrEqual},
      {Null(), Variant(1), vrLessThan},  // Null orders first
      {Variant(""), Null(), vrGreaterThan},
      {Null(), Variant(), vrLessThan},
      {Variant(), Variant(0), vrEqual},
      {Variant(), Variant(""), vrEqual},
      {Variant(), Variant(1), vrLessThan},
      {Variant("10"), Variant(9), vrGreaterThan},  // numerically, not as text
      {Variant(9), Variant("10"), vrLessThan},
      {Variant("9.5"), Variant(9), vrGreaterThan},
      {Variant("10"), Variant("9"), vrLessThan},  // two texts compare as text
      {Variant("abc"), Variant("abd"), vrLessThan},
      {Variant("a"), Variant("B"), vrLessThan},   // locale order, not byte order
      {Variant("a"), Variant("A"), vrLessThan},   // but case still counts
      {Variant("亍"), Variant("丁"), vrLessThan},  // pinyin chù before dīng, though GBK bytes are the other way
      {Variant("中文"), Variant(u"中文"), vrEqual},
      {Variant(1), Variant(1.0), vrEqual},
      {Variant(static_cast<Byte>(200)), Variant(static_cast<ShortInt>(-1)), vrGreaterThan},
      {Cur(15000), Variant(1.5), vrEqual},
      {Cur(15000), Variant(2), vrLessThan},
      {Variant(Int64{1} << 62), Variant(static_cast<double>(Int64{1} << 62)), vrEqual},
      {Variant(false), Variant(true), vrLessThan},
      {Variant(true), Variant(-1), vrEqual},
      {VarFromDateTime(EncodeDate(2024, 3, 5)), Variant("2024-3-5"), vrEqual},
      {VarFromDateTime(EncodeDate(2024, 3, 5)), Variant(45356), vrEqual},
      {Variant(std::nan("")), Variant(std::nan("")), vrNotEqual},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), vrEqual},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), vrNotEqual},
      {VarArrayOf({1}), VarArrayCreate(1, 1, varVariant), vrNotEqual},  // other bounds
  };
  for (const Case& c : cases) {
    const std::string label = VarTypeAsText(VarType(c.a)) + " " + VarTypeAsText(VarType(c.b));
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.expected) << label;
    EXPECT_EQ(c.a == c.b, c.expected == vrEqual) << label;
    EXPECT_EQ(c.a != c.b, c.expected != vrEqual) << label;
    if (VarIsArray(c.a)) continue;
    EXPECT_EQ(c.a < c.b, c.expected == vrLessThan) << label;
    EXPECT_EQ(c.a <= c.b, c.expected == vrLessThan || c.expected == vrEqual) << label;
    EXPECT_EQ(c.a > c.b, c.expected == vrGreaterThan) << label;
    EXPECT_EQ(c.a >= c.b, c.expected == vrGreaterThan || c.expected == vrEqual) << label;
  }
  EXPECT_THROW((void)(Variant("abc") == Variant(1)), EVariantTypeCastError);
  EXPECT_THROW((void)(VarArrayOf({1}) == Variant(1)), EVariantInvalidOpError);
  EXPECT_THROW((void)(VarArrayOf({1}) < VarArrayOf({2})), EVariantInvalidOpError);
  EXPECT_THROW((void)(VarAsError(1) == Variant(1)), EVariantInvalidOpError);
}

TEST_F(VariantTest, Arithmetic) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  struct Case {
    Variant result;
    TVarType type;
    const char* text;
  } cases[] = {
      {Variant(1) + Variant(2), varInteger, "3"},
      {Variant(static_cast<SmallInt>(32767)) + Variant(static_cast<SmallInt>(1)), varInteger, "32768"},
      {Variant(static_cast<Byte>(200)) + Variant(static_cast<Byte>(100)), varInteger, "300"},
      {Variant(static_cast<Byte>(2)) + Variant(static_cast<Byte>(3)), varByte, "5"},
      {Variant(static_cast<Byte>(2)) - Variant(static_cast<Byte>(3)), varInteger, "-1"},
      {Variant(2147483647) + Variant(1), varInt64, "2147483648"},
      {Variant(1u) + Variant(1), varInt64, "2"},
      {Variant(true) + Variant(1), varInteger, "0"},
      {Variant(6) * Variant(7), varInteger, "42"},
      {Variant(7) / Variant(2), varDouble, "3.5"},
      {Variant(1) + Variant(0.5), varDouble, "1.5"},
      {Variant("ab") + Variant("cd"), varString, "abcd"},
      {Variant("ab") + Variant(u"中"), varOleStr, "ab中"},
      {Variant() + Variant("x"), varString, "x"},
      {Variant("1") + Variant(2), varDouble, "3"},
      {Variant(2) - Variant("0.5"), varDouble, "1.5"},
      {Variant() + Variant(5), varInteger, "5"},
      {Variant() + Variant(), varEmpty, ""},
      {Null() + Variant(1), varNull, ""},
      {Variant("a") + Null(), varNull, ""},
      {Null() / Variant(0), varNull, ""},
      {Cur(15000) * Cur(15000), varCurrency, "2.25"},
      {Cur(1) * Variant(0.5), varDouble, "5E-5"},
      {Cur(1) * Cur(5000), varCurrency, "0"},   // 0.00005 rounds half to even
      {Cur(3) * Cur(5000), varCurrency, "0.0002"},
      {Cur(15000) + Variant(1), varCurrency, "2.5"},
      {VarFromDateTime(day) + Variant(1), varDate, "2024-3-6"},
      {Variant(0.25) + VarFromDateTime(day), varDate, "2024-3-5 6:00:00"},
      {VarFromDateTime(day) - Variant(1), varDate, "2024-3-4"},
      {VarFromDateTime(day) - VarFromDateTime(day - 2), varDouble, "2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarType(c.result), c.type) << c.text;
    EXPECT_EQ(VarToStr(c.result), c.text);
  }
  EXPECT_THROW(Variant(std::numeric_limits<Int64>::max()) + Variant(1), EVariantOverflowError);
  EXPECT_THROW(Variant(std::numeric_limits<Int64>::min()) * Variant(-1), EVariantOverflowError);
  EXPECT_THROW(Cur(std::numeric_limits<Int64>::max()) * Cur(20000), EVariantOverflowError);
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(0) / Variant(0.0), EInvalidOp);
  EXPECT_THROW(Variant(1e308) * Variant(10), EOverflow);
  EXPECT_THROW(Variant("ab") * Variant(2), EVariantTypeCastError);
  EXPECT_THROW(VarArrayOf({1}) + Variant(1), EVariantInvalidOpError);
  Variant sum;
  for (int i = 1; i <= 4; ++i) sum += Variant(i);
  EXPECT_EQ(sum.AsInteger(), 10);
  sum -= Variant(0.5);
  EXPECT_EQ(sum.AsDouble(), 9.5);
}

TEST_F(VariantTest, Negation) {
  struct Case {
    Variant result;
    TVarType type;
    const char* text;
  } cases[] = {
      {-Variant(5), varInteger, "-5"},
      {-Variant(std::numeric_limits<Integer>::min()), varInt64, "2147483648"},
      {-Variant(static_cast<Byte>(5)), varInteger, "-5"},
      {-Variant(static_cast<ShortInt>(-128)), varInteger, "128"},
      {-Variant(4294967295u), varInt64, "-4294967295"},
      {-Variant("2.5"), varDouble, "-2.5"},
      {-Cur(15000), varCurrency, "-1.5"},
      {-Null(), varNull, ""},
      {-Variant(), varEmpty, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarType(c.result), c.type) << c.text;
    EXPECT_EQ(VarToStr(c.result), c.text);
  }
  EXPECT_THROW(-Variant(std::numeric_limits<Int64>::min()), EVariantOverflowError);
  EXPECT_THROW(-Variant(true), EVariantInvalidOpError);
}

TEST_F(VariantTest, Arrays) {
  Variant a = VarArrayOf({1, "a", Null()});
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_TRUE(VarIsNull(a[2]));
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
  EXPECT_FALSE(VarIsArray(Variant(1)));

  Variant typed = VarArrayCreate(1, 3, varInteger);
  EXPECT_EQ(VarArrayLowBound(typed, 1), 1);
  EXPECT_EQ(VarType(typed[1]), varInteger);
  typed.PutElement(2, Variant("5"));  // converted to the element kind
  EXPECT_EQ(VarType(typed[2]), varInteger);
  EXPECT_EQ(typed[2].AsInteger(), 5);
  EXPECT_THROW(typed.PutElement(2, Variant("x")), EVariantTypeCastError);
  EXPECT_EQ(typed[2].AsInteger(), 5);  // a failed store leaves the element
  EXPECT_THROW(typed[0], EVariantBadIndexError);
  EXPECT_THROW(typed[4], EVariantBadIndexError);
  EXPECT_THROW(VarArrayLowBound(typed, 2), EVariantBadIndexError);
  EXPECT_THROW(VarArrayHighBound(Variant(1), 1), EVariantNotAnArrayError);
  EXPECT_THROW(Variant(1)[0], EVariantNotAnArrayError);

  Variant copy = typed;  // a value: the copy has its own elements
  copy.PutElement(1, Variant(9));
  EXPECT_EQ(typed[1].AsInteger(), 0);
  a.PutElement(0, a);  // an array stored into itself keeps the old array as the element
  EXPECT_EQ(VarArrayHighBound(a[0], 1), 2);
  EXPECT_EQ(a[0][0].AsInteger(), 1);

  VarArrayRedim(typed, 5);
  EXPECT_EQ(VarArrayHighBound(typed, 1), 5);
  EXPECT_EQ(typed[2].AsInteger(), 5);
  EXPECT_EQ(typed[5].AsInteger(), 0);
  VarArrayRedim(typed, 0);
  EXPECT_EQ(VarArrayHighBound(typed, 1), 0);

  EXPECT_EQ(VarArrayHighBound(VarArrayCreate(5, 4, varVariant), 1), 4);  // no elements
  EXPECT_EQ(VarType(VarArrayCreate(0, 0, varOleStr)[0]), varOleStr);
  EXPECT_THROW(VarArrayCreate(5, 3, varVariant), EVariantArrayCreateError);
  EXPECT_THROW(VarArrayCreate(0, 1, varNull), EVariantArrayCreateError);
  EXPECT_EQ(VariantErrorOf([] { VarArrayCreate(5, 3, varVariant); }), "Error creating variant or safe array");

  Variant moved = std::move(copy);
  EXPECT_TRUE(VarIsEmpty(copy));  // NOLINT(bugprone-use-after-move): moved-from is Empty
  EXPECT_EQ(moved[1].AsInteger(), 9);
}

}  // namespace
