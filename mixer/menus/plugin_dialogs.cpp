/*
 * Backs two plug-in dialogs. For the information dialog, GetPluginInfoTexts turns a chain position
 * into Pascal texts (latency in samples and milliseconds, the four-character id and the instance
 * name), and ShowPluginInfoDialog shows them in a modal nib dialog. For the MIDI filter dialog,
 * ReadMidiFilterChoice unpacks the plug-in's kind, channel and option fields into a
 * MidiFilterChoice and FillFilterDialog shows it. The modal loop then toggles the boxes, and on
 * OK, ReadFilterDialog and ApplyMidiFilterChoice pack the boxes back into the plug-in.
 */
#include "mixer/menus/plugin_dialogs.h"

#include <cstdio>
#include <cstring>

#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "plugins/host/insert_chains.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_table.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"

namespace {

constexpr int32_t kKindCount = 6;
constexpr int32_t kChannelCount = 16;
// Kind k of the dialog is bit 9 + k of the kind mask, so the six kinds use bits 9 to 14.
constexpr int32_t kFirstKindNibble = 9;
// Bit 8 is set whenever kind 0 is.
constexpr int16_t kNoteOffBit = 8;
constexpr uint16_t kFilterFlagBit = 0x0001;
enum : int32_t { kInfoSamplesId = 3, kInfoMillisecondsId = 4, kInfoIdId = 5 };

void SetText(StringPtr out, const char* text) { CopyCStringToPascal(text, out); }

// A paramErr from the shared handler becomes eventNotHandledErr, which passes the event on to the
// standard handling.
OSStatus HandleInfoEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  OSStatus result = HandleNibDialogEvent(callRef, event, static_cast<NibDialog*>(data), 1);
  return result == paramErr ? eventNotHandledErr : result;
}

bool AllBytesOpen(const PluginInstance* plugin) {
  for (uint8_t b : plugin->controllerMask)
    if (b != 0xFF) return false;
  return true;
}

void FillFilterDialog(const PluginInstance* plugin, const MidiFilterChoice& choice) {
  for (int32_t k = 0; k < kKindCount; ++k) SetDialogCheckbox(int16_t(kFilterFirstKindItem + k), choice.kinds[k]);
  for (int32_t c = 0; c < kChannelCount; ++c) SetDialogCheckbox(int16_t(kFilterFirstChannelItem + c), choice.channels[c]);
  SetDialogCheckbox(kFilterFlagItem, choice.flag);
  // Each byte takes three characters, "XX ", plus one for the final terminator; the terminator
  // snprintf writes is overwritten by the next byte. For example, bytes FF and 00 read "FF 00 ".
  char hex[3 * 16 + 1] = {};
  for (int32_t i = 0; i < 16; ++i) std::snprintf(hex + 3 * i, 4, "%02X ", plugin->controllerMask[i]);
  Str255 text;
  CopyCStringToPascal(hex, text);
  SetDialogItemString(text, kFilterBytesItem);
}

MidiFilterChoice ReadFilterDialog() {
  MidiFilterChoice choice;
  for (int32_t k = 0; k < kKindCount; ++k) choice.kinds[k] = GetDialogControlValue(int16_t(kFilterFirstKindItem + k)) != 0;
  for (int32_t c = 0; c < kChannelCount; ++c)
    choice.channels[c] = GetDialogControlValue(int16_t(kFilterFirstChannelItem + c)) != 0;
  choice.flag = GetDialogControlValue(kFilterFlagItem) != 0;
  return choice;
}

}  // namespace

