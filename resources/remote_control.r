# The remote control window (performance/remote/remote_window.h): the action names ('STR#' 504,
# item n + 1 names action n; item 84 names a note block's row), the window's texts ('STR#' 503)
# and its add menu ('MENU' 90: input records 1..8, output records 9..23).

resource 'STR#' 504 "Remote control actions" {
  "Play"                                    # 1: action 0
  "Stop"                                    # 2: action 1
  "Play/Stop"                               # 3: action 2
  "Loop Song"                               # 4: action 3
  "Play Section"                            # 5: action 4
  "Hold Start"                              # 6: action 5
  "Song Slot"                               # 7: action 6
  "View 1"                                  # 8: action 7
  "View 2"                                  # 9: action 8
  "View 3"                                  # 10: action 9
  "View 4"                                  # 11: action 10
  "View 5"                                  # 12: action 11
  "View 6"                                  # 13: action 12
  "Triplet Notes"                           # 14: action 13
  "Dotted Notes"                            # 15: action 14
  "Editor R Key"                            # 16: action 15
  "Editor Backspace"                        # 17: action 16
  "Instrument Volume"                       # 18: action 17
  "Instrument Pan"                          # 19: action 18
  "Tempo"                                   # 20: action 19
  "To Controller"                           # 21: action 20
  "To RPN"                                  # 22: action 21
  "To NRPN"                                 # 23: action 22
  "Plug-in Parameter"                       # 24: action 23
  "Note Remap"                              # 25: action 24
  "New Track"                               # 26: action 25
  "Jog"                                     # 27: action 26
  "Shuttle"                                 # 28: action 27
  "Instrument Volume Step"                  # 29: action 28
  "Instrument Pan Step"                     # 30: action 29
  "Mute Track"                              # 31: action 30
  "Solo Track"                              # 32: action 31
  "Arm Track"                               # 33: action 32
  "Select Track"                            # 34: action 33
  "Mute"                                    # 35: action 34
  "Solo"                                    # 36: action 35
  "Record Arm"                              # 37: action 36
  "Edit Item 1"                             # 38: action 37
  "Edit Item 2"                             # 39: action 38
  "Shift On"                                # 40: action 39
  "Shift Off"                               # 41: action 40
  "Varispeed"                               # 42: action 41
  "Track Step"                              # 43: action 42
  "Go to Start"                             # 44: action 43
  "Next Marker"                             # 45: action 44
  "New Marker"                              # 46: action 45
  "Previous Marker"                         # 47: action 46
  "Go to End"                               # 48: action 47
  "Message"                                 # 49: action 48
  "Cycle"                                   # 50: action 49
  "Mode Toggle"                             # 51: action 50
  "Selection from Position"                 # 52: action 51
  "Selection to Position"                   # 53: action 52
  "Switch"                                  # 54: action 53
  "Track Volume"                            # 55: action 54
  "Track Pan"                               # 56: action 55
  "Volume Step"                             # 57: action 56
  "Pan Step"                                # 58: action 57
  "Volume"                                  # 59: action 58
  "Pan"                                     # 60: action 59
  "(none)"                                  # 61: action 60
  "Send Key"                                # 62: action 61
  "Locate"                                  # 63: action 62
  "Instrument Option 1"                     # 64: action 63
  "Instrument Option 2"                     # 65: action 64
  "Next Window"                             # 66: action 65
  "Page"                                    # 67: action 66
  "Insert Step"                             # 68: action 67
  "Parameter Step"                          # 69: action 68
  "Selected Parameter"                      # 70: action 69
  "Aux Volume Step"                         # 71: action 70
  "Aux Pan Step"                            # 72: action 71
  "Mixer Step"                              # 73: action 72
  "Insert Plug-in"                          # 74: action 73
  "Master Volume"                           # 75: action 74
  "Scrub"                                   # 76: action 75
  "Arpeggiator Panel"                       # 77: action 76
  "Arpeggiator Mode"                        # 78: action 77
  "Arpeggiator Note Value"                  # 79: action 78
  "Arpeggiator Steps"                       # 80: action 79
  "Arpeggiator Shuffle"                     # 81: action 80
  "Arpeggiator Pattern"                     # 82: action 81
  "Arpeggiator Slot"                        # 83: action 82
  "Note Block"                              # 84: action 83
}

