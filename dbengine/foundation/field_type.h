// TFieldType: the platform dataset's field kinds, numbered as the platform numbers them
// (the engine's type table stores these ordinals and its error messages show them).
// The dataset layer (platform/data) is expected to take this header over when it lands.
#pragma once

#include "platform/rtl/types.h"

enum TFieldType : Byte {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
  ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob,
  ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
  ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
  ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
