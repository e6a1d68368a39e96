// The synthesiser library, loaded by the first synth built (on the sound font loader's
// thread) rather than with the program: its many dependencies then cost the start nothing.
// Private to platform/coremidi.
#pragma once

#include <fluidsynth.h>

#define ZARIN_SYNTH_LIBRARY_CALLS(CALL)                                                              \
  CALL(new_fluid_settings) CALL(delete_fluid_settings) CALL(fluid_settings_setnum)                   \
  CALL(fluid_settings_setint) CALL(fluid_set_log_function) CALL(new_fluid_synth)                     \
  CALL(delete_fluid_synth) CALL(fluid_synth_sfload) CALL(fluid_synth_noteon) CALL(fluid_synth_noteoff) \
  CALL(fluid_synth_key_pressure) CALL(fluid_synth_cc) CALL(fluid_synth_channel_pressure)             \
  CALL(fluid_synth_pitch_bend) CALL(fluid_synth_sysex) CALL(fluid_synth_system_reset)                \
  CALL(fluid_synth_pitch_wheel_sens) CALL(fluid_synth_all_sounds_off) CALL(fluid_synth_write_float)  \
  CALL(fluid_synth_get_active_voice_count) CALL(fluid_synth_pin_preset) CALL(fluid_synth_get_sfont_by_id) \
  CALL(fluid_sfont_iteration_start) CALL(fluid_sfont_iteration_next) CALL(fluid_preset_get_banknum)  \
  CALL(fluid_preset_get_num) CALL(fluid_synth_set_channel_type) CALL(fluid_synth_get_program)        \
  CALL(fluid_synth_program_select)

// The library's procedures, each under its own name.
struct SynthLibrary {
#define ZARIN_SYNTH_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
  ZARIN_SYNTH_LIBRARY_CALLS(ZARIN_SYNTH_LIBRARY_MEMBER)
#undef ZARIN_SYNTH_LIBRARY_MEMBER
};

// Loads the library once (any thread but a real-time one); null when it cannot be loaded or
// lacks a procedure (said once on standard error). Once it answered, SynthCalls() is the same.
const SynthLibrary* LoadSynthLibrary();
// The loaded library for the threads that only run an engine built with it (never null then).
const SynthLibrary& SynthCalls();
