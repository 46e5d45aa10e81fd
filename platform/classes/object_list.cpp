#include "platform/classes/object_list.h"

TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(void* item, TListNotification action) {
  if (OwnsObjects && action == lnDeleted) delete static_cast<TObject*>(item);
  TList::Notify(item, action);
}
