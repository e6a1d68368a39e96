# The plug-in's MIDI filter: the message kinds 3-8 (status 9 to 0xE), the 16 filter bytes
# shown in 10, the flag 14, the channels 18-33, and the buttons that set (34) and clear (35)
# every channel box.
resource 'DLOG' 581 { i16 80 i16 80 i16 410 i16 570 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 581 pstring "MIDI Filter" }

resource 'DITL' 581 "plug-in MIDI filter" {
  i16 34
  u32 0 i16 300 i16 400 i16 320 i16 470 u8 4 pstring "OK"  # 1
  u32 0 i16 300 i16 310 i16 320 i16 380 u8 4 pstring "Cancel"  # 2
  u32 0 i16 34 i16 20 i16 52 i16 200 u8 5 pstring "Notes" u8 0  # 3
  u32 0 i16 54 i16 20 i16 72 i16 200 u8 5 pstring "Poly Pressure" u8 0  # 4
  u32 0 i16 74 i16 20 i16 92 i16 200 u8 5 pstring "Controllers" u8 0  # 5
  u32 0 i16 94 i16 20 i16 112 i16 200 u8 5 pstring "Program Changes" u8 0  # 6
  u32 0 i16 114 i16 20 i16 132 i16 200 u8 5 pstring "Channel Pressure"  # 7
  u32 0 i16 134 i16 20 i16 152 i16 200 u8 5 pstring "Pitch Bend"  # 8
  u32 0 i16 12 i16 20 i16 30 i16 200 u8 136 pstring "Messages that pass:" u8 0  # 9
  u32 0 i16 162 i16 20 i16 178 i16 470 u8 136 pstring ""  # 10
  u32 0 i16 12 i16 230 i16 30 i16 470 u8 136 pstring "Channels that pass:" u8 0  # 11
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 12
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 13
  u32 0 i16 186 i16 20 i16 204 i16 470 u8 5 pstring "Filter flag" u8 0  # 14
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 15
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 16
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 17
  u32 0 i16 34 i16 230 i16 52 i16 285 u8 5 pstring "1" u8 0  # 18
  u32 0 i16 34 i16 290 i16 52 i16 345 u8 5 pstring "2" u8 0  # 19
  u32 0 i16 34 i16 350 i16 52 i16 405 u8 5 pstring "3" u8 0  # 20
  u32 0 i16 34 i16 410 i16 52 i16 465 u8 5 pstring "4" u8 0  # 21
  u32 0 i16 54 i16 230 i16 72 i16 285 u8 5 pstring "5" u8 0  # 22
  u32 0 i16 54 i16 290 i16 72 i16 345 u8 5 pstring "6" u8 0  # 23
  u32 0 i16 54 i16 350 i16 72 i16 405 u8 5 pstring "7" u8 0  # 24
  u32 0 i16 54 i16 410 i16 72 i16 465 u8 5 pstring "8" u8 0  # 25
  u32 0 i16 74 i16 230 i16 92 i16 285 u8 5 pstring "9" u8 0  # 26
  u32 0 i16 74 i16 290 i16 92 i16 345 u8 5 pstring "10"  # 27
  u32 0 i16 74 i16 350 i16 92 i16 405 u8 5 pstring "11"  # 28
  u32 0 i16 74 i16 410 i16 92 i16 465 u8 5 pstring "12"  # 29
  u32 0 i16 94 i16 230 i16 112 i16 285 u8 5 pstring "13"  # 30
  u32 0 i16 94 i16 290 i16 112 i16 345 u8 5 pstring "14"  # 31
  u32 0 i16 94 i16 350 i16 112 i16 405 u8 5 pstring "15"  # 32
  u32 0 i16 94 i16 410 i16 112 i16 465 u8 5 pstring "16"  # 33
  u32 0 i16 120 i16 230 i16 140 i16 300 u8 4 pstring "All" u8 0  # 34
  u32 0 i16 120 i16 310 i16 140 i16 380 u8 4 pstring "None"  # 35
}

