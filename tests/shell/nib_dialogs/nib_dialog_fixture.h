// A headless screen with a resource file holding a test nib, and a dialog record whose
// handler records the commands it is left with.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "tests/shell/dialogs/dialog_test_support.h"
#include "tests/platform/controls/ui_test_support.h"

namespace nib_test {

// Fields 3 and 4, arrows 5 (0..10), a clickable label 6, check box 7, radios 8..10,
// Cancel 2 and OK 1.
inline const char* kTestNibSource = R"(
resource 'NIBT' 600 "tdlg" {
  nib {
    window "tdlg" {
      class movableModal
      frame 100 80 300 200
      title "Test"
      view editText { id 0 3 frame 20 20 80 16 text "" }
      view editText { id 0 4 frame 20 50 80 16 text "" }
      view littleArrows { id 0 5 frame 106 18 13 22 min 0 max 10 }
      view staticText { id 0 6 command 6 frame 20 80 80 16 text "Label" }
      view checkBox { id 0 7 command 7 frame 20 100 100 18 title "Check" }
      view radioButton { id 0 8 command 8 frame 150 20 100 18 title "One" }
      view radioButton { id 0 9 command 9 frame 150 40 100 18 title "Two" }
      view radioButton { id 0 10 command 10 frame 150 60 100 18 title "Three" }
      view pushButton { id 0 2 command 'not!' frame 120 170 70 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 210 170 70 20 title "OK" default }
    }
  }
}
)";

// Keep base first: HandleTestDialog reads its data pointer as a whole TestDialog, not just the
// NibDialog.
struct TestDialog {
  NibDialog base;
  // Passed to HandleNibDialogEvent; with 0, OK and Cancel reach the handler but the loop goes on.
  int32_t endOnOkCancel = 1;
  UInt32 endOnCommand = 0;  // a command that ends the loop from the dialog's own handler
  // Each command the toolkit leaves unhandled, in arrival order, including OK and Cancel.
  std::vector<UInt32> commands;
};

inline OSStatus HandleTestDialog(EventHandlerCallRef callRef, EventRef event, void* data) {
  TestDialog* d = static_cast<TestDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, d->endOnOkCancel);
  // A paramErr from the toolkit is treated as not handled, so the event still reaches the checks
  // below.
  if (result == paramErr) result = eventNotHandledErr;
  // Only command events the toolkit did not answer are recorded; any other result goes back
  // unchanged.
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 id = d->base.command.commandID;
  d->commands.push_back(id);
  // The default endOnCommand of 0 ends nothing, because a zero command is never matched.
  if (id != 0 && id == d->endOnCommand) {
    d->base.endCommand = id;
    QuitAppModalLoopForWindow(d->base.window);
  }
  // noErr marks every recorded command as handled here.
  return noErr;
}

class NibDialogTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallErrorReportHooks();
    ResetDialogState();
    // Cleared so a dialog left from an earlier test is not stacked under the new one.
    gCurrentNibDialog = nullptr;
    // Program resource files are closed first, so "tdlg" is found only in the test nib.
    classic_dialog_test::CloseProgramResFiles();
    resources = std::make_unique<ui_test::ScopedResources>(kTestNibSource);
  }
  void TearDown() override {
    resources.reset();
    UiTest::TearDown();
  }
  // A created dialog with hooked fields.
  void Create(TestDialog* d) {
    // 77 is the dialog's help topic, which the help test looks for in the opened target.
    ASSERT_EQ(CreateNibDialog("tdlg", &d->base, HandleTestDialog, 77), noErr);
    // Without this call, field writes stay unhooked and fieldCount stays 0.
    NewNibDialogEventUPP(&d->base);
  }
  ControlRef View(const TestDialog& d, int32_t id) {
    ControlRef c = nullptr;
    // The status is ignored: an unknown id leaves c null.
    FindDialogView(d.base.window, id, &c);
    return c;
  }
  Point Where(const TestDialog& d, int32_t id) {
    return ui_test::Global(d.base.window, ui_test::ControlCenter(View(d, id)));
  }
  int32_t Run(TestDialog* d, int32_t focusId, NibDialogIdleProc idle = nullptr) {
    ui_test::ModalGuard guard;
    return RunNibDialogModal(&d->base, focusId, idle);
  }
  std::unique_ptr<ui_test::ScopedResources> resources;
};

}  // namespace nib_test
