// The application object: exception reports, the end of the message loop and calls
// synchronised from worker threads. (Terminate cannot be undone, so these run in a
// program of their own.)
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/rtl/thread.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/dialog_service.h"

using namespace uitest;

namespace {

class ApplicationTest : public UiTest {
 protected:
  void TearDown() override {
    Application->OnIdle = nullptr;
    InstallDialogService(nullptr);
    UiTest::TearDown();
  }
};

TEST_F(ApplicationTest, HandleExceptionReportsThroughTheDialogServiceAndAbortStaysSilent) {
  auto dialogs = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* script = dialogs.get();
  InstallDialogService(std::move(dialogs));
  script->AnswerMessage(IDOK);
  Application->SetTitle("Vorlix");
  try {
    throw EConvertError("'x' is not a valid integer value");
  } catch (...) {
    Application->HandleException(Application);
  }
  try {
    Abort();
  } catch (...) {
    Application->HandleException(Application);
  }
  ASSERT_EQ(script->Requests().size(), 1u);
  EXPECT_EQ(script->Requests()[0].Text, "'x' is not a valid integer value.");
  EXPECT_EQ(script->Requests()[0].Caption, "Vorlix");
  EXPECT_EQ(script->Requests()[0].Type, MB_OK | MB_ICONSTOP);
}

// A worker hands a call to the GUI thread; the message loop runs it.
class TWorker : public TThread {
 public:
  explicit TWorker(std::atomic<int>* ran) : ran_(ran) {}
  ~TWorker() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {
    Synchronize([this] { ran_->store(GetCurrentThreadId() == MainThreadID ? 1 : -1); });
  }

 private:
  std::atomic<int>* ran_;
};

TEST_F(ApplicationTest, MessageLoopRunsCallsSynchronisedFromWorkers) {
  Application->Initialize();
  std::atomic<int> ran{0};
  TWorker worker(&ran);
  worker.Start();
  while (ran.load() == 0) Application->ProcessMessages();
  EXPECT_EQ(ran.load(), 1) << "ran on the GUI thread";
}

// Last: the application stays terminated.
TEST_F(ApplicationTest, RunEndsWhenTheMainFormClosesAlsoFromInsideAModalLoop) {
  TForm* main = Application->CreateForm<TForm>();
  TForm* second = Application->CreateForm<TForm>();
  EXPECT_EQ(Application->GetMainForm(), main);
  int rounds = 0;
  TModalResult modal = -1;
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;
    if (++rounds == 1) {
      modal = second->ShowModal();  // its loop idles here again
    } else if (rounds == 2) {
      EXPECT_TRUE(main->GetVisible());
      main->Close();  // the main form closing ends the application
    }
  };
  Application->Run();
  EXPECT_TRUE(Application->GetTerminated());
  EXPECT_EQ(modal, mrCancel) << "the modal loop ended with the application";
  EXPECT_EQ(rounds, 2);
  DoneApplication();
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_EQ(Application->GetMainForm(), nullptr);
}

}  // namespace
