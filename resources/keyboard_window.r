# The on-screen keyboard window (nib "keys", performance/keyboard/keyboard_window.h): kind 23,
# made hidden at start-up and shown from the Window menu. The key area 8, the pitch-bend wheel
# (track 14, thumb 15, value 17) and the modulation wheel (track 16, thumb 18, value 13), the
# octave 3, velocity 6, channel 9 and spread 11 fields with their arrows 4, 7, 10 and 12, and
# the arpeggiator's check box 23, the velocity source pop-up 20 and the velocity bar 19 (the
# pointer over it sets the velocity while the pop-up chooses the bar). The arpeggiator panel 22 (performance/keyboard/arp_panel.h)
# below: the slot and commands pop-up 31, mode 25, pop-up 26, range mode 53, note value 27,
# step count 28, swing 32/33, offset 51/52, Hold 30, the pattern buttons 34..41, the next
# pattern 42, the range learn button 55, the check boxes 50, 54 and 59 and the step grid 29;
# at the end the step dialogs its tones row opens.

resource 'MENU' 2301 {
  i16 2301 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Arpeggiator"
  pstring "Arp 1" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 2" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 3" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 4" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 5" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 6" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 7" u8 0 u8 0 u8 0 u8 0
  pstring "Arp 8" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Import Preset…" u8 0 u8 0 u8 0 u8 0
  pstring "Save Preset…" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Clear Pattern" u8 0 u8 0 u8 0 u8 0
  pstring "Randomize All" u8 0 u8 0 u8 0 u8 0
  pstring "Randomize Rows" u8 0 u8 0 u8 0 u8 0
  pstring "Shuffle Steps" u8 0 u8 0 u8 0 u8 0
  pstring "Fill Steps" u8 0 u8 0 u8 0 u8 0
  pstring "Randomize Rows Without Tones" u8 0 u8 0 u8 0 u8 0
  pstring "Copy Pattern" u8 0 u8 0 u8 0 u8 0
  pstring "Paste Pattern" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Rotate Back" u8 0 u8 0 u8 0 u8 0
  pstring "Rotate Forward" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Transpose Up" u8 0 u8 0 u8 0 u8 0
  pstring "Transpose Down" u8 0 u8 0 u8 0 u8 0
  pstring "-" u8 0 u8 0 u8 0 u8 0
  pstring "Capture from Track" u8 0 u8 0 u8 0 u8 0
  pstring "Capture from Selection" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2302 {
  i16 2302 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Mode"
  pstring "Up" u8 0 u8 0 u8 0 u8 0
  pstring "Up & Down" u8 0 u8 0 u8 0 u8 0
  pstring "Up & Down Once" u8 0 u8 0 u8 0 u8 0
  pstring "Down" u8 0 u8 0 u8 0 u8 0
  pstring "Walk" u8 0 u8 0 u8 0 u8 0
  pstring "Chord" u8 0 u8 0 u8 0 u8 0
  pstring "Fixed Notes" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2303 {
  i16 2303 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Timing"
  pstring "Free" u8 0 u8 0 u8 0 u8 0
  pstring "Beat" u8 0 u8 0 u8 0 u8 0
  pstring "Bar" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2304 {
  i16 2304 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Note Value"
  pstring "1/1" u8 0 u8 0 u8 0 u8 0
  pstring "1/2 T" u8 0 u8 0 u8 0 u8 0
  pstring "1/2" u8 0 u8 0 u8 0 u8 0
  pstring "1/4 T" u8 0 u8 0 u8 0 u8 0
  pstring "1/4" u8 0 u8 0 u8 0 u8 0
  pstring "1/8 T" u8 0 u8 0 u8 0 u8 0
  pstring "1/8" u8 0 u8 0 u8 0 u8 0
  pstring "1/16 T" u8 0 u8 0 u8 0 u8 0
  pstring "1/16" u8 0 u8 0 u8 0 u8 0
  pstring "1/32 T" u8 0 u8 0 u8 0 u8 0
  pstring "1/32" u8 0 u8 0 u8 0 u8 0
  pstring "1/64 T" u8 0 u8 0 u8 0 u8 0
  pstring "1/64" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2305 {
  i16 2305 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Steps"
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
  pstring "19" u8 0 u8 0 u8 0 u8 0
  pstring "20" u8 0 u8 0 u8 0 u8 0
  pstring "21" u8 0 u8 0 u8 0 u8 0
  pstring "22" u8 0 u8 0 u8 0 u8 0
  pstring "23" u8 0 u8 0 u8 0 u8 0
  pstring "24" u8 0 u8 0 u8 0 u8 0
  pstring "25" u8 0 u8 0 u8 0 u8 0
  pstring "26" u8 0 u8 0 u8 0 u8 0
  pstring "27" u8 0 u8 0 u8 0 u8 0
  pstring "28" u8 0 u8 0 u8 0 u8 0
  pstring "29" u8 0 u8 0 u8 0 u8 0
  pstring "30" u8 0 u8 0 u8 0 u8 0
  pstring "31" u8 0 u8 0 u8 0 u8 0
  pstring "32" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2306 {
  i16 2306 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Next"
  pstring "None" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 1" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 2" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 3" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 4" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 5" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 6" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 7" u8 0 u8 0 u8 0 u8 0
  pstring "Pattern 8" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2307 {
  i16 2307 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Range"
  pstring "Off" u8 0 u8 0 u8 0 u8 0
  pstring "Split" u8 0 u8 0 u8 0 u8 0
  pstring "Layer" u8 0 u8 0 u8 0 u8 0
  pstring "Inside" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'MENU' 2308 {
  i16 2308 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Velocity"
  pstring "Velocity Field" u8 0 u8 0 u8 0 u8 0
  pstring "Velocity Bar" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'NIBT' 1640 "keys" {
  nib {
    window "keys" {
      class floating
      attributes closeBox compositing hideOnSuspend resizable
      frame 430 360 418 140
      title "Keyboard"
      view userPane { id 0 14 frame 6 8 20 59 }
      view userPane { id 0 15 frame 6 57 20 10 }
      view userPane { id 0 16 frame 34 8 20 59 }
      view userPane { id 0 18 frame 34 57 20 10 }
      view staticText { id 0 17 frame 2 74 30 16 text "0" justify center }
      view staticText { id 0 13 frame 32 74 26 16 text "0" justify center }
      view userPane { id 0 8 frame 76 8 336 59 }
      view staticText { frame 76 74 50 16 text "Octave:" }
      view staticText { id 0 3 frame 128 74 26 16 text "2" }
      view littleArrows { id 0 4 frame 156 70 13 22 min 0 max 7 value 4 }
      view staticText { frame 186 74 56 16 text "Velocity:" }
      view staticText { id 0 6 frame 244 74 28 16 text "75" }
      view littleArrows { id 0 7 frame 274 70 13 22 min 1 max 127 value 75 }
      view staticText { frame 76 98 50 16 text "Channel:" }
      view staticText { id 0 9 frame 128 98 26 16 text "1" }
      view littleArrows { id 0 10 frame 156 94 13 22 min 1 max 16 value 1 }
      view staticText { frame 186 98 56 16 text "Spread:" }
      view staticText { id 0 11 frame 244 98 28 16 text "2" }
      view littleArrows { id 0 12 frame 274 94 13 22 min 0 max 64 value 2 }
      view checkBox { id 0 23 command 23 frame 300 74 112 18 title "Arpeggiator" }
      view popupButton { id 0 20 command 20 frame 300 96 112 20 title "" menu 2308 value 1 }
      view userPane { id 0 19 frame 76 120 336 12 }
      view userPane {
        id 0 22 frame 0 140 418 170 hidden
        view popupButton { id 0 31 command 31 frame 6 4 110 20 title "" menu 2301 value 1 }
        view popupButton { id 0 25 command 25 frame 120 4 120 20 title "" menu 2302 value 1 }
        view popupButton { id 0 26 command 26 frame 244 4 80 20 title "" menu 2303 value 1 }
        view popupButton { id 0 53 command 53 frame 328 4 84 20 title "" menu 2307 value 1 }
        view popupButton { id 0 27 command 27 frame 6 30 110 20 title "" menu 2304 value 7 }
        view popupButton { id 0 28 command 28 frame 120 30 60 20 title "" menu 2305 value 16 }
        view staticText { frame 186 32 40 16 text "Swing:" }
        view staticText { id 0 33 frame 226 32 26 16 text "50" }
        view littleArrows { id 0 32 frame 252 28 13 22 min 0 max 99 value 50 }
        view staticText { frame 272 32 40 16 text "Offset:" }
        view staticText { id 0 52 frame 312 32 28 16 text "0" }
        view littleArrows { id 0 51 frame 342 28 13 22 min -50 max 50 value 0 }
        view checkBox { id 0 30 command 30 frame 362 30 54 18 title "Hold" }
        view userPane { id 0 100 frame 0 57 5 18 hidden }
        view pushButton { id 0 34 command 34 frame 6 56 22 20 title "1" }
        view pushButton { id 0 35 command 35 frame 30 56 22 20 title "2" }
        view pushButton { id 0 36 command 36 frame 54 56 22 20 title "3" }
        view pushButton { id 0 37 command 37 frame 78 56 22 20 title "4" }
        view pushButton { id 0 38 command 38 frame 102 56 22 20 title "5" }
        view pushButton { id 0 39 command 39 frame 126 56 22 20 title "6" }
        view pushButton { id 0 40 command 40 frame 150 56 22 20 title "7" }
        view pushButton { id 0 41 command 41 frame 174 56 22 20 title "8" }
        view popupButton { id 0 42 command 42 frame 200 56 100 20 title "" menu 2306 value 1 }
        view pushButton { id 0 55 command 55 frame 306 56 106 20 title "Learn Range" }
        view checkBox { id 0 50 command 50 frame 6 80 120 18 title "Wait for Step" }
        view checkBox { id 0 54 command 54 frame 130 80 120 18 title "Scale Steps" }
        view checkBox { id 0 59 command 59 frame 254 80 120 18 title "Mirror Swing" }
        view userPane { id 0 29 frame 6 104 372 62 }
      }
    }
  }
}

# 194: help tags of the keyboard window's controls (pairs: a title, a text): pair n for the
# control of id n + 4; an empty title is no tag (the thumbs 15 and 18 take the pairs of their
# tracks 14 and 16).
resource 'STR#' 194 "Keyboard help tags" {
  "Octave"
  "Steps the octave of the keys' leftmost C."
  ""
  ""
  "Velocity"
  "The velocity of the notes the keys play."
  "Velocity"
  "Steps the velocity of the notes the keys play."
  ""
  ""
  "Channel"
  "The MIDI channel the keys play on."
  "Channel"
  "Steps the MIDI channel the keys play on."
  "Spread"
  "A random spread added to each note's velocity."
  "Spread"
  "Steps the random spread of the velocities."
  "Modulation"
  "The modulation wheel's value."
  "Pitch Bend"
  "Drag to bend the pitch; it springs back when released."
  ""
  ""
  "Modulation"
  "Drag to send the modulation wheel's value."
  "Pitch Bend"
  "The pitch bend's value."
  ""
  ""
  "Velocity Bar"
  "The pointer's place over the bar sets the velocity."
  "Velocity Source"
  "The velocity comes from the field or from the bar under the pointer."
  ""
  ""
  ""
  ""
  "Arpeggiator"
  "Switches the arpeggiator on or off. Control-click to assign a controller."
  ""
  ""
  "Mode"
  "How the pattern walks through the held notes."
  "Step Start"
  "When the steps begin against the held notes."
  "Note Value"
  "The length of one step."
  "Steps"
  "The number of steps of the pattern."
  ""
  ""
  "Hold"
  "The held notes go on playing after the keys are released."
  "Slot"
  "Chooses the slot, and the pattern's commands: presets, clear, randomize, copy and paste."
  "Swing"
  "Steps the swing of the step pairs; Option sets it straight."
  "Swing"
  "The timing of the step pairs in percent; 50 is straight."
  "Pattern 1"
  "Plays and edits pattern 1 of the slot. Control-click to assign a controller."
  "Pattern 2"
  "Plays and edits pattern 2 of the slot. Control-click to assign a controller."
  "Pattern 3"
  "Plays and edits pattern 3 of the slot. Control-click to assign a controller."
  "Pattern 4"
  "Plays and edits pattern 4 of the slot. Control-click to assign a controller."
  "Pattern 5"
  "Plays and edits pattern 5 of the slot. Control-click to assign a controller."
  "Pattern 6"
  "Plays and edits pattern 6 of the slot. Control-click to assign a controller."
  "Pattern 7"
  "Plays and edits pattern 7 of the slot. Control-click to assign a controller."
  "Pattern 8"
  "Plays and edits pattern 8 of the slot. Control-click to assign a controller."
  "Next Pattern"
  "The pattern that follows this one in a chain."
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  ""
  "Wait for Step"
  "Notes played wait for the pattern's next step."
  "Offset"
  "Steps the shift of the steps; Option sets none."
  "Offset"
  "The shift of the steps in percent of a step."
  "Range"
  "How the note range of the slot is used."
  "Scale Steps"
  "Random intervals keep to the major scale's degrees."
  "Learn Range"
  "Learns the note range from the next two notes played."
  ""
  ""
  ""
  ""
  ""
  ""
  "Mirror Swing"
  "The swing of the step pairs is mirrored."
}

# The tones row's dialogs (performance/keyboard/arp_step_dialogs.h). The key combination: the
# held notes 1..8 the step plays (3..10), its own gate (box 11, field 12), a further held note
# (box 14, field 15) moved by the offset 16; the arrows 13 step field 15, or 12 while it has
# the focus.
resource 'NIBT' 1641 "arpkeycombo" {
  nib {
    window "arpkeycombo" {
      class movableModal
      attributes compositing
      frame 220 140 330 214
      title "Key Combination"
      view staticText { frame 16 14 298 16 text "Play the held notes:" }
      view checkBox { id 0 3 command 3 frame 24 36 60 18 title "1" }
      view checkBox { id 0 4 command 4 frame 96 36 60 18 title "2" }
      view checkBox { id 0 5 command 5 frame 168 36 60 18 title "3" }
      view checkBox { id 0 6 command 6 frame 240 36 60 18 title "4" }
      view checkBox { id 0 7 command 7 frame 24 58 60 18 title "5" }
      view checkBox { id 0 8 command 8 frame 96 58 60 18 title "6" }
      view checkBox { id 0 9 command 9 frame 168 58 60 18 title "7" }
      view checkBox { id 0 10 command 10 frame 240 58 60 18 title "8" }
      view checkBox { id 0 11 command 11 frame 16 88 150 18 title "Own gate (percent):" }
      view editText { id 0 12 frame 172 89 50 16 text "0" }
      view littleArrows { id 0 13 frame 230 112 13 22 min -99 max 99 }
      view checkBox { id 0 14 command 14 frame 16 114 150 18 title "Add held note:" }
      view editText { id 0 15 frame 172 115 50 16 text "1" }
      view staticText { frame 16 142 150 16 text "Moved by (semitones):" }
      view editText { id 0 16 frame 172 142 50 16 text "0" }
      view pushButton { id 0 2 command 'not!' frame 150 182 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 238 182 76 20 title "OK" default }
    }
  }
}

# The fixed notes of a mode-6 pattern: which of them the step plays (3..14), the notes by name
# (15..26) with a button each (28..39) choosing one from the current track's drum map, the
# arrows 27 stepping the focused field, the notes copied along the chain (40), the step's own
# gate (41, 42) and the pattern's notes option (43/44).
resource 'NIBT' 1642 "arpfixed" {
  nib {
    window "arpfixed" {
      class movableModal
      attributes compositing
      frame 200 100 420 404
      title "Fixed Notes"
      view staticText { frame 16 12 380 16 text "Play the checked notes:" }
      view checkBox { id 0 3 command 3 frame 16 36 40 18 title "1" }
      view editText { id 0 15 frame 62 37 60 16 text "" }
      view pushButton { id 0 28 command 28 frame 130 36 60 20 title "Drum" }
      view checkBox { id 0 4 command 4 frame 16 62 40 18 title "2" }
      view editText { id 0 16 frame 62 63 60 16 text "" }
      view pushButton { id 0 29 command 29 frame 130 62 60 20 title "Drum" }
      view checkBox { id 0 5 command 5 frame 16 88 40 18 title "3" }
      view editText { id 0 17 frame 62 89 60 16 text "" }
      view pushButton { id 0 30 command 30 frame 130 88 60 20 title "Drum" }
      view checkBox { id 0 6 command 6 frame 16 114 40 18 title "4" }
      view editText { id 0 18 frame 62 115 60 16 text "" }
      view pushButton { id 0 31 command 31 frame 130 114 60 20 title "Drum" }
      view checkBox { id 0 7 command 7 frame 16 140 40 18 title "5" }
      view editText { id 0 19 frame 62 141 60 16 text "" }
      view pushButton { id 0 32 command 32 frame 130 140 60 20 title "Drum" }
      view checkBox { id 0 8 command 8 frame 16 166 40 18 title "6" }
      view editText { id 0 20 frame 62 167 60 16 text "" }
      view pushButton { id 0 33 command 33 frame 130 166 60 20 title "Drum" }
      view checkBox { id 0 9 command 9 frame 216 36 40 18 title "7" }
      view editText { id 0 21 frame 262 37 60 16 text "" }
      view pushButton { id 0 34 command 34 frame 330 36 60 20 title "Drum" }
      view checkBox { id 0 10 command 10 frame 216 62 40 18 title "8" }
      view editText { id 0 22 frame 262 63 60 16 text "" }
      view pushButton { id 0 35 command 35 frame 330 62 60 20 title "Drum" }
      view checkBox { id 0 11 command 11 frame 216 88 40 18 title "9" }
      view editText { id 0 23 frame 262 89 60 16 text "" }
      view pushButton { id 0 36 command 36 frame 330 88 60 20 title "Drum" }
      view checkBox { id 0 12 command 12 frame 216 114 40 18 title "10" }
      view editText { id 0 24 frame 262 115 60 16 text "" }
      view pushButton { id 0 37 command 37 frame 330 114 60 20 title "Drum" }
      view checkBox { id 0 13 command 13 frame 216 140 40 18 title "11" }
      view editText { id 0 25 frame 262 141 60 16 text "" }
      view pushButton { id 0 38 command 38 frame 330 140 60 20 title "Drum" }
      view checkBox { id 0 14 command 14 frame 216 166 40 18 title "12" }
      view editText { id 0 26 frame 262 167 60 16 text "" }
      view pushButton { id 0 39 command 39 frame 330 166 60 20 title "Drum" }
      view littleArrows { id 0 27 frame 390 36 13 22 min 0 max 127 }
      view checkBox { id 0 40 command 40 frame 16 200 380 18 title "Use these notes in every pattern of the chain" }
      view checkBox { id 0 41 command 41 frame 16 226 150 18 title "Own gate (percent):" }
      view editText { id 0 42 frame 172 227 50 16 text "0" }
      view radioButton { id 0 43 command 43 frame 16 256 380 18 title "Melodic notes" }
      view radioButton { id 0 44 command 44 frame 16 278 380 18 title "Drum kit notes" }
      view pushButton { id 0 2 command 'not!' frame 240 372 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 328 372 76 20 title "OK" default }
    }
  }
}

# The step-run editor of one step: the run's start (20, a scale degree chosen from a pop-up),
# its first part (up or down 3/4, notes 5 with arrows 6, scale 7 from the scales or chords
# 16/17) and second part (8/9, 10 with 11, 12, 18/19), the runs starting again with each chord
# (14/15, the whole slot) and the pattern's own scale (13).
resource 'NIBT' 1643 "arprev" {
  nib {
    window "arprev" {
      class movableModal
      attributes compositing
      frame 200 100 440 330
      title "Step Run"
      view staticText { frame 16 14 120 16 text "Start at:" }
      view popupButton { id 0 20 command 20 frame 140 12 100 20 title "" }
      view staticText { frame 16 44 120 16 text "First part:" }
      view radioButton { id 0 3 command 3 frame 140 42 60 18 title "Up" }
      view radioButton { id 0 4 command 4 frame 204 42 70 18 title "Down" }
      view staticText { frame 280 44 50 16 text "Notes:" }
      view editText { id 0 5 command 5 frame 334 44 40 16 text "0" }
      view littleArrows { id 0 6 frame 380 40 13 22 min 0 max 24 }
      view radioButton { id 0 16 command 16 frame 140 66 70 18 title "Scales" }
      view radioButton { id 0 17 command 17 frame 214 66 70 18 title "Chords" }
      view popupButton { id 0 7 command 7 frame 290 64 134 20 title "" }
      view staticText { frame 16 100 120 16 text "Second part:" }
      view radioButton { id 0 8 command 8 frame 140 98 60 18 title "Up" }
      view radioButton { id 0 9 command 9 frame 204 98 70 18 title "Down" }
      view staticText { frame 280 100 50 16 text "Notes:" }
      view editText { id 0 10 command 10 frame 334 100 40 16 text "0" }
      view littleArrows { id 0 11 frame 380 96 13 22 min 0 max 24 }
      view radioButton { id 0 18 command 18 frame 140 122 70 18 title "Scales" }
      view radioButton { id 0 19 command 19 frame 214 122 70 18 title "Chords" }
      view popupButton { id 0 12 command 12 frame 290 120 134 20 title "" }
      view staticText { frame 16 156 120 16 text "Pattern scale:" }
      view popupButton { id 0 13 command 13 frame 140 154 160 20 title "" }
      view radioButton { id 0 14 command 14 frame 16 184 400 18 title "Runs go on across chords" }
      view radioButton { id 0 15 command 15 frame 16 206 400 18 title "Runs start again with each chord" }
      view pushButton { id 0 2 command 'not!' frame 260 296 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 348 296 76 20 title "OK" default }
    }
  }
}
