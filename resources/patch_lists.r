# The patch list dialog of an output (nib "PatchLists"): its lists in pop-up 3, the chosen list's
# name (renamed in a nested dialog), its MIDI channels 6..21, option 39, bank label 42, the bank
# dialog (43) and the list's names (44). The bank dialog (nib "Bank"): no bank (3), the bank
# selects of the time selection (4) or a bank number from MSB 6 and LSB 7 (5).

resource 'NIBT' 1590 "PatchLists" {
  nib {
    window "PatchLists" {
      class movableModal
      attributes compositing
      frame 200 100 460 330
      title "Patch Lists"
      view staticText { frame 16 16 80 16 text "List:" }
      view popupButton { id 0 3 command 3 frame 100 12 240 20 title "" }
      view staticText { frame 16 44 80 16 text "Name:" }
      view staticText { id 0 5 frame 100 44 240 16 text "" }
      view pushButton { id 0 4 command 4 frame 350 40 94 20 title "Rename…" }
      view staticText { frame 16 74 428 16 text "Channels the list serves:" }
      view checkBox { id 0 6 command 6 frame 16 96 50 18 title "1" }
      view checkBox { id 0 7 command 7 frame 70 96 50 18 title "2" }
      view checkBox { id 0 8 command 8 frame 124 96 50 18 title "3" }
      view checkBox { id 0 9 command 9 frame 178 96 50 18 title "4" }
      view checkBox { id 0 10 command 10 frame 232 96 50 18 title "5" }
      view checkBox { id 0 11 command 11 frame 286 96 50 18 title "6" }
      view checkBox { id 0 12 command 12 frame 340 96 50 18 title "7" }
      view checkBox { id 0 13 command 13 frame 394 96 50 18 title "8" }
      view checkBox { id 0 14 command 14 frame 16 120 50 18 title "9" }
      view checkBox { id 0 15 command 15 frame 70 120 50 18 title "10" }
      view checkBox { id 0 16 command 16 frame 124 120 50 18 title "11" }
      view checkBox { id 0 17 command 17 frame 178 120 50 18 title "12" }
      view checkBox { id 0 18 command 18 frame 232 120 50 18 title "13" }
      view checkBox { id 0 19 command 19 frame 286 120 50 18 title "14" }
      view checkBox { id 0 20 command 20 frame 340 120 50 18 title "15" }
      view checkBox { id 0 21 command 21 frame 394 120 50 18 title "16" }
      view checkBox { id 0 39 command 39 frame 16 152 428 18 title "Marked" }
      view staticText { frame 16 184 80 16 text "Short name:" }
      view editText { id 0 42 command 42 frame 100 184 60 16 text "" }
      view pushButton { id 0 43 command 43 frame 180 180 110 20 title "Bank…" }
      view pushButton { id 0 44 command 44 frame 300 180 144 20 title "Patch Names…" }
      view pushButton { id 0 2 command 'not!' frame 276 214 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 364 214 76 20 title "OK" default }
    }
  }
}

resource 'NIBT' 1450 "Bank" {
  nib {
    window "Bank" {
      class movableModal
      attributes compositing
      frame 240 140 360 190
      title "Bank"
      view radioButton { id 0 3 command 3 frame 16 14 328 18 title "No bank select" }
      view radioButton { id 0 4 command 4 frame 16 38 328 18 title "The bank selects of the time selection" }
      view radioButton { id 0 5 command 5 frame 16 62 328 18 title "Bank number:" }
      view staticText { frame 40 92 40 16 text "MSB" }
      view editText { id 0 6 command 6 frame 84 92 40 16 text "0" }
      view staticText { frame 140 92 40 16 text "LSB" }
      view editText { id 0 7 command 7 frame 184 92 40 16 text "0" }
      view pushButton { id 0 2 command 'not!' frame 176 154 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 264 154 76 20 title "OK" default }
    }
  }
}
