# The quantize dialog of the Transform menu (and of the record-pass options).

resource 'NIBT' 1420 "sequan" {
  nib {
    window "sequan" {
      class movableModal
      attributes compositing
      frame 220 130 480 318
      title "Quantize"
      view checkBox { id 0 3 command 3 frame 20 16 170 18 title "Start times" }
      view checkBox { id 0 4 command 4 frame 20 38 170 18 title "Durations (note ends)" }
      view checkBox { id 0 7 command 7 frame 20 60 170 18 title "Also triplet positions" }
      view radioButton { id 0 8 command 8 frame 210 16 170 18 title "To the note grid" value 1 }
      view staticText { frame 20 94 150 16 text "Grid in ticks:" }
      view editText { id 0 11 frame 180 94 60 16 text "192" }
      view littleArrows { id 0 32 frame 246 92 13 22 min 0 max 17 }
      view userPane { id 0 20 frame 272 90 40 24 }
      view staticText { frame 20 124 150 16 text "Strength (%):" }
      view editText { id 0 13 command 13 frame 180 124 60 16 text "100" }
      view staticText { frame 20 150 150 16 text "Swing (%, 50 straight):" }
      view editText { id 0 14 command 14 frame 180 150 60 16 text "50" }
      view littleArrows { id 0 19 frame 246 134 13 22 min 0 max 300 }
      view radioButton { id 0 9 command 9 frame 210 38 100 18 title "To a groove" }
      view popupButton { id 0 21 command 21 frame 314 36 150 20 title "" }
      view radioButton { id 0 10 command 10 frame 210 60 180 18 title "To the notes of track" }
      view editText { id 0 22 command 22 frame 394 61 40 16 text "1" }
      view staticText { frame 20 180 150 16 text "Groove velocity (%):" }
      view editText { id 0 15 command 15 frame 180 180 60 16 text "100" }
      view staticText { frame 20 206 150 16 text "Groove duration (%):" }
      view editText { id 0 16 command 16 frame 180 206 60 16 text "10" }
      view pushButton { id 0 30 command 'HELP' frame 16 286 60 20 title "Help" }
      view pushButton { id 0 2 command 'not!' frame 304 286 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 392 286 76 20 title "OK" default }
    }
  }
}
