#include "dbengine/storage/session.h"

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/strings.h"

void TABSBaseSession::AddNamedObject(std::unique_ptr<TABSSessionNamedObject> object) {
  TABSSessionNamedObject* old =
      object->ObjectID == -1 ? FindNamedObject(object->ObjectName) : FindNamedObjectById(object->ObjectID);
  if (old)
    for (auto it = namedObjects_.begin(); it != namedObjects_.end(); ++it)
      if (it->get() == old) {
        namedObjects_.erase(it);
        break;
      }
  namedObjects_.push_back(std::move(object));
}

TABSSessionNamedObject* TABSBaseSession::FindNamedObject(const AnsiString& name) {
  const AnsiString key = AnsiUpperCase(name);
  for (const auto& o : namedObjects_)
    if (AnsiUpperCase(o->ObjectName) == key) return o.get();
  return nullptr;
}

TABSSessionNamedObject* TABSBaseSession::FindNamedObjectById(Integer objectId) {
  for (const auto& o : namedObjects_)
    if (o->ObjectID == objectId) return o.get();
  return nullptr;
}

void TABSBaseSession::DeleteNamedObject(Integer objectId) {
  for (auto it = namedObjects_.begin(); it != namedObjects_.end(); ++it)
    if ((*it)->ObjectID == objectId) {
      namedObjects_.erase(it);
      return;
    }
}

void TABSBaseSession::CheckInTransaction() const {
  if (!InTransaction) throw EABSException(20229, "Database is not within a transaction. Cannot perform operation");
}
