# The audio device set-up (Options > Audio Device Set-up…): 1 OK, 2 Cancel, 3..7 the sound
# input's switches, 8 Advanced… (DLOG 152), 9 the input level's arrows, 10 the input level, 17
# the sample rate pop-up, 18 the buffer size pop-up, 19 the device pop-up (their 'CNTL's and
# empty 'MENU's, filled when the dialog opens), 23 and 24 the input choice, 25 keep the
# device's own settings, 26 the output driver's own device settings (dialog 569), 27 the render
# profile, 28 look for the devices again. Items 20 and 22 are kept empty so that the numbers
# stay those the code names.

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
  u32 0 i16 356 i16 120 i16 376 i16 200 u8 4 pstring "Device…" u8 0  # 26
  u32 0 i16 144 i16 14 i16 162 i16 426 u8 5 pstring "Time plug-in rendering (report on the console at stop)"  # 27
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

# The output driver's device settings (dialog 569): 3 clock source, 4 and 5 the input channels,
# 6 buffer size, 7 input source, 8 output device, 9 input off, 11 frames skipped after a start,
# 12 the channel names, 13 stop delay in ticks, 21 the overload count (shown with Option held
# as the dialog opens), 22 the audio mode, 23 the option byte. The pop-ups' menus are filled
# when the dialog opens.
resource 'DLOG' 569 { i16 80 i16 100 i16 420 i16 560 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 569 pstring "Device Settings" }

resource 'DITL' 569 "device settings" {
  i16 22
  u32 0 i16 306 i16 370 i16 326 i16 446 u8 4 pstring "OK"  # 1
  u32 0 i16 306 i16 282 i16 326 i16 358 u8 4 pstring "Cancel"  # 2
  u32 0 i16 112 i16 150 i16 132 i16 446 u8 7 u8 2 i16 1569  # 3
  u32 0 i16 172 i16 150 i16 192 i16 296 u8 7 u8 2 i16 1570  # 4
  u32 0 i16 172 i16 300 i16 192 i16 446 u8 7 u8 2 i16 1571  # 5
  u32 0 i16 44 i16 150 i16 64 i16 446 u8 7 u8 2 i16 1572  # 6
  u32 0 i16 142 i16 150 i16 162 i16 446 u8 7 u8 2 i16 1573  # 7
  u32 0 i16 14 i16 150 i16 34 i16 446 u8 7 u8 2 i16 1574  # 8
  u32 0 i16 86 i16 150 i16 104 i16 446 u8 5 pstring "Input off" u8 0  # 9
  u32 0 i16 206 i16 14 i16 222 i16 144 u8 136 pstring "Skip after start:" u8 0  # 10
  u32 0 i16 206 i16 150 i16 222 i16 210 u8 16 pstring ""  # 11
  u32 0 i16 270 i16 14 i16 290 i16 160 u8 4 pstring "Channel Names…"  # 12
  u32 0 i16 236 i16 150 i16 252 i16 210 u8 16 pstring ""  # 13
  u32 0 i16 236 i16 14 i16 252 i16 144 u8 136 pstring "Stop delay (ticks):" u8 0  # 14
  u32 0 i16 16 i16 14 i16 32 i16 144 u8 136 pstring "Output device:"  # 15
  u32 0 i16 46 i16 14 i16 62 i16 144 u8 136 pstring "Buffer size:"  # 16
  u32 0 i16 114 i16 14 i16 130 i16 144 u8 136 pstring "Clock source:" u8 0  # 17
  u32 0 i16 144 i16 14 i16 160 i16 144 u8 136 pstring "Input source:" u8 0  # 18
  u32 0 i16 174 i16 14 i16 190 i16 144 u8 136 pstring "Input channels:" u8 0  # 19
  u32 0 i16 206 i16 250 i16 222 i16 350 u8 136 pstring "Audio mode:" u8 0  # 20
  u32 0 i16 270 i16 200 i16 286 i16 446 u8 136 pstring ""  # 21
  u32 0 i16 206 i16 356 i16 222 i16 396 u8 16 pstring ""  # 22
  u32 0 i16 236 i16 250 i16 254 i16 446 u8 5 pstring "Option"  # 23
}

