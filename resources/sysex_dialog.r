# The system-exclusive editor: the event's name 3, its position 4..6 (bar and beat from 1,
# stepped by the arrows 7), the message as hexadecimal text 17, the arpeggiator preset import
# button 18 (hidden), the message's byte count 20.

resource 'DLOG' 583 { i16 100 i16 100 i16 320 i16 614 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 583 pstring "System Exclusive" }

resource 'DITL' 583 "system exclusive" {
  i16 19
  u32 0 i16 186 i16 430 i16 206 i16 500 u8 4 pstring "OK"  # 1
  u32 0 i16 186 i16 340 i16 206 i16 410 u8 4 pstring "Cancel"  # 2
  u32 0 i16 14 i16 80 i16 30 i16 230 u8 16 pstring ""  # 3
  u32 0 i16 44 i16 80 i16 60 i16 120 u8 16 pstring ""  # 4
  u32 0 i16 44 i16 130 i16 60 i16 160 u8 16 pstring ""  # 5
  u32 0 i16 44 i16 170 i16 60 i16 210 u8 16 pstring ""  # 6
  u32 0 i16 34 i16 220 i16 70 i16 236 u8 128 u8 0  # 7
  u32 0 i16 14 i16 14 i16 30 i16 74 u8 136 pstring "Name"  # 8
  u32 0 i16 44 i16 14 i16 60 i16 74 u8 136 pstring "Position"  # 9
  u32 0 i16 72 i16 80 i16 88 i16 230 u8 136 pstring "bar   beat   tick" u8 0  # 10
  u32 0 i16 98 i16 14 i16 114 i16 400 u8 136 pstring "Message (hexadecimal, F0 first, F7 last):" u8 0  # 11
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 12
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 13
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 14
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 15
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 pstring ""  # 16
  u32 0 i16 118 i16 14 i16 134 i16 500 u8 16 pstring ""  # 17
  u32 0 i16 186 i16 14 i16 206 i16 230 u8 4 pstring "Import Arpeggiator Presets"  # 18
  u32 0 i16 146 i16 14 i16 162 i16 70 u8 136 pstring "Bytes:"  # 19
  u32 0 i16 146 i16 74 i16 162 i16 230 u8 136 pstring ""  # 20
}
