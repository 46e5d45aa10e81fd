// TABSNavigationRequest: how records are read in order: by the record managers in their own
// order and by an index in its order.
#pragma once

#include "dbengine/storage/record_id.h"

// Modes and results of a request.
inline constexpr Byte nmCurrent = 0;  // read the record with the given id
inline constexpr Byte nmNext = 1;
inline constexpr Byte nmPrior = 2;
inline constexpr Byte nrRead = 0;
inline constexpr Byte nrBof = 1;       // prior found nothing
inline constexpr Byte nrEof = 2;       // next found nothing
inline constexpr Byte nrNotFound = 3;  // the record with the given id does not exist

struct TABSNavigationRequest {
  Byte Mode = nmCurrent;
  Integer IndexID = -1;          // -1: the record manager's own order
  TABSRecordID RecordID;         // the start, and on return the record reached
  Byte* RecordBuffer = nullptr;  // where the record is read to
  bool Bof = false;              // the start is before the first record; on return: positioned there
  bool Eof = false;              // the start is after the last record; on return: positioned there
  Byte Result = nrRead;          // on return
};