resource 'CNTL' 1569 "Clock sources" {
  i16 112 i16 150 i16 132 i16 446 i16 1 u8 1 u8 0 i16 0 i16 1569 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1570 "First input channel" {
  i16 172 i16 150 i16 192 i16 296 i16 1 u8 1 u8 0 i16 0 i16 1570 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1571 "Second input channel" {
  i16 172 i16 300 i16 192 i16 446 i16 1 u8 1 u8 0 i16 0 i16 1571 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1572 "Buffer sizes and latencies" {
  i16 44 i16 150 i16 64 i16 446 i16 1 u8 1 u8 0 i16 0 i16 1572 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1573 "Input sources" {
  i16 142 i16 150 i16 162 i16 446 i16 1 u8 1 u8 0 i16 0 i16 1573 i16 1008 i32 0 pstring ""
}
resource 'CNTL' 1574 "Output devices" {
  i16 14 i16 150 i16 34 i16 446 i16 1 u8 1 u8 0 i16 0 i16 1574 i16 1008 i32 0 pstring ""
}

resource 'MENU' 1569 { i16 1569 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Clocks" u8 0 }
resource 'MENU' 1570 { i16 1570 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "First" u8 0 }
resource 'MENU' 1571 { i16 1571 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Second" u8 0 }
resource 'MENU' 1572 { i16 1572 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Buffers" u8 0 }
resource 'MENU' 1573 { i16 1573 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Sources" u8 0 }
resource 'MENU' 1574 { i16 1574 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Outputs" u8 0 }

# The buffer sizes the device settings offer (frames), within what the output device takes.
resource 'BMID' 191 "Buffer sizes" {
  u16 8 u16 32 u16 64 u16 128 u16 256 u16 512 u16 1024 u16 2048 u16 4096
}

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

# The user's names of the output driver's channels (Channel Names… of dialog 569): 3 chooses the
# input channel or output pair (items "Input 1".., "Output 1".. from STR# 571), 4 its name.
resource 'DLOG' 571 { i16 120 i16 140 i16 250 i16 520 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 571 pstring "Channel Names" }

resource 'DITL' 571 "channel names" {
  i16 5
  u32 0 i16 96 i16 290 i16 116 i16 366 u8 4 pstring "OK"  # 1
  u32 0 i16 96 i16 202 i16 116 i16 278 u8 4 pstring "Cancel"  # 2
  u32 0 i16 16 i16 90 i16 36 i16 366 u8 7 u8 2 i16 1575  # 3
  u32 0 i16 54 i16 94 i16 70 i16 362 u8 16 pstring ""  # 4
  u32 0 i16 18 i16 14 i16 34 i16 86 u8 136 pstring "Channel:"  # 5
  u32 0 i16 54 i16 14 i16 70 i16 86 u8 136 pstring "Name:" u8 0  # 6
}

resource 'CNTL' 1575 "Named channels" {
  i16 16 i16 90 i16 36 i16 366 i16 1 u8 1 u8 0 i16 0 i16 1575 i16 1008 i32 0 pstring ""
}
resource 'MENU' 1575 { i16 1575 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Channels" u8 0 }

resource 'STR#' 571 "Channel name labels" {
  "Input "                                                  # 1: an input channel, its number follows
  "Output "                                                 # 2: an output pair, its number follows
}

# The small-buffer warning after overloads: ^0 the overload count; 1 goes on, 4 opens the
# device settings, 5 switches the warning off.
resource 'DLOG' 607 { i16 140 i16 150 i16 290 i16 560 i16 5 u8 0 u8 0 u8 0 u8 0 i32 0 i16 607 pstring "Audio Overloads" }

resource 'DITL' 607 "small buffer warning" {
  i16 4
  u32 0 i16 116 i16 318 i16 136 i16 394 u8 4 pstring "Continue"  # 1
  u32 0 i16 14 i16 14 i16 66 i16 394 u8 136 pstring "The audio device reported ^0 overloads. Its buffer is small: a larger buffer size may play without them."  # 2
  u32 0 i16 0 i16 0 i16 0 i16 0 u8 136 u8 0  # 3
  u32 0 i16 116 i16 160 i16 136 i16 306 u8 4 pstring "Device Settings…"  # 4
  u32 0 i16 80 i16 14 i16 98 i16 394 u8 5 pstring "Do not warn again" u8 0  # 5
}
