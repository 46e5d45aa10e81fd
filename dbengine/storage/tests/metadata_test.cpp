#include <gtest/gtest.h>

#include "dbengine/foundation/compression.h"
#include "dbengine/storage/meta_object_defs.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/exceptions.h"

namespace {

using Bytes = std::vector<Byte>;

TABSFieldDef* AddField(TABSFieldDefs& defs, const char* name, TABSAdvancedDataType type, Integer size, Integer id) {
  TABSFieldDef* f = defs.AddFieldDef();
  f->Name = name;
  f->ObjectId = id;
  f->SetDataType(type, size);
  return f;
}

TEST(TABSFieldDef, IntegerWithNullDefaultTakes48Bytes) {
  TABSFieldDefs defs;
  TABSFieldDef* f = AddField(defs, "ID", atInteger, 0, 5);
  const Bytes golden = {
      2,    'I',  'D',  5,    0,    0,    0,                                 // name, object id
      7,    7,    0,    0,    0,    0,                                       // base, advanced, size
      1,    0,    0,    0,    0,    0,    0,    0,                           // increment
      0,    0,    0,    0,    0,    0,    0,    0,                           // initial value
      0,    0,    0,    0,    0,    0,    0,    0,                           // minimum
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,                        // maximum
      0,                                                                     // cycled
      0,    0xFF};                                                           // null default
  const Bytes bytes = BytesOf([&](TStream& s) { f->SaveToStream(s); });
  EXPECT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes, golden);

  TABSMemoryStream in;
  FillStream(in, bytes);
  TABSFieldDef back;
  back.LoadFromStream(in);
  EXPECT_EQ(back.Name, "ID");
  EXPECT_EQ(back.MemorySize, 4);
  EXPECT_EQ(back.AutoincMaxValue, f->AutoincMaxValue);
}

TEST(TABSFieldDef, SizesFollowTheType) {
  struct Case {
    TABSAdvancedDataType type;
    Integer size, memory, stored;
    TABSBaseDataType base;
  };
  for (const Case& c : {Case{atString, 20, 21, 21, btString}, Case{atWideString, 20, 42, 42, btWideString},
                        Case{atInteger, 0, 4, 4, btInteger}, Case{atDateTime, 0, 8, 8, btDateTime},
                        Case{atLogical, 0, 2, 2, btLogical}, Case{atBlob, 0, 10, 6, btBlob},
                        Case{atMemo, 0, 10, 6, btMemo}, Case{atGuid, 38, 39, 39, btChar}}) {
    TABSFieldDef f;
    f.SetDataType(c.type, c.size);
    EXPECT_EQ(f.BaseType, c.base) << int(c.type);
    EXPECT_EQ(f.MemorySize, c.memory) << int(c.type);
    EXPECT_EQ(f.StoredSize, c.stored) << int(c.type);
  }
  TABSFieldDef f;
  try {
    f.SetDataType(0, 0);
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30007);
    EXPECT_NE(e.Message.find("'Unknown'"), AnsiString::npos);
  }
}

TEST(TABSFieldDef, AssignKeepsFieldNoAndRefusesOtherClasses) {
  TABSFieldDef a, b;
  a.SetDataType(atString, 10);
  a.Name = "N";
  a.FieldNo = 3;
  b.FieldNo = 7;
  b.Assign(a);
  EXPECT_EQ(b.FieldNo, 7);
  EXPECT_EQ(b.MemorySize, 11);
  TABSIndexDef index;
  EXPECT_THROW(b.Assign(index), EInvalidCast);
}

TEST(TABSFieldDefs, LayoutPlacesTheNullBitmapFirst) {
  TABSFieldDefs defs;
  AddField(defs, "A", atInteger, 0, 1);
  AddField(defs, "B", atString, 10, 2);
  AddField(defs, "C", atBlob, 0, 3);
  defs.CalculateLayout();
  EXPECT_EQ(defs.GetFieldDef(1)->MemoryOffset, 5);
  EXPECT_EQ(defs.GetFieldDef(2)->MemoryOffset, 16);
  EXPECT_EQ(defs.GetFieldDef(2)->StoredOffset, 16);
  EXPECT_EQ(defs.GetRecordSize(), 26);
  EXPECT_EQ(defs.GetStoredRecordSize(), 22);

  for (auto [fields, bitmap] : {std::pair{0, 0}, {8, 1}, {9, 2}}) {
    TABSFieldDefs d;
    for (int i = 0; i < fields; ++i) AddField(d, ("F" + std::to_string(i)).c_str(), atByte, 0, i);
    EXPECT_EQ(d.GetRecordSize(), bitmap + fields);
  }
}

