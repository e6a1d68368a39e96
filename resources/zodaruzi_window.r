# The Vezaze Zodaruzi window (nib "RE", performance/zodaruzi/zodaruzi_window.h): a floating
# window made at start-up and shown from the Window menu. Generate 2, Replay 36, Keep 3, the
# source button 34 (shown while a pattern is shown; else the text 35), the untouched copy
# (command 39, view 43), the eight pattern slots 10..17 and the style line 29 (user panes
# drawn by the slot strip), the style buttons 31 and 32, the part pop-up 40, the variations
# pop-up 5, the presets pop-up 37, the octave buttons 41 and 42, the text 39 (slot mode) and
# the Help button (the window kind's help topic).
# The question before a pattern is left (nib "REsheet"): Keep 'ok  ', Discard 'not!'.

resource 'MENU' 2040 {
  i16 2040 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Part"
  pstring "General" u8 0 u8 0 u8 0 u8 0
  pstring "Bass" u8 0 u8 0 u8 0 u8 0
  pstring "Guitar" u8 0 u8 0 u8 0 u8 0
  pstring "Drum Kit" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2005 {
  i16 2005 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Variations"
  pstring "1" u8 0 u8 0 u8 0 u8 0
  pstring "2" u8 0 u8 0 u8 0 u8 0
  pstring "3" u8 0 u8 0 u8 0 u8 0
  pstring "4" u8 0 u8 0 u8 0 u8 0
  pstring "5" u8 0 u8 0 u8 0 u8 0
  pstring "6" u8 0 u8 0 u8 0 u8 0
  pstring "7" u8 0 u8 0 u8 0 u8 0
  pstring "8" u8 0 u8 0 u8 0 u8 0
  pstring "9" u8 0 u8 0 u8 0 u8 0
  pstring "10" u8 0 u8 0 u8 0 u8 0
  pstring "11" u8 0 u8 0 u8 0 u8 0
  pstring "12" u8 0 u8 0 u8 0 u8 0
  pstring "13" u8 0 u8 0 u8 0 u8 0
  pstring "14" u8 0 u8 0 u8 0 u8 0
  pstring "15" u8 0 u8 0 u8 0 u8 0
  pstring "16" u8 0 u8 0 u8 0 u8 0
  pstring "17" u8 0 u8 0 u8 0 u8 0
  pstring "18" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2037 {
  i16 2037 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Presets"
  pstring "Save Preset…" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'NIBT' 1620 "RE" {
  nib {
    window "RE" {
      class floating
      attributes closeBox compositing hideOnSuspend
      frame 520 90 560 236
      title "Vezaze Zodaruzi"
      view pushButton { id 0 2 command 2 frame 10 10 84 20 title "Generate" }
      view pushButton { id 0 36 command 36 frame 100 10 70 20 title "Replay" }
      view pushButton { id 0 3 command 3 frame 176 10 70 20 title "Keep" }
      view pushButton { id 0 34 command 34 frame 252 10 110 20 title "Track's Notes" hidden }
      view staticText { id 0 35 frame 252 13 110 16 text "Track's notes" }
      view pushButton { id 0 43 command 39 frame 368 10 80 20 title "Original" }
      view pushButton { id 0 33 command 33 frame 454 10 96 20 title "Options…" }
      view userPane { id 0 10 frame 10 40 62 62 }
      view userPane { id 0 11 frame 78 40 62 62 }
      view userPane { id 0 12 frame 146 40 62 62 }
      view userPane { id 0 13 frame 214 40 62 62 }
      view userPane { id 0 14 frame 282 40 62 62 }
      view userPane { id 0 15 frame 350 40 62 62 }
      view userPane { id 0 16 frame 418 40 62 62 }
      view userPane { id 0 17 frame 486 40 62 62 }
      view staticText { frame 10 114 50 16 text "Styles:" }
      view userPane { id 0 29 frame 62 112 300 20 }
      view pushButton { id 0 31 command 31 frame 370 112 84 20 title "Grid Only" }
      view pushButton { id 0 32 command 32 frame 460 112 90 20 title "Default" }
      view staticText { frame 10 146 36 16 text "Part:" }
      view popupButton { id 0 40 command 40 frame 46 144 110 20 title "" menu 2040 value 1 }
      view staticText { frame 166 146 70 16 text "Variations:" }
      view popupButton { id 0 5 command 5 frame 236 144 60 20 title "" menu 2005 value 1 }
      view staticText { frame 306 146 56 16 text "Presets:" }
      view popupButton { id 0 37 command 37 frame 362 144 188 20 title "" menu 2037 }
      view pushButton { id 0 41 command 41 frame 10 178 110 20 title "Octave Down" }
      view pushButton { id 0 42 command 42 frame 126 178 110 20 title "Octave Up" }
      view checkBox { id 0 38 command 38 frame 250 180 100 18 title "Slot Mode" }
      view staticText { id 0 39 frame 356 181 128 16 text "Slot changes are recorded" hidden }
      view pushButton { id 0 44 command 'HELP' frame 490 178 60 20 title "Help" }
    }
  }
}

resource 'NIBT' 1621 "REsheet" {
  nib {
    window "REsheet" {
      class movableModal
      attributes compositing
      frame 300 240 380 120
      title "Vezaze Zodaruzi"
      view staticText { id 0 3 frame 16 14 348 48 text "" }
      view pushButton { id 0 2 command 'not!' frame 160 82 100 20 title "Discard" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 266 82 100 20 title "Keep" default }
    }
  }
}

resource 'STR#' 148 "Vezaze Zodaruzi styles" {
  "Figure"                     # 1: style 0
  "Arpeggio"                   # 2: style 1
  "Step Figure"                # 3: style 2
  "Rolled Groove"              # 4: style 3
  "Halve"                      # 5: style 4
  "Two-Thirds Split"           # 6: style 5
  "Groove"                     # 7: style 6
  "Humanize"                   # 8: style 7
  "Rolls"                      # 9: style 8
  "Strum"                      # 10: style 9
  "Thin Out"                   # 11: style 10
  "Clear Beats"                # 12: style 11
  "Shift"                      # 13: style 12
  "Grid Rhythm"                # 14: style 13
  "Sixteenths"                 # 15: style 14
  "Triplets"                   # 16: style 15
  "Offset Rhythm"              # 17: style 16
  "Fixed Rhythm"               # 18: style 17
  "Compound Rhythm"            # 19: style 18
}

# The note values of the options dialog's pop-ups (entry i of the note-value table is item
# i + 1): 2003 marks the values a run may draw (a choice toggles its mark), 2010 is the value of
# the compound rhythm.
resource 'MENU' 2003 {
  i16 2003 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Note Values"
  pstring "Whole" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Half" u8 0 u8 0 u8 0 u8 0
  pstring "Whole Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Half" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Quarter" u8 0 u8 0 u8 0 u8 0
  pstring "Half Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Quarter" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Eighth" u8 0 u8 0 u8 0 u8 0
  pstring "Quarter Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Eighth" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Sixteenth" u8 0 u8 0 u8 0 u8 0
  pstring "Eighth Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Sixteenth" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Thirty-second" u8 0 u8 0 u8 0 u8 0
  pstring "Sixteenth Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Thirty-second" u8 0 u8 0 u8 0 u8 0
  pstring "Thirty-second Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Sixty-fourth" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2010 {
  i16 2010 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Note Value"
  pstring "Whole" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Half" u8 0 u8 0 u8 0 u8 0
  pstring "Whole Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Half" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Quarter" u8 0 u8 0 u8 0 u8 0
  pstring "Half Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Quarter" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Eighth" u8 0 u8 0 u8 0 u8 0
  pstring "Quarter Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Eighth" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Sixteenth" u8 0 u8 0 u8 0 u8 0
  pstring "Eighth Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Sixteenth" u8 0 u8 0 u8 0 u8 0
  pstring "Dotted Thirty-second" u8 0 u8 0 u8 0 u8 0
  pstring "Sixteenth Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Thirty-second" u8 0 u8 0 u8 0 u8 0
  pstring "Thirty-second Triplet" u8 0 u8 0 u8 0 u8 0
  pstring "Sixty-fourth" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2016 {
  i16 2016 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Spread"
  pstring "None" u8 0 u8 0 u8 0 u8 0
  pstring "Some" u8 0 u8 0 u8 0 u8 0
  pstring "Much" u8 0 u8 0 u8 0 u8 0
  u8 0
}

# The options (nib "REopt", opened by the window's Options… button): the note values 3 and 10
# (each with its symbol beside it, 40 and 41),
# the density range 4 and 5, the tag chance 32, the length and velocity spreads 16 and 17, the
# voice chance 18, the length percent 36 and the note range 37 and 38.
resource 'NIBT' 1622 "REopt" {
  nib {
    window "REopt" {
      class movableModal
      attributes compositing
      frame 260 160 420 300
      title "Vezaze Zodaruzi Options"
      view staticText { frame 16 16 120 16 text "Note values:" }
      view popupButton { id 0 3 command 3 frame 140 14 226 20 title "" menu 2003 }
      view userPane { id 0 40 frame 372 11 28 26 }
      view staticText { frame 16 44 120 16 text "Compound value:" }
      view popupButton { id 0 10 command 10 frame 140 42 226 20 title "" menu 2010 }
      view userPane { id 0 41 frame 372 39 28 26 }
      view staticText { frame 16 74 120 16 text "Density:" }
      view editText { id 0 4 frame 140 74 50 16 text "" }
      view staticText { frame 200 74 20 16 text "to" }
      view editText { id 0 5 frame 224 74 50 16 text "" }
      view staticText { frame 16 102 120 16 text "Tag chance:" }
      view editText { id 0 32 frame 140 102 50 16 text "" }
      view staticText { frame 16 130 120 16 text "Length spread:" }
      view popupButton { id 0 16 command 16 frame 140 128 100 20 title "" menu 2016 }
      view staticText { frame 16 158 120 16 text "Velocity spread:" }
      view popupButton { id 0 17 command 17 frame 140 156 100 20 title "" menu 2016 }
      view staticText { frame 16 186 120 16 text "Voice chance:" }
      view editText { id 0 18 frame 140 186 50 16 text "" }
      view staticText { frame 16 214 120 16 text "Length percent:" }
      view editText { id 0 36 frame 140 214 50 16 text "" }
      view staticText { frame 16 242 120 16 text "Note range:" }
      view editText { id 0 37 frame 140 242 50 16 text "" }
      view staticText { frame 200 242 20 16 text "to" }
      view editText { id 0 38 frame 224 242 50 16 text "" }
      view pushButton { id 0 2 command 'not!' frame 220 268 90 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 316 268 90 20 title "OK" default }
    }
  }
}