resource 'STR#' 503 "Remote control window" {
  "Global"                                  # 1
  "Song"                                    # 2
  "Live Play"                               # 3
  "Add"                                     # 4
  "Presets"                                 # 5
  "Enable"                                  # 6
  "Disable"                                 # 7
  "Trigger"                                 # 8
  "Condition"                               # 9
  "Source"                                  # 10
  "Ch"                                      # 11
  "Action"                                  # 12
  "Parameter"                               # 13
  "Range"                                   # 14
  "Field"                                   # 15
  "Any"                                     # 16
  "Save Preset…"                            # 17
  "Merge Presets"                           # 18
  "-"                                       # 19
  "Shift"                                   # 20
  "Page "                                   # 21
  "Note On "                                # 22
  "Note Off "                               # 23
  "Controller "                             # 24
  "Program "                                # 25
  "Pitch Bend"                              # 26
  "Pressure"                                # 27
  "Note Block"                              # 28
  "Output"                                  # 29
  "none"                                    # 30
  "Loading a preset replaces it."           # 31
  "Change Page"                             # 32
  "Show Page for a Moment"                  # 33
  "Every Slot"                              # 34
  "Switch "                                 # 35: a switch output's switch, its number follows
  "Toggle"                                  # 36: a track toggle's range without the absolute choice
  "List"                                    # 37: the list pop-up's label
  "New"                                     # 38: the add menu's label
  "Preset"                                  # 39: the presets pop-up's label
}

# The track whose instrument volume a volume output reports: item n + 1 for the current track
# plus n, item 16 for the master entry.
resource 'STR#' 221 "Volume output tracks" {
  "Track"                                   # 1
  "Track +1"                                # 2
  "Track +2"                                # 3
  "Track +3"                                # 4
  "Track +4"                                # 5
  "Track +5"                                # 6
  "Track +6"                                # 7
  "Track +7"                                # 8
  "Track +8"                                # 9
  "Track +9"                                # 10
  "Track +10"                               # 11
  "Track +11"                               # 12
  "Track +12"                               # 13
  "Track +13"                               # 14
  "Track +14"                               # 15
  "Master"                                  # 16
}

resource 'MENU' 90 {
  i16 90 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Add"
  pstring "Note On 60" u8 0 u8 0 u8 0 u8 0
  pstring "Note Off 60" u8 0 u8 0 u8 0 u8 0
  pstring "Controller 1" u8 0 u8 0 u8 0 u8 0
  pstring "Program Change 1" u8 0 u8 0 u8 0 u8 0
  pstring "Pitch Bend" u8 0 u8 0 u8 0 u8 0
  pstring "Channel Pressure" u8 0 u8 0 u8 0 u8 0
  pstring "Empty Trigger" u8 0 u8 0 u8 0 u8 0
  pstring "Note Block" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Nothing" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Record Arm" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Not Audible" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Solo" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Solo Count" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Mode" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Triplet Notes" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Recording" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Page or Switch" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Jukebox Repeat" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Jukebox List File" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Nothing" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Display Text" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Nothing" u8 0 u8 0 u8 0 u8 0
  pstring "Out: Track Volume" u8 0 u8 0 u8 0 u8 0
  u8 0
}

