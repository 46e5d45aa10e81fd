#include "dbengine/foundation/data_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/wide_text.h"

namespace {

// The SQL type-name table as it must stand, row by row: lookups take the first match, so
// the order matters as much as the contents.
const TSQLFieldType kExpectedRows[62] = {
    {"CHAR", 1, 1, ftFixedChar},          {"FIXEDCHAR", 1, 1, ftFixedChar},
    {"STRING", 2, 3, ftString},           {"VARCHAR", 2, 3, ftString},
    {"VARCHAR2", 2, 3, ftString},         {"WIDECHAR", 3, 2, ftWideString},
    {"FIXEDWIDECHAR", 3, 2, ftWideString}, {"WIDESTRING", 4, 4, ftWideString},
    {"WIDEVARCHAR", 4, 4, ftWideString},  {"SMALLINT", 6, 6, ftSmallint},
    {"SIGNEDINT16", 6, 6, ftSmallint},    {"SHORTINT", 5, 5, ftSmallint},
    {"SIGNEDINT8", 5, 5, ftSmallint},     {"INTEGER", 7, 7, ftInteger},
    {"SIGNEDINT32", 7, 7, ftInteger},     {"LARGEINT", 8, 8, ftLargeint},
    {"INT64", 8, 8, ftLargeint},          {"SIGNEDINT64", 8, 8, ftLargeint},
    {"WORD", 10, 10, ftWord},             {"UNSIGNEDINT16", 10, 10, ftWord},
    {"BYTE", 9, 9, ftWord},               {"UNSIGNEDINT8", 9, 9, ftWord},
    {"CARDINAL", 11, 11, ftLargeint},     {"UNSIGNEDINT32", 11, 11, ftLargeint},
    {"AUTOINC", 12, 7, ftAutoInc},        {"AUTOINCSHORTINT", 13, 5, ftAutoInc},
    {"AUTOINCSMALLINT", 14, 6, ftAutoInc}, {"AUTOINCINTEGER", 15, 7, ftAutoInc},
    {"AUTOINCLARGEINT", 16, 8, ftLargeint}, {"AUTOINCBYTE", 17, 9, ftAutoInc},
    {"AUTOINCWORD", 18, 10, ftAutoInc},   {"AUTOINCCARDINAL", 19, 11, ftAutoInc},
    {"FLOAT", 21, 13, ftFloat},           {"FLOAT", 21, 13, ftBCD},
    {"SINGLE", 20, 12, ftFloat},          {"DOUBLE", 21, 13, ftFloat},
    {"EXTENDED", 22, 14, ftFloat},        {"LOGICAL", 23, 21, ftBoolean},
    {"BOOLEAN", 23, 21, ftBoolean},       {"BOOL", 23, 21, ftBoolean},
    {"BIT", 23, 21, ftBoolean},           {"CURRENCY", 24, 22, ftCurrency},
    {"MONEY", 24, 22, ftCurrency},        {"DATE", 25, 15, ftDate},
    {"TIME", 26, 16, ftTime},             {"DATETIME", 27, 17, ftDateTime},
    {"TIMESTAMP", 28, 17, ftTimeStamp},   {"BYTES", 29, 23, ftBytes},
    {"VARBYTES", 30, 24, ftVarBytes},     {"BLOB", 31, 18, ftBlob},
    {"BLOB", 31, 18, ftParadoxOle},       {"BLOB", 31, 18, ftTypedBinary},
    {"BLOB", 31, 18, ftDBaseOle},         {"BLOB", 31, 18, ftOraBlob},
    {"BLOB", 31, 18, ftOraClob},          {"GRAPHIC", 32, 18, ftGraphic},
    {"MEMO", 33, 19, ftMemo},             {"CLOB", 33, 19, ftMemo},
    {"FORMATTEDMEMO", 34, 19, ftFmtMemo}, {"WIDEMEMO", 35, 20, ftWideMemo},
    {"WIDECLOB", 35, 20, ftWideMemo},         {"GUID", 36, 1, ftGuid},
};

TEST(SQLFieldTypes, RowsInOrder) {
  for (size_t i = 0; i < 62; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(SQLFieldTypes[i].Name, kExpectedRows[i].Name);
    EXPECT_EQ(SQLFieldTypes[i].AdvancedType, kExpectedRows[i].AdvancedType);
    EXPECT_EQ(SQLFieldTypes[i].BaseType, kExpectedRows[i].BaseType);
    EXPECT_EQ(SQLFieldTypes[i].FieldType, kExpectedRows[i].FieldType);
  }
}

TEST(SQLFieldTypes, LookupsTakeTheFirstMatchingRow) {
  // Where several rows share a key, the earlier row wins.
  EXPECT_EQ(BaseToAdvancedDataType(btString), atString);
  EXPECT_EQ(BaseToAdvancedDataType(btWideChar), atWideChar);
  EXPECT_EQ(BaseToAdvancedDataType(btDateTime), atDateTime);
  EXPECT_EQ(BaseToAdvancedDataType(btSingle), atSingle);
  EXPECT_EQ(BaseToAdvancedDataType(btFloat), atFloat);
  EXPECT_EQ(BaseToAdvancedDataType(btInteger), atInteger);
  EXPECT_EQ(BaseToAdvancedDataType(btChar), atChar);
  EXPECT_EQ(BaseToAdvancedDataType(btUnknown), atUnknown);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftWideString), atWideChar);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftBCD), atFloat);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftBlob), atBlob);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftLargeint), atLargeInt);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftSmallint), atSmallInt);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftWord), atWord);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftFloat), atFloat);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftAutoInc), atAutoInc);
  EXPECT_EQ(AdvancedToBaseDataType(atGuid), btChar);
  EXPECT_EQ(AdvancedToBaseDataType(atAutoIncLargeInt), btLargeInt);
  EXPECT_EQ(AdvancedToBaseDataType(0), btUnknown);
  EXPECT_EQ(AdvancedToBaseDataType(37), btUnknown);
  EXPECT_EQ(AdvancedDataTypeToFieldType(atFloat), ftFloat);
  // A wide memo is text to the fields, not bytes: it has a field type of its own, which
  // leads back to it.
  EXPECT_EQ(AdvancedDataTypeToFieldType(atWideMemo), ftWideMemo);
  EXPECT_EQ(FieldTypeToAdvancedDataType(ftWideMemo), atWideMemo);
  EXPECT_EQ(AdvancedDataTypeToFieldType(atAutoIncLargeInt), ftLargeint);
  EXPECT_EQ(AdvancedDataTypeToFieldType(99), ftUnknown);
}

