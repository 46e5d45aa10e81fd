#include "grid/grid/column_def_values_eh.h"

#include "grid/grid/db_grid_eh.h"

// --- TColumnTitleDefValuesEh ---

TCustomDBGridEh* TColumnTitleDefValuesEh::Grid() const { return owner_ != nullptr ? owner_->Grid() : nullptr; }

TAlignment TColumnTitleDefValuesEh::GetAlignment() const {
  return alignmentAssigned_ ? alignment_ : DefaultAlignment();
}

TAlignment TColumnTitleDefValuesEh::DefaultAlignment() const {
  TCustomDBGridEh* grid = Grid();
  return grid != nullptr && grid->IsMultiTitle() ? taCenter : taLeftJustify;
}

void TColumnTitleDefValuesEh::SetAlignment(TAlignment value) {
  if (alignmentAssigned_ && alignment_ == value) return;
  alignment_ = value;
  alignmentAssigned_ = true;
  if (TCustomDBGridEh* grid = Grid()) grid->RequestLayout();
}

TColor TColumnTitleDefValuesEh::GetColor() const {
  return colorAssigned_ ? color_ : DefaultColor();
}

TColor TColumnTitleDefValuesEh::DefaultColor() const {
  TCustomDBGridEh* grid = Grid();
  return grid != nullptr ? grid->GetFixedColor() : clBtnFace;
}

void TColumnTitleDefValuesEh::SetColor(TColor value) {
  if (colorAssigned_ && color_ == value) return;
  color_ = value;
  colorAssigned_ = true;
  if (TCustomDBGridEh* grid = Grid()) grid->Invalidate();
}

void TColumnTitleDefValuesEh::SetEndEllipsis(bool value) {
  if (endEllipsis_ == value) return;
  endEllipsis_ = value;
  if (TCustomDBGridEh* grid = Grid()) grid->Invalidate();
}

void TColumnTitleDefValuesEh::SetOrientation(TTextOrientationEh value) {
  if (orientation_ == value) return;
  orientation_ = value;
  if (TCustomDBGridEh* grid = Grid()) grid->RequestLayout();
}

void TColumnTitleDefValuesEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnTitleDefValuesEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  if (other->alignmentAssigned_) SetAlignment(other->alignment_);
  if (other->colorAssigned_) SetColor(other->color_);
  SetEndEllipsis(other->endEllipsis_);
  TitleButton = other->TitleButton;
  ToolTips = other->ToolTips;
  SetOrientation(other->orientation_);
}

// --- TColumnFooterDefValuesEh ---

void TColumnFooterDefValuesEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnFooterDefValuesEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  ToolTips = other->ToolTips;
}

// --- TColumnDefValuesEh ---

TColumnDefValuesEh::TColumnDefValuesEh(TCustomDBGridEh* grid)
    : grid_(grid),
      title_(std::make_unique<TColumnTitleDefValuesEh>(this)),
      footer_(std::make_unique<TColumnFooterDefValuesEh>()) {}

TColumnDefValuesEh::~TColumnDefValuesEh() = default;

void TColumnDefValuesEh::Repaint() {
  if (grid_ != nullptr) grid_->Invalidate();
}

void TColumnDefValuesEh::SetAlwaysShowEditButton(bool value) {
  if (alwaysShowEditButton_ == value) return;
  alwaysShowEditButton_ = value;
  Repaint();
}

void TColumnDefValuesEh::SetEndEllipsis(bool value) {
  if (endEllipsis_ == value) return;
  endEllipsis_ = value;
  Repaint();
}

void TColumnDefValuesEh::SetLayout(TTextLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  Repaint();
}

void TColumnDefValuesEh::SetHighlightRequired(bool value) {
  if (highlightRequired_ == value) return;
  highlightRequired_ = value;
  Repaint();
}

void TColumnDefValuesEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnDefValuesEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  title_->Assign(other->title_.get());
  SetAlwaysShowEditButton(other->alwaysShowEditButton_);
  SetEndEllipsis(other->endEllipsis_);
  AutoDropDown = other->AutoDropDown;
  DblClickNextVal = other->DblClickNextVal;
  ToolTips = other->ToolTips;
  DropDownSizing = other->DropDownSizing;
  DropDownShowTitles = other->DropDownShowTitles;
}
