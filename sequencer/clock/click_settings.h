// The metronome's click: where it plays and what each click sends. The click plays through a
// plug-in (device kind 20, the click's own device 254) when its device kind says so; the bar's
// first beat and the other beats each send their own note, and up to three beats of the bar
// take an accent velocity.
//
// The record is kept in the preferences resource file as 'BMID' 141 "Click", a big-endian
// image of kClickImageSize bytes: per click (bar at 0, beat at 6) the status byte, note,
// velocity, a zero byte and the length in ticks (u16); at 12 the three accents as two bytes
// each (the beat less one in bits 0-5, bit 7 set while the accent is off; the velocity); at
// 18 the device kind and id; 20..23 zero.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr uint16_t kClickActive = 0x100;
// Set while the click plays through the QuickTime Music output (device kind 5); the
// metronome's output update keeps it.
constexpr uint16_t kClickThroughQuickTimeMusic = 0x400;
constexpr int32_t kClickAccentSlots = 3;

struct ClickNote {
  uint8_t status = 0x99;
  uint8_t note = 0;
  uint8_t velocity = 127;
  uint16_t length = 0;  // ticks
};

struct ClickAccent {
  uint8_t beat = 0;     // 1-based beat of the bar, 0 for an unused slot
  uint8_t velocity = 0;
  bool off = false;     // switched off: the beat is kept but takes no accent
};

struct ClickSettings {
  uint8_t deviceKind = 20;
  uint8_t deviceId = 254;  // the plug-in device the click plays on (device kind 20)
  uint16_t flags = 0;
  ClickNote bar{0x99, 84, 127, 60};
  ClickNote beat{0x99, 96, 100, 60};
  ClickAccent accents[kClickAccentSlots];
};

extern ClickSettings gClickSettings;

constexpr int16_t kClickSettingsResId = 141;
constexpr int32_t kClickImageSize = 24;
constexpr int32_t kClickMaxLength = 255;   // ticks
constexpr int32_t kClickMaxAccentBeat = 64;

// Whether accent slot a gives beat (1-based) its velocity.
bool ClickAccentApplies(const ClickAccent& a, int32_t beat);
// The velocity of click on beat (1-based) of the bar: the first accent that applies, else the
// click's own.
uint8_t ClickVelocityOnBeat(const ClickNote& click, int32_t beat);
void WriteClickSettingsImage(const ClickSettings& s, uint8_t image[kClickImageSize]);
// Takes an image over *s; false (and *s untouched) for a size other than kClickImageSize or a
// value out of its range (a status byte that is not a note-on, a note or velocity above 127,
// a length above kClickMaxLength).
bool ReadClickSettingsImage(const uint8_t* image, int32_t size, ClickSettings* s);
// The record of the preferences resource file into gClickSettings (its flags are the general
// settings'); a missing or damaged one leaves the settings as they are (a damaged one is
// reported on stderr). Writing stores the image of gClickSettings; the Resource Manager's error.
void LoadClickSettings();
OSErr SaveClickSettings();
