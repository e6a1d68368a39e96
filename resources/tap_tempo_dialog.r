# The tap tempo dialog (Options > Performance Tools…): OK 1, Cancel 2, the tap button 3 that
# shows the tapped tempo with one decimal, and two lines of help (4 is also the item a
# measured MIDI tap reports).

resource 'DLOG' 128 { i16 100 i16 100 i16 250 i16 420 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 128 pstring "Tap Tempo" }

resource 'DITL' 128 "taptempo" {
  i16 4
  u32 0 i16 116 i16 236 i16 136 i16 306 u8 4 pstring "OK"  # 1
  u32 0 i16 116 i16 150 i16 136 i16 220 u8 4 pstring "Cancel"  # 2
  u32 0 i16 44 i16 110 i16 84 i16 210 u8 4 pstring "120.0" u8 0  # 3
  u32 0 i16 12 i16 14 i16 32 i16 306 u8 136 pstring "Tap any key, this button or MIDI notes:" u8 0  # 4
  u32 0 i16 92 i16 14 i16 108 i16 306 u8 136 pstring "the tempo follows the time between taps."  # 5
}
