#include "platform/ui/standard_classes.h"

#include "platform/ui/comctrls_listview.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/menus.h"
#include "platform/ui/monthcal_control.h"
#include "platform/ui/picture.h"
#include "platform/ui/progress_control.h"
#include "platform/ui/scrollbar_control.h"
#include "platform/ui/static_controls.h"
#include "platform/ui/statusbar_control.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_edit.h"
#include "platform/ui/stdctrls_lists.h"

void RegisterStandardClasses() {
  static const bool done = [] {
    // Base classes first: a class's registered parent must exist before it.
    RegisterUiClasses();
    RegisterGraphicsClasses();
    RegisterStaticClasses();
    RegisterButtonClasses();
    RegisterEditClasses();
    RegisterMaskEditClasses();
    RegisterListControlClasses();
    RegisterListViewClasses();
    RegisterScrollBarClasses();
    RegisterProgressClasses();
    RegisterStatusBarClasses();
    RegisterMonthCalClasses();
    RegisterMenuClasses();
    RegisterDialogClasses();
    return true;
  }();
  (void)done;
}
