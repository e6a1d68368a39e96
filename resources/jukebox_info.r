# The information dialog of one jukebox entry: DLOG 568. Items 2 to 6 are filled with the
# file's path, compression, sample rate, bits and channels; 7 to 11 are their labels.
# DITL item types: 4 button, 8 static text (+128 disabled); a text of odd length is padded.

resource 'DLOG' 568 { i16 0 i16 0 i16 214 i16 440 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 568 pstring "File Information" }

resource 'DITL' 568 "jukebox file information" {
  i16 10
  u32 0 i16 180 i16 350 i16 200 i16 420 u8 4 pstring "OK"  # 1
  u32 0 i16 16 i16 120 i16 64 i16 420 u8 136 pstring ""  # 2
  u32 0 i16 72 i16 120 i16 90 i16 420 u8 136 pstring ""  # 3
  u32 0 i16 96 i16 120 i16 114 i16 420 u8 136 pstring ""  # 4
  u32 0 i16 120 i16 120 i16 138 i16 420 u8 136 pstring ""  # 5
  u32 0 i16 144 i16 120 i16 162 i16 420 u8 136 pstring ""  # 6
  u32 0 i16 16 i16 16 i16 34 i16 112 u8 136 pstring "File:" u8 0  # 7
  u32 0 i16 72 i16 16 i16 90 i16 112 u8 136 pstring "Compression:"  # 8
  u32 0 i16 96 i16 16 i16 114 i16 112 u8 136 pstring "Sample rate:"  # 9
  u32 0 i16 120 i16 16 i16 138 i16 112 u8 136 pstring "Bits:" u8 0  # 10
  u32 0 i16 144 i16 16 i16 162 i16 112 u8 136 pstring "Channels:" u8 0  # 11
}
