// Driving a nib dialog's modal loop from a test: a script runs once on the dialog's window
// when the loop is up (it posts clicks and keys), or steps run one by one on the dialog in
// front; a guard ends a loop that never finishes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/param_text.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "tests/platform/controls/ui_test_support.h"

namespace ui_test {

// Runs opener (which runs the dialog modally) with script posted to the dialog once its
// window is up; answers what opener answers.
template <typename Opener>
auto RunNibDialogScript(Opener opener, void (*script)(WindowRef)) {
  static void (*pending)(WindowRef);
  pending = script;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(
      GetMainEventLoop(), 0.01, 0.01,
      [](EventLoopTimerRef, void*) {
        if (!pending || !gCurrentNibDialog) return;
        pending(gCurrentNibDialog->window);
        pending = nullptr;
      },
      nullptr, &timer);
  struct TimerRemover {
    EventLoopTimerRef timer;
    ~TimerRemover() { RemoveEventLoopTimer(timer); }
  } remover{timer};
  ModalGuard guard;
  return opener();
}

// A click in the middle of the dialog's view id.
inline void ClickDialogView(WindowRef w, int32_t id) {
  ControlRef c = nullptr;
  ASSERT_EQ(FindDialogView(w, id, &c), noErr) << id;
  PostClick(Global(w, ControlCenter(c)));
}

}  // namespace ui_test

// Steps on the current nib dialog, one per timer tick. A step runs only once the input the
// steps before posted has been handled, since a posted click is handled at the loop's pace
// and not by the next tick; a step made with When waits (tick after tick) until its condition
// holds, and the step after one made with Switch waits until another dialog is in front.
namespace nib_steps {

using Step = std::function<void(WindowRef)>;

inline size_t gNextStep = 0;
inline std::vector<Step>* gSteps = nullptr;
inline WindowRef gLeaving = nullptr;

// Runs call while the steps act on the dialog it opens; every step must have run.
template <typename Call>
void RunWithSteps(std::vector<Step> steps, Call call) {
  gSteps = &steps;
  gNextStep = 0;
  gLeaving = nullptr;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(
      GetMainEventLoop(), 0.02, 0.02,
      [](EventLoopTimerRef, void*) {
        if (!gCurrentNibDialog || gNextStep >= gSteps->size() || !ui_test::PostedInputHandled()) return;
        if (gLeaving == gCurrentNibDialog->window) return;
        gLeaving = nullptr;
        (*gSteps)[gNextStep++](gCurrentNibDialog->window);
      },
      nullptr, &timer);
  {
    ui_test::ModalGuard guard;
    call();
  }
  RemoveEventLoopTimer(timer);
  EXPECT_EQ(steps.size(), gNextStep) << "the dialog closed before every step ran";
  gSteps = nullptr;
}

inline Step When(std::function<bool(WindowRef)> ready, Step step) {
  return [ready, step](WindowRef w) {
    if (ready(w)) step(w);
    else --gNextStep;
  };
}

inline Step Press(int32_t id) {
  return [id](WindowRef w) { ui_test::ClickDialogView(w, id); };
}

// Presses a button that opens a nested dialog or closes this one.
inline Step Switch(int32_t id) {
  return [id](WindowRef w) {
    ui_test::ClickDialogView(w, id);
    gLeaving = w;
  };
}

// Puts a number or a text in field id, as typed.
inline Step Type(int32_t id, int32_t n) {
  return [id, n](WindowRef w) { SetDialogNumber(w, n, id); };
}
inline Step Type(int32_t id, const char* text) {
  return [id, text](WindowRef w) {
    Str255 p;
    CopyCStringToPascal(text, p);
    SetDialogText(w, p, id);
  };
}

// Sets the value of view id: a box, a radio group or a pop-up's item.
inline Step Set(int32_t id, int32_t value) {
  return [id, value](WindowRef w) { SetDialogViewValue(w, id, value); };
}

constexpr int32_t kOk = 1;
constexpr int32_t kCancel = 2;

// What OK did with a text typed into field id: the alerts shown, the first one's text, and
// whether the dialog was in front again with that field the focus item.
struct Refusal {
  int32_t alerts = 0;
  std::string said;
  bool refocused = false;
};

// The text put in the field, OK pressed; once an alert was asked for its text is kept and the
// alert, when it came up as a window, answered; once the dialog is in front again its focus is
// looked at and it is cancelled. A value that is taken closes the dialog before the alert step
// (steps not run).
inline std::vector<Step> RefusalSteps(int32_t id, const char* text, Refusal* out) {
  auto before = std::make_shared<int32_t>(0);
  auto set = [before, id, text](WindowRef w) {
    *before = CountAlertsShown();
    Type(id, text)(w);
  };
  return {set, Press(kOk),
          When([before](WindowRef) { return CountAlertsShown() > *before; },
               [out](WindowRef w) {
                 out->said = ui_test::FromPString(GetParamText(0));
                 if (FrontWindow() != w) ui_test::PostKey(kVK_Return, kReturnCharCode);
               }),
          When([](WindowRef w) { return FrontWindow() == w; },
               [before, id, out](WindowRef w) {
                 out->alerts = CountAlertsShown() - *before;
                 out->refocused = gDialogFocusItem == uint32_t(id);
                 ui_test::ClickDialogView(w, kCancel);
               })};
}

}  // namespace nib_steps
