// The controller names and favourites dialog (Options item 13).
#pragma once

// Interim: the controller names dialog (the settings dialogs, with the instrument assignments'
// controller names) is not built yet; nothing is shown.
void RunControllerNamesDialog();
