# The scale dialog (nib "scale", performance/scales/scale_dialog.h), opened by Options >
# Scales and Chords…: the semitones above the tonic as check boxes 5..16, the octave-up boxes
# of chord tones 28..39, the name 17, the preset pop-up 18 (menu 999 or 998), the radios 26
# (scales) and 27 (chords), Save 3, Play 4, Delete 19 and Close 1.

resource 'NIBT' 1366 "scale" {
  nib {
    window "scale" {
      class movableModal
      attributes compositing
      frame 200 140 560 250
      title "Scales and Chords"
      view radioButton { id 0 26 command 26 frame 16 14 90 18 title "Scales" }
      view radioButton { id 0 27 command 27 frame 110 14 90 18 title "Chords" }
      view popupButton { id 0 18 command 18 frame 220 12 180 20 title "" }
      view staticText { frame 16 48 80 16 text "Tones:" }
      view checkBox { id 0 5 command 5 frame 96 46 40 18 title "1" }
      view checkBox { id 0 6 command 6 frame 134 46 40 18 title "b2" }
      view checkBox { id 0 7 command 7 frame 172 46 40 18 title "2" }
      view checkBox { id 0 8 command 8 frame 210 46 40 18 title "b3" }
      view checkBox { id 0 9 command 9 frame 248 46 40 18 title "3" }
      view checkBox { id 0 10 command 10 frame 286 46 40 18 title "4" }
      view checkBox { id 0 11 command 11 frame 324 46 40 18 title "b5" }
      view checkBox { id 0 12 command 12 frame 362 46 40 18 title "5" }
      view checkBox { id 0 13 command 13 frame 400 46 40 18 title "b6" }
      view checkBox { id 0 14 command 14 frame 438 46 40 18 title "6" }
      view checkBox { id 0 15 command 15 frame 476 46 40 18 title "b7" }
      view checkBox { id 0 16 command 16 frame 514 46 40 18 title "7" }
      view staticText { frame 16 80 80 16 text "Octave up:" }
      view checkBox { id 0 28 command 28 frame 96 78 40 18 title "" }
      view checkBox { id 0 29 command 29 frame 134 78 40 18 title "" }
      view checkBox { id 0 30 command 30 frame 172 78 40 18 title "" }
      view checkBox { id 0 31 command 31 frame 210 78 40 18 title "" }
      view checkBox { id 0 32 command 32 frame 248 78 40 18 title "" }
      view checkBox { id 0 33 command 33 frame 286 78 40 18 title "" }
      view checkBox { id 0 34 command 34 frame 324 78 40 18 title "" }
      view checkBox { id 0 35 command 35 frame 362 78 40 18 title "" }
      view checkBox { id 0 36 command 36 frame 400 78 40 18 title "" }
      view checkBox { id 0 37 command 37 frame 438 78 40 18 title "" }
      view checkBox { id 0 38 command 38 frame 476 78 40 18 title "" }
      view checkBox { id 0 39 command 39 frame 514 78 40 18 title "" }
      view staticText { frame 16 120 80 16 text "Name:" }
      view editText { id 0 17 command 17 frame 96 120 220 16 text "" }
      view pushButton { id 0 3 command 3 frame 330 116 76 20 title "Save" }
      view pushButton { id 0 19 command 19 frame 416 116 76 20 title "Delete" }
      view pushButton { id 0 4 command 4 frame 16 210 76 20 title "Play" }
      view pushButton { id 0 1 command 1 frame 468 210 76 20 title "Close" default }
    }
  }
}
