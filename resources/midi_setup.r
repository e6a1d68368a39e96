# The MIDI set-up dialog: the inputs (menu 156), the sync input (157) and the sync outputs
# (158), each menu filled with the present sources or destinations when the dialog opens,
# with the checked ones summed up beside it; restarting the MIDI services, the system's MIDI
# set-up application and the time stamps of incoming MIDI.

resource 'MENU' 156 {
  i16 156 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Inputs"
  u8 0
}

resource 'MENU' 157 {
  i16 157 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Sync Input"
  u8 0
}

resource 'MENU' 158 {
  i16 158 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Sync Outputs"
  u8 0
}

resource 'NIBT' 1560 "MidiSetup" {
  nib {
    window "MidiSetup" {
      class movableModal
      attributes compositing
      frame 200 110 460 250
      title "MIDI Set-up"
      view staticText { frame 16 16 428 16 text "Choose a port to add it, or a checked one to remove it." }
      view bevelButton { id 0 4 command 4 frame 16 44 120 22 title "Inputs" menu 156 }
      view staticText { id 0 16 frame 146 48 298 16 text "--" font small }
      view bevelButton { id 0 5 command 5 frame 16 76 120 22 title "Sync Input" menu 157 }
      view staticText { id 0 17 frame 146 80 298 16 text "--" font small }
      view bevelButton { id 0 6 command 6 frame 16 108 120 22 title "Sync Outputs" menu 158 }
      view staticText { id 0 18 frame 146 112 298 16 text "--" font small }
      view checkBox { id 0 15 command 15 frame 16 142 428 18 title "Time incoming MIDI by when it arrived" }
      view pushButton { id 0 13 command 13 frame 16 176 130 20 title "Restart MIDI" }
      view pushButton { id 0 14 command 14 frame 156 176 190 20 title "MIDI Connections…" }
      view pushButton { id 0 2 command 'not!' frame 276 214 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 364 214 76 20 title "OK" default }
    }
  }
}
