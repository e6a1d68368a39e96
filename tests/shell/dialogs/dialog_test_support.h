// The classic dialog tests: a headless screen, the application's dialog and alert resources
// compiled from their source, and input posted once a dialog is up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/resource_manager.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/param_text.h"
#include "base/app_state.h"
#include "base/resource_files.h"
#include "song/model/key_codes.h"
#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/utility/program_res_files.h"

namespace classic_dialog_test {

// Runs the steps from the event loop, one at a time, while the front window is a dialog
// (the modal loop of the code under test is then waiting for input) and the input of the
// step before has been taken from the queue.
class WhenDialogUp {
 public:
  using Step = std::function<void(DialogRef)>;
  explicit WhenDialogUp(Step step) : WhenDialogUp(std::vector<Step>{std::move(step)}) {}
  explicit WhenDialogUp(std::vector<Step> steps) : steps_(std::move(steps)) {
    InstallEventLoopTimer(GetMainEventLoop(), 0.02, 0.02, Fire, this, &timer_);
  }
  ~WhenDialogUp() { RemoveEventLoopTimer(timer_); }
  WhenDialogUp(const WhenDialogUp&) = delete;
  WhenDialogUp& operator=(const WhenDialogUp&) = delete;
  bool ran() const { return next_ == steps_.size(); }
  // A step that waits, tick after tick, until ready holds for the dialog in front.
  static Step When(std::function<bool(DialogRef)> ready, Step step) {
    return [ready, step](DialogRef d) {
      if (ready(d)) step(d);
      else --running_->next_;
    };
  }

 private:
  static void Fire(EventLoopTimerRef, void* data) {
    auto* self = static_cast<WhenDialogUp*>(data);
    DialogRef dialog = GetDialogFromWindow(FrontNonFloatingWindow());
    if (self->ran() || !dialog || !ui_test::PostedInputHandled()) return;
    running_ = self;
    self->steps_[self->next_++](dialog);
  }
  static inline WhenDialogUp* running_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  EventLoopTimerRef timer_ = nullptr;
};

inline Rect ItemRect(DialogRef dialog, DialogItemIndex item) {
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r;
  GetDialogItem(dialog, item, &type, &handle, &r);
  return r;
}

inline std::string ItemText(DialogRef dialog, DialogItemIndex item) {
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r;
  GetDialogItem(dialog, item, &type, &handle, &r);
  Str255 text;
  GetDialogItemText(handle, text);
  return ui_test::FromPString(text);
}

// The item texts of the current dialog's pop-up item, in order.
inline std::vector<std::string> PopUpItems(DialogItemIndex item) {
  std::vector<std::string> texts;
  ControlRef control = GetCurrentDialogControl(int16_t(item));
  MenuRef menu = control ? GetControlPopupMenuHandle(control) : nullptr;
  for (int32_t k = 1; menu && k <= CountMenuItems(menu); ++k) {
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(k), text);
    texts.push_back(ui_test::FromPString(text));
  }
  return texts;
}

inline void ClickItem(DialogRef dialog, DialogItemIndex item) {
  ui_test::PostClick(ui_test::Global(GetDialogWindow(dialog), ui_test::Center(ItemRect(dialog, item))));
}

inline void PostReturn() { ui_test::PostKey(kVK_Return, kReturnCharCode); }
inline void PostEscape() { ui_test::PostKey(kVK_Escape, kEscapeCharCode); }

// Selects the whole text of an edit item and types over it (an empty text: Backspace).
inline void TypeInto(DialogRef dialog, DialogItemIndex item, const std::string& text) {
  SelectDialogItemText(dialog, item, 0, 32767);
  if (text.empty()) ui_test::PostKey(kVK_Delete, kBackspaceCharCode);
  else ui_test::PostText(text);
}

// What OK did with a text typed into an item: the alerts shown, the first one's text, and
// whether the dialog came back in front with that item focused.
struct Refusal {
  int32_t alerts = 0;
  std::string said;
  bool refocused = false;
};

// Steps on a dialog in front: the text typed into the item, OK pressed (Return); once an alert
// was asked for its text is kept and the alert, when it came up as a window, answered; once the
// dialog is in front again its focus is looked at and it is cancelled (Escape). A value that
// is taken closes the dialog before the alert step, which the caller sees as steps not run.
inline std::vector<WhenDialogUp::Step> RefusalSteps(DialogItemIndex item, const std::string& text, Refusal* out) {
  auto dialog = std::make_shared<DialogRef>();
  auto before = std::make_shared<int32_t>(0);
  return {[=](DialogRef d) {
            *dialog = d;
            *before = CountAlertsShown();
            TypeInto(d, item, text);
          },
          [](DialogRef) { PostReturn(); },
          WhenDialogUp::When([=](DialogRef) { return CountAlertsShown() > *before; },
                             [=](DialogRef d) {
                               out->said = ui_test::FromPString(GetParamText(0));
                               if (d != *dialog) PostReturn();
                             }),
          WhenDialogUp::When([=](DialogRef d) { return d == *dialog; },
                             [=](DialogRef d) {
                               out->alerts = CountAlertsShown() - *before;
                               out->refocused = GetDialogKeyboardFocusItem(d) == item;
                               PostEscape();
                             })};
}

using zarin_test::CloseProgramResFiles;

class DialogTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The program's state word as at start (no appearance theme, drawing not held back),
    // whatever a case that ran the program left in it.
    gAppState[1] = 0;
    gKeySpellingFlags = 0;  // major: the minor spelling follows a key an earlier case left
    InstallErrorReportHooks();
    ResetDialogState();
    CloseProgramResFiles();
    resources_ = std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_DIALOGS_SOURCE));
  }
  void TearDown() override {
    resources_.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<ui_test::ScopedResources> resources_;
};

}  // namespace classic_dialog_test
