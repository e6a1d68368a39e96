# Extract by criteria: channel only 3 or every channel 4 (the channel 30, arrows 22); the kinds
# 14 notes, 6 poly pressure, 11 controllers, 7 modulation, 8 programs, 9 channel pressure, 10
# pitch bend, 12 system exclusive; every controller 31 or only the numbers 28 and 29 13 (arrows
# 23); notes from 25 to 26 16 or outside the scale 17 of the key 27 and the scale 32 (arrows 24);
# remove the events 20 or copy them only 21.

resource 'DLOG' 504 { i16 90 i16 90 i16 425 i16 570 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 504 pstring "Extract by Criteria" }

resource 'DITL' 504 "extract by criteria" {
  i16 31
  u32 0 i16 300 i16 390 i16 320 i16 460 u8 4 pstring "OK"  # 1
  u32 0 i16 300 i16 300 i16 320 i16 370 u8 4 pstring "Cancel"  # 2
  u32 0 i16 30 i16 240 i16 48 i16 345 u8 6 pstring "Only channel"  # 3
  u32 0 i16 50 i16 240 i16 68 i16 345 u8 6 pstring "Every channel" u8 0  # 4
  u32 0 i16 10 i16 14 i16 26 i16 220 u8 136 pstring "Take these events:"  # 5
  u32 0 i16 50 i16 20 i16 68 i16 220 u8 5 pstring "Polyphonic pressure" u8 0  # 6
  u32 0 i16 90 i16 20 i16 108 i16 220 u8 5 pstring "Modulation (controller 1)" u8 0  # 7
  u32 0 i16 110 i16 20 i16 128 i16 220 u8 5 pstring "Program changes" u8 0  # 8
  u32 0 i16 130 i16 20 i16 148 i16 220 u8 5 pstring "Channel pressure"  # 9
  u32 0 i16 150 i16 20 i16 168 i16 220 u8 5 pstring "Pitch bend"  # 10
  u32 0 i16 70 i16 20 i16 88 i16 220 u8 5 pstring "Controllers" u8 0  # 11
  u32 0 i16 170 i16 20 i16 188 i16 220 u8 5 pstring "System exclusive"  # 12
  u32 0 i16 110 i16 240 i16 128 i16 360 u8 6 pstring "Only controllers"  # 13
  u32 0 i16 30 i16 20 i16 48 i16 220 u8 5 pstring "Notes" u8 0  # 14
  u32 0 i16 146 i16 240 i16 162 i16 330 u8 136 pstring "Notes:"  # 15
  u32 0 i16 166 i16 240 i16 184 i16 300 u8 6 pstring "From"  # 16
  u32 0 i16 190 i16 240 i16 208 i16 400 u8 6 pstring "Outside the scale of"  # 17
  u32 0 i16 167 i16 348 i16 183 i16 362 u8 136 pstring "to"  # 18
  u32 0 i16 250 i16 14 i16 266 i16 84 u8 136 pstring "Then:" u8 0  # 19
  u32 0 i16 250 i16 90 i16 268 i16 320 u8 6 pstring "Remove them from the tracks" u8 0  # 20
  u32 0 i16 270 i16 90 i16 288 i16 320 u8 6 pstring "Copy them only"  # 21
  u32 0 i16 26 i16 392 i16 62 i16 408 u8 128 u8 0  # 22
  u32 0 i16 106 i16 438 i16 142 i16 454 u8 128 u8 0  # 23
  u32 0 i16 162 i16 438 i16 198 i16 454 u8 128 u8 0  # 24
  u32 0 i16 167 i16 304 i16 183 i16 344 u8 16 pstring ""  # 25
  u32 0 i16 167 i16 366 i16 183 i16 406 u8 16 pstring ""  # 26
  u32 0 i16 212 i16 258 i16 232 i16 318 u8 4 pstring "C" u8 0  # 27
  u32 0 i16 111 i16 365 i16 127 i16 395 u8 16 pstring ""  # 28
  u32 0 i16 111 i16 402 i16 127 i16 432 u8 16 pstring ""  # 29
  u32 0 i16 31 i16 350 i16 47 i16 386 u8 16 pstring ""  # 30
  u32 0 i16 90 i16 240 i16 108 i16 360 u8 6 pstring "Every controller"  # 31
  u32 0 i16 212 i16 326 i16 232 i16 466 u8 4 pstring "Major" u8 0  # 32
}
