// CopyDataSetRecords: the record-by-record copy shared by table import, copy and restructure.
#include <algorithm>
#include <cmath>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/field_copy.h"
#include "dbengine/sql/abs_data_set.h"
#include "platform/data/field.h"
#include "platform/rtl/format.h"

namespace {

// The destination field for a source field: through the restructure definitions' field
// identities when asked and both are tables, else by name.
TField* DestinationField(TDataSet* source, TDataSet* dest, TField* sourceField, bool matchByDefinition) {
  auto* from = dynamic_cast<TABSDataSet*>(source);
  auto* to = dynamic_cast<TABSDataSet*>(dest);
  if (matchByDefinition && from && to) {
    const TABSAdvFieldDef* adv = from->AdvFieldDefs().FindByName(sourceField->GetFieldName());
    if (adv)
      for (Integer i = 0; i < from->RestructureFieldDefs().Count(); ++i)
        if (from->RestructureFieldDefs().Items(i)->ObjectId == adv->ObjectId && adv->ObjectId != -1) {
          if (TField* field = dest->FindField(from->RestructureFieldDefs().Items(i)->Name)) return field;
          break;
        }
  }
  return dest->FindField(sourceField->GetFieldName());
}

AnsiString NamingTableName(TDataSet* namingTable) {
  auto* table = dynamic_cast<TABSDataSet*>(namingTable);
  return table ? table->MessageTableName() : AnsiString("unknown");
}

}  // namespace

bool CopyDataSetRecords(TDataSet* namingTable, TDataSet* source, TDataSet* dest, Integer progressMax,
                        Integer progressMin, const TABSProgressEvent& progress, bool matchByDefinition,
                        bool ignoreErrors, bool& cont, AnsiString& log) {
  bool result = true;
  const AnsiString tableName = NamingTableName(namingTable);
  source->CheckBrowseMode();
  Int64 recordNo = 1;
  const Integer total = source->GetRecordCount();
  const Integer span = progressMax - progressMin;
  const Integer step = span == 0 ? 1 : total / span + 1;
  // A range given from its top down can make the step 0 (a record count between one and two
  // times the span); reporting every record then beats dividing by it.
  const Integer every = std::min(step, 30) == 0 ? 1 : std::min(step, 30);
  source->Refresh();
  TBookmark bookmark = source->GetBookmark();
  source->DisableControls();
  try {
    source->First();
    while (!source->Eof()) {
      dest->Insert();
      // A field that failed was logged as such: its failure passed on is no failure of the
      // record as well.
      bool fieldFailed = false;
      try {
        TFieldDefs* defs = source->FieldDefs();
        const bool byPosition = source->FieldCount() == defs->Count();
        for (Integer i = 0; i < defs->Count(); ++i) {
          TField* from = byPosition ? source->Fields()->Fields(i) : source->FindField(defs->Items(i)->GetName());
          if (from == nullptr) {
            const AnsiString message =
                Format("Data type of field '%s' of table \"%s\" is not supported", {defs->Items(i)->GetName(), tableName});
            log += message + "\r\n";
            result = false;
            if (!ignoreErrors) throw EABSException(10499, message);
            continue;
          }
          TField* to = DestinationField(source, dest, from, matchByDefinition);
          if (to == nullptr) continue;
          try {
            CopyFieldValue(from, to);
          } catch (const std::exception& e) {
            log += "Error copying table \"" + tableName + "\"" +
                   Format(". Record #%d, field '%s' was copied with Null value due to error: %s\r\n",
                          {recordNo, from->GetFieldName(), AnsiString(e.what())});
            result = false;
            to->Clear();
            fieldFailed = true;
            if (!ignoreErrors) throw;
            fieldFailed = false;
          }
        }
        dest->Post();
      } catch (const std::exception& e) {
        if (!fieldFailed)
          log += "Error copying table \"" + tableName + "\"" +
                 Format(". Record #%d was not imported due to error: %s\r\n", {recordNo, AnsiString(e.what())}) + "\r\n";
        dest->Cancel();
        result = false;
        if (!ignoreErrors) throw;
      }
      ++recordNo;
      source->Next();
      if (progress && total > 0 && (recordNo - 2) % every == 0) {
        const Integer percent =
            progressMin + static_cast<Integer>(std::lround(static_cast<double>(recordNo - 1) * span / total));
        progress(source, percent, cont);
        if (!cont) {
          log += "Terminated by User.\r\n";
          result = false;
          break;
        }
      }
    }
  } catch (...) {
    try {
      if (bookmark && source->BookmarkValid(bookmark)) source->GotoBookmark(bookmark);
    } catch (...) {
    }
    source->FreeBookmark(bookmark);
    source->EnableControls();
    throw;
  }
  if (bookmark && source->BookmarkValid(bookmark)) source->GotoBookmark(bookmark);
  source->FreeBookmark(bookmark);
  source->EnableControls();
  return result;
}