TEST(SQLFieldTypes, Names) {
  const struct {
    bool advanced;
    Byte code;
    const char* name;
  } cases[] = {
      {true, 21, "FLOAT"},      {false, 13, "FLOAT"},   {false, 17, "DATETIME"}, {false, 0, "Unknown"},
      {false, 1, "CHAR"},       {false, 2, "WIDECHAR"}, {false, 3, "STRING"},    {false, 12, "SINGLE"},
      {false, 18, "BLOB"},      {false, 19, "MEMO"},    {false, 20, "WIDEMEMO"}, {false, 25, "Unknown"},
      {true, 28, "TIMESTAMP"},  {true, 36, "GUID"},     {true, 0, "Unknown"},    {true, 37, "Unknown"},
      {true, 12, "AUTOINC"},    {false, 21, "LOGICAL"}, {false, 22, "CURRENCY"}, {false, 24, "VARBYTES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.advanced ? GetAdvancedDataTypeName(c.code) : GetBaseDataTypeName(c.code), c.name);
  }
}

TEST(SQLFieldTypes, UnlistedFieldKindRaises30289WithItsOrdinal) {
  for (TFieldType t : {ftCursor, ftVariant, ftUnknown, ftADT}) {
    try {
      FieldTypeToAdvancedDataType(t);
      ADD_FAILURE() << "no exception for " << int(t);
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 30289);
      EXPECT_EQ(e.Message.rfind("Unknown DataType: '" + std::to_string(int(t)) + "'", 0), 0u) << e.Message;
    }
  }
}

// The codes a predicate holds for, as ranges "a-b" and single codes "c".
bool InCodes(const std::string& codes, int code) {
  size_t pos = 0;
  while (pos < codes.size()) {
    size_t comma = codes.find(',', pos);
    if (comma == std::string::npos) comma = codes.size();
    const std::string item = codes.substr(pos, comma - pos);
    const size_t dash = item.find('-');
    const int low = std::stoi(item.substr(0, dash));
    const int high = dash == std::string::npos ? low : std::stoi(item.substr(dash + 1));
    if (code >= low && code <= high) return true;
    pos = comma + 1;
  }
  return false;
}

