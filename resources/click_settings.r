# The click settings dialog of the Options menu (application/settings/click_settings_dialog):
# the output pop-up 4 and the view 5 that names the click plug-in, the bar's click 7..10 and
# the other beats' click 11..14 (channel, note, length in ticks, level), the accents' boxes
# 15..17, beats 18..20 and levels 21..23, the arrows 25 that step the focus field, button 6
# that puts in the built-in click's values, and the option box 36. The pop-up and the view
# come last, after the fields, so that Tab leads through the fields alone.

resource 'NIBT' 1438 "zarin" {
  nib {
    window "zarin" {
      class movableModal
      attributes compositing
      frame 220 120 420 300
      title "Click Settings"
      view staticText { frame 16 14 60 16 text "Output:" }
      view staticText { frame 110 40 60 16 text "Channel" font small }
      view staticText { frame 180 40 60 16 text "Note" font small }
      view staticText { frame 250 40 60 16 text "Length" font small }
      view staticText { frame 320 40 60 16 text "Level" font small }
      view staticText { frame 16 60 90 16 text "Bar click:" }
      view editText { id 0 7 frame 110 60 56 16 text "1" }
      view editText { id 0 8 frame 180 60 56 16 text "C4" }
      view editText { id 0 9 frame 250 60 56 16 text "60" }
      view editText { id 0 10 frame 320 60 56 16 text "127" }
      view staticText { frame 16 86 90 16 text "Beat click:" }
      view editText { id 0 11 frame 110 86 56 16 text "1" }
      view editText { id 0 12 frame 180 86 56 16 text "C5" }
      view editText { id 0 13 frame 250 86 56 16 text "60" }
      view editText { id 0 14 frame 320 86 56 16 text "100" }
      view littleArrows { id 0 25 frame 384 70 13 22 min 0 max 255 }
      view staticText { frame 180 116 60 16 text "Beat" font small }
      view staticText { frame 250 116 60 16 text "Level" font small }
      view checkBox { id 0 15 command 15 frame 16 136 150 18 title "First accent" }
      view editText { id 0 18 frame 180 136 56 16 text "1" }
      view editText { id 0 21 frame 250 136 56 16 text "0" }
      view checkBox { id 0 16 command 16 frame 16 160 150 18 title "Second accent" }
      view editText { id 0 19 frame 180 160 56 16 text "1" }
      view editText { id 0 22 frame 250 160 56 16 text "0" }
      view checkBox { id 0 17 command 17 frame 16 184 150 18 title "Third accent" }
      view editText { id 0 20 frame 180 184 56 16 text "1" }
      view editText { id 0 23 frame 250 184 56 16 text "0" }
      view pushButton { id 0 6 command 6 frame 16 220 150 20 title "Built-in Click" }
      view checkBox { id 0 36 command 36 frame 180 221 224 18 title "Click option" }
      view staticText { frame 16 246 388 16 text "Levels and accent levels 0..127, lengths 0..255 ticks, beats 1..64." font small }
      view popupButton { id 0 4 command 4 frame 76 11 190 20 title "" }
      view userPane { id 0 5 frame 274 11 130 20 }
      view pushButton { id 0 2 command 'not!' frame 244 272 76 20 title "Cancel" cancel }
      view pushButton { id 0 1 command 'ok  ' frame 332 272 76 20 title "OK" default }
    }
  }
}
