# The list windows' texts. The event list window's texts: the insert and filter pop-ups' items (1-8), the kinds'
# labels in the rows (1, 7, 9-17), the track line, the set-up events item and the column
# titles. Item 7 is the widest label: the kind column is made as wide as it.

resource 'STR#' 141 "Event list texts" {
  "Note"                                                    # 1: note (pop-ups and rows)
  "Poly Pressure"                                           # 2
  "Controller"                                              # 3
  "Program Change"                                          # 4
  "Channel Pressure"                                        # 5
  "Pitch Bend"                                              # 6
  "System Exclusive"                                        # 7: data events (pop-ups and rows)
  "Sequence"                                                # 8: long events (filter pop-up)
  "Muted Note"                                              # 9: a note whose velocity byte has its top bit
  "Poly Press."                                             # 10: row labels
  "Control"                                                 # 11
  "Program"                                                 # 12
  "Ch. Press."                                              # 13
  "Bend"                                                    # 14
  "Sequence"                                                # 15
  "Other"                                                   # 16
  "End"                                                     # 17: the end row
  ""                                                        # 18
  ""                                                        # 19
  ""                                                        # 20
  ""                                                        # 21
  "Track "                                                  # 22: before the track's number
  ""                                                        # 23
  "Set-up Events"                                           # 24: insert pop-up item 8
  ""                                                        # 25
  ""                                                        # 26
  ""                                                        # 27
  "Event"                                                   # 28: the kind column's title
  ""                                                        # 29
  ""                                                        # 30
  ""                                                        # 31
  ""                                                        # 32
  "h"                                                       # 33: time-code column titles
  "m"                                                       # 34
  "s"                                                       # 35
  "f"                                                       # 36
  "sf"                                                      # 37
  ""                                                        # 38
  "Controllers…"                                            # 39: the controller filter
  "Position"                                                # 40: the time column's title
}

# The conductor list window's texts: the record kinds' labels in the rows (1 meter, 2 tempo,
# 3 key signature, 4 master volume, also the insert pop-up's items), the insert button, the
# label of the song's initial values in the header, the kind column's title, the header's
# check box of the song's repeat.
resource 'STR#' 140 "Conductor list texts" {
  "Meter"                                                   # 1
  "Tempo"                                                   # 2
  "Key"                                                     # 3
  "Volume"                                                  # 4
  "Insert"                                                  # 5: the insert button
  "Initial:"                                                # 6: before the header's fields
  "Change"                                                  # 7: the kind column's title
  "Loop song"                                               # 8: the header's check box
}

# The selection mark of a selected row in the event and conductor lists (7 x 7, a dot); the
# lists' song-position marker is the jukebox's play marker, 'BYBM' 143.
resource 'BYBM' 144 {
  hex "000000000002000000000007000738007c00fe00fe00fe007c003800"
}

# The event list's controller filter: the shown controllers' names 4 (a click chooses one to
# show or hide), All 5, None 6.
resource 'DLOG' 154 { i16 100 i16 100 i16 290 i16 500 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 154 pstring "Controllers" }

resource 'DITL' 154 "controller filter" {
  i16 5
  u32 0 i16 156 i16 320 i16 176 i16 390 u8 4 pstring "OK"  # 1
  u32 0 i16 156 i16 240 i16 176 i16 310 u8 4 pstring "Cancel"  # 2
  u32 0 i16 10 i16 14 i16 26 i16 390 u8 136 pstring "Controllers listed (click the box to show or hide one):" u8 0  # 3
  u32 0 i16 32 i16 14 i16 146 i16 390 u8 0 u8 0  # 4
  u32 0 i16 156 i16 14 i16 176 i16 74 u8 4 pstring "All" u8 0  # 5
  u32 0 i16 156 i16 84 i16 176 i16 144 u8 4 pstring "None"  # 6
}

# The event list's help tags, by the column under the mouse (pairs 12..14 unused here); 190,
# where they would belong, holds the track list's headings.
resource 'STR#' 195 "Event list help tags" {
  "Selection"                                                                  # pair 0: the mark column
  "Click to select the event; shift-click adds it, command-click toggles it, a drag selects the rows it passes. A double click shows the event in the editor."
  "Bar"                                                                        # pair 1
  "The bar the event starts in. Click to type another bar or drag the number."
  "Beat"                                                                       # pair 2
  "The beat in the bar. Click to type another beat or drag the number."
  "Tick"                                                                       # pair 3
  "The tick in the beat. Click to type another tick or drag the number."
  "Frames"                                                                     # pair 4: time code
  "The frame in the second. Click to type another frame or drag the number."
  "Subframes"                                                                  # pair 5
  "The eightieth of a frame. Click to type another or drag the number."
  "Event"                                                                      # pair 6
  "The kind of the event. On a note, click to mute it or to sound it again; a double click shows the event in the editor."
  "Channel"                                                                    # pair 7
  "The MIDI channel, 1 to 16. Click to type another channel or drag the number."
  "Pitch"                                                                      # pair 8
  "The note: type a number or a name such as C3, drag it, or play a key on a MIDI keyboard while a field of the row is open."
  "Velocity"                                                                   # pair 9
  "How hard the note is struck, 0 to 127."
  "Release Velocity"                                                           # pair 10
  "How fast the note is let go, 0 to 127."
  "Duration"                                                                   # pair 11
  "The length of the note in ticks."
  ""                                                                           # pair 12
  ""
  ""                                                                           # pair 13
  ""
  ""                                                                           # pair 14
  ""
  "Hours"                                                                      # pair 15: time code
  "The hour of the song's time code. Click to type another hour or drag the number."
  "Minutes"                                                                    # pair 16
  "The minute. Click to type another minute or drag the number."
  "Seconds"                                                                    # pair 17
  "The second. Click to type another second or drag the number."
  "Controller"                                                                 # pair 18
  "The controller: its number, 0 to 127, or its name. Click to type another number, or choose another name."
  "Value"                                                                      # pair 19
  "The event's value. Click to type another value or drag the number."
  "Controller"                                                                 # pair 20
  "A controller event keeps its number and value in the two columns to the left."
}
