#include "app/rule_store.h"

#include "app/app_utils.h"
#include "app/rule_editor.h"

const char* const FilterNames[8] = {"名称白名单", "名称黑名单", "邮址白名单", "邮址黑名单",
                                    "传真白名单", "传真黑名单", "手机白名单", "手机黑名单"};
const char* const RuleKindNames[4] = {"存在", "开头", "结尾", "匹配"};

std::function<void(TFilterRules& list, Byte filterKind, bool loadOnly)> LoadRulesHook;

void LoadRules(TFilterRules& list, Byte filterKind, bool loadOnly) {
  if (LoadRulesHook) LoadRulesHook(list, filterKind, loadOnly);
}

bool RulesMatch(const TFilterRules& rules, std::string_view text) {
  for (const TFilterRule& rule : rules) {
    if (MatchText(rule.Text, text, rule.RuleKind, false, false)) return true;
  }
  return false;
}

void RuleStoreStartup() { LoadRulesHook = &TfmSetFR::LoadRules; }

void RuleStoreShutdown() { LoadRulesHook = nullptr; }
