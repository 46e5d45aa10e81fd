#include "dbengine/storage/record_manager.h"

#include <cstring>

void TABSBaseRecordManager::ImageOfInserted(const Byte* record, Byte* image) {
  std::memcpy(image, record, static_cast<std::size_t>(RecordSize));
}

Integer TABSBaseRecordManager::ReadRecords(Integer session, TABSNavigationRequest& request, Byte* records,
                                           TABSRecordID* ids, Integer max) {
  Integer n = 0;
  request.Mode = nmNext;
  for (; n < max; ++n) {
    request.RecordBuffer = records + static_cast<std::size_t>(n) * static_cast<std::size_t>(RecordSize);
    GetRecord(session, request);
    if (request.Result != nrRead) break;
    ids[n] = request.RecordID;
  }
  return n;
}

Integer TABSBaseRecordManager::ReadRecordsById(Integer session, const TABSRecordID* ids, Integer count,
                                               Byte* records) {
  Integer n = 0;
  for (; n < count; ++n) {
    TABSNavigationRequest request;
    request.Mode = nmCurrent;
    request.RecordID = ids[n];
    request.RecordBuffer = records + static_cast<std::size_t>(n) * static_cast<std::size_t>(RecordSize);
    GetRecord(session, request);
    if (request.Result != nrRead) break;
  }
  return n;
}
