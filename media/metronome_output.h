// Where the metronome's click plays: the QuickTime Music output's ports, or the click plug-in.
#pragma once

// Re-applies the metronome's output after its settings change, at start-up and when the
// program comes back to the foreground: through the QuickTime Music output (device kind 5)
// the click's flag is set and the output's ports follow the ports in use; through the click
// plug-in (device kind 20, device 254) while the click is on, Clickvox is loaded (a missing
// bundle is silent: the click then sounds nothing); any other kind, nothing more.
void UpdateMetronomeOutput();
