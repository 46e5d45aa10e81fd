// THeadTreeNode: the multi-title header tree. Captions made of words separated by "|"
// spread over levels: columns whose captions start with the same word get a common group
// node above them. The leaves are the columns; the root (caption "Root") owns the tree.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/types.h"

class TColumnEh;
class TCustomDBGridEh;

class THeadTreeNode {
 public:
  THeadTreeNode() = default;
  THeadTreeNode(const AnsiString& text, Integer height, Integer width) : Height(height), Text(text), Width(width) {}
  THeadTreeNode(const THeadTreeNode&) = delete;
  THeadTreeNode& operator=(const THeadTreeNode&) = delete;

  THeadTreeNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<THeadTreeNode>>& Children() const { return children_; }
  THeadTreeNode* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  // The next sibling, wrapping to the first (the siblings form a ring).
  THeadTreeNode* Next() const;
  Integer IndexInParent() const;

  // A new node after `after` under the same parent.
  THeadTreeNode* AddSibling(THeadTreeNode* after, const AnsiString& text, Integer width, Integer height);
  THeadTreeNode* AppendChildNode(const AnsiString& text, Integer width, Integer height);
  void DeleteChildren() { children_.clear(); }
  // Whether node lies in this node's subtree.
  bool Contains(const THeadTreeNode* node) const;
  // Ancestors of node up to this one (0 for this one).
  static Integer LevelOf(const THeadTreeNode* node);
  // A group node over the siblings from..to. Raises "Node not in Tree" for a node outside
  // this tree and "ATo not in level" when `to` does not follow `from` among its siblings.
  THeadTreeNode* Union(THeadTreeNode* from, THeadTreeNode* to, Integer height, const AnsiString& text);

  TColumnEh* Column = nullptr;  // the column of a leaf
  bool Drawn = false;           // painted as a group level in the current paint
  Integer Height = 0;           // own level height (the root: the whole title)
  AnsiString Text;              // the level's caption
  Integer LineWidth = 0;        // 1 with column lines
  Integer Width = 0;            // pixels
  Integer Indent = 0;           // room for a sort marker on a leaf

 private:
  THeadTreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<THeadTreeNode>> children_;
};

// Word n (from 1) of a caption split at "|" and its 0-based start; ("", npos) when there
// is no such word. A byte inside a double-byte character is never a separator.
AnsiString TitleWord(const AnsiString& caption, Integer n, size_t* start = nullptr);

// Rebuilds the tree under root from the grid's columns; leaves[i] is column i's leaf.
void BuildHeaderTree(TCustomDBGridEh* grid, THeadTreeNode& root, std::vector<THeadTreeNode*>& leaves);
