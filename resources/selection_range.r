# The selection-range dialog (Edit > Selection Range…): the start 3..5 and end 6..8 as bar, beat
# and tick, their length 18..20 as bars, beats and ticks (arrows 9 step the focused one of them),
# the start 25, end 26 and length 27 in samples (arrows 21), the current selection 10.

resource 'NIBT' 1395 "setsel" {
  nib {
    window "setsel" {
      class movableModal
      attributes compositing
      frame 240 140 420 262
      title "Selection Range"
      view staticText { frame 100 6 60 14 text "bar" font small }
      view staticText { frame 160 6 50 14 text "beat" font small }
      view staticText { frame 210 6 50 14 text "tick" font small }
      view staticText { frame 16 24 80 16 text "Start:" }
      view editText { id 0 3 command 3 frame 100 24 50 16 text "1" }
      view editText { id 0 4 command 4 frame 160 24 40 16 text "1" }
      view editText { id 0 5 command 5 frame 210 24 50 16 text "0" }
      view staticText { frame 16 50 80 16 text "End:" }
      view editText { id 0 6 command 6 frame 100 50 50 16 text "1" }
      view editText { id 0 7 command 7 frame 160 50 40 16 text "1" }
      view editText { id 0 8 command 8 frame 210 50 50 16 text "0" }
      view staticText { frame 16 76 80 16 text "Length:" }
      view editText { id 0 18 command 18 frame 100 76 50 16 text "0" }
      view editText { id 0 19 command 19 frame 160 76 40 16 text "0" }
      view editText { id 0 20 command 20 frame 210 76 50 16 text "0" }
      view littleArrows { id 0 9 frame 272 46 13 22 min 0 max 9999 }
      view staticText { frame 16 116 120 16 text "Start sample:" }
      view editText { id 0 25 command 25 frame 140 116 120 16 text "0" }
      view staticText { frame 16 142 120 16 text "End sample:" }
      view editText { id 0 26 command 26 frame 140 142 120 16 text "0" }
      view staticText { frame 16 168 120 16 text "Samples:" }
      view editText { id 0 27 command 27 frame 140 168 120 16 text "0" }
      view littleArrows { id 0 21 frame 272 140 13 22 min 0 max 2147483647 }
      view pushButton { id 0 10 command 10 frame 16 200 150 20 title "Current Selection" }
      view pushButton { id 0 2 command 'not!' frame 248 234 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 336 234 76 20 title "OK" default }
    }
  }
}
