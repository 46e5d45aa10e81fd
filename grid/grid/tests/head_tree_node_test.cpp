// The multi-title header tree: groups built from "|"-separated captions, nested groups,
// separate runs, double-byte captions, the union errors, the title row it makes and how
// a group level is shaded.
#include "grid/grid/head_tree_node.h"

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"

namespace {

class HeadTreeTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 380, 200);
    ShowForm();
  }
  // Builds the tree for these captions and describes it as "group{child,child}".
  std::string Build(std::initializer_list<const char*> captions) {
    grid->GetColumns()->Clear();
    for (const char* caption : captions) grid->GetColumns()->Add()->GetTitle()->SetCaption(caption);
    BuildHeaderTree(grid, root, leaves);
    return Describe(root);
  }
  static std::string Describe(const THeadTreeNode& node) {
    std::string out;
    for (const auto& child : node.Children()) {
      if (!out.empty()) out += ',';
      out += child->Children().empty() ? "[" + child->Text + "]" : child->Text + "{" + Describe(*child) + "}";
    }
    return out;
  }

  TDBGridEh* grid = nullptr;  // owned by the form
  THeadTreeNode root{"Root", 0, 0};
  std::vector<THeadTreeNode*> leaves;
};

TEST_F(HeadTreeTest, GroupsFromCaptions) {
  struct Case {
    std::initializer_list<const char*> captions;
    const char* tree;
  };
  const Case cases[] = {
      {{"A|x", "A|y", "B"}, "A{[x],[y]},[B]"},
      {{"A|B|x", "A|B|y"}, "A{B{[x],[y]}}"},
      {{"A|x", "C", "A|y"}, "A{[x]},[C],A{[y]}"},
      {{"A|x", "A"}, "A{[x],[]}"},
      {{"A|x|p", "A|y"}, "A{x{[p]},[y]}"},
      {{"\x81|x", "\x81|y"}, "[\x81|x],[\x81|y]"},  // "|" is the trail byte of a double-byte character
      // The last run's ends sit at the same depth under different groups: no union.
      {{"A|A|A", "C|B|B|A", "B|B|B|C"}, "A{A{[A]}},C{[A]},B{[C]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.captions), c.tree) << c.tree;
}

TEST_F(HeadTreeTest, WordsAndUnionErrors) {
  size_t start = 0;
  EXPECT_EQ(TitleWord("||ab|cd", 2, &start), "cd");
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(TitleWord("ab", 2, &start), "");
  EXPECT_EQ(start, AnsiString::npos);
  THeadTreeNode tree("Root", 0, 0);
  THeadTreeNode* a = tree.AppendChildNode("a", 10, 20);
  THeadTreeNode* b = tree.AppendChildNode("b", 10, 20);
  THeadTreeNode outside("x", 0, 0);
  EXPECT_THROW(tree.Union(a, &outside, 5, "g"), Exception);
  EXPECT_THROW(tree.Union(b, a, 5, "g"), Exception);
  THeadTreeNode* group = tree.Union(a, b, 5, "g");
  EXPECT_EQ(group->Width, 20) << "no column lines: the plain sum";
  EXPECT_EQ(a->Height, 15);
  EXPECT_EQ(THeadTreeNode::LevelOf(b), 2);
  EXPECT_EQ(a->Next(), b);
  EXPECT_EQ(b->Next(), a) << "siblings form a ring";
}

TEST_F(HeadTreeTest, MultiTitleRowIsTallerAndLeavesShareTheBottom) {
  for (const char* caption : {"Group|One", "Group|Two", "Three"})
    grid->GetColumns()->Add()->GetTitle()->SetCaption(caption);
  grid->RequestLayout();
  const Integer single = grid->GetTitleRowHeight();
  grid->SetUseMultiTitle(true);
  EXPECT_GT(grid->GetTitleRowHeight(), single);
  THeadTreeNode* one = grid->LeafOf(0);
  THeadTreeNode* three = grid->LeafOf(2);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Parent()->Text, "Group");
  EXPECT_EQ(one->Parent()->Height + one->Height, three->Height) << "every leaf ends on the same bottom line";
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetTitle()->GetAlignment(), taCenter) << "multi-titles centre by default";
  grid->Invalidate();
  Application->ProcessMessages();
}

// A flat grid under themes shades a group level with a gradient from the highlight colour
// down to the fixed colour, whether or not the titles below it are raised.
TEST_F(HeadTreeTest, AFlatThemedGroupIsShadedOverRaisedAndPlainTitles) {
  SetThemesEnabled(true);
  for (const char* caption : {"Group|One", "Group|Two", "Three"}) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->GetTitle()->SetCaption(caption);
    column->SetWidth(60);
  }
  grid->SetUseMultiTitle(true);
  grid->SetFlat(true);
  const COLORREF fixed = ColorToRGB(grid->GetFixedColor());
  for (bool raised : {true, false}) {
    grid->SetOptionsEh(raised ? (grid->GetOptionsEh() | dghFixed3D) : (grid->GetOptionsEh() & ~dghFixed3D));
    Application->ProcessMessages();
    grid->Invalidate();
    Application->ProcessMessages();
    TRect cell;
    grid->GetCellRect(1, 0, cell);
    const Integer x = cell.left + 10;
    const Integer groupHeight = grid->LeafOf(0)->Parent()->Height;
    const COLORREF top = PixelOf(grid, x, cell.top + 2);
    const COLORREF low = PixelOf(grid, x, cell.top + groupHeight - 4);
    EXPECT_NE(top, fixed) << "raised " << raised;
    EXPECT_GT(int{GetGValue(top)}, int{GetGValue(low)}) << "lighter at the top; raised " << raised;
  }
}

}  // namespace
