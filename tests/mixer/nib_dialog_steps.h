// Driving a nib dialog that a call opens: the steps run one per timer tick while a nib dialog
// is current; a step made with When waits (tick after tick) until its condition holds, since
// a posted click is handled at the loop's pace and not by the next tick.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/events/carbon_events.h"
#include "shell/dialogs/nib_dialog.h"
#include "shell/dialogs/nib_dialog_views.h"
#include "tests/platform/controls/ui_test_support.h"

namespace nib_steps {

using Step = std::function<void(WindowRef)>;

inline size_t gNextStep = 0;
inline std::vector<Step>* gSteps = nullptr;

// Runs call while the steps act on the dialog it opens; every step must have run.
template <typename Call>
void RunWithSteps(std::vector<Step> steps, Call call) {
  gSteps = &steps;
  gNextStep = 0;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(
      GetMainEventLoop(), 0.02, 0.02,
      [](EventLoopTimerRef, void*) {
        if (!gCurrentNibDialog || gNextStep >= gSteps->size()) return;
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
  return [id](WindowRef w) {
    ControlRef c = nullptr;
    ASSERT_EQ(FindDialogView(w, id, &c), noErr) << id;
    ui_test::PostClick(ui_test::Global(w, ui_test::ControlCenter(c)));
  };
}

constexpr int32_t kOk = 1;
constexpr int32_t kCancel = 2;

}  // namespace nib_steps