// Names are found as their upper-cased copies compare: the letters a to z, and the GBK
// letters that have a case (here Greek alpha, A6C1, and its capital, A6A1).
TEST(TABSMetaObjectDefs, NamesAreFoundWithoutRegardToTheirCase) {
  TABSFieldDefs defs;
  AddField(defs, "ID", atInteger, 0, 1);
  AddField(defs, "\xA6\xA1X", atInteger, 0, 2);
  AddField(defs, "name_1", atInteger, 0, 3);
  struct Case {
    const char* name;
    Integer index;
  };
  for (const Case& c : {Case{"id", 0}, Case{"Id", 0}, Case{"ID ", -1}, Case{"I", -1}, Case{"\xA6\xC1x", 1},
                        Case{"\xA6\xA1X", 1}, Case{"\xA6\xC1", -1}, Case{"NAME_1", 2}, Case{"name_", -1},
                        Case{"", -1}})
    EXPECT_EQ(defs.IndexOfName(c.name), c.index) << c.name;
}

TEST(TABSMetaObjectDefs, AssignRefusesDuplicateNamesButConstraintsCopyThem) {
  TABSFieldDefs fields, copy;
  AddField(fields, "ID", atInteger, 0, 1);
  AddField(fields, "id", atInteger, 0, 2);
  EXPECT_EQ(CodeOf([&] { copy.AssignDefs(fields); }), 10424);

  TABSConstraintDefs constraints, constraintsCopy;
  constraints.AddNotNull()->Name = "C";
  constraints.AddCheck()->Name = "c";
  constraintsCopy.AssignDefs(constraints);
  EXPECT_EQ(constraintsCopy.Count(), 2);
  EXPECT_EQ(constraintsCopy.GetConstraint(1)->Kind, ckCheck);
  EXPECT_EQ(CodeOf([&] { TABSConstraintDefs().AddCreated(); }), 30339);
}

TEST(TABSMetaObjectDefs, InitialIdsDifferByConstraintClass) {
  EXPECT_EQ(TABSConstraintDefNotNull().ObjectId, 0);
  EXPECT_EQ(TABSConstraintDefCheck().ObjectId, 0);
  EXPECT_EQ(TABSConstraintDefUnique().ObjectId, -1);
  EXPECT_EQ(TABSConstraintDefPrimary().Kind, ckPrimary);
}

TEST(TABSIndexDef, SetColumnsReadsExactWords) {
  TABSIndexDef index;
  TStringList names, dirs, cases, shortList;
  index.SetColumns(Strings(names, {"A", "B"}), Strings(dirs, {"desc", "DESC"}), Strings(cases, {"NO_CASE", "no_case"}));
  EXPECT_FALSE(index.GetColumn(0).Descending);
  EXPECT_TRUE(index.GetColumn(1).Descending);
  EXPECT_TRUE(index.GetColumn(0).CaseInsensitive);
  EXPECT_FALSE(index.GetColumn(1).CaseInsensitive);
  EXPECT_EQ(index.GetColumn(1).Length, 20);
  EXPECT_EQ(CodeOf([&] { index.SetColumns(names, Strings(shortList, {"ASC"}), cases); }), 10278);
  EXPECT_EQ(CodeOf([&] { index.SetColumns(names, dirs, shortList); }), 10279);
}

TEST(TABSIndexDefs, FindIndexForFieldsMatchesLeadingColumns) {
  TABSFieldDefs fields;
  AddField(fields, "ID", atInteger, 0, 1);
  AddField(fields, "NAME", atString, 10, 2);
  TABSIndexDefs indexes;
  TABSIndexDef* byNameId = indexes.AddIndexDef();
  byNameId->ObjectId = 10;
  byNameId->Columns = {{"NAME", false, false, 20}, {"ID", false, false, 20}};
  TABSIndexDef* byId = indexes.AddIndexDef();
  byId->ObjectId = 11;
  byId->Columns = {{"ID", false, false, 20}};
  TABSIndexDef* temp = indexes.AddIndexDef();
  temp->ObjectId = 12;
  temp->Temporary = true;
  temp->SessionId = 4;
  temp->Columns = {{"ID", true, true, 20}};

  struct Case {
    std::initializer_list<const char*> names, dirs, cases;
    Integer session, expected;
  };
  for (const Case& c : {Case{{"name"}, {""}, {""}, 0, 10}, Case{{"ID"}, {""}, {"NO_CASE"}, 0, -1},
                        Case{{"ID"}, {""}, {"NO_CASE"}, 4, 12}, Case{{"ID"}, {"DESC"}, {""}, 0, -1},
                        Case{{"ID"}, {"ASC"}, {"CASE"}, 0, 11}, Case{{"NAME", "ID", "X"}, {"", "", ""}, {"", "", ""}, 0, -1}}) {
    TStringList n, d, k;
    EXPECT_EQ(indexes.FindIndexForFields(&Strings(n, c.names), &Strings(d, c.dirs), fields, c.session, &Strings(k, c.cases)),
              c.expected);
  }
  TStringList n, d;
  EXPECT_EQ(CodeOf([&] { indexes.FindIndexForFields(&Strings(n, {"ID"}), &d, fields, 0, &d); }), 10276);
  EXPECT_EQ(CodeOf([&] { indexes.FindIndexForFields(nullptr, &d, fields, 0, &d); }), 10389);
}

