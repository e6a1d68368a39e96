// The event list window in the state dump:
//   eventlist <visible rows> <top row> <listed events> <list top> <line height> <field open 0|1>
//   eventcolumn <column 0..11> <left> <right>          (the window's local pixels)
//   eventheader <insert button l t r b> <filter button l t r b>  (local pixels)
//   eventfield <field> <value>   (while a field of the open edit takes input: its
//                                 EventListField and the value it holds)
//   eventrow <visible row> <cell 1>|<cell 2>|...|<cell 11>  (the texts the row draws)
//   eventtrack <track number from 1> <the song's ticks per quarter>
//   eventlisted <row> <cell 1>|...|<cell 11>  (every row of the list from the first, scrolled
//                                             or not; the end row last)
#pragma once

#include <string>

void AppendEventListStateDump(std::string* out);
