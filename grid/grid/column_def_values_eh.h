// The grid-wide defaults that a column, its title and its footers read while their own
// property is unassigned: TColumnDefValuesEh with its title part TColumnTitleDefValuesEh
// and its footer part TColumnFooterDefValuesEh.
#pragma once

#include <memory>

#include "grid/grid/db_grid_types.h"
#include "platform/classes/persistent.h"

class TColumnDefValuesEh;

class TColumnTitleDefValuesEh : public TPersistent {
 public:
  explicit TColumnTitleDefValuesEh(TColumnDefValuesEh* owner) : owner_(owner) {}

  // taCenter under multi-titles, else taLeftJustify, until assigned; a set relayouts.
  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment value);
  bool AlignmentAssigned() const { return alignmentAssigned_; }
  TAlignment DefaultAlignment() const;
  // The grid's FixedColor until assigned; a set repaints.
  TColor GetColor() const;
  void SetColor(TColor value);
  bool ColorAssigned() const { return colorAssigned_; }
  TColor DefaultColor() const;
  bool GetEndEllipsis() const { return endEllipsis_; }
  void SetEndEllipsis(bool value);
  TTextOrientationEh GetOrientation() const { return orientation_; }
  void SetOrientation(TTextOrientationEh value);
  bool TitleButton = false;
  bool ToolTips = false;

  // Alignment and Color when assigned in the source, then the rest.
  void Assign(TPersistent* source) override;

 private:
  TCustomDBGridEh* Grid() const;

  TColumnDefValuesEh* owner_;                       // not owned
  TAlignment alignment_ = taLeftJustify;
  bool alignmentAssigned_ = false;
  TColor color_ = clBtnFace;
  bool colorAssigned_ = false;
  bool endEllipsis_ = false;
  TTextOrientationEh orientation_ = tohHorizontal;
};

class TColumnFooterDefValuesEh : public TPersistent {
 public:
  bool ToolTips = false;
  void Assign(TPersistent* source) override;
};

class TColumnDefValuesEh : public TPersistent {
 public:
  explicit TColumnDefValuesEh(TCustomDBGridEh* grid);
  ~TColumnDefValuesEh() override;

  TCustomDBGridEh* Grid() const { return grid_; }
  TColumnTitleDefValuesEh* GetTitle() const { return title_.get(); }
  TColumnFooterDefValuesEh* GetFooter() const { return footer_.get(); }

  // These four repaint the grid when they change.
  bool GetAlwaysShowEditButton() const { return alwaysShowEditButton_; }
  void SetAlwaysShowEditButton(bool value);
  bool GetEndEllipsis() const { return endEllipsis_; }
  void SetEndEllipsis(bool value);
  TTextLayout GetLayout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool GetHighlightRequired() const { return highlightRequired_; }
  void SetHighlightRequired(bool value);
  bool AutoDropDown = false;
  bool DblClickNextVal = false;
  bool DropDownShowTitles = false;
  bool DropDownSizing = false;
  bool ToolTips = false;

  // Copies Title, AlwaysShowEditButton, EndEllipsis and the plain Booleans; Footer, Layout
  // and HighlightRequired stay.
  void Assign(TPersistent* source) override;

 private:
  void Repaint();

  TCustomDBGridEh* grid_;                            // not owned
  std::unique_ptr<TColumnTitleDefValuesEh> title_;
  std::unique_ptr<TColumnFooterDefValuesEh> footer_;
  bool alwaysShowEditButton_ = false;
  bool endEllipsis_ = false;
  TTextLayout layout_ = tlTop;
  bool highlightRequired_ = false;
};

// The data grid's defaults object; it only publishes.
class TDBGridEhColumnDefValuesEh : public TColumnDefValuesEh {
 public:
  using TColumnDefValuesEh::TColumnDefValuesEh;
};
