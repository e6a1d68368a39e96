// A component's identity and its examination: the plug-in of a URI is opened and initialised
// here as the program would open and initialise it, so that a plug-in whose code is missing,
// that crashes or hangs while it is made is found out in a process of its own.
#include <unistd.h>

#include <string>

#include "platform/audiounit/audio_unit.h"
#include "platform/audiounit/audio_unit_component_table.h"
#include "platform/audiounit/audio_unit_instance.h"
#include "platform/audiounit/lv2_world.h"

OSErr GetComponentIdentity(Component component, std::string* identity, std::string* codePath) {
  const Lv2Component* c = Lv2ComponentFor(component);
  if (c == nullptr) return invalidComponentID;
  *identity = c->uri;
  *codePath = c->codePath;
  return noErr;
}

namespace {
constexpr UInt32 kExaminationFrames = 1024;
}  // namespace

bool ExamineComponentHere(const char* identity, std::string* reason) {
  const LilvPlugin* plugin = Lv2PluginForUri(identity);
  if (plugin == nullptr) {
    *reason = "it is no longer installed";
    return false;
  }
  std::string code = Lv2PluginCodePath(plugin);
  if (code.empty()) {
    *reason = "its description names no code file";
    return false;
  }
  if (access(code.c_str(), R_OK) != 0) {
    *reason = "its code file " + code + " is missing";
    return false;
  }
  AudioUnit unit = 0;
  if (OpenLv2Unit(0, plugin, identity, &unit, reason) != noErr) return false;
  // Started at a block length the engine uses (a power of two, as some plug-ins require), not
  // the unit's own default.
  UInt32 frames = kExaminationFrames;
  AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, sizeof frames);
  bool made = AudioUnitInitialize(unit) == noErr;
  if (!made) *reason = "it could not be started (its code made no instance)";
  CloseAudioUnitInstance(unit);
  return made;
}
