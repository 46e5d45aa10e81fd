#include "platform/data/data_registration.h"

#include "platform/classes/class_registry.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field_classes.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"
#include "platform/data/params.h"

namespace {

const TEnumInfo& FieldKindNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"});
  return info;
}

const TEnumInfo& FilterOptionNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"foCaseInsensitive", "foNoPartialCompare"});
  return info;
}

const TEnumInfo& AlignmentNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"taLeftJustify", "taRightJustify", "taCenter"});
  return info;
}

const TEnumInfo& FieldTypeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
       "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic",
       "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
       "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
       "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftWideMemo"});
  return info;
}

const TEnumInfo& ParamTypeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"});
  return info;
}

template <class F>
void RegisterFieldClass(const char* name) {
  RegisterClass<F>(name);
}

}  // namespace

void RegisterDataClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass<TDataSet>("TDataSet")
      .Field("AutoCalcFields", &TDataSet::AutoCalcFields, true)
      .Property("Filter", &TDataSet::GetFilter, &TDataSet::SetFilter)
      .Property("Filtered", &TDataSet::GetFiltered, &TDataSet::SetFiltered, false)
      .Set("FilterOptions", &TDataSet::GetFilterOptions, &TDataSet::SetFilterOptions, FilterOptionNames(), 0)
      .Property("Active", &TDataSet::GetActive, &TDataSet::SetActive, false)
      .Event("BeforeOpen", &TDataSet::BeforeOpen)
      .Event("AfterOpen", &TDataSet::AfterOpen)
      .Event("BeforeClose", &TDataSet::BeforeClose)
      .Event("AfterClose", &TDataSet::AfterClose)
      .Event("BeforeInsert", &TDataSet::BeforeInsert)
      .Event("AfterInsert", &TDataSet::AfterInsert)
      .Event("BeforeEdit", &TDataSet::BeforeEdit)
      .Event("AfterEdit", &TDataSet::AfterEdit)
      .Event("BeforePost", &TDataSet::BeforePost)
      .Event("AfterPost", &TDataSet::AfterPost)
      .Event("BeforeCancel", &TDataSet::BeforeCancel)
      .Event("AfterCancel", &TDataSet::AfterCancel)
      .Event("BeforeDelete", &TDataSet::BeforeDelete)
      .Event("AfterDelete", &TDataSet::AfterDelete)
      .Event("BeforeScroll", &TDataSet::BeforeScroll)
      .Event("AfterScroll", &TDataSet::AfterScroll)
      .Event("BeforeRefresh", &TDataSet::BeforeRefresh)
      .Event("AfterRefresh", &TDataSet::AfterRefresh)
      .Event("OnCalcFields", &TDataSet::OnCalcFields)
      .Event("OnNewRecord", &TDataSet::OnNewRecord)
      .Event("OnPostError", &TDataSet::OnPostError)
      .Event("OnEditError", &TDataSet::OnEditError)
      .Event("OnDeleteError", &TDataSet::OnDeleteError);
  RegisterClass<TDataSource>("TDataSource")
      .Property("DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet)
      .Field("AutoEdit", &TDataSource::AutoEdit, true)
      .Property("Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled, true)
      .Event("OnDataChange", &TDataSource::OnDataChange)
      .Event("OnStateChange", &TDataSource::OnStateChange)
      .Event("OnUpdateData", &TDataSource::OnUpdateData);
  RegisterClass<TParam>("TParam")
      .Enum("DataType", &TParam::GetDataType, &TParam::SetDataType, FieldTypeNames(), ftUnknown)
      .Property("Name", &TParam::GetName, &TParam::SetName)
      .Enum("ParamType", &TParam::GetParamType, &TParam::SetParamType, ParamTypeNames(), ptUnknown)
      .Field("Size", &TParam::Size, 0);
  // Definitions, as table layouts store them in their FieldDefs and IndexDefs collections.
  static const TEnumInfo fieldAttributes =
      TEnumInfo::Flags({"faHiddenCol", "faReadonly", "faRequired", "faLink", "faUnNamed", "faFixed"});
  static const TEnumInfo indexOptions = TEnumInfo::Flags(
      {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive", "ixExpression", "ixNonMaintained"});
  RegisterClass<TFieldDef>("TFieldDef")
      .Property("Name", &TFieldDef::GetName, &TFieldDef::SetName)
      .Set("Attributes", &TFieldDef::GetAttributes, &TFieldDef::SetAttributes, fieldAttributes, 0)
      .Enum("DataType", &TFieldDef::GetDataType, &TFieldDef::SetDataType, FieldTypeNames(), ftUnknown)
      .Property("Precision", &TFieldDef::GetPrecision, &TFieldDef::SetPrecision, 0)
      .Property("Size", &TFieldDef::GetSize, &TFieldDef::SetSize, 0);
  RegisterClass<TIndexDef>("TIndexDef")
      .Field("Name", &TIndexDef::Name)
      .Field("CaseInsFields", &TIndexDef::CaseInsFields)
      .Field("DescFields", &TIndexDef::DescFields)
      .Field("Expression", &TIndexDef::Expression)
      .Field("Fields", &TIndexDef::Fields)
      .Set(
          "Options", [](TIndexDef* d) { return d->Options; },
          [](TIndexDef* d, TIndexOptions value) { d->Options = value; }, indexOptions, 0)
      .Field("Source", &TIndexDef::Source)
      .Field("GroupingLevel", &TIndexDef::GroupingLevel, 0);
  RegisterClass<TField>("TField")
      .Property("FieldName", &TField::GetFieldName, &TField::SetFieldName)
      .Enum("FieldKind", &TField::GetFieldKind, &TField::SetFieldKind, FieldKindNames(), fkData)
      .Enum("Alignment", &TField::GetAlignment, &TField::SetAlignment, AlignmentNames(), 0)
      .Property("DisplayLabel", &TField::GetDisplayLabel, &TField::SetDisplayLabel)
      .Property("DisplayWidth", &TField::GetDisplayWidth, &TField::SetDisplayWidth)
      .Property("EditMask", &TField::GetEditMask, &TField::SetEditMask)
      .Property("ReadOnly", &TField::GetReadOnly, &TField::SetReadOnly, false)
      .Property("Required", &TField::GetRequired, &TField::SetRequired, false)
      .Property("Visible", &TField::GetVisible, &TField::SetVisible, true)
      .Property("Size", &TField::GetSize, &TField::SetSize, 0)
      .Property("LookupDataSet", &TField::GetLookupDataSet, &TField::SetLookupDataSet)
      .Field("KeyFields", &TField::KeyFields)
      .Field("LookupKeyFields", &TField::LookupKeyFields)
      .Field("LookupResultField", &TField::LookupResultField)
      .Property("LookupCache", &TField::GetLookupCache, &TField::SetLookupCache, false)
      .Event("OnChange", &TField::OnChange)
      .Event("OnValidate", &TField::OnValidate)
      .Event("OnGetText", &TField::OnGetText)
      .Event("OnSetText", &TField::OnSetText);
  RegisterFieldClass<TStringField>("TStringField");
  RegisterFieldClass<TWideStringField>("TWideStringField");
  RegisterFieldClass<TGuidField>("TGuidField");
  RegisterClass<TNumericField>("TNumericField")
      .Property("DisplayFormat", &TNumericField::GetDisplayFormat, &TNumericField::SetDisplayFormat)
      .Property("EditFormat", &TNumericField::GetEditFormat, &TNumericField::SetEditFormat);
  RegisterFieldClass<TIntegerField>("TIntegerField");
  RegisterFieldClass<TSmallintField>("TSmallintField");
  RegisterFieldClass<TWordField>("TWordField");
  RegisterFieldClass<TAutoIncField>("TAutoIncField");
  RegisterFieldClass<TLargeintField>("TLargeintField");
  RegisterClass<TFloatField>("TFloatField").Property("Currency", &TFloatField::GetCurrency, &TFloatField::SetCurrency, false);
  RegisterFieldClass<TCurrencyField>("TCurrencyField");
  RegisterClass<TBCDField>("TBCDField").Property("Currency", &TBCDField::GetCurrency, &TBCDField::SetCurrency, false);
  RegisterFieldClass<TFMTBCDField>("TFMTBCDField");
  RegisterClass<TBooleanField>("TBooleanField")
      .Property("DisplayValues", &TBooleanField::GetDisplayValues, &TBooleanField::SetDisplayValues);
  RegisterClass<TDateTimeField>("TDateTimeField")
      .Property("DisplayFormat", &TDateTimeField::GetDisplayFormat, &TDateTimeField::SetDisplayFormat);
  RegisterFieldClass<TDateField>("TDateField");
  RegisterFieldClass<TTimeField>("TTimeField");
  RegisterFieldClass<TSQLTimeStampField>("TSQLTimeStampField");
  RegisterFieldClass<TBytesField>("TBytesField");
  RegisterFieldClass<TVarBytesField>("TVarBytesField");
  RegisterFieldClass<TBlobField>("TBlobField");
  RegisterFieldClass<TMemoField>("TMemoField");
  RegisterFieldClass<TFmtMemoField>("TFmtMemoField");
  RegisterFieldClass<TWideMemoField>("TWideMemoField");
  RegisterFieldClass<TGraphicField>("TGraphicField");
}
