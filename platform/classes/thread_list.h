// TThreadList: a TList behind a lock, shared between threads. Use LockList/UnlockList
// around any access to the list itself; Add, Remove and Clear lock by themselves.
#pragma once

#include <mutex>

#include "platform/classes/list.h"

class TThreadList : public TObject {
 public:
  TThreadList() = default;

  // Takes the lock (re-entrant for the same thread) and returns the list.
  TList* LockList();
  // Releases one LockList.
  void UnlockList();

  // Appends unless item is present and Duplicates is dupIgnore; dupError raises EListError
  // "List does not allow duplicates ($0%x)" instead.
  void Add(void* item);
  // Removes the first occurrence, if any.
  void Remove(void* item);
  void Clear();

  TDuplicates Duplicates = dupIgnore;

 private:
  std::recursive_mutex lock_;  // guards list_
  TList list_;                 // the shared list
};
