# The jukebox window (dialog 565, kind 22, made hidden at start-up; Window > Jukebox shows
# it): 1 previous, 2 play, 3 pause, 4 double the output rate, 5 next; 6 shuffle; 7 the preset
# pop-up ('CNTL' 565, 'MENU' 181: save, save as, open, add and add the new files of a folder,
# then the presets and recent lists); 8 the list (drawn by the program: a header band of
# buttons 28 to 38 for columns 0 to 10 and 39 the options button ('CNTL' 568, 'MENU' 179), then
# the rows); 9 the list's bottom edge; 10 the row-of-count text; 11 the time display (a click
# changes what it shows); 12 the list's scroll bar; 14 the output instrument ('CNTL' 567, 'MENU'
# 178); 15 to 25 the columns' dividers; 40 the search field, 41 help, 42 clear the search; 43
# the position in the playing entry (0 to 100). Items 13, 26 and 27 are kept empty so that the
# numbers stay those the code names. The contextual menu of the list is 'MENU' 180.
# DITL item types: 0 user item, 4 button, 5 check box, 7 control, 8 static text, 16 edit text;
# +128 disabled. A text of odd length is padded.
resource 'DLOG' 565 { i16 120 i16 200 i16 450 i16 840 i16 8 u8 0 u8 0 u8 1 u8 0 i32 0 i16 565 pstring "Jukebox" }
resource 'DITL' 565 "jukebox" {
  i16 42
  u32 0 i16 60 i16 500 i16 80 i16 630 u8 4 pstring "Previous"  # 1
  u32 0 i16 92 i16 500 i16 112 i16 630 u8 4 pstring "Play"  # 2
  u32 0 i16 124 i16 500 i16 144 i16 630 u8 4 pstring "Pause" u8 0  # 3
  u32 0 i16 156 i16 500 i16 176 i16 630 u8 5 pstring "Double Rate" u8 0  # 4
  u32 0 i16 188 i16 500 i16 208 i16 630 u8 4 pstring "Next"  # 5
  u32 0 i16 222 i16 500 i16 240 i16 630 u8 5 pstring "Shuffle" u8 0  # 6
  u32 0 i16 246 i16 500 i16 266 i16 630 u8 7 u8 2 i16 565  # 7
  u32 0 i16 4 i16 4 i16 296 i16 472 u8 0 u8 0  # 8
  u32 0 i16 296 i16 4 i16 298 i16 472 u8 128 u8 0  # 9
  u32 0 i16 306 i16 4 i16 322 i16 200 u8 136 pstring ""  # 10
  u32 0 i16 10 i16 500 i16 30 i16 630 u8 8 pstring ""  # 11
  u32 0 i16 4 i16 472 i16 296 i16 488 u8 7 u8 2 i16 566  # 12
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 128 u8 0  # 13
  u32 0 i16 272 i16 500 i16 292 i16 630 u8 7 u8 2 i16 567  # 14
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 15
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 16
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 17
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 18
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 19
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 20
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 21
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 22
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 23
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 24
  u32 0 i16 4 i16 0 i16 296 i16 4 u8 128 u8 0  # 25
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 128 u8 0  # 26
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 128 u8 0  # 27
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "#" u8 0  # 28
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Title" u8 0  # 29
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Artist"  # 30
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Time"  # 31
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Album" u8 0  # 32
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Created" u8 0  # 33
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Modified"  # 34
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Year"  # 35
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Size"  # 36
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Bit Rate"  # 37
  u32 0 i16 4 i16 4 i16 20 i16 40 u8 4 pstring "Format"  # 38
  u32 0 i16 4 i16 440 i16 20 i16 472 u8 7 u8 2 i16 568  # 39
  u32 0 i16 306 i16 250 i16 322 i16 420 u8 16 pstring ""  # 40
  u32 0 i16 306 i16 606 i16 324 i16 630 u8 4 pstring "?" u8 0  # 41
  u32 0 i16 306 i16 424 i16 324 i16 446 u8 4 pstring "x" u8 0  # 42
  u32 0 i16 34 i16 500 i16 50 i16 630 u8 7 u8 2 i16 569  # 43
}

