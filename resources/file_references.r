# The song's file-references dialog (Tools > Song File References…,
# song_dialogs/file_references_dialog): 1 OK, 2 Cancel, 3 clicks in the list, 4 its scroll bar
# ('CNTL' 552), 5 Relink…, 6 the list of the song's media files (drawn by the program, rows of
# 16 pixels: number, file name, use count), 7 the list's caption, 8 location, 9 size,
# 10 created, 11 modified, 12 format, 13..17 their labels, 18 Show Folder.

resource 'DLOG' 552 { i16 60 i16 100 i16 440 i16 600 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 552 pstring "Song File References" }

resource 'DITL' 552 "file references" {
  i16 17
  u32 0 i16 348 i16 410 i16 368 i16 486 u8 4 pstring "OK"  # 1
  u32 0 i16 348 i16 322 i16 368 i16 398 u8 4 pstring "Cancel"  # 2
  u32 0 i16 32 i16 14 i16 192 i16 470 u8 0 u8 0  # 3
  u32 0 i16 32 i16 470 i16 192 i16 486 u8 7 u8 2 i16 552  # 4
  u32 0 i16 348 i16 14 i16 368 i16 104 u8 4 pstring "Relink…" u8 0  # 5
  u32 0 i16 32 i16 14 i16 192 i16 470 u8 128 u8 0  # 6
  u32 0 i16 10 i16 14 i16 28 i16 470 u8 136 pstring "Media files this song uses:" u8 0  # 7
  u32 0 i16 204 i16 100 i16 238 i16 486 u8 136 pstring ""  # 8
  u32 0 i16 242 i16 100 i16 260 i16 486 u8 136 pstring ""  # 9
  u32 0 i16 264 i16 100 i16 282 i16 486 u8 136 pstring ""  # 10
  u32 0 i16 286 i16 100 i16 304 i16 486 u8 136 pstring ""  # 11
  u32 0 i16 308 i16 100 i16 326 i16 486 u8 136 pstring ""  # 12
  u32 0 i16 204 i16 14 i16 222 i16 96 u8 136 pstring "Location:" u8 0  # 13
  u32 0 i16 242 i16 14 i16 260 i16 96 u8 136 pstring "Size:" u8 0  # 14
  u32 0 i16 264 i16 14 i16 282 i16 96 u8 136 pstring "Created:"  # 15
  u32 0 i16 286 i16 14 i16 304 i16 96 u8 136 pstring "Modified:" u8 0  # 16
  u32 0 i16 308 i16 14 i16 326 i16 96 u8 136 pstring "Format:" u8 0  # 17
  u32 0 i16 348 i16 112 i16 368 i16 222 u8 4 pstring "Show Folder" u8 0  # 18
}

resource 'CNTL' 552 "File references list scroll bar" {
  i16 32 i16 470 i16 192 i16 486 i16 0 u8 1 u8 0 i16 110 i16 0 i16 386 i32 0 pstring ""
}
