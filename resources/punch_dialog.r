# The punch dialog (a contextual click on the info panel's Punch indicator): the punch-in point
# 4..6 and the punch-out point 7..9 as bar, beat and tick (arrows 13 step the focused one), box
# 10 records between these points rather than the cycle's, radios 11/12 punch in and out or in
# only.

resource 'NIBT' 1505 "punch" {
  nib {
    window "punch" {
      class movableModal
      attributes compositing
      frame 240 140 360 200
      title "Punch"
      view staticText { frame 100 6 60 14 text "bar" font small }
      view staticText { frame 160 6 50 14 text "beat" font small }
      view staticText { frame 210 6 50 14 text "tick" font small }
      view staticText { frame 16 24 80 16 text "Punch in:" }
      view editText { id 0 4 command 4 frame 100 24 50 16 text "1" }
      view editText { id 0 5 command 5 frame 160 24 40 16 text "1" }
      view editText { id 0 6 command 6 frame 210 24 50 16 text "0" }
      view staticText { frame 16 50 80 16 text "Punch out:" }
      view editText { id 0 7 command 7 frame 100 50 50 16 text "1" }
      view editText { id 0 8 command 8 frame 160 50 40 16 text "1" }
      view editText { id 0 9 command 9 frame 210 50 50 16 text "0" }
      view littleArrows { id 0 13 frame 272 33 13 22 min 0 max 9999 }
      view checkBox { id 0 10 command 10 frame 16 82 330 18 title "Record between these points, not the cycle's" }
      view radioButton { id 0 11 command 11 frame 16 108 160 18 title "Punch in and out" value 1 }
      view radioButton { id 0 12 command 12 frame 180 108 160 18 title "Punch in only" }
      view pushButton { id 0 2 command 'not!' frame 188 170 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 276 170 76 20 title "OK" default }
    }
  }
}
