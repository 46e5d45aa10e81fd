#include "dbengine/storage/btree_key_ref.h"

#include <cstring>

#include "dbengine/foundation/memory_manager.h"

Byte* TABSBTreeKeyRef::AllocKey() const { return static_cast<Byte*>(MemoryManager.AllocMem(KeySize)); }

Byte* TABSBTreeKeyRef::AllocFullKey() const { return static_cast<Byte*>(MemoryManager.AllocMem(FullKeySize)); }

void TABSBTreeKeyRef::FreeKey(Byte*& key) {
  void* p = key;
  MemoryManager.FreeAndNillMem(p);
  key = nullptr;
}

TABSPageKeyRef::TABSPageKeyRef() {
  SetColumnCount(1);
  Columns[0].KeyColumnSize = Columns[0].FullKeyColumnSize = 4;
  Columns[0].DataType = 7;  // INTEGER
  ColumnCount = 1;
  KeySize = FullKeySize = 4;
  ValueSize = 2;
}

Integer TABSPageKeyRef::CompareStoredKeys(const Byte* key1, const Byte* key2, bool, Integer, const void*, const void*) {
  return CompareFullKeys(key1, key2);
}

bool TABSPageKeyRef::GetIntegerKeyShape(TABSIntegerKeyShape& shape) const {
  shape = TABSIntegerKeyShape{};
  shape.Marker = false;
  return true;
}

Integer TABSPageKeyRef::CompareFullKeys(const Byte* key1, const Byte* key2) {
  Integer a, b;
  std::memcpy(&a, key1, 4);
  std::memcpy(&b, key2, 4);
  return a < b ? -1 : (a > b ? 1 : 0);
}
