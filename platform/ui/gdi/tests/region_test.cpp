#include "platform/ui/gdi/region.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/ui/gdi/gdi.h"

namespace {

// A brute-force pixel set for cross-checking region operations.
constexpr int kSize = 24;
using Bits = std::array<std::array<bool, kSize>, kSize>;

Bits ToBits(const Region& r) {
  Bits b{};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) b[y][x] = r.Contains(x, y);
  return b;
}

// Bands sorted, rectangles in a band sorted and not touching, equal bands never adjacent.
void ExpectCanonical(const Region& r) {
  const auto& rs = r.Rects();
  for (size_t i = 0; i < rs.size(); ++i) {
    EXPECT_LT(rs[i].left, rs[i].right);
    EXPECT_LT(rs[i].top, rs[i].bottom);
    if (i == 0) continue;
    const RECT& p = rs[i - 1];
    if (p.top == rs[i].top) {
      EXPECT_EQ(p.bottom, rs[i].bottom);
      EXPECT_LT(p.right, rs[i].left) << "touching spans are merged";
    } else {
      EXPECT_LE(p.bottom, rs[i].top);
    }
  }
}

TEST(Region, CombineMatchesPixelSetsOnRandomRectangles) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, kSize);
  auto randomRegion = [&] {
    Region r;
    for (int k = 0; k < 4; ++k) {
      int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
      r.Union(RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)});
    }
    return r;
  };
  for (int round = 0; round < 200; ++round) {
    Region a = randomRegion(), b = randomRegion();
    Bits ba = ToBits(a), bb = ToBits(b);
    for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
      Region r;
      int kind = r.Combine(a, b, mode);
      ExpectCanonical(r);
      Bits br = ToBits(r);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          bool pa = ba[y][x], pb = bb[y][x];
          bool want = mode == RGN_AND ? (pa && pb) : mode == RGN_OR ? (pa || pb) : mode == RGN_XOR ? pa != pb : (pa && !pb);
          ASSERT_EQ(br[y][x], want) << "mode " << mode << " at " << x << "," << y;
        }
      EXPECT_EQ(kind, r.IsEmpty() ? NULLREGION : r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION);
    }
  }
}

// The rectangle operations clip, cut and grow in place (single rectangles without a list);
// they must give the same canonical sets as the pixel arithmetic, also for rectangles that
// are empty, overhang the region or miss it.
TEST(Region, RectangleOperationsMatchPixelSets) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-2, kSize + 2);
  auto randomRect = [&] {
    int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
    return RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
  };
  auto inRect = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  for (int round = 0; round < 400; ++round) {
    Region base;
    for (int k = round % 4; k < 4; ++k) base.Union(randomRect());  // single rectangles too
    const RECT q = randomRect();
    const Bits bb = ToBits(base);
    for (int op = 0; op < 3; ++op) {
      Region r = base;
      if (op == 0) r.Intersect(q);
      else if (op == 1) r.Subtract(q);
      else r.Union(q);
      ExpectCanonical(r);
      const Bits br = ToBits(r);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const bool in = inRect(q, x, y);
          const bool want = op == 0 ? bb[y][x] && in : op == 1 ? bb[y][x] && !in : bb[y][x] || in;
          ASSERT_EQ(br[y][x], want) << "op " << op << " round " << round << " at " << x << "," << y;
        }
      // Equal sets, equal representations: the same set built the slow way compares equal.
      Region slow;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0, run = 0; x <= kSize; ++x) {
          if (x < kSize && br[y][x]) continue;
          if (run < x) slow.Union(RECT{run, y, x, y + 1});
          run = x + 1;
        }
      Region clipped = r;
      clipped.Intersect(RECT{0, 0, kSize, kSize});
      EXPECT_EQ(clipped, slow) << "op " << op << " round " << round;
    }
  }
}

TEST(Region, EqualSetsHaveEqualRepresentations) {
  Region a(RECT{0, 0, 10, 10});
  Region b(RECT{0, 0, 5, 10});
  b.Union(RECT{5, 0, 10, 5});
  b.Union(RECT{5, 5, 10, 10});
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.Kind(), SIMPLEREGION);
  Region c(RECT{0, 0, 10, 10});
  c.Subtract(RECT{0, 0, 10, 10});
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.Kind(), NULLREGION);
}

TEST(Region, BoundsOffsetAndHitTests) {
  Region r(RECT{2, 3, 6, 8});
  r.Union(RECT{10, 1, 12, 4});
  EXPECT_EQ(r.Bounds(), (RECT{2, 1, 12, 8}));
  EXPECT_TRUE(r.Contains(2, 3));
  EXPECT_FALSE(r.Contains(6, 3)) << "right edge excluded";
  EXPECT_FALSE(r.Contains(2, 8)) << "bottom edge excluded";
  EXPECT_TRUE(r.Intersects(RECT{5, 7, 9, 9}));
  EXPECT_FALSE(r.Intersects(RECT{6, 4, 10, 8}));
  r.Offset(-2, 10);
  EXPECT_TRUE(r.Contains(0, 13));
  EXPECT_EQ(r.Bounds(), (RECT{0, 11, 10, 18}));
}

TEST(Region, PolygonFillRulesAndEllipse) {
  // A 10 x 10 square as a polygon covers exactly its pixels.
  POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(Region::FromPolygon(square, 4, ALTERNATE), Region(RECT{0, 0, 10, 10}));
  // A doubly wound square: hollow under ALTERNATE only.
  POINT twice[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FALSE(Region::FromPolygon(twice, 8, ALTERNATE).Contains(5, 5));
  EXPECT_TRUE(Region::FromPolygon(twice, 8, WINDING).Contains(5, 5));
  Region e = Region::FromEllipse(RECT{0, 0, 20, 10});
  EXPECT_EQ(e.Bounds(), (RECT{0, 0, 20, 10}));
  EXPECT_TRUE(e.Contains(10, 5));
  EXPECT_FALSE(e.Contains(0, 0));
  EXPECT_FALSE(e.Contains(19, 9));
  // Symmetric left/right and top/bottom.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(e.Contains(x, y), e.Contains(19 - x, 9 - y)) << x << "," << y;
}

TEST(Region, RectangleRoutines) {
  RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
  RECT c{10, 0, 20, 10};
  EXPECT_FALSE(IntersectRect(&out, &a, &c)) << "touching rectangles share no pixel";
  EXPECT_EQ(out, RECT{});
  EXPECT_TRUE(UnionRect(&out, &a, &c));
  EXPECT_EQ(out, (RECT{0, 0, 20, 10}));
  RECT cut{0, 0, 10, 4};
  EXPECT_TRUE(SubtractRect(&out, &a, &cut));
  EXPECT_EQ(out, (RECT{0, 4, 10, 10}));
  RECT middle{2, 2, 4, 4};
  SubtractRect(&out, &a, &middle);
  EXPECT_EQ(out, a) << "a hole leaves the rectangle whole";
  EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 9}));
}

TEST(Region, HandlesThroughTheGdiCalls) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 0, 15, 10);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 0, 0));
  EXPECT_FALSE(PtInRegion(d, 7, 5));
  RECT box;
  EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 15, 10}));
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(OffsetRgn(d, 1, 1), SIMPLEREGION);
  GetRgnBox(d, &box);
  EXPECT_EQ(box, (RECT{6, 1, 11, 11}));
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, a));
  EXPECT_EQ(CombineRgn(d, a, b, 99), ERROR_REGION);
  for (HRGN h : {a, b, d}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), ERROR_REGION) << "deleted handles are refused";
  EXPECT_FALSE(PtInRegion(a, 0, 0));
}

}  // namespace