bool GetPluginInfoTexts(uint32_t chainHead, int32_t position, PluginInfoTexts* texts) {
  const PluginInstance* plugin = GetChainPlugin(chainHead, position);
  if (!plugin || !texts) return false;
  uint32_t samples = SumChainLatency(chainHead, 0, 0);
  char text[64];
  std::snprintf(text, sizeof text, "%u", samples);
  SetText(texts->latencySamples, text);
  // A rate that is not positive falls back to 44100, at which 441 samples read "10.0".
  double rate = plugin->sampleRate > 0 ? plugin->sampleRate : 44100.0;
  std::snprintf(text, sizeof text, "%.1f", samples * 1000.0 / rate);
  SetText(texts->latencyMilliseconds, text);
  const PluginInfo* info = PluginInfoAt(int32_t(plugin->tableIndex));
  uint32_t id = info ? info->uniqueId : 0;
  // The id's bytes are taken high byte first. Nonzero bytes outside 32..126 become '?', so
  // 0x41420143 gives "AB?C".
  char code[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
  for (char& c : code)
    if (c != 0 && (c < 32 || c > 126)) c = '?';
  // A length byte of 4 makes a Pascal string of the four bytes, zero bytes included.
  texts->id[0] = 4;
  std::memcpy(texts->id + 1, code, 4);
  GetPluginInstanceName(plugin, texts->title);
  return true;
}

OSStatus ShowPluginInfoDialog(uint32_t chainHead, int32_t position, Point where) {
  PluginInfoTexts texts;
  // No plug-in at the position answers paramErr before any dialog is made; otherwise the dialog is
  // disposed whether or not its creation succeeded.
  if (!GetPluginInfoTexts(chainHead, position, &texts)) return paramErr;
  NibDialog dialog;
  OSStatus err = CreateNibDialog("plugininfo", &dialog, HandleInfoEvent, 0);
  if (err == noErr) {
    SetWTitle(dialog.window, texts.title);
    MoveWindow(dialog.window, where.h, where.v, false);
    SetDialogText(dialog.window, texts.latencySamples, kInfoSamplesId);
    SetDialogText(dialog.window, texts.latencyMilliseconds, kInfoMillisecondsId);
    SetDialogText(dialog.window, texts.id, kInfoIdId);
    RunNibDialogModal(&dialog, 0, nullptr);
  }
  DisposeNibDialog(&dialog);
  return err;
}

MidiFilterChoice ReadMidiFilterChoice(const PluginInstance* plugin) {
  MidiFilterChoice choice;
  if (!plugin) return choice;
  int16_t kinds = plugin->midiKindMask;
  // A kind mask of -1 means every kind passes, so every kind box reads on.
  for (int32_t k = 0; k < kKindCount; ++k) choice.kinds[k] = kinds == -1 || (kinds & (1 << (kFirstKindNibble + k)));
  for (int32_t c = 0; c < kChannelCount; ++c) choice.channels[c] = plugin->midiChannelMask & (1u << c);
  choice.flag = plugin->midiOptions & kFilterFlagBit;
  return choice;
}

bool ApplyMidiFilterChoice(PluginInstance* plugin, const MidiFilterChoice& choice) {
  if (!plugin) return false;
  uint16_t kinds = 0;
  bool allKinds = true;
  for (int32_t k = 0; k < kKindCount; ++k) {
    if (choice.kinds[k]) kinds |= uint16_t(1u << (kFirstKindNibble + k));
    allKinds = allKinds && choice.kinds[k];
  }
  // For example, kinds 0 and 2 give bits 9, 11 and 8, a mask of 0x0B00.
  if (choice.kinds[0]) kinds |= uint16_t(1u << kNoteOffBit);
  uint16_t channels = 0;
  for (int32_t c = 0; c < kChannelCount; ++c)
    if (choice.channels[c]) channels |= uint16_t(1u << c);
  // A choice that blocks nothing (all kinds, all 16 channels, the flag off and every controller
  // byte 0xFF) is stored as kind mask -1.
  bool everything = allKinds && channels == 0xFFFF && !choice.flag && AllBytesOpen(plugin);
  bool flagChanged = ((plugin->midiOptions & kFilterFlagBit) != 0) != choice.flag;
  plugin->midiKindMask = everything ? int16_t(-1) : int16_t(kinds);
  plugin->midiChannelMask = channels;
  plugin->midiOptions = uint16_t(choice.flag ? (plugin->midiOptions | kFilterFlagBit) : (plugin->midiOptions & ~kFilterFlagBit));
  // The masks are stored either way; the answer only tells whether the flag bit changed.
  return flagChanged;
}

bool RunPluginMidiFilterDialog(PluginInstance* plugin) {
  if (!plugin || !OpenDialogById(kMidiFilterDialogId)) return false;
  FillFilterDialog(plugin, ReadMidiFilterChoice(plugin));
  ShowCurrentDialog();
  bool changed = false;
  for (;;) {
    int16_t hit = RunModalDialog();
    // Item 1 stores the boxes; item 2 or 0 leaves the plug-in unchanged and answers false.
    if (hit == 1) {
      changed = ApplyMidiFilterChoice(plugin, ReadFilterDialog());
      break;
    }
    if (hit == 2 || hit == 0) break;
    // The all and none buttons set every channel box at once; each other box flips on its click.
    if (hit == kFilterAllChannelsItem || hit == kFilterNoChannelsItem) {
      for (int32_t c = 0; c < kChannelCount; ++c)
        SetDialogCheckbox(int16_t(kFilterFirstChannelItem + c), hit == kFilterAllChannelsItem);
    } else if ((hit >= kFilterFirstKindItem && hit < kFilterFirstKindItem + kKindCount) || hit == kFilterFlagItem ||
               (hit >= kFilterFirstChannelItem && hit < kFilterFirstChannelItem + kChannelCount)) {
      ToggleDialogControl(hit);
    }
  }
  CloseCurrentDialog();
  return changed;
}
