# The audio device set-up (Options > Audio Device Set-up…): 1 OK, 2 Cancel, 3..7 the sound
# input's switches, 8 Advanced… (DLOG 152), 9 the input level's arrows, 10 the input level, 17
# the sample rate pop-up, 18 the buffer size pop-up, 19 the device pop-up (their 'CNTL's and
# empty 'MENU's, filled when the dialog opens), 23 and 24 the input choice, 25 keep the
# device's own settings, 28 look for the devices again. Items 20, 22, 26 and 27 are kept empty
# so that the numbers stay those the code names.

resource 'DLOG' 140 { i16 100 i16 100 i16 520 i16 540 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 140 pstring "Audio Device Set-up" }

resource 'DITL' 140 "audio set-up" {
  i16 27
  u32 0 i16 388 i16 350 i16 408 i16 426 u8 4 pstring "OK"  # 1
  u32 0 i16 388 i16 262 i16 408 i16 338 u8 4 pstring "Cancel"  # 2
  u32 0 i16 168 i16 14 i16 186 i16 426 u8 5 pstring "Sound input on"  # 3
  u32 0 i16 188 i16 14 i16 206 i16 426 u8 5 pstring "Play the input through"  # 4
  u32 0 i16 208 i16 14 i16 226 i16 426 u8 5 pstring "Automatic gain"  # 5
  u32 0 i16 228 i16 14 i16 246 i16 426 u8 5 pstring "Level meters"  # 6
  u32 0 i16 248 i16 14 i16 266 i16 426 u8 5 pstring "Keep the input open while stopped" u8 0  # 7
  u32 0 i16 356 i16 14 i16 376 i16 110 u8 4 pstring "Advanced…" u8 0  # 8
  u32 0 i16 266 i16 158 i16 302 i16 174 u8 128 u8 0  # 9
  u32 0 i16 276 i16 110 i16 292 i16 150 u8 16 pstring ""  # 10
  u32 0 i16 20 i16 14 i16 36 i16 104 u8 136 pstring "Device:" u8 0  # 11
  u32 0 i16 56 i16 14 i16 72 i16 104 u8 136 pstring "Sample rate:"  # 12
  u32 0 i16 86 i16 14 i16 102 i16 104 u8 136 pstring "Buffer size:"  # 13
  u32 0 i16 86 i16 296 i16 102 i16 360 u8 136 pstring "frames"  # 14
  u32 0 i16 146 i16 14 i16 162 i16 200 u8 136 pstring "Sound input" u8 0  # 15
  u32 0 i16 276 i16 14 i16 292 i16 104 u8 136 pstring "Input level:"  # 16
  u32 0 i16 54 i16 110 i16 74 i16 290 u8 7 u8 2 i16 1417  # 17
  u32 0 i16 84 i16 110 i16 104 i16 290 u8 7 u8 2 i16 1418  # 18
  u32 0 i16 18 i16 110 i16 38 i16 426 u8 7 u8 2 i16 1419  # 19
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 20
  u32 0 i16 276 i16 180 i16 292 i16 200 u8 136 pstring "%" u8 0  # 21
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 22
  u32 0 i16 310 i16 14 i16 328 i16 426 u8 6 pstring "Input through the chosen device" u8 0  # 23
  u32 0 i16 330 i16 14 i16 348 i16 426 u8 6 pstring "Input through the plug-in device"  # 24
  u32 0 i16 120 i16 14 i16 138 i16 426 u8 5 pstring "Keep these settings for this device" u8 0  # 25
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 26
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 27
  u32 0 i16 388 i16 14 i16 408 i16 190 u8 4 pstring "Look for Devices Again"  # 28
}

resource 'CNTL' 1417 "Sample rates" {
  i16 54 i16 110 i16 74 i16 290 i16 1 u8 1 u8 0 i16 0 i16 1417 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1418 "Buffer sizes" {
  i16 84 i16 110 i16 104 i16 290 i16 1 u8 1 u8 0 i16 0 i16 1418 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1419 "Audio devices" {
  i16 18 i16 110 i16 38 i16 426 i16 1 u8 1 u8 0 i16 0 i16 1419 i16 1008 i32 0 pstring ""
}

resource 'MENU' 1417 { i16 1417 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Rates" u8 0 }
resource 'MENU' 1418 { i16 1418 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Buffers" u8 0 }
resource 'MENU' 1419 { i16 1419 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Devices" u8 0 }

# The audio device's advanced settings (Advanced… of the set-up): 1 OK, 2 Cancel, 3 and 4 the
# record's first two numbers, 13 and 14 its two short numbers; 7, 8, 11 and 12 are kept empty.
resource 'DLOG' 152 { i16 140 i16 160 i16 340 i16 500 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 152 pstring "Advanced Audio Settings" }

resource 'DITL' 152 "advanced audio settings" {
  i16 13
  u32 0 i16 160 i16 250 i16 180 i16 326 u8 4 pstring "OK"  # 1
  u32 0 i16 160 i16 162 i16 180 i16 238 u8 4 pstring "Cancel"  # 2
  u32 0 i16 20 i16 200 i16 36 i16 280 u8 16 pstring ""  # 3
  u32 0 i16 50 i16 200 i16 66 i16 280 u8 16 pstring ""  # 4
  u32 0 i16 20 i16 14 i16 36 i16 190 u8 136 pstring "Start offset (frames):"  # 5
  u32 0 i16 50 i16 14 i16 66 i16 190 u8 136 pstring "Mix buffer (frames):"  # 6
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 7
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 8
  u32 0 i16 80 i16 14 i16 96 i16 190 u8 136 pstring "Input offset (frames):"  # 9
  u32 0 i16 110 i16 14 i16 126 i16 190 u8 136 pstring "Output offset (frames):" u8 0  # 10
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 11
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 12
  u32 0 i16 80 i16 200 i16 96 i16 280 u8 16 pstring ""  # 13
  u32 0 i16 110 i16 200 i16 126 i16 280 u8 16 pstring ""  # 14
}
