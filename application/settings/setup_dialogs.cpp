#include "application/settings/setup_dialogs.h"

void RunControllerNamesDialog() {}
