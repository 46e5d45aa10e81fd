// The rule store: the rules of the eight filters, kept in the database file "Param.Dat" in
// the program directory, table FilterRule, made on first use by exactly
//
//   CREATE TABLE FilterRule (\r\n
//   FilterKind integer Default 0,RuleKind integer Default 0,\r\n
//   Text VARCHAR(20)\r\n
//   );
//
// FilterKind indexes FilterNames, RuleKind indexes RuleKindNames. The table has no key and
// no index; rules come in the order the engine returns the rows. Each load opens the file,
// reads (or lets the user edit) the rows of one filter and closes it again: nothing stays
// open between calls.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

// The names of the eight filters, indexed by FilterKind; also their settings keys and the
// suffix of the rule editor's caption.
extern const char* const FilterNames[8];
// The names of the rule kinds, indexed by RuleKind (any other kind behaves as kind 0).
extern const char* const RuleKindNames[4];

// One rule of a filter.
struct TFilterRule {
  AnsiString Text;    // the rule text
  Byte RuleKind = 0;  // the MatchText kind: the low 8 bits of the stored RuleKind
};
// The rules of one filter, in the rule store's row order.
using TFilterRules = std::vector<TFilterRule>;

// Whether a rule of rules matches text (MatchText, an empty rule matching nothing, letter
// case ignored); false for no rules. The first match ends the test.
bool RulesMatch(const TFilterRules& rules, std::string_view text);

// Fills list with the rules of filter filterKind (0 to 7), or (loadOnly false) shows the
// rule editor first and fills it only when the user confirms with OK. A store that cannot
// be opened says "初始化参数失败!" with the reason and leaves list as it was. A stored
// rule kind that is not a number raises, once the file is closed again.
// Goes to LoadRulesHook; without one (before RuleStoreStartup) the list is left as it is.
void LoadRules(TFilterRules& list, Byte filterKind, bool loadOnly);
extern std::function<void(TFilterRules& list, Byte filterKind, bool loadOnly)> LoadRulesHook;

// Installs the store of "Param.Dat" as LoadRulesHook. REQUIRES: the database engine and
// the grid library have started; RuleStoreShutdown runs before they end.
void RuleStoreStartup();
void RuleStoreShutdown();
