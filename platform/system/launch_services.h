// Finding and starting another application by its creator code. On this system a creator
// names the programs that do its work, looked for on PATH in order: 'AMDS' (the MIDI set-up
// application) is a JACK or ALSA patchbay.
#pragma once

#include <string>

#include "platform/memory/mac_types.h"

constexpr OSStatus kLSApplicationNotFoundErr = -10814;

// The path of the first program of the creator found on PATH: noErr, or
// kLSApplicationNotFoundErr when the creator names none or none is installed.
OSStatus LSFindApplicationForInfo(OSType creator, std::string* path);
// Starts the program detached from this one (its output discarded): noErr once it was started,
// a negative errno when no shell could be spawned, kLSApplicationNotFoundErr when the shell failed.
OSStatus LaunchApplication(const std::string& path);