# The range dialog (performance/remote/remote_dialogs.h): input bounds 3 and 4, output bounds 5
# and 6, their arrows 7, the absolute choice 8 (with its note 9), pass-through 13, relative 14,
# toggle 15.
resource 'NIBT' 1630 "rcrange" {
  nib {
    window "rcrange" {
      class movableModal
      attributes compositing
      frame 240 160 360 250
      title "Range"
      view staticText { frame 16 16 110 16 text "Incoming values:" }
      view editText { id 0 3 command 3 frame 130 16 50 16 text "0" }
      view staticText { frame 186 16 20 16 text "to" }
      view editText { id 0 4 command 4 frame 210 16 50 16 text "127" }
      view littleArrows { id 0 7 frame 270 12 13 22 min 0 max 127 }
      view staticText { frame 16 44 110 16 text "Become:" }
      view editText { id 0 5 command 5 frame 130 44 50 16 text "0" }
      view staticText { frame 186 44 20 16 text "to" }
      view editText { id 0 6 command 6 frame 210 44 50 16 text "127" }
      view checkBox { id 0 8 command 8 frame 16 76 320 18 title "On and off by value" }
      view staticText { id 0 9 frame 36 96 300 16 text "65 and more switch on, 63 and less off" }
      view checkBox { id 0 13 command 13 frame 16 120 320 18 title "Pass the message on" }
      view checkBox { id 0 14 command 14 frame 16 142 320 18 title "Relative controller" }
      view checkBox { id 0 15 command 15 frame 16 164 320 18 title "Toggle between the output bounds" }
      view pushButton { id 0 2 command 'not!' frame 184 214 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 272 214 76 20 title "OK" default }
    }
  }
}

# The display-field dialog: column 3, line 4, width 5, shown 6, the arrows 7 of the column.
resource 'NIBT' 1631 "rcrect" {
  nib {
    window "rcrect" {
      class movableModal
      attributes compositing
      frame 240 160 300 170
      title "Display Field"
      view staticText { frame 16 16 120 16 text "Column:" }
      view editText { id 0 3 command 3 frame 140 16 50 16 text "0" }
      view littleArrows { id 0 7 frame 200 12 13 22 min 0 max 63 }
      view staticText { frame 16 44 120 16 text "Line:" }
      view editText { id 0 4 command 4 frame 140 44 50 16 text "0" }
      view staticText { frame 16 72 120 16 text "Width:" }
      view editText { id 0 5 command 5 frame 140 72 50 16 text "0" }
      view staticText { frame 16 100 120 16 text "Shown (0 none):" }
      view editText { id 0 6 command 6 frame 140 100 50 16 text "0" }
      view pushButton { id 0 2 command 'not!' frame 124 134 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 212 134 76 20 title "OK" default }
    }
  }
}

# The parameter-number dialog (performance/remote/remote_dialogs.h): the registered or
# non-registered parameter number 3 and its arrows 7.
resource 'NIBT' 1632 "rcparam" {
  nib {
    window "rcparam" {
      class movableModal
      attributes compositing
      frame 240 160 300 110
      title "Parameter Number"
      view staticText { frame 16 16 170 16 text "Parameter number (0-16383):" }
      view editText { id 0 3 command 3 frame 190 16 60 16 text "0" }
      view littleArrows { id 0 7 frame 258 12 13 22 min 0 max 16383 }
      view pushButton { id 0 2 command 'not!' frame 124 74 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 212 74 76 20 title "OK" default }
    }
  }
}

# The message dialog of a text output assignment (performance/remote/remote_dialogs.h): the
# display's size 3 and lines 14, the message's hexadecimal text 6 with VV where the display's
# text goes and SS for the byte set to 0 after it.
resource 'DLOG' 586 { i16 100 i16 100 i16 300 i16 560 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 586 pstring "Display Message" }

resource 'DITL' 586 "display message" {
  i16 14
  u32 0 i16 166 i16 370 i16 186 i16 440 u8 4 pstring "OK"  # 1
  u32 0 i16 166 i16 280 i16 186 i16 350 u8 4 pstring "Cancel"  # 2
  u32 0 i16 14 i16 130 i16 30 i16 170 u8 16 pstring ""  # 3
  u32 0 i16 14 i16 14 i16 30 i16 124 u8 136 pstring "Display size:" u8 0  # 4
  u32 0 i16 74 i16 14 i16 90 i16 440 u8 136 pstring "Message (hexadecimal; VV: the text, SS: a byte set to 0):" u8 0  # 5
  u32 0 i16 98 i16 14 i16 114 i16 440 u8 16 pstring ""  # 6
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 7
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 8
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 9
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 10
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 11
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 12
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 13
  u32 0 i16 42 i16 130 i16 58 i16 170 u8 16 pstring ""  # 14
  u32 0 i16 42 i16 14 i16 58 i16 124 u8 136 pstring "Lines:"  # 15
}
