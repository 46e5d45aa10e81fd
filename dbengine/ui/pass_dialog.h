// TABSPassDialog: the prompt for a database password ("Database authentication"): the
// database's name above a password edit that shows "*" for each character, OK and Cancel.
#pragma once

#include "platform/ui/controls/forms.h"

class TABSPassDialog : public TForm {
 public:
  explicit TABSPassDialog(TComponent* owner);
  ~TABSPassDialog() override;

  // OK: the typed text becomes the password the dialog works for.
  void cbOkClick(TObject* sender);

 private:
  friend bool ShowPassDialog(AnsiString& password, const AnsiString& databaseName);
  AnsiString* password_ = nullptr;  // the password the dialog works for
};

// Shows the dialog modally with databaseName above an empty edit. True when the user
// confirmed with OK, password then holding the typed text (possibly empty); Cancel or
// closing the window leaves password as it was.
bool ShowPassDialog(AnsiString& password, const AnsiString& databaseName);
