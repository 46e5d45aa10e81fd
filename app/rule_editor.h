// The rule editor (TfmSetFR): the window that every load of the rule store builds, shown
// or not. It owns the connection to "Param.Dat" (a transaction open while it lives), the
// live query of one filter's rows and, when shown, the data source that binds the grid,
// the rule kind box, the text edit and the navigator to that query. OK commits what the
// user changed and reloads the rules; Cancel or the title bar's close rolls it all back.
#pragma once

#include "app/rule_store.h"
#include "platform/ui/controls/forms.h"

class TABSDatabase;
class TABSQuery;
class TDataSet;
class TDataSource;

class TfmSetFR : public TForm {
 public:
  explicit TfmSetFR(TComponent* owner);
  ~TfmSetFR() override;

  // The store's load: a window owned by the application, opened on filter filterKind,
  // copying its rows into list (loadOnly) or showing the editor first (then list changes
  // only on OK). The window, and with it the connection, is freed on every way out.
  static void LoadRules(TFilterRules& list, Byte filterKind, bool loadOnly);

  Byte GetFilterKind() const { return filterKind_; }
  void SetFilterKind(Byte kind) { filterKind_ = kind; }
  // The list CopyRules fills. REQUIRES: it outlives the window.
  void SetRules(TFilterRules* rules) { rules_ = rules; }

  // OpenRuleDatabase then OpenRuleQuery; a failure says "初始化参数失败!\r\n" with its
  // message under "提示" and answers false.
  bool OpenRuleStore();
  // Connects to AppDirectory() + "Param.Dat" (created when missing) under the database name
  // "DB" + the tick count, creates FilterRule when missing and starts a transaction.
  void OpenRuleDatabase();
  // Opens the live query of the filter's rows. REQUIRES: OpenRuleDatabase succeeded.
  void OpenRuleQuery();
  // The query's new-record event: a new row belongs to the filter being edited.
  void NewRuleRecord(TDataSet* dataSet);
  // Replaces the rules of the list by the query's rows. A rule kind that is not a number
  // raises and leaves the list as it was.
  void CopyRules();
  // Binds the controls to the query: the two columns "条件" and "内容", the rule kind
  // names over the keys "0" to "3" in the grid and the box, whole-row selection.
  void BuildRuleEditor();
  // The look of rules that cannot be changed (a store another program holds or this process
  // may not write): the grid's cells grey as the read-only controls beside it, the focused
  // current rule in a muted highlight. REQUIRES: BuildRuleEditor ran.
  void ShowRulesReadOnly();

  // With OK, a row still being edited is posted and the transaction committed with flushing;
  // a refused post or commit is reported in the engine's words and keeps the window open.
  bool CloseQuery() override;
  // Commits the editor's transaction; on failure says why and answers false, with the
  // editor showing what it can still store (the changes, when the commit was refused before
  // writing; else the rules in the file, in a new transaction).
  bool CommitRules();

  TABSDatabase* GetDatabase() const { return database_; }
  TABSQuery* GetQuery() const { return query_; }

 private:
  template <class T>
  T* Find(const char* name);

  TABSDatabase* database_ = nullptr;  // the connection; owned as a component
  TABSQuery* query_ = nullptr;        // the filter's live rows; owned as a component
  TDataSource* source_ = nullptr;     // the controls' source; owned as a component
  Byte filterKind_ = 0;               // the filter edited, FilterNames' index
  TFilterRules* rules_ = nullptr;     // the list CopyRules fills; not owned
};
