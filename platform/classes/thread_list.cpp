#include "platform/classes/thread_list.h"

#include <cstdint>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

TList* TThreadList::LockList() {
  lock_.lock();
  return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

void TThreadList::Add(void* item) {
  std::lock_guard guard(lock_);
  if (Duplicates == dupAccept || list_.IndexOf(item) < 0) {
    list_.Add(item);
  } else if (Duplicates == dupError) {
    throw EListError(rtlmsg::SDuplicateItem, {static_cast<Int64>(reinterpret_cast<std::uintptr_t>(item))});
  }
}

void TThreadList::Remove(void* item) {
  std::lock_guard guard(lock_);
  list_.Remove(item);
}

void TThreadList::Clear() {
  std::lock_guard guard(lock_);
  list_.Clear();
}
