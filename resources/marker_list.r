# The marker list window's header pop-up (its title is item 1) and the marker dialog
# (editing/marker_list/marker_dialog.h): name 4, bar 5, beat 6, tick 7, their arrows 8, time code
# 9..13, the lock label 15 and check box 30, the kind 31, the chord root pop-up 25 and the chord
# type pop-up 26 (its menu is the chord presets' menu 998), the delete button 3.

resource 'STR#' 132 "Marker list pop-up" {
  "New Marker…"                                             # 1: a new marker at the song position
  "Move Markers…"                                           # 2
  "Select Locked Markers"                                   # 3
  "Copy Markers as Text"                                    # 4
}

resource 'NIBT' 1365 "marker" {
  nib {
    window "marker" {
      class movableModal
      attributes compositing
      frame 240 160 400 236
      title "Marker"
      view staticText { frame 16 16 70 16 text "Name:" }
      view editText { id 0 4 command 4 frame 90 16 290 16 text "" }
      view staticText { frame 16 48 70 16 text "Position:" }
      view editText { id 0 5 command 5 frame 90 48 50 16 text "1" }
      view editText { id 0 6 command 6 frame 146 48 30 16 text "1" }
      view editText { id 0 7 command 7 frame 182 48 40 16 text "0" }
      view littleArrows { id 0 8 frame 290 56 13 22 min 0 max 9999 }
      view staticText { frame 16 76 70 16 text "Time:" }
      view editText { id 0 9 command 9 frame 90 76 30 16 text "0" }
      view editText { id 0 10 command 10 frame 126 76 30 16 text "0" }
      view editText { id 0 11 command 11 frame 162 76 30 16 text "0" }
      view editText { id 0 12 command 12 frame 198 76 30 16 text "0" }
      view editText { id 0 13 command 13 frame 234 76 30 16 text "0" }
      view checkBox { id 0 30 command 30 frame 16 108 180 18 title "Lock to time" manual }
      view staticText { id 0 15 frame 200 110 180 16 text "" }
      view staticText { frame 16 140 70 16 text "Kind:" }
      view editText { id 0 31 command 31 frame 90 140 30 16 text "1" }
      view staticText { frame 16 172 70 16 text "Chord:" }
      view popupButton { id 0 25 command 25 frame 90 170 70 20 title "" }
      view popupButton { id 0 26 command 26 frame 166 170 120 20 title "" }
      view pushButton { id 0 3 command 3 frame 16 206 76 20 title "Delete" }
      view pushButton { id 0 2 command 'not!' frame 232 206 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 316 206 76 20 title "OK" default }
    }
  }
}

# Move Markers (editing/marker_list/marker_move_dialog.h): the first selected marker's time
# code in 3..7 (hours, minutes, seconds, frames, subframes), the arrows 8.

resource 'DLOG' 525 { i16 120 i16 120 i16 250 i16 420 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 525 pstring "Move Markers" }

resource 'DITL' 525 "move markers" {
  i16 9
  u32 0 i16 100 i16 216 i16 120 i16 286 u8 4 pstring "OK"  # 1
  u32 0 i16 100 i16 132 i16 120 i16 202 u8 4 pstring "Cancel"  # 2
  u32 0 i16 40 i16 14 i16 56 i16 44 u8 16 pstring ""  # 3
  u32 0 i16 40 i16 54 i16 56 i16 84 u8 16 pstring ""  # 4
  u32 0 i16 40 i16 94 i16 56 i16 124 u8 16 pstring ""  # 5
  u32 0 i16 40 i16 134 i16 56 i16 164 u8 16 pstring ""  # 6
  u32 0 i16 40 i16 174 i16 56 i16 204 u8 16 pstring ""  # 7
  u32 0 i16 30 i16 214 i16 66 i16 230 u8 128 u8 0  # 8
  u32 0 i16 12 i16 14 i16 28 i16 286 u8 136 pstring "Move the selected markers to:" u8 0  # 9
  u32 0 i16 62 i16 14 i16 78 i16 210 u8 136 pstring "h : m : s : frames : sub"  # 10
}

# The marker list's marks: the current marker (6 x 11, pointing right, drawn in its own
# colour) and a marker locked to real time (a padlock, 9 x 10).
resource 'BYBM' 335 {
  hex "00000000000200000000000b00068000c000e000f000f800fc00f800f000e000c0008000"
}

resource 'BYBM' 336 {
  hex "00000000000200000000000a00093c00420042004200ff80ff80f780f780ff80ff80"
}
