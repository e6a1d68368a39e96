# The take window of cycle recording (editors/takes/take_window.h): a floating window made on
# first use from the Window menu.

resource 'NIBT' 1364 "takes" {
  nib {
    window "takes" {
      class floating
      attributes closeBox compositing hideOnSuspend
      frame 420 120 300 120
      title "Takes"
      view staticText { id 0 5 frame 12 10 276 16 text "No takes" }
      view pushButton { id 0 3 command 'prev' frame 12 34 40 20 title "<" }
      view pushButton { id 0 4 command 'next' frame 58 34 40 20 title ">" }
      view pushButton { id 0 1 command 1 frame 108 34 80 20 title "Mute" }
      view pushButton { id 0 2 command 2 frame 196 34 92 20 title "Delete Take" }
      view pushButton { id 0 6 command 6 frame 12 64 176 20 title "Selection Kept" }
      view checkBox { id 0 7 command 'keep' frame 12 92 276 18 title "Keep earlier takes playing" }
    }
  }
}
