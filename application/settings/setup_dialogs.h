// The controller names and favourites dialog (Options item 13): the controller names and
// favourites of the current track's instrument assignment, or the defaults (the names the
// lanes show and the favourites the lane pop-ups offer first) when the track has none.
#pragma once

// Runs the dialog; OK keeps what was edited: in the assignment and the program-names file, or
// for the defaults in the preferences ('BMID' 200 "FAVC", and 'BMID' 500 "CNAM" when a name
// changed). Cancel drops it.
void RunControllerNamesDialog();
