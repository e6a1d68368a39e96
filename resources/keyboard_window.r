# The on-screen keyboard window (nib "keys", performance/keyboard/keyboard_window.h): kind 23,
# made hidden at start-up and shown from the Window menu. The key area 8, the pitch-bend wheel
# (track 14, thumb 15, value 17) and the modulation wheel (track 16, thumb 18, value 13), the
# octave 3, velocity 6, channel 9 and spread 11 fields with their arrows 4, 7, 10 and 12, and
# the arpeggiator's check box 23, the velocity source pop-up 20 and the velocity bar 19 (the
# pointer over it sets the velocity while the pop-up chooses the bar). The arpeggiator panel 22 (performance/keyboard/arp_panel.h)
# below: the slot and commands pop-up 31, mode 25, pop-up 26, range mode 53, note value 27,
# step count 28, swing 32/33, offset 51/52, Hold 30, the pattern buttons 34..41, the next
# pattern 42, the range learn button 55, the check boxes 50, 54 and 59 and the step grid 29.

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
