# The drum sets' dialogs and the shipped device-set table.
#
# The replace question (DLOG 526) when a drum set is saved under the name of one that exists:
# 1 keeps the old set, 2 replaces it, 3 gives the same answer to the rest of a batch, 4 the
# name, 5 the question.

resource 'DLOG' 526 { i16 120 i16 120 i16 250 i16 480 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 526 pstring "Replace Drum Set" }

resource 'DITL' 526 "replace drum set" {
  i16 4
  u32 0 i16 94 i16 180 i16 114 i16 256 u8 4 pstring "Keep"  # 1
  u32 0 i16 94 i16 268 i16 114 i16 344 u8 4 pstring "Replace" u8 0  # 2
  u32 0 i16 66 i16 14 i16 84 i16 200 u8 5 pstring "Same answer for the rest"  # 3
  u32 0 i16 40 i16 14 i16 58 i16 344 u8 136 pstring ""  # 4
  u32 0 i16 12 i16 14 i16 32 i16 344 u8 136 pstring "A drum set of this name exists. Replace it?" u8 0  # 5
}

# The drum set manager (Options > Device Sets…): 1 OK, 2 Cancel, 3 Delete, 4 Duplicate…,
# 5 Add Name…, 6 Import…, 7 Export…, 8 clicks in the list, 9 its scroll bar ('CNTL' 537),
# 10 the set's name (a click opens the sets), 11 the list of the 128 notes (drawn by the
# program, rows of 16 pixels: note, number, drum name), 12 Remove Name…, 13..15 the list's
# captions, 16 Audition.

resource 'DLOG' 537 { i16 60 i16 100 i16 490 i16 560 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 537 pstring "Drum Sets" }

resource 'DITL' 537 "drum set manager" {
  i16 15
  u32 0 i16 400 i16 370 i16 420 i16 446 u8 4 pstring "OK"  # 1
  u32 0 i16 400 i16 282 i16 420 i16 358 u8 4 pstring "Cancel"  # 2
  u32 0 i16 372 i16 14 i16 392 i16 84 u8 4 pstring "Delete"  # 3
  u32 0 i16 372 i16 92 i16 392 i16 182 u8 4 pstring "Duplicate…"  # 4
  u32 0 i16 372 i16 190 i16 392 i16 280 u8 4 pstring "Add Name…" u8 0  # 5
  u32 0 i16 400 i16 14 i16 420 i16 94 u8 4 pstring "Import…" u8 0  # 6
  u32 0 i16 400 i16 102 i16 420 i16 182 u8 4 pstring "Export…" u8 0  # 7
  u32 0 i16 58 i16 14 i16 362 i16 430 u8 0 u8 0  # 8
  u32 0 i16 58 i16 430 i16 362 i16 446 u8 7 u8 2 i16 537  # 9
  u32 0 i16 12 i16 14 i16 32 i16 260 u8 0 u8 0  # 10
  u32 0 i16 58 i16 14 i16 362 i16 430 u8 128 u8 0  # 11
  u32 0 i16 372 i16 288 i16 392 i16 398 u8 4 pstring "Remove Name…"  # 12
  u32 0 i16 40 i16 18 i16 56 i16 56 u8 136 pstring "Note"  # 13
  u32 0 i16 40 i16 58 i16 56 i16 92 u8 136 pstring "No." u8 0  # 14
  u32 0 i16 40 i16 94 i16 56 i16 300 u8 136 pstring "Drum name" u8 0  # 15
  u32 0 i16 12 i16 280 i16 30 i16 446 u8 5 pstring "Audition"  # 16
}

resource 'CNTL' 537 "Drum set list scroll bar" {
  i16 58 i16 430 i16 362 i16 446 i16 0 u8 1 u8 0 i16 110 i16 0 i16 386 i32 0 pstring ""
}

# The device-set table a new preferences file starts from: an entry for each shipped drum set
# (set id, device key, unique id, six zero bytes) that names no device yet; a set chosen for a
# track takes the track's output into its entry.
resource 'DIDs' 128 "Device sets" {
  i16 128 u32 0 u32 0 zeros 6
  i16 129 u32 0 u32 0 zeros 6
}

# The name of a drum note (a drum list's "New Name…"): 1 OK, 2 Cancel, 3 and 5 captions, 4 the
# note's number, 6 a standard name (the name shown in 8; a click there opens the standard
# names), 7 a name typed into 9.

resource 'DLOG' 591 { i16 120 i16 140 i16 300 i16 460 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 591 pstring "Drum Note Name" }

resource 'DITL' 591 "drum note name" {
  i16 8
  u32 0 i16 146 i16 232 i16 166 i16 306 u8 4 pstring "OK"  # 1
  u32 0 i16 146 i16 144 i16 166 i16 218 u8 4 pstring "Cancel"  # 2
  u32 0 i16 14 i16 14 i16 30 i16 80 u8 136 pstring "Note:" u8 0  # 3
  u32 0 i16 14 i16 86 i16 30 i16 126 u8 16 pstring ""  # 4
  u32 0 i16 44 i16 14 i16 60 i16 80 u8 136 pstring "Name:" u8 0  # 5
  u32 0 i16 44 i16 86 i16 62 i16 200 u8 6 pstring "Standard name" u8 0  # 6
  u32 0 i16 94 i16 86 i16 112 i16 200 u8 6 pstring "Own name"  # 7
  u32 0 i16 66 i16 104 i16 86 i16 306 u8 0 u8 0  # 8
  u32 0 i16 116 i16 104 i16 132 i16 306 u8 16 pstring ""  # 9
}
