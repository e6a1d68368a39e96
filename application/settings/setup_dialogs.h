// The controller names and favourites dialog (Options item 13): the default controller names
// and the favourites the lane pop-ups offer first, kept in the preferences.
#pragma once

// Runs the dialog; OK keeps what was edited ('BMID' 200 "FAVC", and 'BMID' 500 "CNAM" when a
// name changed), Cancel drops it.
void RunControllerNamesDialog();
