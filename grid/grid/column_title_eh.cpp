#include "grid/grid/column_title_eh.h"

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/font_mirror_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "platform/data/field.h"

namespace {

constexpr TColumnEhAssignedProps kTitleProps =
    PropBit(cpTitleColor) | PropBit(cpTitleCaption) | PropBit(cpTitleAlignment) | PropBit(cpTitleFont) |
    PropBit(cpTitleButton) | PropBit(cpTitleEndEllipsis) | PropBit(cpTitleToolTips) | PropBit(cpTitleOrientation);

TColumnTitleDefValuesEh* TitleDefaults(TColumnEh* column) {
  TCustomDBGridEh* grid = column->OwnerGrid();
  return grid != nullptr ? grid->GetColumnDefValues()->GetTitle() : nullptr;
}

TDBGridColumnsEh* ColumnsOf(TColumnEh* column) { return dynamic_cast<TDBGridColumnsEh*>(column->GetCollection()); }

}  // namespace

TColumnTitleEh::TColumnTitleEh(TColumnEh* column) : column_(column), font_(std::make_unique<TFont>()) {
  if (TFont* def = DefaultFont()) font_->Assign(def);
  font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

TColumnTitleEh::~TColumnTitleEh() = default;

bool TColumnTitleEh::Assigned(TColumnEhAssignedProp p) const { return column_->IsAssigned(p); }
void TColumnTitleEh::MarkAssigned(TColumnEhAssignedProp p) { column_->MarkAssigned(p); }

TAlignment TColumnTitleEh::GetAlignment() const {
  if (Assigned(cpTitleAlignment)) return alignment_;
  TColumnTitleDefValuesEh* def = TitleDefaults(column_);
  return def != nullptr ? def->GetAlignment() : taLeftJustify;
}

void TColumnTitleEh::SetAlignment(TAlignment value) { column_->SetAssigned(cpTitleAlignment, alignment_, value); }

AnsiString TColumnTitleEh::DefaultCaption() const {
  if (TField* field = column_->GetField()) return field->GetDisplayName();
  return column_->GetFieldName();
}

AnsiString TColumnTitleEh::GetCaption() const { return Assigned(cpTitleCaption) ? caption_ : DefaultCaption(); }

void TColumnTitleEh::SetCaption(const AnsiString& value) {
  if (column_ != nullptr) column_->ExportedPropertyChanging();
  if (column_->IsDefaultColumn()) {
    TCustomDBGridEh* grid = column_->OwnerGrid();
    TField* field = column_->GetField();
    if (grid != nullptr && grid->GetDataLink()->Active() && field != nullptr) field->SetDisplayLabel(value);
    return;
  }
  if (Assigned(cpTitleCaption) && caption_ == value) return;
  caption_ = value;
  MarkAssigned(cpTitleCaption);
  column_->NotifyChanged(false);
}

TColor TColumnTitleEh::GetColor() const {
  if (Assigned(cpTitleColor)) return color_;
  TColumnTitleDefValuesEh* def = TitleDefaults(column_);
  return def != nullptr ? def->GetColor() : clBtnFace;
}

void TColumnTitleEh::SetColor(TColor value) { column_->SetAssigned(cpTitleColor, color_, value); }

bool TColumnTitleEh::GetEndEllipsis() const {
  if (Assigned(cpTitleEndEllipsis)) return endEllipsis_;
  TColumnTitleDefValuesEh* def = TitleDefaults(column_);
  return def != nullptr && def->GetEndEllipsis();
}

void TColumnTitleEh::SetEndEllipsis(bool value) { column_->SetAssigned(cpTitleEndEllipsis, endEllipsis_, value); }

TFont* TColumnTitleEh::DefaultFont() const {
  TCustomDBGridEh* grid = column_->OwnerGrid();
  return grid != nullptr ? grid->GetTitleFont() : column_->GetFont();
}

TFont* TColumnTitleEh::GetFont() {
  if (!Assigned(cpTitleFont)) MirrorFont(font_.get(), DefaultFont(), true);
  return font_.get();
}

void TColumnTitleEh::SetFont(TFont* value) {
  if (column_ != nullptr) column_->ExportedPropertyChanging();
  font_->Assign(value);
}

void TColumnTitleEh::FontChanged(TObject*) {
  MarkAssigned(cpTitleFont);
  column_->NotifyChanged(true);
}

void TColumnTitleEh::SyncDefaultFont() {
  if (!Assigned(cpTitleFont)) MirrorFont(font_.get(), DefaultFont(), true);
}

TTextOrientationEh TColumnTitleEh::GetOrientation() const {
  if (Assigned(cpTitleOrientation)) return orientation_;
  TColumnTitleDefValuesEh* def = TitleDefaults(column_);
  return def != nullptr ? def->GetOrientation() : tohHorizontal;
}

void TColumnTitleEh::SetOrientation(TTextOrientationEh value) {
  column_->SetAssigned(cpTitleOrientation, orientation_, value);
}

bool TColumnTitleEh::GetTitleButton() const {
  if (Assigned(cpTitleButton)) return titleButton_;
  TColumnTitleDefValuesEh* def = TitleDefaults(column_);
  return def != nullptr && def->TitleButton;
}

void TColumnTitleEh::SetTitleButton(bool value) { column_->SetAssigned(cpTitleButton, titleButton_, value); }

bool TColumnTitleEh::GetToolTips() const {
  if (Assigned(cpTitleToolTips)) return toolTips_;
  TColumnTitleDefValuesEh* def = TitleDefaults(column_);
  return def != nullptr && def->ToolTips;
}

void TColumnTitleEh::SetToolTips(bool value) {
  if (!Assigned(cpTitleToolTips) || toolTips_ != value) {
    toolTips_ = value;
    MarkAssigned(cpTitleToolTips);
  }
}

void TColumnTitleEh::SetImageIndex(Integer value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  if (TCustomDBGridEh* grid = column_->OwnerGrid()) grid->RequestLayout();
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh value) {
  if (sortMarker_ == value) return;
  sortMarker_ = value;
  TDBGridColumnsEh* columns = ColumnsOf(column_);
  if (columns == nullptr || columns->UpdateDepth() > 0) return;
  TCustomDBGridEh* grid = columns->Grid();
  if (grid == nullptr) return;
  TColumnsEhList& marked = grid->SortMarkedColumns();
  if (grid->GetOptionsEh() & dghMultiSortMarking) {
    if (value != smNoneEh && sortIndex_ == 0) {
      Integer count = 0;
      for (Integer i = 0; i < columns->Count(); ++i)
        if (columns->Items(i)->GetTitle()->sortIndex_ != 0) ++count;
      sortIndex_ = count + 1;
      marked.Add(column_);
    } else if (value == smNoneEh && sortIndex_ != 0) {
      for (Integer i = 0; i < columns->Count(); ++i) {
        TColumnTitleEh* other = columns->Items(i)->GetTitle();
        if (other->sortIndex_ > sortIndex_) --other->sortIndex_;
      }
      marked.Remove(column_);
      sortIndex_ = 0;
    }
  } else if (value != smNoneEh) {
    for (Integer i = 0; i < columns->Count(); ++i) {
      TColumnTitleEh* other = columns->Items(i)->GetTitle();
      if (other != this && other->sortMarker_ != smNoneEh) other->SetSortMarker(smNoneEh);
    }
    sortIndex_ = 1;
    marked.Clear();
    marked.Add(column_);
  } else {
    sortIndex_ = 0;
    marked.Clear();
  }
  column_->NotifyChanged(false);
}

void TColumnTitleEh::SetSortIndex(Integer value) {
  if (value < 0) value = 0;
  if (value == sortIndex_) return;
  TDBGridColumnsEh* columns = ColumnsOf(column_);
  if (columns != nullptr && columns->UpdateDepth() > 0) {
    sortIndex_ = value;
    return;
  }
  // Outside a collection there is no column to exchange places with.
  if (columns == nullptr || sortMarker_ == smNoneEh || value == 0) return;
  TCustomDBGridEh* grid = columns->Grid();
  for (Integer i = 0; i < columns->Count(); ++i) {
    TColumnTitleEh* other = columns->Items(i)->GetTitle();
    if (other == this || other->sortIndex_ != value) continue;
    other->sortIndex_ = sortIndex_;
    sortIndex_ = value;
    if (grid != nullptr) {
      TColumnsEhList& marked = grid->SortMarkedColumns();
      Integer a = marked.IndexOf(column_);
      Integer b = marked.IndexOf(other->column_);
      if (a >= 0 && b >= 0) marked.Exchange(a, b);
    }
    column_->NotifyChanged(false);
    return;
  }
}

void TColumnTitleEh::ToggleSortMarker(bool keepOthers) {
  if (!keepOthers) {
    if (TDBGridColumnsEh* columns = ColumnsOf(column_))
      for (Integer i = 0; i < columns->Count(); ++i) {
        TColumnTitleEh* other = columns->Items(i)->GetTitle();
        if (other != this) other->SetSortMarker(smNoneEh);
      }
  }
  switch (sortMarker_) {
    case smNoneEh:
      SetSortMarker(smDownEh);
      break;
    case smDownEh:
      SetSortMarker(smUpEh);
      break;
    case smUpEh:
      SetSortMarker(keepOthers ? smNoneEh : smDownEh);
      break;
  }
}

Integer TColumnTitleEh::SortMarkerWidth() {
  if (sortIndex_ == 0) return 0;
  TCustomDBGridEh* grid = column_->OwnerGrid();
  Integer numberWidth = 0;
  if (grid != nullptr && grid->SortMarkedColumns().Count() >= 2)
    numberWidth = SortMarkerNumberWidth(sortIndex_);
  Integer width = 16 + numberWidth;
  const Integer room = column_->GetWidth() - 4;
  if (width > room) width -= 14;
  if (width > room) width -= numberWidth + 2;
  return width;
}

void TColumnTitleEh::ResetToDefaults() {
  const bool fontWasAssigned = Assigned(cpTitleFont);
  column_->ClearAssigned(kTitleProps);
  caption_.clear();
  SyncDefaultFont();
  column_->NotifyChanged(fontWasAssigned);
}

void TColumnTitleEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TColumnTitleEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  if (other->Assigned(cpTitleAlignment)) SetAlignment(other->GetAlignment());
  if (other->Assigned(cpTitleColor)) SetColor(other->GetColor());
  if (other->Assigned(cpTitleCaption)) SetCaption(other->GetCaption());
  if (other->Assigned(cpTitleFont)) SetFont(other->GetFont());
  Hint = other->Hint;
  SetImageIndex(other->imageIndex_);
  SetOrientation(other->GetOrientation());
  SetSortIndex(other->sortIndex_);
  SetSortMarker(other->sortMarker_);
  SetTitleButton(other->GetTitleButton());
  SetEndEllipsis(other->GetEndEllipsis());
  SetToolTips(other->GetToolTips());
}
