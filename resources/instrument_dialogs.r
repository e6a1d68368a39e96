# The instrument dialogs: the settings of one instrument, aux bus or master ("ins") and the
# dialog that creates instruments ("NewIns"), with the reset options of an instrument.

resource 'MENU' 508 {
  i16 508 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Reset"
  pstring "Pressure" u8 0 u8 0 u8 0 u8 0
  pstring "Pitch Bend" u8 0 u8 0 u8 0 u8 0
  pstring "Modulation" u8 0 u8 0 u8 0 u8 0
  pstring "Breath" u8 0 u8 0 u8 0 u8 0
  u8 0
}

resource 'NIBT' 1500 "ins" {
  nib {
    window "ins" {
      class movableModal
      attributes compositing
      frame 220 120 440 330
      title "Instrument Settings"
      view staticText { frame 16 16 110 16 text "Name:" }
      view editText { id 0 5 command 5 frame 130 16 160 16 text "" }
      view staticText { frame 16 44 110 16 text "Output:" }
      view popupButton { id 0 7 command 7 frame 126 40 296 20 title "" }
      view staticText { frame 16 76 110 16 text "Channel:" }
      view editText { id 0 10 command 10 frame 130 76 50 16 text "1" }
      view littleArrows { id 0 18 frame 186 74 13 22 min 1 max 64 }
      view staticText { frame 16 104 110 16 text "Program:" }
      view editText { id 0 11 command 11 frame 130 104 50 16 text "" }
      view littleArrows { id 0 20 frame 186 102 13 22 min 0 max 127 }
      view radioButton { id 0 13 command 13 frame 214 96 200 18 title "Programs numbered from 0" }
      view radioButton { id 0 14 command 14 frame 214 116 200 18 title "Programs numbered from 1" }
      view staticText { frame 16 144 110 16 text "Pitch bend range:" }
      view editText { id 0 16 command 16 frame 130 144 50 16 text "2" }
      view littleArrows { id 0 17 frame 186 142 13 22 min 0 max 48 }
      view checkBox { id 0 12 command 12 frame 16 174 400 18 title "Send the program when playback starts" }
      view pushButton { id 0 8 command 8 frame 16 204 190 20 title "Volume Controller…" }
      view pushButton { id 0 19 command 19 frame 226 204 190 20 title "Pan Controller…" }
      view bevelButton { id 0 23 command 23 frame 16 240 90 22 title "Reset" menu 508 }
      view staticText { id 0 24 frame 116 244 300 16 text "--" font small }
      view pushButton { id 0 15 command 'HELP' frame 16 298 60 20 title "Help" }
      view pushButton { id 0 2 command 'not!' frame 264 298 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 352 298 76 20 title "OK" default }
    }
  }
}

# How a volume or pan value is sent ("assign"): 3 as a control change of controller 5, 4 through
# the system-exclusive message 9 (hex; VV the value between minimum 6 and maximum 7, NN the
# channel, SS the checksum); 10 names the value.
resource 'NIBT' 1502 "assign" {
  nib {
    window "assign" {
      class movableModal
      attributes compositing
      frame 240 140 440 250
      title "Controller Assignment"
      view staticText { frame 16 16 60 16 text "Value:" }
      view staticText { id 0 10 frame 80 16 200 16 text "" }
      view radioButton { id 0 3 command 3 frame 16 44 400 18 title "Send a control change" value 1 }
      view staticText { frame 40 70 90 16 text "Controller:" }
      view editText { id 0 5 command 5 frame 136 70 50 16 text "7" }
      view radioButton { id 0 4 command 4 frame 16 100 400 18 title "Send a system-exclusive message" }
      view editText { id 0 9 command 9 frame 40 126 384 16 text "" }
      view staticText { frame 40 150 384 16 text "VV: the value, NN: the channel, SS: the checksum" font small }
      view staticText { frame 40 176 90 16 text "Minimum:" }
      view editText { id 0 6 command 6 frame 136 176 50 16 text "0" }
      view staticText { frame 206 176 90 16 text "Maximum:" }
      view editText { id 0 7 command 7 frame 300 176 50 16 text "127" }
      view pushButton { id 0 2 command 'not!' frame 264 218 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 352 218 76 20 title "OK" default }
    }
  }
}

