# The mixer's menus. 196: the header's contextual menu (items 1, 2 and 4 lead to the
# submenus built at run time, 6 the expanded view). 7502: a plug-in's contextual menu (the
# item number is the command; 5 uses the MIDI the plug-in sends as an input source, offered
# for plug-ins that send MIDI; 7 leads to the colours, 7503).
resource 'MENU' 196 {
  i16 196 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Channel"
  pstring "Used By" u8 0 u8 0 u8 0 u8 0
  pstring "Goes To" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Input Channels" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Compact View" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 7502 {
  i16 7502 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Plug-in"
  pstring "Remove" u8 0 u8 0 u8 0 u8 0
  pstring "Clear Automation" u8 0 u8 0 u8 0 u8 0
  pstring "MIDI Filter..." u8 0 u8 0 u8 0 u8 0
  pstring "Information..." u8 0 u8 0 u8 0 u8 0
  pstring "Use MIDI Output" u8 0 u8 0 u8 0 u8 0
  pstring "Show in Plug-in Chooser" u8 0 u8 0 u8 0 u8 0
  pstring "Colour" u8 0 u8 0 u8 0 u8 0
  pstring "Open Editor" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 7503 {
  i16 7503 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Colour"
  pstring "Grey" u8 0 u8 0 u8 0 u8 0
  pstring "Blue" u8 0 u8 0 u8 0 u8 0
  pstring "Green" u8 0 u8 0 u8 0 u8 0
  pstring "Red" u8 0 u8 0 u8 0 u8 0
  pstring "Orange" u8 0 u8 0 u8 0 u8 0
  pstring "Purple" u8 0 u8 0 u8 0 u8 0
  pstring "Teal" u8 0 u8 0 u8 0 u8 0
  pstring "Brown" u8 0 u8 0 u8 0 u8 0
  u8 0
}

# The commands of a slot's plug-in pop-up.
resource 'STR#' 214 "Insert slot commands" {
  "Plug-in"                                                 # 1: the slot (a title)
  "Open Editor"                                             # 2: the slot plug-in's editor
  "Remove Plug-in"                                          # 3: removes the slot's plug-in
  "Recent Plug-ins"                                         # 4: the recent plug-ins
  "Group Plug-ins"                                          # 5: the grouping submenu
  ""                                                        # 6
  "No plug-ins"                                             # 7: a track pane's header without plug-ins
  "No plug-ins"                                             # 8: the same for an audio track
  "By Category"                                             # 9..11: the grouping submenu's items
  "By Maker"
  "In One List"
}

# The mixer's own menu texts.
resource 'STR#' 215 "Mixer menu texts" {
  "New Aux Buss"                                            # 1: the send menu's new bus
  "Multiple Outputs"                                        # 2: the track output's count
}

# The instrument strip's patch-list chooser: after the assignments of the strip's output.
resource 'STR#' 216 "Patch list chooser" {
  "Import Instrument Definitions…"                          # 1: reads a definition file
  "Import MIDI Name Document…"                              # 2: reads a MIDI name document
  "Save Instrument Definitions…"                            # 3: writes the output's lists
  "Edit Patch Lists…"                                       # 4: the output's lists (nib "PatchLists")
}
