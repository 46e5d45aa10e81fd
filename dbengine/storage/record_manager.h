// TABSBaseRecordManager: where a table keeps its records. Each kind of table supplies its own
// storage behind this interface; the table back end, its indexes and its scans reach records
// only through it.
#pragma once

#include "dbengine/storage/navigation_request.h"
#include "platform/classes/object.h"

class TABSBaseRecordManager : public TObject {
 public:
  TABSBaseRecordManager() = default;
  TABSBaseRecordManager(const TABSBaseRecordManager&) = delete;
  TABSBaseRecordManager& operator=(const TABSBaseRecordManager&) = delete;

  // Removes every record; RecordCount 0.
  virtual void EmptyTable(Integer session) = 0;
  // Stores a new record (a record buffer of RecordSize bytes) and gives its id; false when
  // it cannot.
  virtual bool InsertRecord(Integer session, const Byte* record, TABSRecordID& id) = 0;
  virtual bool UpdateRecord(Integer session, const Byte* record, const TABSRecordID& id) = 0;
  virtual bool DeleteRecord(Integer session, const TABSRecordID& id) = 0;
  // Carries out the request in the manager's own order (the request's IndexID is ignored).
  virtual void GetRecord(Integer session, TABSNavigationRequest& request) = 0;
  // The manager's order of two ids: -1, 0 or 1.
  virtual Integer CompareRecordIds(const TABSRecordID& a, const TABSRecordID& b) = 0;
  // An approximate 1-based ordinal of the record, for cost estimates only; -1 when unknown.
  virtual Int64 GetApproxRecNo(Integer session, const TABSRecordID& id) = 0;
  // Reads up to max records that follow the request's position in the manager's own order
  // (from the first at Bof), as that many nmNext requests would: records gets RecordSize
  // bytes each, ids their ids; the request ends on the last one read. Returns how many were
  // read (0 at the end). This one makes the requests; a manager may read faster.
  virtual Integer ReadRecords(Integer session, TABSNavigationRequest& request, Byte* records, TABSRecordID* ids,
                              Integer max);
  // Reads the records of ids[0..count) in turn into records (RecordSize bytes each), as
  // that many nmCurrent requests would, and stops at the first that cannot be read. Returns
  // how many were read. This one makes the requests; a manager may read faster.
  virtual Integer ReadRecordsById(Integer session, const TABSRecordID* ids, Integer count, Byte* records);
  // Straight after InsertRecord(session, record, id) succeeded: what a read of that record
  // gives (RecordSize bytes into image), so that a record just written need not be read
  // back. This one: the record as it stands.
  virtual void ImageOfInserted(const Byte* record, Byte* image);

  Int64 RecordCount = 0;      // records in the table
  Integer ChangeCounter = 0;  // advanced by every change of the records
  Integer RecordSize = 0;     // bytes of a record buffer's data
};
