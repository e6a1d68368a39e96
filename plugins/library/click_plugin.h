// The metronome's plug-in, Clickvox, which ships beside the program ("Clickvox.so" in the
// program's folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"
#include "plugins/host/plugin_settings.h"

struct PluginInstance;

// Finds Clickvox in the table (else, on the first try, adds it from the program's folder)
// and opens it for the metronome; the device byte of its instance, or 0.
uint8_t FindClickPlugin(bool retried);
// Opens entry for the metronome in the metronome's own track record (gClickTrack: made from
// the track template when it has no rack yet, the plug-in loaded into its rack as the current
// track) and makes the click device (254) play it; the record's device byte, or 0.
uint8_t OpenClickPlugin(int32_t entry);
// Whether a plug-in name is Clickvox's (it contains "Clickvox").
bool IsClickPluginName(ConstStr255Param name);
// Registers the bundle at location; *added tells whether a new entry was made.
OSErr AddBundleToPluginTable(const FSSpec* location, bool* added);

// The click plug-in as the click settings found it, put back when they are cancelled: its
// settings record (program, name, MIDI settings, bypass), its program's name and its state
// blob, while the same instance still plays the click.
struct ClickPluginState {
  PluginInstance* instance = nullptr;
  uint8_t bank = 0;     // the output pair and audio device of the chain's first output
  uint8_t program = 0;
  PluginSettings settings;
  std::string programName;
  std::vector<uint8_t> state;
};
// The first plug-in of the click track's chain, or null.
PluginInstance* GetClickPluginInstance();
void GetClickPluginState(ClickPluginState* saved);
// Nothing when the saved state has no instance or another instance plays the click now.
void RestoreClickPluginState(const ClickPluginState& saved);

// The click's program record, a big-endian image of kClickProgramSize bytes: at 0 the id of
// the MIDI port the click plays on (u16; 0 while it plays through its plug-in), at 2 the bank
// byte and at 3 the program byte that route the click plug-in's first output (the output pair
// and the audio device), 4..5 zero.
constexpr int32_t kClickProgramSize = 6;
extern uint8_t gClickProgram[kClickProgramSize];
uint16_t GetClickProgramPort();
uint8_t GetClickProgramBank();
uint8_t GetClickProgramProgram();
// Stores bank and program in the record and routes the first output of every plug-in of the
// click chain by them (pair = bank, device = program); the record alone while no chain exists.
void SetClickPluginBank(uint8_t bank, uint8_t program);
// Clears the record's port id and, unless the click plays through its plug-in (device kind
// 20), takes the id of the click's MIDI port from the port table (0 for a port beyond it).
void ResetClickPluginProgram();
