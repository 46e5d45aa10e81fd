// The cancellable task's published settings travel through a layout: PopOnOver, TotalParts
// and DoTitle are written when not at their defaults and read back; Terminated, which only
// reports the window's cancel flag, is never written.
#include "platform/classes/testing/published_properties.h"

#include <gtest/gtest.h>

#include "app/play_progress.h"
#include "app/progress_form.h"

namespace {

TEST(PlayProgressPublished, SettingsRoundTripThroughALayout) {
  RegisterAppControlClasses();
  ExpectRegistered("TPlayProgress", {"PopOnOver", "Terminated", "TotalParts", "DoTitle"});

  TPlayProgress fresh("");
  fresh.SetName("Task");
  const TLayoutObject atDefaults = ParseLayout(ComponentToLayout(&fresh), "fresh");
  for (const char* name : {"PopOnOver", "Terminated", "TotalParts", "DoTitle"})
    EXPECT_EQ(published_detail::FindWritten(atDefaults.Properties, name), nullptr) << name;

  TPlayProgress task("导出");
  task.SetName("Task");
  task.SetPopOnOver(false);
  task.SetTotalParts(50);
  const AnsiString written = ComponentToLayout(&task);
  EXPECT_EQ(published_detail::FindWritten(ParseLayout(written, "task").Properties, "Terminated"), nullptr) << written;
  TPlayProgress copy("");
  TReader reader(written, "task");
  reader.ReadRootComponent(&copy);
  EXPECT_FALSE(copy.GetPopOnOver());
  EXPECT_EQ(copy.GetTotalParts(), 50);
  EXPECT_EQ(copy.GetDoTitle(), "导出");
  EXPECT_EQ(ComponentToLayout(&copy), written);
}

}  // namespace
