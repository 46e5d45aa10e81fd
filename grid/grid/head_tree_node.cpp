#include "grid/grid/head_tree_node.h"

#include <algorithm>

#include "grid/grid/db_grid_eh.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"

namespace {

constexpr char kSeparator = '|';

// Byte i of s is a separator (not the trail byte of a double-byte character).
bool IsSeparatorAt(const AnsiString& s, size_t i) {
  return s[i] == kSeparator && ByteType(s, static_cast<Integer>(i) + 1) != mbTrailByte;
}

}  // namespace

AnsiString TitleWord(const AnsiString& caption, Integer n, size_t* start) {
  size_t i = 0;
  for (Integer word = 1;; ++word) {
    while (i < caption.size() && IsSeparatorAt(caption, i)) ++i;
    if (i >= caption.size()) break;
    const size_t begin = i;
    while (i < caption.size() && !IsSeparatorAt(caption, i)) ++i;
    if (word == n) {
      if (start != nullptr) *start = begin;
      return caption.substr(begin, i - begin);
    }
  }
  if (start != nullptr) *start = AnsiString::npos;
  return AnsiString();
}

THeadTreeNode* THeadTreeNode::Next() const {
  if (parent_ == nullptr) return const_cast<THeadTreeNode*>(this);
  const auto& siblings = parent_->children_;
  const Integer i = IndexInParent();
  return siblings[static_cast<size_t>(i + 1) % siblings.size()].get();
}

Integer THeadTreeNode::IndexInParent() const {
  if (parent_ == nullptr) return -1;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<Integer>(i);
  return -1;
}

THeadTreeNode* THeadTreeNode::AddSibling(THeadTreeNode* after, const AnsiString& text, Integer width, Integer height) {
  THeadTreeNode* parent = after->parent_;
  auto node = std::make_unique<THeadTreeNode>(text, height, width);
  node->parent_ = parent;
  THeadTreeNode* result = node.get();
  parent->children_.insert(parent->children_.begin() + after->IndexInParent() + 1, std::move(node));
  return result;
}

THeadTreeNode* THeadTreeNode::AppendChildNode(const AnsiString& text, Integer width, Integer height) {
  auto node = std::make_unique<THeadTreeNode>(text, height, width);
  node->parent_ = this;
  children_.push_back(std::move(node));
  return children_.back().get();
}

bool THeadTreeNode::Contains(const THeadTreeNode* node) const {
  for (const THeadTreeNode* p = node; p != nullptr; p = p->parent_)
    if (p == this) return true;
  return false;
}

Integer THeadTreeNode::LevelOf(const THeadTreeNode* node) {
  Integer level = 0;
  for (const THeadTreeNode* p = node->parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

THeadTreeNode* THeadTreeNode::Union(THeadTreeNode* from, THeadTreeNode* to, Integer height, const AnsiString& text) {
  if (!Contains(from) || !Contains(to) || from == this || to == this) throw Exception("Node not in Tree");
  if (from->parent_ != to->parent_ || to->IndexInParent() < from->IndexInParent())
    throw Exception("ATo not in level");
  THeadTreeNode* parent = from->parent_;
  const size_t first = static_cast<size_t>(from->IndexInParent());
  const size_t last = static_cast<size_t>(to->IndexInParent());
  auto group = std::make_unique<THeadTreeNode>(text, height, 0);
  group->parent_ = parent;
  group->LineWidth = to->LineWidth;
  Integer width = 0;
  for (size_t i = first; i <= last; ++i) {
    std::unique_ptr<THeadTreeNode>& moved = parent->children_[i];
    moved->Height -= height;
    moved->parent_ = group.get();
    width += moved->Width + (group->LineWidth >= 1 ? moved->LineWidth : 0);
    group->children_.push_back(std::move(moved));
  }
  if (group->LineWidth >= 1) width -= group->LineWidth;
  group->Width = width;
  THeadTreeNode* result = group.get();
  parent->children_.erase(parent->children_.begin() + static_cast<std::ptrdiff_t>(first),
                          parent->children_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  parent->children_.insert(parent->children_.begin() + static_cast<std::ptrdiff_t>(first), std::move(group));
  return result;
}

void BuildHeaderTree(TCustomDBGridEh* grid, THeadTreeNode& root, std::vector<THeadTreeNode*>& leaves) {
  root.DeleteChildren();
  leaves.clear();
  TDBGridColumnsEh* columns = grid->GetColumns();
  const bool colLines = (grid->GetOptions() & dgColLines) != 0;
  const Integer titleHeight = grid->GetRowCount() > 0 ? grid->GetRowHeight(0) : 0;
  for (Integer i = 0; i < columns->Count(); ++i) {
    TColumnEh* column = columns->Items(i);
    const Integer width = column->GetVisible() ? column->GetWidth() : (colLines ? -1 : 0);
    THeadTreeNode* leaf = root.AppendChildNode(column->GetTitle()->GetCaption(), width, titleHeight);
    leaf->Column = column;
    leaf->Indent = column->GetTitle()->GetSortMarker() != smNoneEh ? 16 : 0;
    leaf->LineWidth = colLines ? 1 : 0;
    leaves.push_back(leaf);
  }
  const Integer count = static_cast<Integer>(leaves.size());
  for (bool changed = true; changed;) {
    changed = false;
    for (Integer i = 0; i < count; ++i) {
      THeadTreeNode* first = leaves[static_cast<size_t>(i)];
      size_t second = 0;
      TitleWord(first->Text, 2, &second);
      if (second == AnsiString::npos) continue;
      const AnsiString prefix = TitleWord(first->Text, 1);
      Integer j = i;
      while (j + 1 < count && TitleWord(leaves[static_cast<size_t>(j + 1)]->Text, 1) == prefix) ++j;
      for (Integer k = i; k <= j; ++k) {
        AnsiString& text = leaves[static_cast<size_t>(k)]->Text;
        text = second < text.size() ? text.substr(second) : AnsiString();
      }
      changed = true;
      THeadTreeNode* last = leaves[static_cast<size_t>(j)];
      // Equal depth alone is not enough: captions such as "A|A|A", "C|B|B|A", "B|B|B|C" leave
      // a run whose ends sit at the same depth under different groups, and a union across
      // them would fail in the middle of a layout. Such a run stays as it is.
      if (THeadTreeNode::LevelOf(first) == THeadTreeNode::LevelOf(last) && first->Parent() == last->Parent()) {
        root.Union(first, last, 20, prefix);
        break;
      }
    }
  }
}