TEST(DataTypePredicates, CodeRanges) {
  const struct {
    bool (*pred)(Byte);
    const char* name;
    const char* codes;
  } cases[] = {
      {IsStringDataType, "IsString", "1-4"},
      {IsWideStringDataType, "IsWideString", "2,4"},
      {IsNumericDataType, "IsNumeric", "5-14,22"},
      {IsDateTimeDataType, "IsDateTime", "15-17"},
      {IsBlobDataType, "IsBlob", "18-20"},
      {IsStringAdvancedDataType, "IsStringAdvanced", "1-4,36"},
      {IsWideStringAdvancedDataType, "IsWideStringAdvanced", "3,4"},
      {IsAutoincAdvancedDataType, "IsAutoincAdvanced", "12-19"},
      {IsBytesAdvancedDataType, "IsBytesAdvanced", "29,30"},
      {IsBlobAdvancedDataType, "IsBlobAdvanced", "31-35"},
      {IsSizedAdvancedDataType, "IsSizedAdvanced", "1-4,29,30"},
      {IsCastableAdvancedDataType, "IsCastableAdvanced", "1-28,33-35"},
  };
  for (const auto& c : cases)
    for (int code = 0; code <= 255; ++code)
      EXPECT_EQ(c.pred(static_cast<Byte>(code)), InCodes(c.codes, code)) << c.name << "(" << code << ")";
}

TEST(DataTypeSize, ByBaseType) {
  const struct {
    Byte type;
    Integer length;
    Integer size;
  } cases[] = {
      {btString, 20, 21}, {btChar, 0, 1},     {btWideString, 20, 42}, {btWideChar, 1, 4}, {btBytes, 16, 17},
      {btVarBytes, 3, 4}, {btShortInt, 9, 1}, {btByte, 0, 1},         {btSmallInt, 0, 2}, {btWord, 0, 2},
      {btLogical, 0, 2},  {btInteger, 0, 4},  {btCardinal, 0, 4},     {btSingle, 0, 4},   {btDate, 0, 4},
      {btTime, 0, 4},     {btLargeInt, 0, 8}, {btFloat, 0, 8},        {btDateTime, 0, 8}, {btCurrency, 0, 8},
      {btExtended, 0, 10}, {btBlob, 0, 10},   {btMemo, 0, 10},        {btWideMemo, 0, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDataTypeSize(c.type, c.length), c.size) << int(c.type);
  for (Byte bad : {Byte{0}, Byte{25}, Byte{255}}) {
    try {
      GetDataTypeSize(bad, 0);
      ADD_FAILURE() << int(bad);
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 30050);
      EXPECT_EQ(e.Message.rfind("Unknown DataType: 'Unknown'", 0), 0u) << e.Message;
    }
  }
}

TEST(ABSDates, ConversionsToAndFromTheDateTime) {
  EXPECT_EQ(DateTimeToABSDate(0.0), 693594);
  EXPECT_EQ(DateTimeToABSDate(-693593.0), 1);  // 0001-01-01
  EXPECT_EQ(DateTimeToABSDate(1.99), 693595);
  EXPECT_EQ(DateTimeToABSDate(-1.25), 693593);  // 1899-12-29 06:00
  EXPECT_EQ(ABSDateToDateTime(693594), 0.0);
  EXPECT_EQ(ABSDateToDateTime(1), -693593.0);
  EXPECT_EQ(ABSTimeToDateTime(86400000), 0.0);
  EXPECT_EQ(ABSTimeToDateTime(43200000), 0.5);
  EXPECT_EQ(DateTimeToABSTime(0.5), 43200000);
  EXPECT_EQ(DateTimeToABSTime(10.25), 21600000);
  // Before 1899-12-30 the fraction counts forward from midnight: -1.25 is 06:00.
  EXPECT_EQ(DateTimeToABSTime(-1.25), 21600000);
  EXPECT_EQ(DateTimeToABSTime(-693593.75), 64800000);
  // Within half a millisecond of midnight a time rounds up to a whole day, while a time
  // stamp carries that day into its day number, so it reads back as the next midnight.
  const struct {
    TDateTime value;
    Integer time;
    Integer stampDate, stampTime;
  } nearMidnight[] = {
      {0.9999999999, 86400000, 693595, 0},
      {5.9999999999, 86400000, 693600, 0},
      {0.99999999, 86399999, 693594, 86399999},  // 86399999.136 ms
      {-1.9999999999, 86400000, 693594, 0},     // 1899-12-28 just before 1899-12-29
  };
  for (const auto& c : nearMidnight) {
    EXPECT_EQ(DateTimeToABSTime(c.value), c.time) << c.value;
    const TABSTimeStamp s = DateTimeToABSTimeStamp(c.value);
    EXPECT_EQ(s.Date, c.stampDate) << c.value;
    EXPECT_EQ(s.Time, c.stampTime) << c.value;
  }
  const TABSTimeStamp n = DateTimeToABSTimeStamp(-1.25);
  EXPECT_EQ(n.Date, 693593);
  EXPECT_EQ(n.Time, 21600000);
  EXPECT_EQ(ABSTimeStampToDateTime(n), -1.25);
  EXPECT_EQ(ABSTimeStampToDateTime(TABSTimeStamp{693596, 43200000}), 2.5);
  EXPECT_THROW(DateTimeToABSDate(1e300), EConvertError);
  EXPECT_THROW(DateTimeToABSDate(NAN), EConvertError);
}

