# The patch list editor (DLOG 212): the 128 names of an instrument assignment's patch list in a
# scrolling list (item 3, its scroll bar item 4), sorted by number (button 5) or by name
# (button 6, without regard to case); a double-click renames a row. Close (item 1) keeps what
# was renamed; the column titles are 'STR#' 212.

resource 'DLOG' 212 { i16 80 i16 120 i16 450 i16 460 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 212 pstring "Patch Names" }

resource 'DITL' 212 "patch list editor" {
  i16 6
  u32 0 i16 336 i16 250 i16 356 i16 326 u8 4 pstring "Close" u8 0  # 1
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 128 u8 0  # 2
  u32 0 i16 44 i16 14 i16 326 i16 310 u8 0 u8 0  # 3
  u32 0 i16 44 i16 310 i16 326 i16 326 u8 7 u8 2 i16 212  # 4
  u32 0 i16 22 i16 14 i16 42 i16 70 u8 4 pstring "Number"  # 5
  u32 0 i16 22 i16 74 i16 42 i16 310 u8 4 pstring "Name"  # 6
  u32 0 i16 4 i16 14 i16 20 i16 326 u8 136 pstring "Click a title to sort by it; double-click a name to rename it."  # 7
}

resource 'CNTL' 212 "Patch list editor scroll bar" {
  i16 44 i16 310 i16 326 i16 326 i16 0 u8 1 u8 0 i16 112 i16 0 i16 386 i32 0 pstring ""
}

resource 'STR#' 212 "Patch list columns" {
  "Number"
  "Name"
}
