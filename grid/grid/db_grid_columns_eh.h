// The grid's column collection TDBGridColumnsEh, which turns every change of a column into
// the matching grid update; TColumnsEhList, an ordered non-owning list of columns; the two
// property interceptors of a settings store; and the filter row's variant text helper.
#pragma once

#include <vector>

#include "grid/editors/property_interceptors.h"
#include "grid/grid/column_eh.h"
#include "platform/classes/collection.h"

class TDBGridColumnsEh : public TCollection {
 public:
  TDBGridColumnsEh(TCustomDBGridEh* grid, TCollectionItemClass itemClass);
  // Frees the columns while the grid can still hear of it.
  ~TDBGridColumnsEh() override;

  TCustomDBGridEh* Grid() const { return grid_; }
  TColumnEh* Items(Integer index) const { return static_cast<TColumnEh*>(TCollection::Items(index)); }
  TColumnEh* ColumnAt(Integer index) const { return Items(index); }
  // A user-defined column (Stored).
  TColumnEh* Add();
  // A generated column (not Stored).
  TColumnEh* AddDefault();
  // Not empty and the first column is user-defined.
  bool IsPersistent() const;
  Integer UpdateDepth() const { return UpdateCount(); }
  // Every column forgets its cached field.
  void DropFieldCaches();
  // Inside the grid's layout lock.
  void Assign(TPersistent* source) override;
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* item) override;
  // A column leaving the collection may be listed by a copy that still owes formats: they
  // are written while the column is whole.
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  void ColumnChanged(TColumnEh* column);

  TCustomDBGridEh* grid_;  // the owner; not owned
};

// An ordered list of columns that owns none of them.
class TColumnsEhList {
 public:
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  TColumnEh* ColumnAt(Integer index) const { return items_.at(static_cast<size_t>(index)); }
  void SetColumnAt(Integer index, TColumnEh* column) { items_.at(static_cast<size_t>(index)) = column; }
  void Add(TColumnEh* column) { items_.push_back(column); }
  void Insert(Integer index, TColumnEh* column) { items_.insert(items_.begin() + index, column); }
  void Delete(Integer index) { items_.erase(items_.begin() + index); }
  // The first index of column; -1 when absent.
  Integer IndexOf(const TColumnEh* column) const;
  // Removes every entry of column; true when there was one.
  bool Remove(const TColumnEh* column);
  void Exchange(Integer a, Integer b) {
    std::swap(items_.at(static_cast<size_t>(a)), items_.at(static_cast<size_t>(b)));
  }
  void Clear() { items_.clear(); }
  const std::vector<TColumnEh*>& Items() const { return items_; }

 private:
  std::vector<TColumnEh*> items_;
};

// Writes a column's width as a settings store restores it: the reference width under
// auto-fit, else the width.
class TColumnEhPropertyInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
  void SetWidth(Integer value);
};

// Reads and writes the columns' order as their field names in double quotes, comma-separated.
class TColumnsEhPropertyInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
  AnsiString GetColumnsIndex() const;
  void SetColumnsIndex(const AnsiString& value);

 private:
  AnsiString columnsIndex_;  // as last written
};

// A variant's string form; an array's elements each in single quotes, comma-separated.
AnsiString VarToQuotedCommaText(const Variant& value);
