// TColumnTitleEh: the title cell of a column: caption, colours, font, alignment,
// orientation, image, tooltips, title-button behaviour and the sort marker with its index.
// An unassigned property follows the grid's title defaults; the assigned members live in
// the column's assigned-property set.
#pragma once

#include <memory>

#include "grid/grid/db_grid_types.h"
#include "platform/classes/persistent.h"
#include "platform/ui/graphics/graphics.h"

class TColumnEh;

class TColumnTitleEh : public TPersistent {
 public:
  explicit TColumnTitleEh(TColumnEh* column);
  ~TColumnTitleEh() override;

  TColumnEh* Column() const { return column_; }

  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment value);
  // The field's display label (else its name; the column's FieldName without a field)
  // until assigned. For a generated column a set writes the field's DisplayLabel instead.
  AnsiString GetCaption() const;
  virtual void SetCaption(const AnsiString& value);
  AnsiString DefaultCaption() const;
  TColor GetColor() const;
  void SetColor(TColor value);
  bool GetEndEllipsis() const;
  void SetEndEllipsis(bool value);
  // Mirrors the grid's TitleFont (the column's Font without grid) until assigned.
  TFont* GetFont();
  void SetFont(TFont* value);
  TTextOrientationEh GetOrientation() const;
  void SetOrientation(TTextOrientationEh value);
  bool GetTitleButton() const;
  void SetTitleButton(bool value);
  bool GetToolTips() const;
  void SetToolTips(bool value);
  AnsiString Hint;
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);

  // The sort marker; marking keeps the indexes and the grid's sort list consistent.
  TSortMarkerEh GetSortMarker() const { return sortMarker_; }
  void SetSortMarker(TSortMarkerEh value);
  // 0: not sorted; else the 1-based place among the sort-marked columns.
  Integer GetSortIndex() const { return sortIndex_; }
  void SetSortIndex(Integer value);
  // Stores an index without any bookkeeping (the grid's sort list rebuild).
  void StoreSortIndex(Integer value) { sortIndex_ = value; }
  // The title-click step: none -> down -> up -> (none with keepOthers, else down); without
  // keepOthers every other column loses its marker first.
  void ToggleSortMarker(bool keepOthers);
  // The width the marker takes from the title cell: 0, 2 + number width or 16 + number width.
  Integer SortMarkerWidth();

  // Clears the title members of the column's assigned set, the caption and the font.
  virtual void ResetToDefaults();
  // Copies the default title font into an unassigned own font, silently.
  void SyncDefaultFont();
  void Assign(TPersistent* source) override;

 private:
  friend class TColumnEh;
  bool Assigned(TColumnEhAssignedProp p) const;
  void MarkAssigned(TColumnEhAssignedProp p);
  TFont* DefaultFont() const;
  void FontChanged(TObject* sender);

  TColumnEh* column_;              // the owner; not owned
  TAlignment alignment_ = taLeftJustify;
  AnsiString caption_;
  TColor color_ = clBtnFace;
  bool endEllipsis_ = false;
  std::unique_ptr<TFont> font_;
  Integer imageIndex_ = -1;
  TTextOrientationEh orientation_ = tohHorizontal;
  Integer sortIndex_ = 0;
  bool toolTips_ = false;
  TSortMarkerEh sortMarker_ = smNoneEh;
  bool titleButton_ = false;
};