TEST(ABSDates, Literals) {
  const struct {
    int kind;  // 0 date, 1 time, 2 date-time
    const char* text;
    bool ok;
    TDateTime value;
  } cases[] = {
      {0, "2024-01-02", true, 45293.0},
      {0, "2024-01-02 ", true, 45293.0},
      {0, "2024/01/02", true, 45293.0},
      {0, "2024x01y02", true, 45293.0},
      {0, "2024-01-02ab", false, 0},
      {0, "24-01-02", false, 0},
      {0, "2024-1-02", false, 0},
      {0, "", false, 0},
      {1, "12:00:00", true, 0.5},
      {1, "06:00:00Z", true, 0.25},
      {1, "6:00:00", false, 0},
      {2, "2024-01-02 12:00:00", true, 45293.5},
      {2, "2024-01-02", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime v = -7;
    const bool ok = c.kind == 0 ? ParseDateLiteral(c.text, v)
                    : c.kind == 1 ? ParseTimeLiteral(c.text, v)
                                  : ParseDateTimeLiteral(c.text, v);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-9);
    }
  }
  TDateTime v;
  EXPECT_THROW(ParseDateLiteral("2024-13-02", v), EConvertError);
  EXPECT_THROW(ParseTimeLiteral("25:00:00", v), EConvertError);
}

TEST(MatchLike, AnsiPatterns) {
  const struct {
    const char* text;
    const char* pattern;
    bool escape;
    bool ci;
    bool match;
  } cases[] = {
      {"abc", "a%", false, false, true},
      {"abc", "%c", false, false, true},
      {"abc", "_b_", false, false, true},
      {"abc", "%", false, false, true},
      {"", "%", false, false, true},
      {"", "", false, false, true},
      {"abc", "abc%", false, false, true},
      {"abc", "abc%%", false, false, false},
      {"abc", "ab", false, false, false},
      {"ab", "abc", false, false, false},
      {"abc", "%b%", false, false, true},
      {"abc", "%%c", false, false, true},
      {"abc", "a%b%c", false, false, true},
      {"", "%%", false, false, false},
      {"ab", "ab%c", false, false, false},
      {"abbc", "a%b%c", false, false, true},
      {"a%c", "a\\%c", true, false, true},
      {"abc", "a\\%c", true, false, false},
      {"a_c", "a\\_c", true, false, true},
      {"abc", "a\\_c", true, false, false},
      {"abc", "a\\%c", false, false, false},
      {"ABC", "abc", false, true, true},
      {"ABC", "abc", false, false, false},
      {"ABC", "a_C", false, true, true},
      {"邮址", "邮_", false, false, true},
      {"邮址", "___", false, false, false},
      {"邮址", "%址", false, false, true},
      {"邮址a", "_址_", false, false, true},
      // A pattern character whose trail byte is "_" (0x5F) or "%" never acts as a wildcard.
      {"\x81\x41", "\x81\x5F", false, false, false},
      {"\x81\x5F", "\x81\x5F", false, false, true},
      {"\x81\x41x", "\x81%", false, false, false},
      // A trail byte equal to the escape character is part of its character.
      {"\x81\x5C", "\x81\x5C", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
    EXPECT_EQ(MatchLikePattern(c.text, c.pattern, c.escape, '\\', c.ci), c.match);
  }
}

TEST(MatchLike, WidePatterns) {
  const struct {
    const char16_t* text;
    const char16_t* pattern;
    bool escape;
    bool ci;
    bool match;
  } cases[] = {
      {u"abc", u"a%", false, false, true},       {u"abc", u"_b_", false, false, true},
      {u"abc", u"abc%%", false, false, false},   {u"a%c", u"a\\%c", true, false, true},
      {u"abc", u"a\\%c", true, false, false},    {u"ABC", u"abc", false, true, true},
      {u"ABC", u"abc", false, false, false},     {u"Жук", u"жУК", false, true, true},
      {u"\U0001F600x", u"_x", false, false, true},  // a surrogate pair is one character
  };
  for (const auto& c : cases) EXPECT_EQ(MatchLikePatternWide(c.text, c.pattern, c.escape, u'\\', c.ci), c.match);
}

TEST(MatchLike, ManyPercentSignsStayFast) {
  // The plain recursion is exponential in the number of "%"; this must finish at once.
  const std::string text(2000, 'a');
  EXPECT_FALSE(MatchLikePattern(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%a%a%b", false, '\\', false));
  EXPECT_TRUE(MatchLikePattern(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%a%a%", false, '\\', false));
}

}  // namespace
