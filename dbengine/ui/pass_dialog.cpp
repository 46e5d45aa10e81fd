#include "dbengine/ui/pass_dialog.h"

#include <memory>

#include "dbengine/ui/wait_form.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/static_controls.h"

TABSPassDialog::TABSPassDialog(TComponent* owner) : TForm(owner) { RegisterEngineFormClasses(); }

TABSPassDialog::~TABSPassDialog() { DoDestroy(); }

void TABSPassDialog::cbOkClick(TObject*) {
  if (password_ != nullptr) *password_ = static_cast<TEdit*>(FindComponent("Pass"))->GetText();
}

bool ShowPassDialog(AnsiString& password, const AnsiString& databaseName) {
  std::unique_ptr<TABSPassDialog> dialog = NewForm<TABSPassDialog>(Application);
  static_cast<TEdit*>(dialog->FindComponent("Pass"))->SetText("");
  dialog->password_ = &password;
  static_cast<TLabel*>(dialog->FindComponent("lbName"))->SetCaption(databaseName);
  return dialog->ShowModal() == mrOk;
}
