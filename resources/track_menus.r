# The track contextual menu of the track list and the pane headers. Items 1 and 2 take the
# output list and the go-to menu built when it opens (31924, 31923), item 3 the arpeggiator
# slots (204); on the master row item 4 reads 'STR#' 166 item 1. Item 7 follows the Edit
# menu's item 11. Item 13 is for aux-bus rows only.
resource 'MENU' 195 {
  i16 195 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Track"
  pstring "Output" u8 0 u8 0 u8 0 u8 0
  pstring "Go To" u8 0 u8 0 u8 0 u8 0
  pstring "Arpeggiator" u8 0 u8 0 u8 0 u8 0
  pstring "Rename Track" u8 0 u8 0 u8 0 u8 0
  pstring "Process Tracks…" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Clear" u8 0 u8 0 u8 0 u8 0
  pstring "Delete Tracks" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Show Mixer" u8 0 u8 0 u8 0 u8 0
  pstring "Show Instruments" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Cut" u8 0 u8 0 u8 0 u8 0
  pstring "Copy" u8 0 u8 0 u8 0 u8 0
  pstring "Paste" u8 0 u8 0 u8 0 u8 0
  u8 0
}

# The track's real-time arpeggiator slot: item 1 none, items 3 to 10 the slots 1 to 8.
resource 'MENU' 204 {
  i16 204 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Arpeggiator"
  pstring "None" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 1" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 2" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 3" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 4" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 5" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 6" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 7" u8 0 u8 0 u8 0 u8 0
  pstring "Slot 8" u8 0 u8 0 u8 0 u8 0
  u8 0
}

# Item 1: the master row's item 4 of menu 195; items 2 to 4: the three channel modes of a
# device channel pair (the first channel, the second, both).
resource 'STR#' 166 "Channel modes" {
  "Add Fadeout Automation"                                  # 1
  "Left"                                                    # 2: mode 0
  "Right"                                                   # 3: mode 1
  "Stereo"                                                  # 4: mode 2
}
