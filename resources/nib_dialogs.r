# Nib windows of the settings dialogs. Each 'NIBT' resource is named after its nib, and the
# nib holds one window of the same name (see platform/nib/nib_format.h for the text form).

resource 'NIBT' 1310 "chase" {
  nib {
    window "chase" {
      class movableModal
      attributes compositing
      frame 240 140 440 316
      title "Chase Options"
      view staticText { frame 16 14 408 16 text "When playback starts or the song position moves, send the latest:" }
      view checkBox { id 0 3 command 3 frame 24 38 190 18 title "Polyphonic pressure" }
      view checkBox { id 0 4 command 4 frame 24 60 190 18 title "Controllers" }
      view checkBox { id 0 5 command 5 frame 24 82 190 18 title "Program changes" }
      view checkBox { id 0 6 command 6 frame 224 38 190 18 title "Channel pressure" }
      view checkBox { id 0 7 command 7 frame 224 60 190 18 title "Pitch bend" }
      view checkBox { id 0 8 command 8 frame 224 82 190 18 title "System exclusive" }
      view checkBox { id 0 9 command 9 frame 24 110 390 18 title "Send every program change, not only the last" }
      view staticText { frame 24 142 200 16 text "Chase range in bars (0: all):" }
      view editText { id 0 11 frame 236 142 60 16 text "0" }
      view staticText { frame 24 166 200 16 text "Pause after set-up (1/60 s):" }
      view editText { id 0 12 frame 236 166 60 16 text "0" }
      view staticText { frame 24 190 200 16 text "Messages per pause:" }
      view editText { id 0 13 frame 236 190 60 16 text "0" }
      view littleArrows { id 0 14 frame 302 164 13 22 min 0 max 65535 }
      view checkBox { id 0 16 command 16 frame 24 220 390 18 title "Chase track switches when playback starts" }
      view checkBox { id 0 17 command 17 frame 24 242 390 18 title "Chase track switches while playing" }
      view staticText { id 0 18 frame 44 262 370 16 text "Switches follow each track's instrument mode." font small }
      view pushButton { id 0 15 command 'HELP' frame 16 288 60 20 title "Help" }
      view pushButton { id 0 2 command 'not!' frame 264 288 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 352 288 76 20 title "OK" default }
    }
  }
}

# The audio processing dialogs.
resource 'NIBT' 1610 "normalize" {
  nib {
    window "normalize" {
      class movableModal
      attributes compositing
      frame 200 120 300 126
      title "Normalize"
      view staticText { id 0 5 frame 16 14 268 16 text "" }
      view staticText { frame 16 44 150 16 text "Peak level in percent:" }
      view editText { id 0 3 frame 172 44 50 16 text "100" }
      view littleArrows { id 0 4 frame 228 42 13 22 min 1 max 500 }
      view pushButton { id 0 2 command 'not!' frame 124 94 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 212 94 76 20 title "OK" default }
    }
  }
}

resource 'NIBT' 1611 "scamp" {
  nib {
    window "scamp" {
      class movableModal
      attributes compositing
      frame 200 120 300 100
      title "Change Gain"
      view staticText { frame 16 18 150 16 text "Gain in percent:" }
      view editText { id 0 3 frame 172 18 50 16 text "100" }
      view littleArrows { id 0 4 frame 228 16 13 22 min 1 max 500 }
      view pushButton { id 0 2 command 'not!' frame 124 68 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 212 68 76 20 title "OK" default }
    }
  }
}

resource 'NIBT' 1612 "fade" {
  nib {
    window "fade" {
      class movableModal
      attributes compositing
      frame 200 120 360 214
      title "Fade"
      view staticText { frame 16 16 130 16 text "Start level (%):" }
      view editText { id 0 3 command 3 frame 150 16 50 16 text "100" }
      view staticText { frame 16 42 130 16 text "End level (%):" }
      view editText { id 0 4 command 4 frame 150 42 50 16 text "0" }
      view littleArrows { id 0 5 command 5 frame 206 26 13 22 min 0 max 500 }
      view radioButton { id 0 9 command 9 frame 16 76 150 18 title "Square law" manual }
      view radioButton { id 0 10 command 10 frame 16 98 150 18 title "Logarithmic" manual }
      view radioButton { id 0 11 command 11 frame 16 120 150 18 title "Linear" manual }
      view radioButton { id 0 20 command 20 frame 190 76 150 18 title "Fade in" manual }
      view radioButton { id 0 21 command 21 frame 190 98 150 18 title "Fade out" manual }
      view radioButton { id 0 22 command 22 frame 190 120 150 18 title "Custom" manual }
      view pushButton { id 0 2 command 'not!' frame 184 182 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 272 182 76 20 title "OK" default }
    }
  }
}

resource 'NIBT' 1613 "strip silence" {
  nib {
    window "strip silence" {
      class movableModal
      attributes compositing
      frame 200 120 360 150
      title "Strip Silence"
      view staticText { frame 16 16 170 16 text "Threshold (dB):" }
      view editText { id 0 3 command 3 frame 190 16 60 16 text "-oo" }
      view scrollBar { id 0 5 command 5 frame 16 44 328 16 min 0 max 32767 live }
      view staticText { frame 16 74 170 16 text "Shortest silence (frames):" }
      view editText { id 0 4 command 4 frame 190 74 80 16 text "6144" }
      view pushButton { id 0 2 command 'not!' frame 184 118 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 272 118 76 20 title "OK" default }
    }
  }
}

# The plug-in processing dialog: the selection of an audio track through one plug-in, with an
# extra stretch after it for the plug-in's tail; below the buttons the plug-in's rack (sized to
# its rows when the dialog opens).
resource 'NIBT' 553 "plugproc" {
  nib {
    window "plugproc" {
      class movableModal
      attributes compositing
      frame 160 120 675 112
      title "Process with Plug-in"
      view staticText { id 0 7 frame 16 14 643 16 text "" }
      view staticText { frame 16 44 240 16 text "Process after the selection (ticks):" }
      view editText { id 0 5 frame 262 44 70 16 text "384" }
      view staticText { id 0 6 frame 340 44 120 16 text "0.00 s" }
      view pushButton { id 0 9 command 'HELP' frame 16 80 60 20 title "Help" }
      view pushButton { id 0 3 command 3 frame 92 80 90 20 title "Preview" }
      view pushButton { id 0 2 command 'not!' frame 491 80 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 583 80 76 20 title "OK" default }
      view userPane { id 0 4 frame 0 112 675 1 }
    }
  }
}
