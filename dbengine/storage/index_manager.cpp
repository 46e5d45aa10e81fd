#include "dbengine/storage/index_manager.h"

#include <algorithm>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/table_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/strings.h"

TABSBaseIndexManager::TABSBaseIndexManager(TABSTableData* table, TABSPageManager* temporaryPageManager)
    : Table(table), temporaryPageManager_(temporaryPageManager) {}

TABSPageManager* TABSBaseIndexManager::GetIndexPageManager(const TABSIndexDef& def) const {
  return def.Temporary && temporaryPageManager_ ? temporaryPageManager_ : Table->IndexPageManager(def.Temporary);
}

TABSBaseIndexManager::~TABSBaseIndexManager() = default;

Integer TABSBaseIndexManager::FindIndexIdForFields(const TStrings& names, const TStrings& directions,
                                                   const TABSFieldDefs& fieldDefs, Integer session,
                                                   const TStrings& caseFlags) const {
  return IndexDefs.FindIndexForFields(&names, &directions, fieldDefs, session, &caseFlags);
}

Integer TABSBaseIndexManager::FindOrCreateIndexForFields(Integer session, const TStrings& names,
                                                         const TStrings& directions, const TStrings& caseFlags,
                                                         bool& created) {
  created = false;
  const Integer id = FindIndexIdForFields(names, directions, Table->FieldManager->FieldDefs, session, caseFlags);
  if (id != -1) return id;
  created = true;
  return CreateTemporaryIndex(session, names, directions, caseFlags);
}

Integer TABSBaseIndexManager::CreateTemporaryIndex(Integer session, const TStrings& names, const TStrings& directions,
                                                   const TStrings& caseFlags) {
  TABSIndexDef def;
  do def.Name = GetUniqueName("TEMPORARY_INDEX_");
  while (IndexDefs.FindByName(def.Name) != nullptr);
  def.SetColumns(names, directions, caseFlags);
  def.Temporary = true;
  def.SessionId = session;
  def.ChangeStamp = Table->RecordManager->ChangeCounter;
  return AddIndex(session, def);
}

Integer TABSBaseIndexManager::AddIndex(Integer session, TABSIndexDef& def) {
  def.ObjectId = Table->Database->GetNextObjectID();
  auto copy = std::make_unique<TABSIndexDef>();
  copy->Assign(def);
  IndexDefs.Add(std::move(copy));
  BuildIndex(session, def.ObjectId, true);
  def.RootPage = static_cast<TABSIndexDef*>(IndexDefs.FindByObjectId(def.ObjectId))->RootPage;
  return def.ObjectId;
}

TABSRecordSource TABSBaseIndexManager::RecordsOf(Integer session) {
  auto request = std::make_shared<TABSNavigationRequest>();
  request->Bof = true;
  request->Mode = nmNext;
  TABSBaseRecordManager* records = Table->RecordManager.get();
  return [request, records, session](TABSRecordID& id, Byte* record) {
    if (records == nullptr) return false;
    request->RecordBuffer = record;
    records->GetRecord(session, *request);
    if (request->Result != nrRead) return false;
    id = request->RecordID;
    return true;
  };
}

void TABSBaseIndexManager::BuildIndex(Integer session, Integer objectId, bool withRecords) {
  const Integer position = IndexDefs.IndexOfObjectId(objectId);
  if (position < 0) throw EABSException(20018, "Index not found");
  TABSIndexDef* def = IndexDefs.GetIndexDef(position);
  try {
    CloseIndex(objectId);
    NewIndex(*def)->CreateIndex(session, *def, withRecords ? RecordsOf(session) : TABSRecordSource());
  } catch (...) {
    IndexDefs.Delete(IndexDefs.IndexOfObjectId(objectId));
    throw;
  }
}

void TABSBaseIndexManager::BuildAllIndexes(Integer session, bool withRecords) {
  for (Integer i = 0; i < IndexDefs.Count(); ++i) BuildIndex(session, IndexDefs.GetIndexDef(i)->ObjectId, withRecords);
}

std::unique_ptr<TABSIndex> TABSBaseIndexManager::NewIndex(const TABSIndexDef& def) {
  auto index = std::make_unique<TABSBTreeRecordIndex>(GetIndexPageManager(def), Table->FieldManager->FieldDefs,
                                                      Table->RecordReader());
  index->Manager = this;
  return index;
}

TABSIndex* TABSBaseIndexManager::FindOpenIndex(Integer objectId) const {
  for (const auto& index : open_)
    if (index->IndexDef.ObjectId == objectId) return index.get();
  return nullptr;
}

TABSIndex* TABSBaseIndexManager::GetIndex(Integer objectId) {
  TABSIndex* open = FindOpenIndex(objectId);
  return open != nullptr ? open : OpenIndex(objectId);
}

TABSIndex* TABSBaseIndexManager::OpenIndex(Integer objectId) {
  const TABSMetaObjectDef* def = IndexDefs.FindByObjectId(objectId);
  if (def == nullptr) throw EABSException(20018, "Index not found");
  const auto& indexDef = *static_cast<const TABSIndexDef*>(def);
  std::unique_ptr<TABSIndex> index = NewIndex(indexDef);
  index->OpenIndex(indexDef);
  open_.push_back(std::move(index));
  return open_.back().get();
}