resource 'CNTL' 565 "Jukebox presets" {
  i16 246 i16 500 i16 266 i16 630 i16 1 u8 1 u8 0 i16 0 i16 181 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 566 "Jukebox list scroll bar" {
  i16 4 i16 472 i16 296 i16 488 i16 0 u8 1 u8 0 i16 0 i16 0 i16 386 i32 0 pstring ""
}
resource 'CNTL' 567 "Jukebox output" {
  i16 272 i16 500 i16 292 i16 630 i16 1 u8 1 u8 0 i16 0 i16 178 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 568 "Jukebox options" {
  i16 4 i16 440 i16 20 i16 472 i16 0 u8 1 u8 0 i16 0 i16 179 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 569 "Jukebox position" {
  i16 34 i16 500 i16 50 i16 630 i16 0 u8 1 u8 0 i16 100 i16 0 i16 386 i32 0 pstring ""
}
resource 'MENU' 181 {
  i16 181 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Jukebox"
  pstring "Save" u8 0 u8 0 u8 0 u8 0
  pstring "Save As…" u8 0 u8 0 u8 0 u8 0
  pstring "Open Folder…" u8 0 u8 0 u8 0 u8 0
  pstring "Add Folder…" u8 0 u8 0 u8 0 u8 0
  pstring "Add New Files of a Folder…" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  u8 0
}
resource 'MENU' 178 {
  i16 178 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Output"
  pstring "Default Output" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  u8 0
}
resource 'MENU' 179 {
  i16 179 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Options"
  pstring "Number" u8 0 u8 0 u8 0 u8 0
  pstring "Title" u8 0 u8 0 u8 0 u8 0
  pstring "Artist" u8 0 u8 0 u8 0 u8 0
  pstring "Time" u8 0 u8 0 u8 0 u8 0
  pstring "Album" u8 0 u8 0 u8 0 u8 0
  pstring "Created" u8 0 u8 0 u8 0 u8 0
  pstring "Modified" u8 0 u8 0 u8 0 u8 0
  pstring "Year" u8 0 u8 0 u8 0 u8 0
  pstring "Size" u8 0 u8 0 u8 0 u8 0
  pstring "Bit Rate" u8 0 u8 0 u8 0 u8 0
  pstring "Format" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Descending Sort" u8 0 u8 0 u8 0 u8 0
  pstring "Fit Columns to Contents" u8 0 u8 0 u8 0 u8 0
  pstring "Repeat" u8 0 u8 0 u8 0 u8 0
  pstring "Highlight the Playing Row" u8 0 u8 0 u8 0 u8 0
  pstring "Sleep When Done" u8 0 u8 0 u8 0 u8 0
  u8 0
}
# The play marker drawn after the current row's number (5 x 9, pointing right); the event
# and conductor lists draw it at the row of the song position.
resource 'BYBM' 143 {
  hex "00000000000200000000000900058000c000e000f000f800f000e000c0008000"
}

resource 'MENU' 180 {
  i16 180 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Jukebox list"
  pstring "Information…" u8 0 u8 0 u8 0 u8 0
  pstring "Show File" u8 0 u8 0 u8 0 u8 0
  pstring "Redraw" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Move to Trash" u8 0 u8 0 u8 0 u8 0
  pstring "Disable" u8 0 u8 0 u8 0 u8 0
  pstring "Remove from List" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Export" u8 0 u8 0 u8 0 u8 0
  pstring "Export Marked" u8 0 u8 0 u8 0 u8 0
  pstring "Burn" u8 0 u8 0 u8 0 u8 0
  pstring "Copy to Device" u8 0 u8 0 u8 0 u8 0
  pstring "Make Play List" u8 0 u8 0 u8 0 u8 0
  pstring "Print" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Text Colour…" u8 0 u8 0 u8 0 u8 0
  pstring "Background Colour…" u8 0 u8 0 u8 0 u8 0
  pstring "Highlight Text Colour…" u8 0 u8 0 u8 0 u8 0
  pstring "Highlight Colour…" u8 0 u8 0 u8 0 u8 0
  u8 0
}

# 158: the row-of-count text; 191: help tags of the window's items (pairs: a title, a text):
# 0 to 3 the time display in each of its modes, 4 the output, 5 the presets, 6 the sleep
# countdown, 7 the options, 8 to 12 the buttons 1 to 5.
resource 'STR#' 158 "Jukebox texts" {
  " of "
}

resource 'STR#' 191 "Jukebox help tags" {
  "Elapsed time"
  "The time played of the current entry. Click to show the time played since the program started."
  "Time played"
  "The time the jukebox played since the program started. Click to show the list's total."
  "List total"
  "The length of every entry of the list. Click to show the time remaining."
  "Time remaining"
  "The time until the list ends. Click to show the elapsed time."
  "Output"
  "The instrument the jukebox plays through: its mixer strip sets the level, pan and sends."
  "Jukebox files"
  "Save the list and its settings, add the files of a folder, or open a saved list."
  "Sleep countdown"
  "The time until the computer sleeps. Click with Option held to shorten it (40, 20, 10, 5 minutes, off)."
  "Options"
  "Choose the columns shown and how the list sorts, repeats and is drawn."
  "Previous"
  "Back to the start of the entry, or the previous entry when it has just begun."
  "Play"
  "Play the current entry and the list after it."
  "Pause"
  "Pause; Play goes on from here."
  "Double rate"
  "Play at twice the rate."
  "Next"
  "Play the next entry."
}