# The plug-in information dialog: the chain's latency in samples (3) and milliseconds (4), and
# the plug-in's four-character id (5); the window takes the plug-in's name as its title.
resource 'NIBT' 1363 "plugininfo" {
  nib {
    window "plugininfo" {
      class movableModal
      attributes compositing
      frame 200 120 300 150
      title "Plug-in"
      view staticText { frame 16 14 160 16 text "Latency (samples):" }
      view staticText { id 0 3 frame 180 14 100 16 text "0" }
      view staticText { frame 16 36 160 16 text "Latency (ms):" }
      view staticText { id 0 4 frame 180 36 100 16 text "0" }
      view staticText { frame 16 58 160 16 text "Plug-in ID:" }
      view staticText { id 0 5 frame 180 58 100 16 text "" }
      view pushButton { id 0 1 command 'ok  ' frame 204 116 76 20 title "OK" default }
    }
  }
}

# The processing dialog's Preview button: its title while stopped (1) and while playing (2).
resource 'STR#' 553 "Plug-in processing preview" {
  "Preview"
  "Stop"
}

# Saving a component's preset (mixer/presets/component_preset_dialog.h): the name field (128),
# the domain pop-up (129), Save, Save As (the put-file dialog) and Cancel.
resource 'NIBT' 554 "presetsave" {
  nib {
    window "presetsave" {
      class movableModal
      attributes compositing
      frame 180 140 420 132
      title "Save preset file"
      view staticText { frame 16 18 80 16 text "Name:" }
      view editText { id 0 128 frame 100 18 300 16 text "" }
      view staticText { frame 16 52 80 16 text "Save in:" }
      view popupButton { id 0 129 command 129 frame 100 48 160 20 title "" }
      view pushButton { id 0 3 command 'svas' frame 16 96 90 20 title "Save As..." }
      view pushButton { id 0 2 command 'not!' frame 226 96 80 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'save' frame 320 96 80 20 title "Save" default }
    }
  }
}

# The preset save dialog's texts: the title's start, the replace button, the replace question
# (^0 the file, ^1 its folder) and the one without them, the access alert's title and text,
# and the three domains of the pop-up.
resource 'STR#' 554 "Preset save texts" {
  "Save preset file for"
  "Replace"
  "A file named \"^0\" already exists in \"^1\".  Do you want to replace it with the file that you are saving?"
  "A file with the same name already exists in this location.  Do you want to replace it with the file that you are saving?"
  "Save access error"
  "You do not have sufficient privileges to save files in that location.  Try saving your file in the User domain."
  "User"
  "Local"
  "Network"
}

# The plug-in parameter lane's range dialog (editors/lanes/lane_parameter_dialog.h): the plug-in
# and parameter (7), the minimum (3) and maximum (4) of the lane's scale, how the lane shows
# the parameter (5, the texts of 'STR#' 1583) and a slider that moves the parameter (6).
resource 'NIBT' 1583 "vstplugparms" {
  nib {
    window "vstplugparms" {
      class movableModal
      attributes compositing
      frame 200 120 380 190
      title "Parameter Range"
      view staticText { id 0 7 frame 16 14 348 16 text "" }
      view staticText { frame 16 44 90 16 text "Minimum:" }
      view editText { id 0 3 command 3 frame 110 44 100 16 text "0" }
      view staticText { frame 16 70 90 16 text "Maximum:" }
      view editText { id 0 4 command 4 frame 110 70 100 16 text "1" }
      view staticText { frame 16 98 90 16 text "Show as:" }
      view popupButton { id 0 5 command 5 frame 110 94 160 20 title "" }
      view scrollBar { id 0 6 command 6 frame 16 126 348 16 min 0 max 65536 live }
      view pushButton { id 0 2 command 'not!' frame 196 158 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 288 158 76 20 title "OK" default }
    }
  }
}

# How the parameter lane shows a parameter: the range dialog's pop-up.
resource 'STR#' 1583 "Lane range modes" {
  "Continuous"
  "Steps"
  "On/Off"
}
