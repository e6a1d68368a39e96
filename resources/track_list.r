# The track list window: the column menu of the header's small box (columns 3 to 10), the
# help tags of its elements (a title and a text each) and its own messages.

resource 'MENU' 165 {
  i16 165 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Columns"
  pstring "Value A" u8 0 u8 0 u8 0 u8 0
  pstring "Value B" u8 0 u8 0 u8 0 u8 0
  pstring "Value C" u8 0 u8 0 u8 0 u8 0
  pstring "Channel" u8 0 u8 0 u8 0 u8 0
  pstring "Inserts" u8 0 u8 0 u8 0 u8 0
  pstring "Column 8" u8 0 u8 0 u8 0 u8 0
  pstring "Column 9" u8 0 u8 0 u8 0 u8 0
  pstring "Column 10" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'STR#' 189 "Track list help tags" {
  "Button" "Changes the track list."                                          # 0
  "Button" "Changes the track list."                                          # 1
  "Button" "Changes the track list."                                          # 2
  "Column edge" "Drag to change the width of the column."                      # 3
  "Song" "Click to choose the song the windows show."                          # 4
  "Columns" "Click to show or hide columns."                                   # 5
  "Record" "Arms the track for recording. Shift keeps other tracks armed."     # 6
  "Mute" "Mutes the track. Option mutes every track alike."                    # 7
  "Solo" "Solos the track. Command makes it the only soloed track."            # 8
  "Play" "Switches the track's playback on or off."                            # 9
  "Name" "Click to choose the track's instrument; Option opens its settings." # 10
  "Length" "Click to set the track's own length in bars."                      # 11
  "Patch" "Click to choose the track's patch."                                 # 12
  "Program" "Click to choose the program."                                     # 13
  "Value A" "Click to choose from the preset values."                          # 14
  "Value B" "Click to choose a value from -48 to 48."                          # 15
  "Value C" "Click to choose a value from -127 to 127."                        # 16
  "Channel" "Click to choose the track's device channel or destination."       # 17
  "Inserts" "Click to add a plug-in to the track. Shift lists every plug-in."  # 18
  "Number" "Drag to move the track to another number."                         # 19
  "Columns" "Further columns of the track."                                    # 20
  "Track" "Click to make the track current."                                   # 21
}

resource 'STR#' 188 "Track list messages" {
  "This instrument has no settings dialog."                                    # 1
  "Display Disabled (Out of memory)."                                          # 2
}

# The headings above the track list's columns: items 1 to 11 for columns 0 to 10, then the
# record, mute and solo switches.
resource 'STR#' 190 "Track list headings" {
  "Name"                                                                       # 1: column 0
  "Patch"                                                                      # 2
  "Prg"                                                                        # 3
  "A"                                                                          # 4
  "B"                                                                          # 5
  "C"                                                                          # 6
  "Channel"                                                                    # 7
  "Inserts"                                                                    # 8
  "Level"                                                                      # 9: the meters
  ""                                                                           # 10
  ""                                                                           # 11
  "R"                                                                          # 12
  "M"                                                                          # 13
  "S"                                                                          # 14
}

# The track overview's corner buttons: the snap modes (item n gives mode n - 1) and the
# event-index resolutions (item n gives 9 - n: a pixel is 2 to the resolution ticks).
resource 'STR#' 133 "Overview snap modes" {
  "No Snap"                                                                    # 1
  "Snap to 16th Notes"                                                         # 2
  "Snap to 8th Notes"                                                          # 3
  "Snap to Beats"                                                              # 4
  "Snap to Bars"                                                               # 5
}

resource 'STR#' 134 "Overview resolutions" {
  "256 Ticks a Pixel"                                                          # 1
  "128 Ticks a Pixel"                                                          # 2
  "64 Ticks a Pixel"                                                           # 3
  "32 Ticks a Pixel"                                                           # 4
  "16 Ticks a Pixel"                                                           # 5
  "8 Ticks a Pixel"                                                            # 6
  "4 Ticks a Pixel"                                                            # 7
  "2 Ticks a Pixel"                                                            # 8
}
