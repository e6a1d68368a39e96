# The track's sample format (an Option-click on the audio region dialog's Format button): the
# rate in Hz 3, the sample size in bits 4 and the channels 5 the track's files are read as.

resource 'NIBT' 1548 "audioformat" {
  nib {
    window "audioformat" {
      class movableModal
      attributes compositing
      frame 240 160 300 160
      title "Sample Format"
      view staticText { frame 16 16 120 16 text "Sample rate (Hz):" }
      view editText { id 0 3 command 3 frame 150 16 120 16 text "44100" }
      view staticText { frame 16 44 120 16 text "Sample size (bits):" }
      view editText { id 0 4 command 4 frame 150 44 60 16 text "16" }
      view staticText { frame 16 72 120 16 text "Channels:" }
      view editText { id 0 5 command 5 frame 150 72 60 16 text "1" }
      view pushButton { id 0 2 command 'not!' frame 116 126 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 204 126 76 20 title "OK" default }
    }
  }
}
