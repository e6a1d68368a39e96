# The sequence event dialog (nib "sevent", performance/sequence_event_dialog.h), opened by a
# press on a sequence block: the name 5, the start 6..8, the length 9..11, the arrows 12, the
# copy box 13, the colour swatch 14, Add 3, Delete 4, Open 17.

resource 'NIBT' 1372 "sevent" {
  nib {
    window "sevent" {
      class movableModal
      attributes compositing
      frame 240 160 400 220
      title "Sequence"
      view staticText { frame 16 16 70 16 text "Name:" }
      view editText { id 0 5 command 5 frame 90 16 220 16 text "" }
      view userPane { id 0 14 command 14 frame 330 12 50 24 }
      view staticText { frame 16 48 70 16 text "Start:" }
      view editText { id 0 6 command 6 frame 90 48 50 16 text "1" }
      view editText { id 0 7 command 7 frame 146 48 40 16 text "1" }
      view editText { id 0 8 command 8 frame 192 48 50 16 text "0" }
      view staticText { frame 16 76 70 16 text "Length:" }
      view editText { id 0 9 command 9 frame 90 76 50 16 text "1" }
      view editText { id 0 10 command 10 frame 146 76 40 16 text "0" }
      view editText { id 0 11 command 11 frame 192 76 50 16 text "0" }
      view littleArrows { id 0 12 frame 250 58 13 22 min 0 max 9999 }
      view checkBox { id 0 13 command 13 frame 16 108 300 18 title "Copy its events into the track" }
      view pushButton { id 0 4 command 4 frame 16 184 70 20 title "Delete" }
      view pushButton { id 0 3 command 3 frame 92 184 60 20 title "Add" }
      view pushButton { id 0 17 command 17 frame 158 184 60 20 title "Open" }
      view pushButton { id 0 2 command 'not!' frame 232 184 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 316 184 76 20 title "OK" default }
    }
  }
}
