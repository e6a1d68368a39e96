#include "performance/remote/remote_control.h"

#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_feedback.h"
#include "performance/remote/remote_files.h"
#include "performance/remote/remote_matching.h"
#include "performance/remote/remote_window.h"
#include "sequencer/midi/midi_input.h"

void InstallRemoteControl() {
  InstallRemoteMatching();
  InstallRemoteActions();
  InstallRemoteWindow();
}

void StartRemoteControl() { LoadRemotePreferences(true); }

void QuitRemoteControl() {
  SetRemoteQuitting(true);
  RunRemoteIdle();
  LoadRemotePreferences(false);
  gRemoteMidiHandler = nullptr;
  DisposeRemoteLists();
}
