// TParam and TParams: the named parameters of a statement or a provider call, each a typed
// Variant, and ParseSQL, which finds ":name" parameters in SQL text.
#pragma once

#include <vector>

#include "platform/classes/collection.h"
#include "platform/data/db_types.h"
#include "platform/rtl/variant.h"

class TField;
class TFiler;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TCollectionItem {
 public:
  explicit TParam(TCollection* collection);

  AnsiString Name;
  TParamType ParamType = ptUnknown;
  Integer Size = 0;
  Integer Precision = 0;
  Integer NumericScale = 0;
  // A value has been assigned since creation or the last Clear.
  bool GetBound() const { return bound_; }
  void SetBound(bool value) { bound_ = value; }

  TFieldType GetDataType() const { return dataType_; }
  AnsiString GetName() const { return Name; }
  void SetName(const AnsiString& value) { Name = value; }
  TParamType GetParamType() const { return ParamType; }
  void SetParamType(TParamType value) { ParamType = value; }
  // Changing the type converts a held value to it (Null when it does not convert).
  void SetDataType(TFieldType value);

  // The value; setting one of an unknown-typed parameter takes its type from the variant.
  const Variant& GetValue() const { return value_; }
  void SetValue(const Variant& value);
  bool IsNull() const { return VarIsNull(value_) || VarIsEmpty(value_); }
  void Clear();  // Null and unbound; the type stays

  // Typed access: the getters give 0, "" or false for Null; each setter also sets the
  // data type.
  AnsiString GetAsString() const;
  void SetAsString(const AnsiString& value);
  Integer GetAsInteger() const;
  void SetAsInteger(Integer value);
  Int64 GetAsLargeInt() const;
  void SetAsLargeInt(Int64 value);
  SmallInt GetAsSmallInt() const { return static_cast<SmallInt>(GetAsInteger()); }
  void SetAsSmallInt(SmallInt value);
  Word GetAsWord() const { return static_cast<Word>(GetAsInteger()); }
  void SetAsWord(Word value);
  double GetAsFloat() const;
  void SetAsFloat(double value);
  Currency GetAsCurrency() const;
  void SetAsCurrency(Currency value);
  void SetAsBCD(Currency value);
  bool GetAsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime value);
  void SetAsDate(TDateTime value);
  void SetAsTime(TDateTime value);
  AnsiString GetAsMemo() const { return GetAsString(); }
  void SetAsMemo(const AnsiString& value);
  AnsiString GetAsBlob() const { return GetAsString(); }
  void SetAsBlob(const AnsiString& value);
  WideString GetAsWideString() const;
  void SetAsWideString(const WideString& value);

  // Takes the field's name, type and value (Null for a null field).
  void AssignField(TField* field);
  // Takes the field's type and the value given.
  void AssignFieldValue(TField* field, const Variant& value);
  // From another parameter: everything; from a field: as AssignField.
  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() override { return Name; }

 private:
  void SetTyped(TFieldType type, Variant value);

  TFieldType dataType_ = ftUnknown;  // the value's declared type
  Variant value_;                    // Empty until assigned
  bool bound_ = false;               // see GetBound
};

class TParams : public TCollection {
 public:
  TParams();
  explicit TParams(TPersistent* owner);

  TParam* Items(Integer index) const { return static_cast<TParam*>(TCollection::Items(index)); }
  TParam* CreateParam(TFieldType type, const AnsiString& name, TParamType paramType);
  void AddParam(TParam* value);     // moves value into this collection
  void RemoveParam(TParam* value);  // takes value out without freeing it
  // The parameter named name (without regard to case); nullptr when none.
  TParam* FindParam(const AnsiString& name) const;
  // Raises EDatabaseError "Parameter '%s' not found" when none.
  TParam* ParamByName(const AnsiString& name) const;
  // The parameters named in a ";"-separated list, in its order (ParamByName's error).
  std::vector<TParam*> GetParamList(const AnsiString& names) const;
  // The values of the named parameters: one value for one name, else a Variant array.
  Variant GetParamValues(const AnsiString& names) const;
  void SetParamValues(const AnsiString& names, const Variant& values);

  // Each parameter of source that has a namesake here is assigned to it.
  void AssignValues(TParams* source);
  // Same count, and pairwise the same name, type, kind and value.
  bool IsEqual(TParams* other) const;

  // The SQL with each parameter reference replaced by "?". A reference is a ":" followed
  // by a name (up to a blank or an operator or punctuation character) or by a name in
  // double quotes; "::" stands for one ":". Text inside '...', "..." and `...` literals is
  // left alone. With doCreate the collection is cleared and gets one parameter per
  // reference, in order.
  AnsiString ParseSQL(const AnsiString& sql, bool doCreate);

  TPersistent* GetOwner() override { return owner_; }

 private:
  TPersistent* owner_ = nullptr;  // not owned
};

// Declares params as the layout's "ParamData" (their names, types, kinds and sizes, as a
// collection), for the DefineProperties of a dataset that holds parameters. Written only
// when there are parameters. Needs RegisterDataClasses().
void DefineParamData(TFiler& filer, TParams* params);
