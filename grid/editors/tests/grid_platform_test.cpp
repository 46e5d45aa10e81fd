// The grid library's memory stream growth and the platform helpers that add behaviour of
// their own (bit sets, the data set of a data-source property).
#include "grid/editors/grid_platform.h"
#include "grid/editors/memory_stream_eh.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/classes/class_registry.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/ui/graphics/bitmap.h"

namespace {

TEST(MemoryStreamEh, GrowsInStepsOfTwiceTheHalfStep) {
  struct Case {
    Integer halfStep;
    Integer bytes;
    Int64 capacity;
  };
  const Case cases[] = {{4096, 1, 8192}, {4096, 8192, 8192}, {4096, 8193, 16384}, {65536, 1, 131072}, {3000, 1, 6000}};
  for (const Case& c : cases) {
    TMemoryStreamEh s;
    s.HalfCapacityStep = c.halfStep;
    const std::vector<char> bytes(static_cast<size_t>(c.bytes), 'x');
    s.WriteBuffer(bytes.data(), c.bytes);
    EXPECT_EQ(s.Capacity(), c.capacity) << c.halfStep << " " << c.bytes;
    EXPECT_EQ(s.GetSize(), c.bytes);
  }
}

// Large blocks grow by the same step as small ones: a megabyte and one byte takes one more
// step, not a share of the block.
TEST(MemoryStreamEh, ABlockOfAMegabyteGrowsByOneStep) {
  TMemoryStreamEh s;
  s.HalfCapacityStep = 65536;
  const std::vector<char> megabyte(size_t{1} << 20, 'x');
  s.WriteBuffer(megabyte.data(), static_cast<Integer>(megabyte.size()));
  ASSERT_EQ(s.Capacity(), Int64{1} << 20);
  s.WriteBuffer("y", 1);
  EXPECT_EQ(s.Capacity(), (Int64{1} << 20) + 131072);
  EXPECT_EQ(static_cast<char*>(s.Memory())[1 << 20], 'y');
  EXPECT_EQ(static_cast<char*>(s.Memory())[(1 << 20) - 1], 'x');
}

TEST(MemoryStreamEh, SizeZeroReleasesTheBlockAndContentSurvivesGrowth) {
  TMemoryStreamEh s;
  for (Integer i = 0; i < 20000; ++i) s.WriteBuffer(&i, 1);
  EXPECT_EQ(s.Capacity(), 24576);
  EXPECT_EQ(static_cast<unsigned char*>(s.Memory())[19999], static_cast<unsigned char>(19999 & 0xFF));
  s.SetSize(0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(GridPlatform, ByteInSetReadsBitNModuloThirtyTwoOfWordNDivThirtyTwo) {
  TByteSet set{};
  set[7] = 0x80000000u;
  set[0] = 0x2u;
  EXPECT_TRUE(ByteInSet(255, set));
  EXPECT_FALSE(ByteInSet(254, set));
  EXPECT_TRUE(ByteInSet(1, set));
  EXPECT_FALSE(ByteInSet(0, set));
  EXPECT_FALSE(ByteInSet(33, set));
}

class SourceHolder : public TComponent {
 public:
  using TComponent::TComponent;
  TDataSource* source = nullptr;
  TObject* other = nullptr;
  bool raises = false;
};

TEST(GridPlatform, DataSetFromDataSourcePropAnswersNilForEverythingButADataSource) {
  TMemoryDataSet data(nullptr);
  TDataSource source(nullptr);
  source.SetDataSet(&data);
  SourceHolder holder(nullptr);

  TPropInfo sourceProp;
  sourceProp.Name = "DataSource";
  sourceProp.Kind = tkClass;
  sourceProp.GetObject = [](TObject* o) -> TObject* {
    auto* h = static_cast<SourceHolder*>(o);
    if (h->raises) throw Exception("unreadable");
    return h->other != nullptr ? h->other : h->source;
  };
  TPropInfo textProp;
  textProp.Kind = tkString;

  EXPECT_EQ(DataSetFromDataSourceProp(&holder, nullptr), nullptr);
  EXPECT_EQ(DataSetFromDataSourceProp(&holder, &textProp), nullptr);
  EXPECT_EQ(DataSetFromDataSourceProp(&holder, &sourceProp), nullptr);  // value nil
  holder.source = &source;
  EXPECT_EQ(DataSetFromDataSourceProp(&holder, &sourceProp), &data);
  holder.other = &data;  // not a data source
  EXPECT_EQ(DataSetFromDataSourceProp(&holder, &sourceProp), nullptr);
  holder.other = nullptr;
  holder.raises = true;
  EXPECT_EQ(DataSetFromDataSourceProp(&holder, &sourceProp), nullptr);
}

TEST(GridPlatform, MessageRecordsCopyFromTypedAndUntypedSources) {
  const TMessage source{WM_USER + 7, 11, -12, 13};
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&source);
  TMessage typed, untyped;
  CopyMessageRecord(source, typed);
  CopyMessageRecord(static_cast<const void*>(raw), untyped);
  for (const TMessage& m : {typed, untyped}) {
    EXPECT_EQ(m.Msg, source.Msg);
    EXPECT_EQ(m.WParam, source.WParam);
    EXPECT_EQ(m.LParam, source.LParam);
    EXPECT_EQ(m.Result, source.Result);
  }
}

// The system parameters pass through (the work area is the one served); bitmaps have no
// resources to come from, so loading one answers none and leaves a bitmap as it was.
TEST(GridPlatform, SystemParametersPassThroughAndResourceBitmapsAreNone) {
  SetWorkArea(RECT{0, 30, 800, 570});
  RECT area{};
  EXPECT_NE(WinSystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0), 0);
  EXPECT_EQ((std::array{area.left, area.top, area.right, area.bottom}), (std::array<LONG, 4>{0, 30, 800, 570}));
  SetWorkArea(RECT{});
  EXPECT_EQ(WinSystemParametersInfo(0x7777, 0, &area, 0), 0);
  EXPECT_EQ(WinLoadBitmap(nullptr, "CHECKBOXES"), nullptr);
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  LoadBitmapFromResource(&bitmap, nullptr, "CHECKBOXES");
  EXPECT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(bitmap.GetHeight(), 2);
}

}  // namespace
