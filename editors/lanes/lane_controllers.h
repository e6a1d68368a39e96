// What a lane shows: the controller, plug-in parameter or aux bus of the lanes that take one,
// their names and the pop-up that chooses them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

// The controller-name list in use (string-list layout: an i16 count, then one length-prefixed
// name per controller from 0; null: no names). The default list is the preferences' 'BMID' 500
// and the favourites the preferences' 'BMID' 200 mask (song/prefs/startup_settings.h).
extern Handle gControllerNameList;

// The lanes stop using list (a controller-name list about to be disposed) when it is the list
// in use; the next name asked for takes the track's list afresh.
void ForgetControllerNameList(Handle list);
// Stores n as gLaneController and as the current pane's lane number; a new controller takes
// the name list in use afresh: the controller names of the current track's instrument
// assignment, or the default list when the assignment has none (or the track none).
void SelectLaneController(int32_t n);
// Stores n in the current track's lane-controller field (nothing without a real track).
void StoreTrackLaneController(int32_t n);
// Controller n's name in the shared 32-byte buffer; a controller without one gets the
// unnamed text and its number.
StringPtr GetControllerName(int32_t n);
// Whether controller n is named for the current track: named in the controller names of the
// track's instrument assignment when it has them, else in the default list; its name into name
// (empty when not named).
bool GetNamedTrackController(int32_t n, Str255 name);
// The current track's favourites (bit n % 8 of byte n / 8): those of its instrument assignment
// when it has controller names of its own, else the default favourites.
void GetTrackFavourites(uint8_t mask[16]);
// A parameter lane entry's name: the focused plug-in's parameter (index >= 0) or a special
// entry (-4..-1); an empty name becomes the unnamed text and the number.
StringPtr GetLaneParameterName(int32_t index);
// The 128-bit set (bit n of byte n / 8) of the controllers the current track's events use.
void GetUsedControllers(uint8_t mask[16]);
// The controllers the controller lane's pop-up lists, in order: every one with listAll, else
// the track's favourites, those the track's events use (*used, marked in the pop-up) and current.
std::vector<int32_t> GetListedControllers(int32_t current, bool listAll, uint8_t used[16]);
// A click on the lane title in the info strip: the pop-up of the lane's choices; with Option in
// the plug-in parameter lane, the range dialog of its parameter (lane_parameter_dialog.h).
void HandleLaneTitleClick(Point where);
// A choice of the lane title's pop-up for a lane of the kind: it becomes the lane controller,
// the track's (controller lane of a track pane), the plug-in's shown parameter (parameter
// lane) and the entry's lane (a pane of an aux bus or the master).
void ApplyLaneTitleChoice(int32_t choice, int32_t kind);
// The pop-up of controllers, parameters or buses for the lane kind at where; the chosen
// entry, or a value below -4 when nothing was chosen.
int32_t RunDataKindPopup(int32_t current, int32_t kind, bool listAll, Point where);
// The user chose plug-in `index` of rack's chain (a plug-in row of the mixer): when rack is the
// current pane's rack in focus, the pane shows that plug-in from now on, and its plug-in lane
// the parameter the plug-in's chain entry keeps as its shown one (the last chosen in the lane
// title's pop-up for it, else 0); the lanes are redrawn. False when nothing changed.
bool ChoosePanePlugin(Handle rack, int32_t index);
