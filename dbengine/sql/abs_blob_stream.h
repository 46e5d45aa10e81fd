// TABSBLOBStream: the stream a field or an application gets for a BLOB field of a dataset's
// current record. It works through the cursor's BLOB stream; when it goes, a stream that was
// written marks the field modified and the dataset tells its links.
#pragma once

#include "dbengine/foundation/abs_stream.h"
#include "platform/data/db_types.h"

class TABSDataSet;
class TField;

class TABSBLOBStream : public TABSStream {
 public:
  // 10106 "Dataset is in read only mode" for writing to a read-only dataset. In write mode
  // the value starts empty, so writing replaces all of it.
  TABSBLOBStream(TField* field, TBlobStreamMode mode);
  ~TABSBLOBStream() override;

  bool HasEngineStream() const { return engine_ != nullptr; }
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override;
  void SetSize(Int64 newSize) override;
  void Truncate() { SetSize(GetPosition()); }

 private:
  TField* field_ = nullptr;
  TABSDataSet* dataSet_ = nullptr;
  TABSStream* engine_ = nullptr;  // the cursor's stream (the cursor owns it); nullptr when none
};
