// Footer cells of a column: TColumnFooterEh (nothing, a static text, the field's value or an
// aggregate of a field), the per-row list TColumnFootersEh, and the grid's footer sum
// producer TDBGridEhSumList in which each aggregating footer owns one sum item.
#pragma once

#include <memory>

#include "grid/editors/footer_sums.h"
#include "grid/grid/db_grid_types.h"
#include "platform/classes/collection.h"
#include "platform/ui/graphics/graphics.h"

class TColumnEh;
class TColumnFootersEh;

enum TColumnFooterAssignedProp : Byte { fpAlignment, fpFont, fpColor, fpToolTips };

class TColumnFooterEh : public TCollectionItem {
 public:
  // An item of a footer list (nullptr: none yet; the list's column is found on insertion).
  explicit TColumnFooterEh(TCollection* collection);
  // The single Footer of column.
  static std::unique_ptr<TColumnFooterEh> CreateForColumn(TColumnEh* column);
  // Repaints the footers and frees the sum item.
  ~TColumnFooterEh() override;

  TColumnEh* Column() const;

  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment value);
  TColor GetColor() const;
  void SetColor(TColor value);
  AnsiString GetDisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& value);
  bool GetEndEllipsis() const { return endEllipsis_; }
  void SetEndEllipsis(bool value);
  // Empty: aggregates use the column's FieldName.
  AnsiString GetFieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  // Mirrors the grid's FooterFont (the column's Font without grid) until assigned.
  TFont* GetFont();
  void SetFont(TFont* value);
  bool GetToolTips() const;
  void SetToolTips(bool value);
  AnsiString GetValue() const { return value_; }
  void SetValue(const AnsiString& value);
  TFooterValueType GetValueType() const { return valueType_; }
  void SetValueType(TFooterValueType value);
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool Assigned(TColumnFooterAssignedProp p) const { return (assigned_ & (1u << p)) != 0; }
  // What get(this) reads while p is not assigned: the value a layout need not store.
  template <class F>
  auto UnassignedValue(TColumnFooterAssignedProp p, F get) {
    const Byte saved = assigned_;
    assigned_ = static_cast<Byte>(assigned_ & ~(1u << p));
    struct Restore {
      Byte& to;
      Byte value;
      ~Restore() { to = value; }
    } restore{assigned_, saved};
    return get(this);
  }

  // The sum item of an aggregating footer; nullptr otherwise (also once the sum list's
  // collection dropped it).
  TDBSum* Sum() const;
  // Keeps the sum item in step with ValueType and the field name.
  void RebindSum();
  // Frees the sum item and repaints the footers while the footer can still reach its grid:
  // a footer or column leaving its collection no longer finds the grid from its destructor.
  void ReleaseSum();
  // Repaints the footer rows once the footer has found its column in a list: it was made
  // before it joined the list, when it had no grid to tell.
  void JoinedList() { RepaintFooters(); }
  virtual void ResetToDefaults();
  void SyncDefaultFont();
  void Assign(TPersistent* source) override;

 private:
  void Init();
  void MarkAssigned(TColumnFooterAssignedProp p) { assigned_ |= 1u << p; }
  void ColumnChanged(bool allItems);
  void RepaintFooters();
  TFont* DefaultFont() const;
  void FontChanged(TObject* sender);
  TDBSumCollection* Sums() const;

  TColumnEh* single_ = nullptr;            // the column of a single Footer; nullptr in a list
  TAlignment alignment_ = taLeftJustify;
  Byte assigned_ = 0;                      // TColumnFooterAssignedProp bits
  TColor color_ = clWindow;
  AnsiString displayFormat_;
  bool endEllipsis_ = false;
  AnsiString fieldName_;
  std::unique_ptr<TFont> font_;
  bool toolTips_ = false;
  AnsiString value_;
  TFooterValueType valueType_ = fvtNon;
  bool wordWrap_ = false;
  Integer sumId_ = -1;                     // ID of this footer's item in the grid's sum collection
};

class TColumnFootersEh : public TCollection {
 public:
  explicit TColumnFootersEh(TColumnEh* column);
  TColumnEh* Column() const { return column_; }
  TColumnFooterEh* Items(Integer index) const { return static_cast<TColumnFooterEh*>(TCollection::Items(index)); }
  TColumnFooterEh* Add() { return static_cast<TColumnFooterEh*>(TCollection::Add()); }
  TPersistent* GetOwner() override;

 protected:
  // A footer joining the list repaints the footer rows (it takes a row over from the
  // column's Footer); one leaving it gives its sum item back to the grid's sum list.
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  TColumnEh* column_;  // the owner; not owned
};

class TDBGridEhSumList : public TDBSumListProducer {
 public:
  explicit TDBGridEhSumList(TCustomDBGridEh* grid);

 protected:
  // While the grid is designed the data set's handlers are left alone, but count as
  // replaced, so that the footers still show totals.
  void HookDataSetEvents() override;
  void RestoreDataSetEvents() override;

 private:
  TCustomDBGridEh* grid_;  // the owner; not owned
};