TEST(TABSMetaObjectDefs, IndexOfNameUpperCasesByTheLocale) {
  TABSFieldDefs fields;
  AddField(fields, "Ｎａｍｅ", atInteger, 0, 1);  // full-width letters have GBK capitals
  AddField(fields, "id", atInteger, 0, 2);
  EXPECT_EQ(fields.IndexOfName("ＮＡＭＥ"), 0);
  EXPECT_EQ(fields.IndexOfName("ID"), 1);
  EXPECT_EQ(fields.IndexOfObjectId(2), 1);
  EXPECT_EQ(fields.FindByName("none"), nullptr);
}

// One table's metadata: fields, indexes (one temporary, left out), constraints.
void BuildTable(TABSFieldDefs& fields, TABSIndexDefs& indexes, TABSConstraintDefs& constraints) {
  AddField(fields, "ID", atInteger, 0, 1);
  TABSFieldDef* memo = AddField(fields, "M", atMemo, 0, 2);
  memo->BlobCompressionAlgorithm = caZLIB;
  memo->BlobCompressionMode = 6;
  TABSIndexDef* pk = indexes.AddIndexDef();
  pk->Name = "PK";
  pk->ObjectId = 3;
  pk->Unique = pk->Primary = true;
  pk->RootPage = 9;
  pk->Columns = {{"ID", true, false, 20}};
  TABSIndexDef* temp = indexes.AddIndexDef();
  temp->Name = "T";
  temp->Temporary = true;
  TABSConstraintDefPrimary* primary = constraints.AddPrimary();
  primary->Name = "C";
  primary->ObjectId = 4;
  primary->Target.TargetName = "PK";
  primary->Target.TargetId = 3;
  primary->Columns = {{"ID", 1}};
  TABSConstraintDefCheck* check = constraints.AddCheck();
  check->Name = "K";
  check->Target.TargetName = "ID";
  check->Target.TargetId = 1;
  Integer one = 1;
  check->MinValue.SetData(&one, 4, btInteger);
}

TEST(TableMetadata, StoredFormIsByteExactAndRoundTrips) {
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  BuildTable(fields, indexes, constraints);
  const Bytes bytes = BytesOf([&](TStream& s) {
    fields.SaveToStream(s);
    indexes.SaveToStream(s);
    constraints.SaveToStream(s);
  });
  const Bytes golden = {
      2, 0, 0, 0,                                                            // two fields
      2, 'I', 'D', 1, 0, 0, 0, 7, 7, 0, 0, 0, 0,                             // ID INTEGER
      1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0xFF,
      1, 'M', 2, 0, 0, 0, 19, 33, 0, 0, 0, 0,                                // M MEMO
      1, 6, 0, 0x90, 1, 0,                                                   // zlib, mode 6, block 102400
      1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0xFF,
      1, 0, 0, 0,                                                            // one stored index
      2, 'P', 'K', 3, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 9, 0, 0, 0,              // PK, unique, primary, root 9
      2, 'I', 'D', 1, 0, 20, 0, 0, 0,                                        // ID descending, length 20
      2, 0, 0, 0,                                                            // two constraints
      0, 1, 'C', 4, 0, 0, 0,                                                 // primary "C", id 4
      0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0,                                    // extra, table, target ids
      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 2, 'P', 'K',                 // names: "", "", "PK"
      1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 'I', 'D',                       // column ID, field id 1
      4, 1, 'K', 0, 0, 0, 0,                                                 // check "K", id 0
      0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,                                    // ids, target 1
      1, 0, 1, 0, 3, 2, 'I', 'D',                                            // names: "", "", "ID"
      7, 0, 4, 0, 0, 0, 1, 0, 0, 0,                                          // minimum 1
      0, 0xFF};                                                              // maximum: null
  EXPECT_EQ(bytes, golden);

  // The metadata file keeps this block zlib-compressed at mode 1.
  void* packed = nullptr;
  Integer packedSize = 0;
  ASSERT_TRUE(ABSCompressBuffer(caZLIB, 1, bytes.data(), static_cast<Integer>(bytes.size()), packed, packedSize));
  void* unpacked = nullptr;
  Integer unpackedSize = static_cast<Integer>(bytes.size());
  ASSERT_TRUE(ABSDecompressBuffer(caZLIB, packed, packedSize, unpacked, unpackedSize));
  TABSMemoryStream in;
  FillStream(in, Bytes(static_cast<Byte*>(unpacked), static_cast<Byte*>(unpacked) + unpackedSize));
  FreeCodecBuffer(packed);
  FreeCodecBuffer(unpacked);

  TABSFieldDefs f2;
  TABSIndexDefs i2;
  TABSConstraintDefs c2;
  f2.LoadFromStream(in);
  i2.LoadFromStream(in);
  c2.LoadFromStream(in);
  ASSERT_EQ(f2.Count(), 2);
  EXPECT_EQ(f2.GetFieldDef(1)->BlobCompressionMode, 6);
  EXPECT_EQ(f2.GetFieldDef(1)->MemorySize, 10);
  ASSERT_EQ(i2.Count(), 1);
  EXPECT_TRUE(i2.GetIndexDef(0)->GetColumn(0).Descending);
  ASSERT_EQ(c2.Count(), 2);
  EXPECT_EQ(static_cast<TABSConstraintDefUnique*>(c2.GetConstraint(0))->Columns[0].FieldName, "ID");
  EXPECT_FALSE(static_cast<TABSConstraintDefCheck*>(c2.GetConstraint(1))->MinValue.IsNull());
  EXPECT_EQ(in.GetPosition(), in.GetSize());
}

