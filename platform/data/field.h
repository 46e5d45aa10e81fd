// TField: one column of a dataset's current record. A field reads and writes its value
// through the dataset (GetFieldData/SetFieldData) in the field type's native buffer
// layout, converts it to and from text and the C++ types, validates it, and formats it
// for display and editing. Descendants (field_classes.h) fix the type and the layout.
//
// Value access goes through the dataset's active record for its state: the current row
// while browsing or editing, the calculation buffer while calculating, the old values in
// dsOldValue, and so on. Reading raises EDatabaseError "Field '%s' has no dataset" for a
// field without a dataset; writing requires the dataset in an editing state
// ("Dataset not in edit or insert mode") and a field that may change
// ("Field '%s' cannot be modified").
#pragma once

#include <bitset>
#include <functional>
#include <memory>

#include "platform/classes/component.h"
#include "platform/data/db_types.h"
#include "platform/rtl/variant.h"

class TField;
class TStream;

using TFieldNotifyEvent = std::function<void(TField* sender)>;
using TFieldGetTextEvent = std::function<void(TField* sender, AnsiString& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const AnsiString& text)>;

// Formats a value through an edit mask for display (the window layer installs the masked
// edit's formatter; without one the value shows as it is).
using TMaskTextFormatter = std::function<AnsiString(const AnsiString& editMask, const AnsiString& value)>;
void SetMaskTextFormatter(TMaskTextFormatter formatter);
AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value);

class TField : public TComponent {
 public:
  explicit TField(TComponent* owner);
  // Leaves its dataset's field list.
  ~TField() override;

