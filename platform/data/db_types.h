// The enumerations and small value types the dataset interface speaks in: field kinds and
// types, dataset states, data events, navigation and locate options, bookmark flags.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

class TDataSet;

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftWideMemo
};

// The name of a field type as messages show it ("String", "Integer", ...).
AnsiString FieldTypeName(TFieldType type);
// True for the types whose values live outside the record (read through blob streams).
bool IsBlobType(TFieldType type);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange,
  // The links are about to lose the dataset as they see it: it closes, or their source lets
  // go of it. Sent while the records can still be read.
  deDataSetClosing
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TDataAction { daFail, daAbort, daRetry };

// ResyncMode: a set of these flags.
enum TResyncModeFlag : Byte { rmExact = 1 << 0, rmCenter = 1 << 1 };
using TResyncMode = Byte;

// LocateOptions: a set of these flags.
enum TLocateOption : Byte { loCaseInsensitive = 1 << 0, loPartialKey = 1 << 1 };
using TLocateOptions = Byte;

// FilterOptions: a set of these flags.
enum TFilterOption : Byte { foCaseInsensitive = 1 << 0, foNoPartialCompare = 1 << 1 };
using TFilterOptions = Byte;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

// A record buffer: the bytes a dataset lays a record out in, allocated by the dataset.
using TRecordBuffer = char*;
// A bookmark: BookmarkSize bytes allocated by GetBookmark and released by FreeBookmark;
// nullptr stands for no bookmark.
using TBookmark = void*;
// A bookmark held as text (the Bookmark property): the same bytes in a string.
using TBookmarkStr = AnsiString;

// The platform's SQL time stamp: the native buffer layout of ftTimeStamp fields, 16 bytes:
// year (int16), month, day, hour, minute, second (uint16 each), fractions (uint32, ms).
struct TSQLTimeStamp {
  SmallInt Year = 0;
  Word Month = 0;
  Word Day = 0;
  Word Hour = 0;
  Word Minute = 0;
  Word Second = 0;
  LongWord Fractions = 0;
};
static_assert(sizeof(TSQLTimeStamp) == 16);

class TField;
using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
class EDatabaseError;
using TDataSetErrorEvent = std::function<void(TDataSet* dataSet, EDatabaseError& e, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;
