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
  "Search %d Plug-ins"                                      # 9: the search field's hint
  "%d to examine (Stop)"                                    # 10: beside it while plug-ins are examined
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

# A chooser row's contextual menu: item 2 puts the plug-in into the current track's rack, item
# 4 holds the categories (built by the chooser), items 7 to 25 toggle one plug-in flag each
# (bits 1, 2, 4, 3, 5, 8 to 13, 15, 17 to 20, 22 to 24; the items of bits 3 and 13 are checked
# while the bit is clear); item 5 shows the folder of the plug-in's file.
# Item 1 puts the plug-in into an instrument of its own.
resource 'MENU' 182 {
  i16 182 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Plug-in"
  pstring "New Instrument" u8 0 u8 0 u8 0 u8 0
  pstring "Insert in Current Track" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Category" u8 0 u8 0 u8 0 u8 0
  pstring "Show File" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Program Names Only" u8 0 u8 0 u8 0 u8 0
  pstring "New Instrument When Inserted" u8 0 u8 0 u8 0 u8 0
  pstring "Replacing Process" u8 0 u8 0 u8 0 u8 0
  pstring "Plug-in Option 3" u8 0 u8 0 u8 0 u8 0
  pstring "Fixed Editor Size" u8 0 u8 0 u8 0 u8 0
  pstring "Compositing Editor Window" u8 0 u8 0 u8 0 u8 0
  pstring "Alternative Tempo" u8 0 u8 0 u8 0 u8 0
  pstring "Keep Initialised" u8 0 u8 0 u8 0 u8 0
  pstring "Plug-in Option 11" u8 0 u8 0 u8 0 u8 0
  pstring "No Editor Views Needed" u8 0 u8 0 u8 0 u8 0
  pstring "Plug-in Option 13" u8 0 u8 0 u8 0 u8 0
  pstring "Reset Once" u8 0 u8 0 u8 0 u8 0
  pstring "Presets Named After Files" u8 0 u8 0 u8 0 u8 0
  pstring "Own Editor First" u8 0 u8 0 u8 0 u8 0
  pstring "State Holds the Program" u8 0 u8 0 u8 0 u8 0
  pstring "Plug-in Option 20" u8 0 u8 0 u8 0 u8 0
  pstring "Prepare While Reading Programs" u8 0 u8 0 u8 0 u8 0
  pstring "Plug-in Option 23" u8 0 u8 0 u8 0 u8 0
  pstring "Plug-in Option 24" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Insert in New Track" u8 0 u8 0 u8 0 u8 0
  pstring "Rescan Plug-ins" u8 0 u8 0 u8 0 u8 0
  u8 0
}
