#include "platform/ui/controls/standard_classes.h"

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/mask_edit.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/month_calendar.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/controls/status_bar.h"
#include "platform/ui/graphics/picture.h"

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
