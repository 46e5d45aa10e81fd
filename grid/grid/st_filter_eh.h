// The filter row's settings: TSTDBGridEhFilter (the grid's STFilter: whether the row is
// shown) and TSTColumnFilterEh (each column's STFilter: the text typed for the column, its
// parsed expression and, for lookup filters, the key found for the typed display text).
// Applying a filter is the business of whoever handles the grid's OnApplyFilter; it reads
// the field name, the operands and the parsed expression from here.
#pragma once

#include <memory>

#include "grid/editors/data_lists.h"
#include "grid/editors/filter_expression.h"
#include "platform/classes/persistent.h"
#include "platform/rtl/variant.h"

class TComponent;
class TColumnEh;
class TCustomDBGridEh;
class TDataSet;
class TDataSource;

class TSTColumnFilterEh : public TPersistent {
 public:
  explicit TSTColumnFilterEh(TColumnEh* column) : column_(column) {}

  AnsiString DataField;   // the field to filter on when not the column's own
  AnsiString KeyField;    // the list data set's key field
  AnsiString ListField;   // the list data set's field of display texts
  // The list source is held, not linked: the filter editor's drop-down asks for a new value
  // list (CreateValueList) each time it opens, so there is no cached value list that the
  // list data set's opening or closing would have to release.
  TDataSource* GetListSource() const { return listSource_; }
  // The grid hears of the source being freed and clears it here (ListSourceFreed).
  void SetListSource(TDataSource* value);
  void ListSourceFreed(TComponent* source);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  Integer DropWidth = 0;
  Integer DropRows = 0;

  // The text as typed; the filter row shows it unchanged.
  const AnsiString& GetExpressionText() const { return expressionText_; }
  // Parses and stores text, then repaints the grid. A text the parser rejects raises and
  // leaves the stored text as it was.
  void SetExpressionText(const AnsiString& text);
  virtual void StoreExpressionText(const AnsiString& text);
  void ResetFilter();
  // A copy: what a caller read stays as it was when the user types a new filter.
  TSTFilterExpressionEh ReadExpression() const { return expression_; }
  const Variant& ListKeyValue() const { return listKeyValue_; }
  // The text regenerated from the parsed expression.
  virtual AnsiString ExpressionAsText() const;
  // Only a list source gives a drop-down: none of our data sets offers a tree of values.
  virtual bool HasDropDownList() const { return listSource_ != nullptr; }
  // Pick-list texts in the operands become their key-list values.
  virtual void RecodePickTexts(TSTFilterExpressionEh& expression) const;
  virtual AnsiString FilterFieldName() const;
  // The texts the filter editor's drop-down offers from the list source's data set; nullptr
  // unless the grid shows data and that data set is open and has the field.
  virtual std::unique_ptr<IMemTableDataFieldValueListEh> CreateValueList() const;
  virtual Variant FirstFilterOperand() const;
  virtual Variant SecondFilterOperand() const { return expression_.SecondOperand; }
  AnsiString EffectiveKeyField() const;
  AnsiString EffectiveListField() const;
  TDataSet* ListDataSet() const;
  // Copies DataField, Visible, KeyField, ListField and ListSource (not the expression).
  void Assign(TPersistent* source) override;

 private:
  void Parse(const AnsiString& text);
  // The column's field when it is a lookup field of an active grid link.
  class TField* LookupFieldOfColumn() const;

  TColumnEh* column_;                       // the owner; not owned
  TDataSource* listSource_ = nullptr;       // not owned
  bool visible_ = true;
  TSTFilterExpressionEh expression_;
  AnsiString expressionText_;
  Variant listKeyValue_ = Null();
};

class TSTDBGridEhFilter : public TPersistent {
 public:
  explicit TSTDBGridEhFilter(TCustomDBGridEh* grid) : grid_(grid) {}
  bool Local = false;
  bool GetVisible() const { return visible_; }
  // Shows or hides the filter row (a new layout).
  void SetVisible(bool value);
  void LockUpdates() { ++updateCount_; }
  // Not below 0: a stray unlock would otherwise leave the next lock without effect, and the
  // filter editor would move while the grid rearranges its columns.
  void UnlockUpdates() {
    if (updateCount_ > 0) --updateCount_;
  }
  Integer UpdateCount() const { return updateCount_; }
  void Assign(TPersistent* source) override;

 private:
  TCustomDBGridEh* grid_;  // the owner; not owned
  bool visible_ = false;
  Integer updateCount_ = 0;
};

// The kind of filter operand a field type takes: 1 text, 2 number, 3 date/time, 4 Boolean,
// 0 none.
Byte FilterValueKindOf(Integer fieldType);
