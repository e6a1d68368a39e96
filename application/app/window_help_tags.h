// The help tags of the program's windows: one content procedure for all of them, which asks
// the provider of the window's kind.
#pragma once

#include "platform/windows/help_tags.h"

constexpr int16_t kSongListHelpStrings = 193;

// The content procedure: on a supply request for a program window, while "Show Help Tags" is
// on and the idle flag is clear, fills the tag through the provider of the window's kind,
// with the point in the window's local coordinates.
OSStatus ProvideWindowHelpTag(Point globalMouse, WindowRef window, SInt16 request, SInt16* provided,
                              HMHelpContentPtr tag);
// Installs ProvideWindowHelpTag on a window.
OSStatus InstallHelpTagCallback(WindowRef window);
// Installs it on the main editor, counter, track, event list and mixer windows that exist; a
// failure is reported.
void InstallStartupHelpTags();
