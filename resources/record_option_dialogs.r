# The record options dialogs of the Options menu: the record filter and the record-pass
# settings.
resource 'NIBT' 1436 "rfilter" {
  nib {
    window "rfilter" {
      class movableModal
      attributes compositing
      frame 240 140 340 300
      title "Record Filter"
      view staticText { frame 16 12 308 16 text "Keep these kinds of incoming data:" }
      view checkBox { id 0 3 command 3 frame 16 36 150 18 title "Notes" }
      view checkBox { id 0 4 command 4 frame 16 58 150 18 title "Poly pressure" }
      view checkBox { id 0 5 command 5 frame 16 80 150 18 title "Controllers" }
      view checkBox { id 0 6 command 6 frame 16 102 150 18 title "Program changes" }
      view checkBox { id 0 7 command 7 frame 16 124 150 18 title "Channel pressure" }
      view checkBox { id 0 8 command 8 frame 176 36 150 18 title "Pitch bend" }
      view checkBox { id 0 9 command 9 frame 176 58 150 18 title "Tempo from MIDI clock" }
      view checkBox { id 0 10 command 10 frame 176 80 150 18 title "Modulation" }
      view checkBox { id 0 11 command 11 frame 176 102 150 18 title "System exclusive" }
      view checkBox { id 0 12 command 12 frame 16 162 308 18 title "Change the armed tracks at punch in and out" }
      view checkBox { id 0 13 command 13 frame 16 186 308 18 title "Spare input option" }
      view pushButton { id 0 2 command 'not!' frame 164 264 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 248 264 76 20 title "OK" default }
    }
  }
}
resource 'NIBT' 1437 "rpset" {
  nib {
    window "rpset" {
      class movableModal
      attributes compositing
      frame 240 120 380 330
      title "Record Pass"
      view radioButton { id 0 3 command 3 frame 16 14 170 18 title "Merge" value 1 }
      view radioButton { id 0 4 command 4 frame 16 36 170 18 title "Replace" }
      view radioButton { id 0 5 command 5 frame 16 58 170 18 title "Merge with the click on" }
      view staticText { frame 196 14 100 16 text "Count-in bars:" }
      view editText { id 0 6 command 6 frame 300 14 40 16 text "0" }
      view staticText { frame 196 38 100 16 text "Record count-in:" }
      view editText { id 0 7 command 7 frame 300 38 40 16 text "0" }
      view littleArrows { id 0 8 command 8 frame 346 23 13 22 min 0 max 15 }
      view staticText { frame 16 94 100 16 text "Passes:" }
      view editText { id 0 14 command 14 frame 120 94 40 16 text "1" }
      view littleArrows { id 0 15 command 15 frame 166 91 13 22 min 1 max 48 }
      view radioButton { id 0 16 command 16 frame 16 126 170 18 title "Start at once" value 1 }
      view radioButton { id 0 17 command 17 frame 196 126 170 18 title "Wait for the first note" }
      view radioButton { id 0 21 command 21 frame 16 156 170 18 title "Keep an undo snapshot" value 1 }
      view radioButton { id 0 22 command 22 frame 196 156 170 18 title "No snapshot" }
      view checkBox { id 0 23 command 23 frame 16 190 200 18 title "Quantize while recording" }
      view pushButton { id 0 24 command 24 frame 236 189 120 20 title "Quantize..." }
      view checkBox { id 0 25 command 25 frame 16 216 200 18 title "Cycle recording" }
      view pushButton { id 0 2 command 'not!' frame 200 294 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 284 294 76 20 title "OK" default }
    }
  }
}
