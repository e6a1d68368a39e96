# The plug-in library's texts and the plug-in chooser's.

# The plug-in categories: item n + 2 is category n (item 1 names the list). A category
# whose text begins with "(" says nothing about the plug-in.
resource 'STR#' 211 "Plug-in categories" {
  "Categories"
  "(Unknown)"
  "Effects"
  "Synths"
  "Utilities and analysis"
  "Dynamics"
  "Panners"
  "Reverbs"
  "Surround"
  "Noise reduction"
  "Delays"
  "Filters and EQ"
  "Generators"
}

# The plug-in chooser's column titles: item column + 2 (item 1 names the list).
resource 'STR#' 210 "Plug-in chooser columns" {
  "Columns"
  "Maker"
  "Plug-in"
  "Kind"
  "Category"
  "Version"
  "First Seen"
  "Loads"
}

# The kinds of plug-ins as the chooser shows them: item kind + 1 (a VST instrument of kind 0
# shows as kind 4, one of kind 14 as kind 15; the component kinds are LV2 plug-ins here).
resource 'STR#' 184 "Plug-in kinds" {
  "VST"
  "Code"
  "Effect file"
  "Old code"
  "VST instrument"
  "LV2 effect"
  "LV2 instrument"
  "LV2 effect"
  "LV2 instrument"
  "LV2 MIDI effect"
  "VST"
  "LV2 converter"
  "LV2 generator"
  ""
  "VST 1"
  "VST 1 instrument"
}

# A chooser row's contextual menu: item 2 puts the plug-in into the current track's rack.
# Interim: the new-instrument, category and show-file items are not offered until the plug-in
# chooser (mixer) handles them.
resource 'MENU' 182 {
  i16 182 u16 0 u16 0 u32 0 u32 0x00000005 pstring "Plug-in"
  pstring "New Instrument" u8 0 u8 0 u8 0 u8 0
  pstring "Insert in Current Track" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Category" u8 0 u8 0 u8 0 u8 0
  pstring "Show File" u8 0 u8 0 u8 0 u8 0
  u8 0
}
