# The controller names and favourites dialog (Options > Controller Names…): 1 OK, 2 Cancel,
# 3 the list of the 128 controllers (drawn by the program, rows of 16 pixels), 4 its scroll
# bar ('CNTL' 538), 5 the hint.

resource 'DLOG' 538 { i16 80 i16 100 i16 450 i16 440 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 538 pstring "Controller Names" }

resource 'DITL' 538 "controller names" {
  i16 4
  u32 0 i16 336 i16 250 i16 356 i16 326 u8 4 pstring "OK"  # 1
  u32 0 i16 336 i16 162 i16 356 i16 238 u8 4 pstring "Cancel"  # 2
  u32 0 i16 44 i16 14 i16 326 i16 310 u8 0 u8 0  # 3
  u32 0 i16 44 i16 310 i16 326 i16 326 u8 7 u8 2 i16 538  # 4
  u32 0 i16 8 i16 14 i16 40 i16 326 u8 136 pstring "Click a controller to make it a favourite or not; double-click it to rename it." u8 0  # 5
}

resource 'CNTL' 538 "Controller names scroll bar" {
  i16 44 i16 310 i16 326 i16 326 i16 0 u8 1 u8 0 i16 112 i16 0 i16 386 i32 0 pstring ""
}
