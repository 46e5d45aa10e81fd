// The dialog service of the Qt backend: message boxes and message dialogs as windows of our
// own layer (native/message_box.h), the open, save and folder dialogs as QFileDialog. Text crosses over as UTF-16 (GBK is
// converted here, at the edge).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/window/dialog_service.h"

// A dialog service that shows Qt's dialogs.
std::unique_ptr<DialogService> CreateQtDialogService();
// Installs CreateQtDialogService() as the dialog service (the Qt application is made when
// there is none).
void InstallQtDialogs();

// The name filters of a classic filter ("Text files|*.txt;*.log|All|*.*") in Qt's form
// ("Text files (*.txt *.log)" per entry), in order; an entry without masks gets "*".
std::u16string ClassicFilterToQt(const AnsiString& filter);