// Every truncation of the stored block, and damaged counts and kinds, raise an engine error
// and never read past the stream.
TEST(TableMetadata, DamagedBlocksRaiseEngineErrors) {
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  BuildTable(fields, indexes, constraints);
  const Bytes bytes = BytesOf([&](TStream& s) {
    fields.SaveToStream(s);
    indexes.SaveToStream(s);
    constraints.SaveToStream(s);
  });
  auto load = [](const Bytes& b) {
    TABSMemoryStream in;
    FillStream(in, b);
    TABSFieldDefs f;
    TABSIndexDefs i;
    TABSConstraintDefs c;
    f.LoadFromStream(in);
    i.LoadFromStream(in);
    c.LoadFromStream(in);
  };
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_NE(CodeOf([&] { load(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n))); }), 0) << n;

  struct Damage {
    std::size_t offset;
    Byte value;
    Integer code;
  };
  const std::size_t indexStart = 4 + 48 + 53;
  const std::size_t constraintStart = indexStart + 4 + 18 + 9;
  for (const Damage& d : {Damage{11, 0, 10187},                       // base type 0
                          Damage{16, 0x80, 10189},                    // negative size
                          Damage{indexStart + 4 + 13, 0x80, 10352},  // negative column count
                          // A column count past the end: columns are read until one cannot
                          // be, here on the constraints' bytes, whose lengths disagree.
                          Damage{indexStart + 4 + 13, 0x7F, 10359},
                          Damage{constraintStart + 4, 1, 30316},      // constraint kind 1
                          Damage{constraintStart + 4 + 23, 9, 30306}}) {  // string length
    Bytes b = bytes;
    b[d.offset] = d.value;
    EXPECT_EQ(CodeOf([&] { load(b); }), d.code) << d.offset;
  }
}

// A block cut inside the key columns fails on the column member that ran short, under that
// member's own code, like every other short read of the stored form.
TEST(TableMetadata, BlocksCutInsideTheColumnsNameTheShortMember) {
  TABSIndexDef index;
  index.Name = "IX";
  index.Columns.push_back({"NAME", true, true, 20});
  TABSConstraintDefUnique unique;
  unique.Name = "UQ";
  unique.Columns.push_back({"NAME", 12});
  struct Cut {
    const TABSMetaObjectDef* def;
    std::size_t bytesLeftOut;  // counted back from the end of the block
    Integer code;
  } cuts[] = {
      {&index, 11, 10358},   // column name length
      {&index, 10, 10359},   // column name
      {&index, 6, 10360},    // descending
      {&index, 5, 10361},    // case-insensitive
      {&index, 4, 20168},    // length
      {&unique, 13, 30310},  // field id
      {&unique, 9, 30311},   // name length
      {&unique, 5, 30312},   // name
  };
  for (const Cut& c : cuts) {
    const Bytes bytes = BytesOf([&](TStream& s) { c.def->SaveToStream(s); });
    TABSMemoryStream in;
    FillStream(in, Bytes(bytes.begin(), bytes.end() - static_cast<long>(c.bytesLeftOut)));
    const Integer code = CodeOf([&] {
      if (c.def == &index) {
        TABSIndexDef back;
        back.LoadFromStream(in);
      } else {
        TABSConstraintDefUnique back;
        back.LoadFromStream(in);
      }
    });
    EXPECT_EQ(code, c.code) << c.bytesLeftOut;
  }
}

}  // namespace
