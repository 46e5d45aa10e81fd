#include "dbengine/sql/abs_blob_stream.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_data_set.h"
#include "platform/data/field.h"

TABSBLOBStream::TABSBLOBStream(TField* field, TBlobStreamMode mode) {
  auto* dataSet = dynamic_cast<TABSDataSet*>(field->GetDataSet());
  if (dataSet == nullptr) throw EABSException(10105, "Nil pointer occured");
  if (mode != bmRead && dataSet->GetReadOnly()) throw EABSException(10106, "Dataset is in read only mode");
  // The data set's field of that name: the field itself when it is one of the data set's
  // (names are unique there), which spares a look-up by name for every value read.
  TField* own = dataSet->Fields()->IndexOf(field) >= 0 ? field : dataSet->FieldByName(field->GetFieldName());
  engine_ = dataSet->OpenBlobStream(own, mode);
  if (engine_ == nullptr) return;
  BlockSize = engine_->BlockSize;
  field_ = own;
  dataSet_ = dataSet;
  if (mode == bmWrite) engine_->SetSize(0);
}

TABSBLOBStream::~TABSBLOBStream() {
  if (engine_ == nullptr) return;
  const bool modified = engine_->Modified;
  try {
    dataSet_->CloseBlob(field_);
    if (modified) {
      dataSet_->SetModifiedFromBlob();
      dataSet_->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field_));
    }
  } catch (...) {
    dataSet_->HandleBlobException();
  }
}

Integer TABSBLOBStream::Read(void* buffer, Integer count) { return engine_ ? engine_->Read(buffer, count) : 0; }

Integer TABSBLOBStream::Write(const void* buffer, Integer count) {
  if (engine_ == nullptr) return 0;
  const Integer written = engine_->Write(buffer, count);
  if (written > 0) engine_->Modified = true;
  return written;
}

Int64 TABSBLOBStream::Seek(Int64 offset, TSeekOrigin origin) { return engine_ ? engine_->Seek(offset, origin) : 0; }

Int64 TABSBLOBStream::GetSize() { return engine_ ? engine_->GetSize() : 0; }

void TABSBLOBStream::SetSize(Int64 newSize) {
  if (engine_ == nullptr) return;
  engine_->SetSize(newSize);
  if (engine_->GetSize() == newSize) engine_->Modified = true;
}
