# The spray tool's settings (performance/spray_dialogs.h), opened by a double-click on the paint
# tool: nib "spray" (the mode radios 40..43, the scale radios 30/31 with the root field 6 and
# the scale pop-up 14, the check boxes 4, 5 and 24, the number fields 7..13 with the range
# labels 38 and 39, the length radios 32/33, the pause radios 35..37, the little arrows 15 and
# the note-length mix button 16) and nib "spray2" (the mix: radios 3/4, the percentage fields
# 5, 7, 9, 11, the note-value buttons 6, 8, 10, 12, drawn
# with their symbols and the little arrows 13).

resource 'NIBT' 1370 "spray" {
  nib {
    window "spray" {
      class movableModal
      attributes compositing
      frame 180 120 500 380
      title "Spray Settings"
      view groupBox {
        frame 16 10 468 52 title "Mode"
        view radioButton { id 0 40 command 40 frame 12 22 100 18 title "Single" }
        view radioButton { id 0 41 command 41 frame 122 22 100 18 title "Run" }
        view radioButton { id 0 42 command 42 frame 232 22 110 18 title "Clipboard run" }
        view radioButton { id 0 43 command 43 frame 352 22 100 18 title "Brush" }
      }
      view radioButton { id 0 30 command 30 frame 16 74 300 18 title "Key and chord of the marker in force" }
      view radioButton { id 0 31 command 31 frame 16 98 100 18 title "Root:" }
      view editText { id 0 6 command 6 frame 116 99 50 16 text "C" }
      view popupButton { id 0 14 command 14 frame 180 96 200 20 title "" }
      view checkBox { id 0 4 command 4 frame 16 128 220 18 title "Quantise to the grid" }
      view checkBox { id 0 5 command 5 frame 16 150 220 18 title "Step from the last note" }
      view checkBox { id 0 24 command 24 frame 16 172 220 18 title "Never repeat a pitch" }
      view staticText { frame 260 130 120 16 text "Time jitter:" }
      view editText { id 0 7 command 7 frame 390 130 60 16 text "" }
      view staticText { frame 260 152 120 16 text "Time scatter:" }
      view editText { id 0 8 command 8 frame 390 152 60 16 text "" }
      view staticText { frame 260 174 120 16 text "Pitch spread:" }
      view editText { id 0 9 command 9 frame 390 174 60 16 text "" }
      view staticText { frame 260 196 120 16 text "Velocities:" }
      view editText { id 0 12 command 12 frame 390 196 40 16 text "" }
      view editText { id 0 13 command 13 frame 436 196 40 16 text "" }
      view radioButton { id 0 32 command 32 frame 16 218 110 18 title "Range from" }
      view radioButton { id 0 33 command 33 frame 16 240 160 18 title "The note value" }
      view editText { id 0 10 command 10 frame 130 219 50 16 text "" }
      view staticText { id 0 39 frame 186 220 20 16 text "to" }
      view editText { id 0 11 command 11 frame 210 219 50 16 text "" }
      view staticText { id 0 38 frame 266 220 40 16 text "ticks" }
      view littleArrows { id 0 15 frame 482 168 13 22 min 0 max 127 }
      view staticText { frame 16 272 130 16 text "Pause:" }
      view radioButton { id 0 35 command 35 frame 150 270 80 18 title "None" }
      view radioButton { id 0 36 command 36 frame 234 270 90 18 title "16 ticks" }
      view radioButton { id 0 37 command 37 frame 328 270 90 18 title "32 ticks" }
      view pushButton { id 0 16 command 16 frame 16 340 130 20 title "Note Lengths…" }
      view pushButton { id 0 2 command 'not!' frame 316 340 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 404 340 76 20 title "OK" default }
    }
  }
}

resource 'NIBT' 1371 "spray2" {
  nib {
    window "spray2" {
      class movableModal
      attributes compositing
      frame 220 160 320 220
      title "Note Lengths"
      view radioButton { id 0 3 command 3 frame 16 12 280 18 title "The editors' note value" }
      view radioButton { id 0 4 command 4 frame 16 34 280 18 title "A mix of note values:" }
      view editText { id 0 5 command 5 frame 40 64 50 16 text "" }
      view userPane { id 0 6 command 6 frame 110 59 40 26 }
      view editText { id 0 7 command 7 frame 40 92 50 16 text "" }
      view userPane { id 0 8 command 8 frame 110 87 40 26 }
      view editText { id 0 9 command 9 frame 40 120 50 16 text "" }
      view userPane { id 0 10 command 10 frame 110 115 40 26 }
      view editText { id 0 11 command 11 frame 40 148 50 16 text "" }
      view userPane { id 0 12 command 12 frame 110 143 40 26 }
      view staticText { frame 220 64 80 16 text "percent" }
      view littleArrows { id 0 13 frame 94 62 13 22 min 0 max 100 }
      view pushButton { id 0 1 command 'ok  ' frame 228 186 76 20 title "OK" default }
    }
  }
}

# The titles of radio 32 of the spray dialog: the single mode's length range, and the other
# modes' lengths fitted to the drag.
resource 'STR#' 1371 "Spray range titles" {
  "Range from"
  "Fit To Drag"
}
