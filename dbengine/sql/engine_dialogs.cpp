#include "dbengine/sql/engine_dialogs.h"

namespace {
TABSDialogHandler& Handler() {
  static TABSDialogHandler handler;
  return handler;
}
}  // namespace

TABSDialogHandler SetEngineDialogHandler(TABSDialogHandler handler) {
  TABSDialogHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

bool ShowEngineDialog(TABSDialogKind kind, const AnsiString& text) {
  return Handler() ? Handler()(kind, text) : false;
}