  // --- identity and binding ---
  TDataSet* GetDataSet() const { return dataSet_; }
  // Moves the field into dataSet's field list (leaving the old one). Raises
  // "Cannot perform this operation on an open dataset" when either dataset is open and
  // "Duplicate field name '%s'" when the new one has a field of that name.
  void SetDataSet(TDataSet* dataSet);
  AnsiString GetFieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);  // the dataset must be closed
  // The field's number in the record (1-based); 0 before binding, -1 for calculated and
  // lookup fields.
  Integer GetFieldNo() const { return fieldNo_; }
  // Offset of a calculated or lookup field's slot in the calculated area of a record.
  Integer GetOffset() const { return offset_; }
  TFieldType GetDataType() const { return dataType_; }
  TFieldKind GetFieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind value);  // the dataset must be closed
  bool IsCalculated() const { return fieldKind_ == fkCalculated || fieldKind_ == fkLookup; }
  // Position in the dataset's field list; -1 without a dataset.
  Integer GetIndex() const;
  // Moves the field to that position of its dataset's field list (clamped to the list);
  // values stay where they are, as they are read by field number.
  void SetIndex(Integer value);

  // Size: characters of string types, bytes of byte types, decimals of BCD; 0 elsewhere.
  Integer GetSize() const { return size_; }
  // Raises EDatabaseError "Invalid field size" when the type does not accept the size.
  void SetSize(Integer value);
  // Bytes of the value in the native buffer layout.
  virtual Integer GetDataSize() const { return 0; }
  virtual bool IsBlob() const { return false; }
  // Whether the type has a size that definitions must give.
  virtual bool IsSizeRequired() const { return false; }
  // Takes a definition's precision (BCD types); others ignore it.
  virtual void SetPrecisionFromDef(Integer) {}

  // --- presentation ---
  // taLeftJustify 0, taRightJustify 1, taCenter 2 (the window layer's TAlignment).
  Integer GetAlignment() const { return alignment_; }
  void SetAlignment(Integer value);
  AnsiString GetDisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const AnsiString& value);
  // The label in messages.
  AnsiString GetDisplayName() const { return GetDisplayLabel(); }
  // Characters a grid column shows; by default the type's natural width.
  Integer GetDisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : GetDefaultWidth(); }
  void SetDisplayWidth(Integer value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  AnsiString GetEditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& value);
  // Characters an editor accepts; every byte by default.
  std::bitset<256> ValidChars;
  bool IsValidChar(char c) const { return ValidChars.test(static_cast<unsigned char>(c)); }

  // --- editing rules ---
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool GetRequired() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  // Not read-only, a data or internally calculated field (or a lookup field with one key
  // field that may change), and the dataset may be modified.
  virtual bool CanModify() const;
  bool IsIndexField() const;

  // --- value ---
  // Copies the value in the native layout (or the C++ form when !nativeFormat) into buffer
  // (nullptr: only tells); returns false when it is null.
  bool GetData(void* buffer, bool nativeFormat = true) const;
  // Stores the value from buffer (nullptr: null).
  void SetData(const void* buffer, bool nativeFormat = true);
  bool IsNull() const;
  void Clear() { SetData(nullptr); }

  // Conversions; each raises EDatabaseError "Cannot access field '%s' as type %s" where the
  // type has no such conversion, and the conversion's own error for a bad value.
  AnsiString GetAsString() const;
  void SetAsString(const AnsiString& value);
  WideString GetAsWideString() const;
  void SetAsWideString(const WideString& value);
  Integer GetAsInteger() const;
  void SetAsInteger(Integer value);
  Int64 GetAsLargeInt() const;
  void SetAsLargeInt(Int64 value);
  double GetAsFloat() const;
  void SetAsFloat(double value);
  Currency GetAsCurrency() const;
  void SetAsCurrency(Currency value);
  bool GetAsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime value);
  // Null for a null field.
  Variant GetAsVariant() const;
  void SetAsVariant(const Variant& value);  // Null or Empty clear the field
  Variant GetValue() const { return GetAsVariant(); }
  void SetValue(const Variant& value) { SetAsVariant(value); }
  // The value in the old record (as it was before Edit), the new one being edited, and
  // the current one in the store.
  Variant GetOldValue() const;
  Variant GetNewValue() const;
  void SetNewValue(const Variant& value);
  Variant GetCurValue() const;

  // --- text ---
  // The text for editing (OnGetText with displayText false, else the type's edit format).
  AnsiString GetText() const;
  void SetText(const AnsiString& value);  // OnSetText, else the type's parsing
  // The text for display (OnGetText with displayText true, else DisplayFormat/EditMask).
  AnsiString GetDisplayText() const;
  // The same into text, whose storage is reused (for readers of many values in a row).
  void GetDisplayText(AnsiString& text) const;
  AnsiString GetEditText() const { return GetText(); }
  void SetEditText(const AnsiString& value) { SetText(value); }

  // --- lookup fields ---
  TDataSet* GetLookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* value);
  AnsiString KeyFields;           // ";"-separated key fields of this dataset
  AnsiString LookupKeyFields;     // the matching fields of the lookup dataset
  AnsiString LookupResultField;   // the lookup dataset's field whose value this shows
  bool GetLookupCache() const { return lookupCache_; }
  void SetLookupCache(bool value);
  // Reloads the cached key/result pairs from the lookup dataset.
  void RefreshLookupList();
  // The cached result for keys; Null when absent. REQUIRES LookupCache.
  Variant LookupCachedValue(const Variant& keys) const;

  // Gives the focus to the control editing this field (its data link answers).
  void FocusControl();

  // Runs OnValidate on a value about to be stored; the handler reads the new value.
  // Called by datasets from SetFieldData.
  void Validate(const void* buffer);
  // Tells the field its value changed (OnChange).
  virtual void Change();

  // Binds to or unbinds from the open dataset's record layout (lookup fields check their
  // lookup information: "Lookup information for field '%s' is incomplete").
  virtual void Bind(bool binding);
  // Called by the dataset when binding.
  void SetFieldNo(Integer value) { fieldNo_ = value; }
  void SetOffset(Integer value) { offset_ = value; }

  void Assign(TPersistent* source) override;
  void Notification(TComponent* component, TOperation operation) override;
  void BeforeDestruction() override;
  // Layouts write a field under its dataset and read it back into it.
  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  // The conversions descendants implement; the base raises the access error.
  virtual AnsiString ReadAsString() const;
  virtual void WriteAsString(const AnsiString& value);
  virtual WideString ReadAsWideString() const;
  virtual void WriteAsWideString(const WideString& value);
  virtual Integer ReadAsInteger() const;
  virtual void WriteAsInteger(Integer value);
  virtual Int64 ReadAsLargeInt() const;
  virtual void WriteAsLargeInt(Int64 value);
  virtual double ReadAsFloat() const;
  virtual void WriteAsFloat(double value);
  virtual Currency ReadAsCurrency() const;
  virtual void WriteAsCurrency(Currency value);
  virtual bool ReadAsBoolean() const;
  virtual void WriteAsBoolean(bool value);
  virtual TDateTime ReadAsDateTime() const;
  virtual void WriteAsDateTime(TDateTime value);
  virtual Variant ReadAsVariant() const;
  virtual void WriteAsVariant(const Variant& value);
  // The text of the value: for display (DisplayFormat, EditMask) or for editing.
  virtual void GetText(AnsiString& text, bool displayText) const;
  virtual Integer GetDefaultWidth() const { return 10; }

  // Fixes the type (descendants' constructors).
  void SetDataType(TFieldType value) { dataType_ = value; }
  // Raises the access error for the named type ("Cannot access field '%s' as type %s").
  [[noreturn]] void AccessError(const char* typeName) const;
  // Raises "%g is not a valid value for field '%s'. The allowed range is %g to %g".
  [[noreturn]] void RangeError(double value, double min, double max) const;
  // Whether a size is acceptable for this type; the base accepts only 0.
  virtual bool CheckTypeSize(Integer value) const { return value == 0; }
  // Raises "Field '%s' cannot be modified" unless CanModify().
  void CheckCanModify() const;
  // Sets size without checks (descendants' defaults).
  void InitSize(Integer value) { size_ = value; }

 private:
  friend class TFields;
  void SetDataSetDirect(TDataSet* value) { dataSet_ = value; }
  // Reads the value into buffer from the dataset (or from the value OnValidate judges).
  bool ReadData(void* buffer, bool nativeFormat) const;
  // Runs action with the dataset in the temporary state, restoring its state on every way
  // out. REQUIRES nothing: a field without a dataset raises.
  void InTempState(TDataSetState state, const std::function<void()>& action) const;

  TDataSet* dataSet_ = nullptr;      // the dataset listing this field; not owned
  AnsiString fieldName_;             // the column's name in its dataset
  Integer fieldNo_ = 0;              // see GetFieldNo
  Integer offset_ = 0;               // see GetOffset
  TFieldType dataType_ = ftUnknown;  // fixed by the descendant
  TFieldKind fieldKind_ = fkData;
  Integer size_ = 0;                 // see GetSize
  Integer alignment_ = 0;            // taLeftJustify
  AnsiString displayLabel_;          // empty: the field name
  Integer displayWidth_ = 0;         // 0: GetDefaultWidth()
  bool visible_ = true;
  bool readOnly_ = false;
  bool required_ = false;
  AnsiString editMask_;
  TDataSet* lookupDataSet_ = nullptr;  // not owned; freed-notification clears it
  bool lookupCache_ = false;
  std::vector<std::pair<Variant, Variant>> lookupList_;  // key values and results when cached
  const void* validatingBuffer_ = nullptr;  // the value OnValidate judges
  bool validating_ = false;                 // OnValidate runs; reads see validatingBuffer_
};