resource 'NIBT' 1501 "NewIns" {
  nib {
    window "NewIns" {
      class movableModal
      attributes compositing
      frame 200 100 520 326
      title "New Instruments"
      view radioButton { id 0 7 command 7 frame 16 14 480 18 title "Add instruments to the table" value 1 }
      view radioButton { id 0 8 command 8 frame 16 34 480 18 title "Replace the MIDI instruments with one per channel of every MIDI port" }
      view staticText { frame 40 62 60 16 text "Count" }
      view staticText { frame 108 62 140 16 text "Name" }
      view staticText { frame 256 62 80 16 text "First channel" }
      view staticText { frame 344 62 160 16 text "Output" }
      view checkBox { id 0 9 command 9 frame 16 84 20 18 title "" }
      view editText { id 0 12 command 12 frame 40 84 50 16 text "1" }
      view editText { id 0 13 command 13 frame 108 84 140 16 text "" }
      view editText { id 0 14 command 14 frame 256 84 50 16 text "1" }
      view popupButton { id 0 3 command 3 frame 340 80 170 20 title "" }
      view checkBox { id 0 10 command 10 frame 16 112 20 18 title "" }
      view editText { id 0 15 command 15 frame 40 112 50 16 text "0" }
      view editText { id 0 16 command 16 frame 108 112 140 16 text "" }
      view editText { id 0 17 command 17 frame 256 112 50 16 text "1" }
      view popupButton { id 0 4 command 4 frame 340 108 170 20 title "" }
      view checkBox { id 0 11 command 11 frame 16 140 20 18 title "" }
      view editText { id 0 18 command 18 frame 40 140 50 16 text "0" }
      view editText { id 0 19 command 19 frame 108 140 140 16 text "" }
      view editText { id 0 20 command 20 frame 256 140 50 16 text "1" }
      view popupButton { id 0 5 command 5 frame 340 136 170 20 title "" }
      view littleArrows { id 0 21 frame 312 110 13 22 min 0 max 64 }
      view staticText { frame 16 176 110 16 text "Aux busses:" }
      view editText { id 0 33 command 33 frame 130 176 40 16 text "0" }
      view staticText { frame 184 176 60 16 text "Output:" }
      view popupButton { id 0 6 command 6 frame 250 172 260 20 title "" }
      view checkBox { id 0 32 command 32 frame 16 202 490 18 title "Replace the whole table" }
      view pushButton { id 0 22 command 'HELP' frame 16 296 60 20 title "Help" }
      view pushButton { id 0 2 command 'not!' frame 344 296 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 432 296 76 20 title "OK" default }
    }
  }
}

# The destinations of an instrument without a device of its own: the output of each part 3..10
# (a click opens the output pop-up), the channels 11..18, the name 33 and the arrows 34 that
# step the channel field being edited.

resource 'DLOG' 132 { i16 90 i16 110 i16 390 i16 490 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 132 pstring "Instrument Destinations" }

