# The nib window of scale time (Transform > Scale Time…), id 1440 of the transform dialogs'
# 1400..1449.
resource 'NIBT' 1440 "scal" {
  nib {
    window "scal" {
      class movableModal
      attributes compositing
      frame 240 140 440 300
      title "Scale Time"
      view staticText { frame 16 16 120 16 text "Scale by:" }
      view editText { id 0 5 command 5 frame 140 16 70 16 text "1" }
      view staticText { frame 216 16 10 16 text ":" }
      view editText { id 0 6 command 6 frame 230 16 70 16 text "2" }
      view littleArrows { id 0 7 frame 308 12 13 22 min 1 max 9999999 }
      view radioButton { id 0 3 command 3 frame 16 44 300 18 title "as old length : new length" }
      view radioButton { id 0 4 command 4 frame 16 66 300 18 title "as new length : old length" }
      view pushButton { id 0 8 command 8 frame 270 64 150 20 title "Selection Length" }
      view checkBox { id 0 9 command 9 frame 16 100 400 18 title "Keep the time in seconds (scale the tempo map)" }
      view checkBox { id 0 10 command 10 frame 16 124 400 18 title "Move what follows the selection" }
      view checkBox { id 0 15 command 15 frame 16 156 400 18 title "Time-stretch the tracks' audio" }
      view radioButton { id 0 13 command 13 frame 36 180 300 18 title "keeping its pitch" }
      view radioButton { id 0 14 command 14 frame 36 202 300 18 title "its pitch following the speed" }
      view pushButton { id 0 16 command 'HELP' frame 16 264 60 20 title "Help" }
      view pushButton { id 0 2 command 'not!' frame 264 264 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 352 264 76 20 title "OK" default }
    }
  }
}