void TABSBaseIndexManager::CloseIndex(Integer objectId) {
  std::erase_if(open_, [objectId](const auto& index) { return index->IndexDef.ObjectId == objectId; });
}

void TABSBaseIndexManager::DeleteIndex(Integer session, Integer objectId) {
  GetIndex(objectId)->DropIndex(session);
  CloseIndex(objectId);
  IndexDefs.Delete(IndexDefs.IndexOfObjectId(objectId));
}

void TABSBaseIndexManager::EmptyIndex(Integer session, Integer objectId) {
  GetIndex(objectId)->EmptyIndex(session);
  CloseIndex(objectId);
}

void TABSBaseIndexManager::EmptyAllIndexes(Integer session) {
  for (Integer i = 0; i < IndexDefs.Count(); ++i) EmptyIndex(session, IndexDefs.GetIndexDef(i)->ObjectId);
}

void TABSBaseIndexManager::ForEachIndex(const std::function<void(TABSIndex&, TABSIndexDef&)>& action) {
  for (Integer i = 0; i < IndexDefs.Count(); ++i) {
    TABSIndexDef* def = IndexDefs.GetIndexDef(i);
    action(*GetIndex(def->ObjectId), *def);
  }
}

void TABSBaseIndexManager::InsertKeys(Integer session, const Byte* record, const TABSRecordID& id) {
  Integer done = 0;
  try {
    for (; done < IndexDefs.Count(); ++done) {
      TABSIndexDef* def = IndexDefs.GetIndexDef(done);
      GetIndex(def->ObjectId)->InsertKey(session, record, id);
      ++def->ChangeStamp;
    }
  } catch (...) {
    // No index keeps a key of a record that is not stored.
    for (Integer i = 0; i < done; ++i) {
      try {
        GetIndex(IndexDefs.GetIndexDef(i)->ObjectId)->DeleteKey(session, record, id);
      } catch (const EABSException&) {
        // The first error is the one reported.
      }
    }
    throw;
  }
}

void TABSBaseIndexManager::DeleteKeys(Integer session, const Byte* record, const TABSRecordID& id) {
  // A record already gone (deleted by another session or process) has no keys left to
  // remove: those of the buffer's values belong to other records, or to none.
  std::vector<Byte> stored(static_cast<std::size_t>(std::max(Table->RecordManager->RecordSize, 1)));
  TABSNavigationRequest read;
  read.Mode = nmCurrent;
  read.RecordID = id;
  read.RecordBuffer = stored.data();
  Table->RecordManager->GetRecord(session, read);
  if (read.Result != nrRead) return;
  ForEachIndex([&](TABSIndex& index, TABSIndexDef& def) {
    index.DeleteKey(session, record, id);
    ++def.ChangeStamp;
  });
}

void TABSBaseIndexManager::UpdateKeys(Integer session, const Byte* oldRecord, const Byte* record,
                                      const TABSRecordID& id, bool deletePhase) {
  ForEachIndex([&](TABSIndex& index, TABSIndexDef& def) {
    index.UpdateKey(session, oldRecord, record, id, deletePhase);
    if (!deletePhase) ++def.ChangeStamp;
  });
}

bool TABSBaseIndexManager::RefreshTemporaryIndexes(Integer session) {
  if (refreshingTemporary_) return false;
  refreshingTemporary_ = true;
  bool rebuilt = false;
  try {
    const Integer counter = Table->RecordManager->ChangeCounter;
    for (Integer i = 0; i < IndexDefs.Count(); ++i) {
      TABSIndexDef* def = IndexDefs.GetIndexDef(i);
      if (!def->Temporary || def->ChangeStamp == counter) continue;
      GetIndex(def->ObjectId)->RebuildIndex(session, RecordsOf(session));
      def->RootPage = GetIndex(def->ObjectId)->IndexDef.RootPage;
      def->ChangeStamp = counter;
      rebuilt = true;
    }
  } catch (...) {
    refreshingTemporary_ = false;
    throw;
  }
  refreshingTemporary_ = false;
  return rebuilt;
}

void TABSBaseIndexManager::RenameFieldInIndexes(const AnsiString& oldName, const AnsiString& newName) {
  const AnsiString key = AnsiLowerCase(oldName);
  for (Integer i = 0; i < IndexDefs.Count(); ++i)
    for (TABSIndexColumn& column : IndexDefs.GetIndexDef(i)->Columns)
      if (AnsiLowerCase(column.FieldName) == key) column.FieldName = newName;
  // An open index keeps its own copy of the definition, still naming the old field: it
  // would no longer find its column. Opened again on first use, it takes the new name.
  open_.clear();
}

void TABSBaseIndexManager::ReadByIndex(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                                       TABSIndexPositionCache* cache) {
  TABSIndex* index = GetIndex(request.IndexID);
  if (!request.Bof && !request.Eof) {
    TABSNavigationRequest current = request;
    current.Mode = nmCurrent;
    Table->RecordManager->GetRecord(session, current);
    if (current.Result == nrNotFound) {
      index->NavigateFromPosition(session, request, changeCounter, cache);
      return;
    }
  }
  index->NavigateFromRecord(session, request, changeCounter, cache);
}