resource 'DITL' 132 "destinations" {
  i16 33
  u32 0 i16 266 i16 294 i16 286 i16 364 u8 4 pstring "OK"  # 1
  u32 0 i16 266 i16 204 i16 286 i16 274 u8 4 pstring "Cancel"  # 2
  u32 0 i16 62 i16 44 i16 80 i16 270 u8 0 u8 0  # 3
  u32 0 i16 86 i16 44 i16 104 i16 270 u8 0 u8 0  # 4
  u32 0 i16 110 i16 44 i16 128 i16 270 u8 0 u8 0  # 5
  u32 0 i16 134 i16 44 i16 152 i16 270 u8 0 u8 0  # 6
  u32 0 i16 158 i16 44 i16 176 i16 270 u8 0 u8 0  # 7
  u32 0 i16 182 i16 44 i16 200 i16 270 u8 0 u8 0  # 8
  u32 0 i16 206 i16 44 i16 224 i16 270 u8 0 u8 0  # 9
  u32 0 i16 230 i16 44 i16 248 i16 270 u8 0 u8 0  # 10
  u32 0 i16 63 i16 286 i16 79 i16 322 u8 16 pstring ""  # 11
  u32 0 i16 87 i16 286 i16 103 i16 322 u8 16 pstring ""  # 12
  u32 0 i16 111 i16 286 i16 127 i16 322 u8 16 pstring ""  # 13
  u32 0 i16 135 i16 286 i16 151 i16 322 u8 16 pstring ""  # 14
  u32 0 i16 159 i16 286 i16 175 i16 322 u8 16 pstring ""  # 15
  u32 0 i16 183 i16 286 i16 199 i16 322 u8 16 pstring ""  # 16
  u32 0 i16 207 i16 286 i16 223 i16 322 u8 16 pstring ""  # 17
  u32 0 i16 231 i16 286 i16 247 i16 322 u8 16 pstring ""  # 18
  u32 0 i16 63 i16 14 i16 79 i16 38 u8 136 pstring "1" u8 0  # 19
  u32 0 i16 87 i16 14 i16 103 i16 38 u8 136 pstring "2" u8 0  # 20
  u32 0 i16 111 i16 14 i16 127 i16 38 u8 136 pstring "3" u8 0  # 21
  u32 0 i16 135 i16 14 i16 151 i16 38 u8 136 pstring "4" u8 0  # 22
  u32 0 i16 159 i16 14 i16 175 i16 38 u8 136 pstring "5" u8 0  # 23
  u32 0 i16 183 i16 14 i16 199 i16 38 u8 136 pstring "6" u8 0  # 24
  u32 0 i16 207 i16 14 i16 223 i16 38 u8 136 pstring "7" u8 0  # 25
  u32 0 i16 231 i16 14 i16 247 i16 38 u8 136 pstring "8" u8 0  # 26
  u32 0 i16 42 i16 44 i16 58 i16 270 u8 136 pstring "Output"  # 27
  u32 0 i16 42 i16 280 i16 58 i16 340 u8 136 pstring "Channel" u8 0  # 28
  u32 0 i16 15 i16 14 i16 31 i16 60 u8 136 pstring "Name:" u8 0  # 29
  u32 0 i16 254 i16 14 i16 270 i16 190 u8 136 pstring "Click an output to change it." u8 0  # 30
  u32 0 i16 42 i16 14 i16 58 i16 38 u8 136 pstring "Part"  # 31
  u32 0 i16 15 i16 250 i16 31 i16 364 u8 136 pstring "Channels 1 to 16"  # 32
  u32 0 i16 15 i16 70 i16 31 i16 230 u8 16 pstring ""  # 33
  u32 0 i16 62 i16 330 i16 98 i16 346 u8 128 u8 0  # 34
}

# A track's own output ("EditOrig"): pop-up 3 lists the outputs a track may play through.
resource 'NIBT' 1614 "EditOrig" {
  nib {
    window "EditOrig" {
      class movableModal
      attributes compositing
      frame 200 160 360 104
      title "Track Output"
      view staticText { frame 16 18 60 16 text "Output:" }
      view popupButton { id 0 3 command 3 frame 80 14 264 20 title "" }
      view pushButton { id 0 2 command 'not!' frame 180 68 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 268 68 76 20 title "OK" default }
    }
  }
}

# Linking the selected instruments: 3..5 the action (link by output, unlink, set the
# alternate direction), 6/7 with linking: the same direction or alternating, 8/9 with the
# direction: the normal one or the alternate one.
resource 'DLOG' 138 { i16 120 i16 140 i16 330 i16 500 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 138 pstring "Link Instruments" }

resource 'DITL' 138 "link instruments" {
  i16 8
  u32 0 i16 176 i16 270 i16 196 i16 346 u8 4 pstring "OK"  # 1
  u32 0 i16 176 i16 182 i16 196 i16 258 u8 4 pstring "Cancel"  # 2
  u32 0 i16 14 i16 14 i16 32 i16 346 u8 6 pstring "Link the instruments that share an output" u8 0  # 3
  u32 0 i16 86 i16 14 i16 104 i16 346 u8 6 pstring "Unlink the instruments"  # 4
  u32 0 i16 110 i16 14 i16 128 i16 346 u8 6 pstring "Set the direction of their faders" u8 0  # 5
  u32 0 i16 36 i16 36 i16 54 i16 346 u8 6 pstring "All faders move the same way"  # 6
  u32 0 i16 58 i16 36 i16 76 i16 346 u8 6 pstring "Every second fader moves the other way"  # 7
  u32 0 i16 132 i16 36 i16 150 i16 346 u8 6 pstring "Normal direction"  # 8
  u32 0 i16 152 i16 36 i16 170 i16 346 u8 6 pstring "Opposite direction"  # 9
}
