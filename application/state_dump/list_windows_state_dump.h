// The conductor list and marker list windows in the state dump (each while it is shown):
//   conductorlist <visible rows> <top row> <rows> <list top> <line height> <edit open 0|1>
//   conductorheader <view 3..7> <left> <top> <right> <bottom> <text>   (the header's fields)
//   conductorinsert <left> <top> <right> <bottom>                        (the insert button)
//   conductorcolumn <column 0..11> <left> <right>                        (the event list's columns)
//   conductorrow <visible row> <cell 1>|<cell 2>|...|<cell 11>           (the texts the row draws)
//   markerlist <visible rows> <top row> <markers> <list top> <line height> <current marker, -1 none>
//   markerpopup <left> <top> <right> <bottom>                            (the header's pop-up)
//   markerrow <visible row> <time>|<name>|<flags>                        (flags: bit 0 locked, bit 7 selected)
#pragma once

#include <string>

void AppendListWindowsStateDump(std::string* out);
