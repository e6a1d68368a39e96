#include "tests/plugins/instances/fake_effect.h"

#include <cstring>

#include "plugins/host/vst_dispatch.h"

FakeEffect* gFakeEntryEffect = nullptr;
uint32_t gFakeEntryCurrentInstance = 0;
bool gFakeEntryAsksIdle = false;

#include "platform/resources/resource_manager.h"
#include "base/app_state.h"

namespace {

// Process calls leave the buffers untouched.
void ProcessNothing(AEffect*, float**, float**, VstInt32) {}

VstIntPtr FakeDispatcher(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr,
                         float opt) {
  // Finds its FakeEffect through effect->user, set in the constructor. Every call is recorded
  // before any answer, so the order of calls answered with 0 is visible too.
  auto* fake = static_cast<FakeEffect*>(effect->user);
  fake->calls.push_back({opcode, value, opt, gOpeningPlugin});
  if (opcode == kEffGetVstVersion) return fake->vstVersion;
  // A rect is handed out only when ptr is given and right is above 0; a zero rect answers 0, as if
  // there were no editor size.
  if (opcode == kEffEditGetRect && ptr != nullptr && fake->editorRect.right > 0) {
    *static_cast<ERect**>(ptr) = &fake->editorRect;
    return 1;
  }
  // Snapshots gAppState[5] and CurResFile at the moment of the editor calls, so tests can check
  // what the host had set during them.
  if (opcode == kEffEditMouse) fake->appStateDuringMouse = gAppState[5];
  if (opcode == kEffEditOpen || opcode == kEffEditMouse || opcode == kEffEditGetRect)
    fake->resourceFileDuringEditor = CurResFile();
  // canDo is answered only for the two MIDI strings; any other string or opcode returns 0.
  if (opcode == kEffCanDo && ptr != nullptr) {
    if (std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0)
      return fake->receivesMidi;
    if (std::strcmp(static_cast<const char*>(ptr), "sendVstMidiEvent") == 0) return fake->sendsMidi;
  }
  return 0;
}

}  // namespace

// Three parameters, two programs and only the replacing flag unless a test changes them. Because
// user holds this, the FakeEffect must not move while a host uses its effect.
FakeEffect::FakeEffect(VstInt32 inputs, VstInt32 outputs, VstInt32 id) {
  effect.magic = kEffectMagic;
  effect.dispatcher = FakeDispatcher;
  effect.process = ProcessNothing;
  effect.processReplacing = ProcessNothing;
  effect.numInputs = inputs;
  effect.numOutputs = outputs;
  effect.numParams = 3;
  effect.numPrograms = 2;
  effect.flags = kEffFlagsCanReplacing;
  effect.uniqueID = id;
  effect.user = this;
}

// Returns copies of the matching calls in the order they were made.
std::vector<DispatchCall> FakeEffect::CallsOf(VstInt32 opcode) const {
  std::vector<DispatchCall> out;
  for (const DispatchCall& c : calls)
    if (c.opcode == opcode) out.push_back(c);
  return out;
}

// Gives -1 when kEffMainsChanged was never sent, and otherwise the value of the last one (0 for a
// suspend and 1 for a resume in these tests).
VstIntPtr FakeEffect::LastMains() const {
  std::vector<DispatchCall> mains = CallsOf(kEffMainsChanged);
  return mains.empty() ? -1 : mains.back().value;
}

// Records the instance word current at entry. When gFakeEntryAsksIdle is set, it calls the host
// with kAudioMasterNeedIdle before the effect is returned. If no effect is set it returns null,
// which the open treats as a failure.
AEffect* FakeEntryPoint(AudioMasterCallback host) {
  gFakeEntryCurrentInstance = gOpeningPlugin;
  if (gFakeEntryAsksIdle && host != nullptr) host(nullptr, kAudioMasterNeedIdle, 0, 0, nullptr, 0.0f);
  return gFakeEntryEffect ? &gFakeEntryEffect->effect : nullptr;
}

// Returns the result of AppendPluginInfo, which the tests use as the new entry's table index.
int32_t AppendVstInfo(uint32_t pluginFlags, uint8_t entryFlags) {
  PluginInfo info;
  info.kind = kPluginKindVstBundle;
  info.pluginFlags = pluginFlags;
  info.entryFlags = entryFlags;
  return AppendPluginInfo(info);
}
