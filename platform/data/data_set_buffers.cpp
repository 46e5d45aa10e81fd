// The window of record buffers, navigation and bookmarks of TDataSet (data_set.h).
#include <algorithm>

#include "platform/data/data_link.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"

// --- the ring of buffers ---

void TDataSet::SetBufListSize(Integer value) {
  Integer have = static_cast<Integer>(buffers_.size());
  Integer want = value > 0 ? value + 1 : 0;
  if (want > have) {
    buffers_.reserve(static_cast<size_t>(want));
    while (static_cast<Integer>(buffers_.size()) < want) buffers_.push_back(AllocRecordBuffer());
  } else {
    while (static_cast<Integer>(buffers_.size()) > want) {
      FreeRecordBuffer(buffers_.back());
      buffers_.pop_back();
    }
  }
  bufferCount_ = value;
  if (recordCount_ > value) recordCount_ = value;
}

void TDataSet::SetBufferCount(Integer value) {
  if (value == bufferCount_) return;
  if (bufferCount_ > value && recordCount_ > 0) {
    // Keep the active record inside the smaller window.
    Integer delta = activeRecord_ - value + 1;
    for (Integer i = 0; i < delta; ++i) MoveBuffer(0, recordCount_);
    if (delta > 0) activeRecord_ -= delta;
    if (currentRecord_ >= value) CursorPosChanged();
  }
  SetBufListSize(value);
  GetNextRecords();
  if (recordCount_ < bufferCount_) {
    // Each record fetched in front moves the active one down by itself.
    GetPriorRecords();
    CursorPosChanged();
  }
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  Integer needed = 1;
  for (TDataSource* source : dataSources_)
    for (Integer i = 0; i < source->DataLinkCount(); ++i) needed = std::max(needed, source->DataLinks(i)->GetBufferCount());
  SetBufferCount(needed);
}

void TDataSet::MoveBuffer(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  TRecordBuffer buffer = buffers_[curIndex];
  if (curIndex < newIndex)
    std::move(buffers_.begin() + curIndex + 1, buffers_.begin() + newIndex + 1, buffers_.begin() + curIndex);
  else
    std::move_backward(buffers_.begin() + newIndex, buffers_.begin() + curIndex, buffers_.begin() + curIndex + 1);
  buffers_[newIndex] = buffer;
}

void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::SetCurrentRecord(Integer index) {
  if (currentRecord_ == index) return;
  if (!IsUniDirectional()) {
    TRecordBuffer buffer = buffers_[index];
    switch (GetBookmarkFlag(buffer)) {
      case bfCurrent: case bfInserted: InternalSetToRecord(buffer); break;
      case bfBOF: InternalFirst(); break;
      case bfEOF: InternalLast(); break;
    }
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
  if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
  TGetMode mode = gmNext;
  // A record being inserted stands where the cursor is: what follows it is the current one.
  if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
    mode = gmCurrent;
  bool ok = GetRecord(buffers_[recordCount_], mode, true) == grOK;
  if (ok) {
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
      ++recordCount_;
    } else {
      MoveBuffer(0, recordCount_);
    }
    currentRecord_ = recordCount_ - 1;
  } else {
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (recordCount_ > 0) SetCurrentRecord(0);
  bool ok = GetRecord(buffers_[recordCount_], gmPrior, true) == grOK;
  if (ok) {
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else {
      MoveBuffer(recordCount_, 0);
      if (recordCount_ < bufferCount_) {
        ++recordCount_;
        ++activeRecord_;
      }
    }
    currentRecord_ = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

Integer TDataSet::GetNextRecords() {
  Integer count = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
  return count;
}

Integer TDataSet::GetPriorRecords() {
  Integer count = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
  return count;
}

void TDataSet::Resync(TResyncMode mode) {
  if (IsUniDirectional()) return;
  TRecordBuffer spare = buffers_[recordCount_];
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(dbtext::RecordNotFound, this);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  Integer count = (mode & rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

void TDataSet::CheckBiDirectional() const {
  if (IsUniDirectional()) DatabaseError(dbtext::DataSetUnidirectional, const_cast<TDataSet*>(this));
}

// --- navigation ---

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  bof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

Integer TDataSet::MoveBy(Integer distance) {
  CheckBrowseMode();
  Integer moved = 0;
  DoBeforeScroll();
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  bof_ = false;
  eof_ = false;
  Integer oldRecordCount = recordCount_;
  Integer scrollCount = 0;
  auto notify = [&] {
    if (recordCount_ != oldRecordCount) DataEvent(deDataSetChange, 0);
    else DataEvent(deDataSetScroll, scrollCount);
  };
  try {
    while (distance > 0) {
      if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
      } else {
        Integer dropped = recordCount_ < bufferCount_ ? 0 : 1;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        scrollCount -= dropped;
        if (activeRecord_ < recordCount_ - 1) ++activeRecord_;
      }
      --distance;
      ++moved;
    }
    while (distance < 0) {
      if (activeRecord_ > 0) {
        --activeRecord_;
      } else {
        Integer dropped = recordCount_ < bufferCount_ ? 0 : 1;
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        scrollCount += dropped;
        if (activeRecord_ > 0) --activeRecord_;
      }
      ++distance;
      --moved;
    }
  } catch (...) {
    notify();
    throw;
  }
  notify();
  DoAfterScroll();
  return moved;
}

// --- bookmarks ---

bool TDataSet::BookmarkAvailable() const {
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
  if (!BookmarkAvailable()) return nullptr;
  auto* bookmark = new Byte[static_cast<size_t>(bookmarkSize_)];
  GetBookmarkData(ActiveBuffer(), bookmark);
  return bookmark;
}

void TDataSet::FreeBookmark(TBookmark bookmark) const { delete[] static_cast<Byte*>(bookmark); }

void TDataSet::GotoBookmark(TBookmark bookmark) {
  if (!bookmark) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(TBookmark) { return false; }

Integer TDataSet::CompareBookmarks(TBookmark, TBookmark) { return 0; }

TBookmarkStr TDataSet::GetBookmarkStr() const {
  if (!BookmarkAvailable()) return TBookmarkStr();
  TBookmarkStr text(static_cast<size_t>(bookmarkSize_), '\0');
  GetBookmarkData(ActiveBuffer(), text.data());
  return text;
}

void TDataSet::SetBookmarkStr(const TBookmarkStr& value) {
  if (value.empty()) return;
  // A text of another length is no bookmark of ours; reading it would overrun.
  if (value.size() != static_cast<size_t>(bookmarkSize_)) DatabaseError(dbtext::BookmarkNotFound, this);
  GotoBookmark(const_cast<char*>(value.data()));
}
