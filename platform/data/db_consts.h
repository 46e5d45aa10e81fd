// The dataset layer's standard English texts: error messages (format strings for
// DatabaseErrorFmt) and the navigator's hints and question.
#pragma once

namespace dbtext {

inline constexpr const char* FieldNotFound = "Field '%s' not found";
inline constexpr const char* FieldRequired = "Field '%s' must have a value";
inline constexpr const char* InvalidIntegerValue = "'%s' is not a valid integer value";
inline constexpr const char* InvalidFloatValue = "'%s' is not a valid floating point value";
inline constexpr const char* InvalidBoolValue = "'%s' is not a valid boolean value";
inline constexpr const char* InvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* InvalidGuid = "'%s' is not a valid GUID value";
inline constexpr const char* FieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* NotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* NotBrowsing = "Dataset not in browse mode";
inline constexpr const char* DataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* DataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* DataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* DataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
inline constexpr const char* FieldRangeError = "%g is not a valid value for field '%s'. The allowed range is %g to %g";
inline constexpr const char* FieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* FieldSizeMismatch = "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr const char* FieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* FieldValueError = "Invalid value for field '%s'";
inline constexpr const char* DuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* FieldIndexError = "Field index out of range";
inline constexpr const char* DataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* InvalidFieldSize = "Invalid field size";
inline constexpr const char* InvalidFieldKind = "Invalid FieldKind";
inline constexpr const char* InvalidFieldType = "Invalid field type";
inline constexpr const char* LookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* CircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* DataSourceChange = "DataSource cannot be changed";
inline constexpr const char* RecordNotFound = "Record not found";
inline constexpr const char* BookmarkNotFound = "Bookmark not found";
inline constexpr const char* IndexNotFound = "Index '%s' not found";
inline constexpr const char* NoIndexForFields = "No index for fields '%s'";
inline constexpr const char* DuplicateIndexName = "Duplicate index name '%s'";
inline constexpr const char* ParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* FieldNameMissing = "Field name missing";
inline constexpr const char* UnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* NotIndexField = "Field '%s' is not indexed and cannot be modified";
inline constexpr const char* IndexFieldMissing = "Cannot access index field '%s'";
inline constexpr const char* NoTableName = "Missing TableName property";
inline constexpr const char* DatabaseNameBlank = "DatabaseName property is blank";
inline constexpr const char* DatabaseOpen = "Cannot perform this operation on an open database";

inline constexpr const char* DeleteRecordQuestion = "Delete record?";
inline constexpr const char* FirstRecord = "First record";
inline constexpr const char* PriorRecord = "Prior record";
inline constexpr const char* NextRecord = "Next record";
inline constexpr const char* LastRecord = "Last record";
inline constexpr const char* InsertRecord = "Insert record";
inline constexpr const char* DeleteRecord = "Delete record";
inline constexpr const char* EditRecord = "Edit record";
inline constexpr const char* PostEdit = "Post edit";
inline constexpr const char* CancelEdit = "Cancel edit";
inline constexpr const char* RefreshRecord = "Refresh data";

}  // namespace dbtext
