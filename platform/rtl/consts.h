// The platform's standard messages, written once. Texts are English, as the platform's
// own messages are; the ones with directives are Format patterns.
#pragma once

namespace rtlmsg {
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SIntOverflow = "Integer overflow";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SZeroDivide = "Floating point division by zero";
inline constexpr const char* SOverflow = "Floating point overflow";
inline constexpr const char* SUnderflow = "Floating point underflow";
inline constexpr const char* SOutOfMemory = "Out of memory";
inline constexpr const char* SInvalidPointer = "Invalid pointer operation";
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SAbstractError = "Abstract Error";
inline constexpr const char* SOperationAborted = "Operation aborted";

inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidCurrency = "'%s' is not a valid currency value";
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";
inline constexpr const char* SInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* SInvalidBoolean = "'%s' is not a valid boolean value";
inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* STimeEncodeError = "Invalid argument to time encode";
inline constexpr const char* SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SArgumentMissing = "No argument for format '%s'";
inline constexpr const char* SInvalidGUID = "'%s' is not a valid GUID value";
inline constexpr const char* SInvalidTimeStamp = "'%d.%d' is not a valid timestamp";

inline constexpr const char* SInvalidVarCast = "Invalid variant type conversion";
inline constexpr const char* SInvalidVarOp = "Invalid variant operation";
inline constexpr const char* SVarArrayBounds = "Variant or safe array index out of bounds";
inline constexpr const char* SVarTypeCouldNotConvert = "Could not convert variant of type (%s) into type (%s)";
inline constexpr const char* SVarOverflow = "Variant overflow";
inline constexpr const char* SVarNotArray = "Variant is not an array";
inline constexpr const char* SVarArrayCreate = "Error creating variant or safe array";

inline constexpr const char* SOSError = "System Error.  Code: %d.\r\n%s";
inline constexpr const char* SUnkOSError = "A call to an OS function failed";
inline constexpr const char* SThreadCreateError = "Thread creation error: %s";
inline constexpr const char* SThreadError = "Thread Error: %s (%d)";
inline constexpr const char* SCheckSynchronizeError = "CheckSynchronize called from thread $%x, which is NOT the main thread";

inline constexpr const char* SFileNotFound = "File not found";
inline constexpr const char* SInOutError = "I/O error %d";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SFOpenError = "Cannot open file %s";
inline constexpr const char* SCannotCreateDir = "Unable to create directory";
inline constexpr const char* SFCreateErrorEx = "Cannot create file \"%s\". %s";
inline constexpr const char* SFOpenErrorEx = "Cannot open file \"%s\". %s";
inline constexpr const char* SIniFileWriteError = "Unable to write to %s";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";

inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted string list";
inline constexpr const char* SDuplicateItem = "List does not allow duplicates ($0%x)";
inline constexpr const char* SBitsIndexError = "Bits index out of range";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";
inline constexpr const char* SInvalidProperty = "Invalid property value";
}  // namespace rtlmsg

// Texts of EInOutError by error code (others use SInOutError).
namespace rtlmsg {
inline constexpr const char* SInvalidFilename = "Invalid filename";
inline constexpr const char* STooManyOpenFiles = "Too many open files";
inline constexpr const char* SAccessDenied = "File access denied";
inline constexpr const char* SEndOfFile = "Read beyond end of file";
inline constexpr const char* SDiskFull = "Disk full";
}  // namespace rtlmsg
