// What the instrument window installs at start-up: its click handler, its scroll keys, the
// places where the meter pass draws the strips' meters, the go-to routes to its strips and the
// refresh of the bus and master strips that the jukebox asks for when it stops.
#pragma once

void InstallInstrumentWindow();
