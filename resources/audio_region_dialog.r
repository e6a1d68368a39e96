# The audio region dialog (Option-double-click on a region in an audio pane): the region's
# number, format and file (40..43), its first frame in the file 19 and the file's frames 20,
# its name 25, the waveform colour 18, its start 10..12 and end 26..28 as bar, beat and tick,
# its start 3 and length 4 in frames (arrows 5 step the focused one), the loop flag 24; Format
# 9 (with Option: the track's sample format) and Show File 23 (the file's folder) end it.

resource 'NIBT' 1547 "audioregion" {
  nib {
    window "audioregion" {
      class movableModal
      attributes compositing
      frame 220 120 460 318
      title "Audio Region"
      view staticText { id 0 40 frame 16 10 200 16 text "" }
      view staticText { id 0 41 frame 220 10 110 16 text "" }
      view staticText { id 0 42 frame 340 10 110 16 text "" }
      view staticText { id 0 43 frame 16 32 430 28 text "" font small }
      view staticText { frame 16 64 120 16 text "First frame in file:" font small }
      view staticText { id 0 19 frame 140 64 90 16 text "" font small }
      view staticText { frame 240 64 100 16 text "Frames in file:" font small }
      view staticText { id 0 20 frame 340 64 100 16 text "" font small }
      view staticText { frame 16 90 80 16 text "Name:" }
      view editText { id 0 25 command 25 frame 100 90 250 16 text "" }
      view userPane { id 0 18 frame 370 86 40 24 }
      view staticText { frame 100 118 60 14 text "bar" font small }
      view staticText { frame 160 118 50 14 text "beat" font small }
      view staticText { frame 210 118 50 14 text "tick" font small }
      view staticText { frame 16 136 80 16 text "Start:" }
      view editText { id 0 10 command 10 frame 100 136 50 16 text "1" }
      view editText { id 0 11 command 11 frame 160 136 40 16 text "1" }
      view editText { id 0 12 command 12 frame 210 136 50 16 text "0" }
      view staticText { frame 16 162 80 16 text "End:" }
      view editText { id 0 26 command 26 frame 100 162 50 16 text "1" }
      view editText { id 0 27 command 27 frame 160 162 40 16 text "1" }
      view editText { id 0 28 command 28 frame 210 162 50 16 text "0" }
      view staticText { frame 16 194 120 16 text "Start frame:" }
      view editText { id 0 3 command 3 frame 140 194 120 16 text "0" }
      view staticText { frame 16 220 120 16 text "Length in frames:" }
      view editText { id 0 4 command 4 frame 140 220 120 16 text "0" }
      view littleArrows { id 0 5 frame 272 204 13 22 min 0 max 2147483647 }
      view checkBox { id 0 24 command 24 frame 16 250 200 18 title "Loop" }
      view pushButton { id 0 9 command 9 frame 16 286 76 20 title "Format" }
      view pushButton { id 0 23 command 23 frame 100 286 90 20 title "Show File" }
      view pushButton { id 0 2 command 'not!' frame 276 286 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 364 286 76 20 title "OK" default }
    }
  }
}
