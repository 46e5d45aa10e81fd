#include "dbengine/sql/engine_registration.h"

#include "dbengine/sql/abs_data_set.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/abs_table.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_registration.h"
#include "platform/data/data_source.h"

void RegisterEngineComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDataClasses();
  RegisterClass<TABSSession>("TABSSession")
      .Property("Active", &TABSSession::GetActive, &TABSSession::SetActive, false)
      .Property("AutoSessionName", &TABSSession::GetAutoSessionName, &TABSSession::SetAutoSessionName, false)
      .Field("KeepConnections", &TABSSession::KeepConnections, true)
      // An automatic name is made again at every start.
      .Property("SessionName", &TABSSession::GetSessionName, &TABSSession::SetSessionName)
      .Stored([](TABSSession* s) { return !s->GetAutoSessionName(); })
      .Event("OnStartup", &TABSSession::OnStartup);
  RegisterClass<TABSDatabase>("TABSDatabase")
      .Property("CurrentVersion", &TABSDatabase::GetCurrentVersion, &TABSDatabase::SetCurrentVersion)
      .Property("DatabaseFileName", &TABSDatabase::GetDatabaseFileName, &TABSDatabase::SetDatabaseFileName)
      .Property("DatabaseName", &TABSDatabase::GetDatabaseName, &TABSDatabase::SetDatabaseName)
      .Field("Exclusive", &TABSDatabase::Exclusive, false)
      .Field("Password", &TABSDatabase::Password)
      .Field("ReadOnly", &TABSDatabase::ReadOnly, false)
      .Field("HandleShared", &TABSDatabase::HandleShared, false)
      .Property("KeepConnection", &TABSDatabase::GetKeepConnection, &TABSDatabase::SetKeepConnection, true)
      .Field("MaxConnections", &TABSDatabase::MaxConnections)
      .Field("MultiUser", &TABSDatabase::MultiUser)
      .Property("SessionName", &TABSDatabase::GetSessionName, &TABSDatabase::SetSessionName)
      .Field("SilentMode", &TABSDatabase::SilentMode, false)
      .Field("DisableTempFiles", &TABSDatabase::DisableTempFiles, false)
      .Property("Connected", &TABSDatabase::GetConnected, &TABSDatabase::SetConnected, false)
      .Event("OnPassword", &TABSDatabase::OnPassword)
      .Event("BeforeRepair", &TABSDatabase::BeforeRepair)
      .Event("AfterRepair", &TABSDatabase::AfterRepair)
      .Event("OnRepairProgress", &TABSDatabase::OnRepairProgress)
      .Event("OnNeedRepair", &TABSDatabase::OnNeedRepair)
      .Event("BeforeCompact", &TABSDatabase::BeforeCompact)
      .Event("OnCompactProgress", &TABSDatabase::OnCompactProgress)
      .Event("AfterCompact", &TABSDatabase::AfterCompact)
      .Event("BeforeChangePassword", &TABSDatabase::BeforeChangePassword)
      .Event("OnChangePasswordProgress", &TABSDatabase::OnChangePasswordProgress)
      .Event("AfterChangePassword", &TABSDatabase::AfterChangePassword)
      .Event("BeforeChangeDatabaseSettings", &TABSDatabase::BeforeChangeDatabaseSettings)
      .Event("OnChangeDatabaseSettingsProgress", &TABSDatabase::OnChangeDatabaseSettingsProgress)
      .Event("AfterChangeDatabaseSettings", &TABSDatabase::AfterChangeDatabaseSettings);
  RegisterClass<TABSDataSet>("TABSDataSet")
      .Property("CurrentVersion", &TABSDataSet::GetCurrentVersion, &TABSDataSet::SetCurrentVersion)
      .Property("DatabaseName", &TABSDataSet::GetDatabaseName, &TABSDataSet::SetDatabaseName)
      .Property("SessionName", &TABSDataSet::GetSessionName, &TABSDataSet::SetSessionName)
      .Property("InMemory", &TABSDataSet::GetInMemory, &TABSDataSet::SetInMemory)
      .Property("ReadOnly", &TABSDataSet::GetReadOnly, &TABSDataSet::SetReadOnly)
      .Event("OnUpdateRecord", &TABSDataSet::OnUpdateRecord);
  RegisterClass<TABSExportToSqlOptions>("TABSExportToSqlOptions")
      .Field("Structure", &TABSExportToSqlOptions::Structure, true)
      .Field("AddDropTable", &TABSExportToSqlOptions::AddDropTable, true)
      .Field("BlobSettings", &TABSExportToSqlOptions::BlobSettings, false)
      .Field("Data", &TABSExportToSqlOptions::Data, false)
      .Field("FieldNamesInInserts", &TABSExportToSqlOptions::FieldNamesInInserts, false);
  RegisterClass<TABSTable>("TABSTable")
      .Object("ExportToSqlOptions", [](TABSTable* t) { return &t->ExportToSqlOptions(); })
      .Property("StoreDefs", &TABSTable::GetStoreDefs, &TABSTable::SetStoreDefs, false)
      // Definitions are kept in the layout only when StoreDefs asks for them.
      .Collection("IndexDefs", [](TABSTable* t) -> TCollection* { return t->IndexDefs(); })
      .Stored([](TABSTable* t) { return t->GetStoreDefs() && t->IndexDefs()->Count() > 0; })
      .Collection("FieldDefs", [](TABSTable* t) -> TCollection* { return t->FieldDefs(); })
      .Stored([](TABSTable* t) { return t->GetStoreDefs() && t->FieldDefs()->Count() > 0; })
      .Property("IndexFieldNames", &TABSTable::GetIndexFieldNames, &TABSTable::SetIndexFieldNames)
      .Property("IndexName", &TABSTable::GetIndexName, &TABSTable::SetIndexName)
      .Property("TableName", &TABSTable::GetTableName, &TABSTable::SetTableName)
      .Property("Exclusive", &TABSTable::GetExclusive, &TABSTable::SetExclusive, false)
      .Property("MasterFields", &TABSTable::GetMasterFields, &TABSTable::SetMasterFields)
      .Property("MasterSource", &TABSTable::GetMasterSource, &TABSTable::SetMasterSource)
      .Event("BeforeCopy", &TABSTable::BeforeCopy)
      .Event("AfterCopy", &TABSTable::AfterCopy)
      .Event("BeforeImport", &TABSTable::BeforeImport)
      .Event("AfterImport", &TABSTable::AfterImport)
      .Event("BeforeExport", &TABSTable::BeforeExport)
      .Event("AfterExport", &TABSTable::AfterExport)
      .Event("BeforeRestructure", &TABSTable::BeforeRestructure)
      .Event("AfterRestructure", &TABSTable::AfterRestructure)
      .Event("BeforeBatchMove", &TABSTable::BeforeBatchMove)
      .Event("AfterBatchMove", &TABSTable::AfterBatchMove)
      .Event("OnCopyProgress", &TABSTable::OnCopyProgress)
      .Event("OnImportProgress", &TABSTable::OnImportProgress)
      .Event("OnExportProgress", &TABSTable::OnExportProgress)
      .Event("OnRestructureProgress", &TABSTable::OnRestructureProgress)
      .Event("OnBatchMoveProgress", &TABSTable::OnBatchMoveProgress);
  RegisterClass<TABSQuery>("TABSQuery")
      .Property("DataSource", &TABSQuery::GetDataSource, &TABSQuery::SetDataSource)
      .Property("ParamCheck", &TABSQuery::GetParamCheck, &TABSQuery::SetParamCheck, true)
      .Property("RequestLive", &TABSQuery::GetRequestLive, &TABSQuery::SetRequestLive, false)
      .Strings("SQL", &TABSQuery::GetSQL);
}
