# The scale and chord presets the program ships (performance/scales/scale_presets.h): the
# preset menus 999 (scales) and 998 (chords), filled at start-up with the presets' names, and
# the factory presets 'SCA©' and 'CHR©' that the first start copies into the preferences file
# as 'SCAL' and 'CHRD'. A preset is the 32-byte block: the step count, 15 step bytes (the
# semitones from each tone to the next; they add up to 12), 12 octave-up bytes by semitone
# above the root (chords), 4 reserved bytes. Scale presets start at the tonic of the key's
# major place: 1 follows major keys, 2 (the harmonic minor seen from the relative major)
# minor keys. A chord preset's name is the type text of a chord symbol (C, Cm, C7, Cmaj7/E);
# chord 1, "Triad", is the plain major triad that a symbol without a type text names.

resource 'MENU' 999 {
  i16 999 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Scales"
  u8 0
}

resource 'MENU' 998 {
  i16 998 u16 0 u16 0 u32 0 u32 0xFFFFFFFF pstring "Chords"
  u8 0
}

resource 'SCA©' 1 "Major" { hex "07 02 02 01 02 02 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 2 "Minor" { hex "07 02 02 01 03 01 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 3 "Dorian" { hex "07 02 01 02 02 02 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 4 "Phrygian" { hex "07 01 02 02 02 01 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 5 "Lydian" { hex "07 02 02 02 01 02 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 6 "Mixolydian" { hex "07 02 02 01 02 02 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 7 "Aeolian" { hex "07 02 01 02 02 01 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 8 "Locrian" { hex "07 01 02 02 01 02 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 9 "Harmonic Minor" { hex "07 02 01 02 02 01 03 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 10 "Melodic Minor" { hex "07 02 01 02 02 02 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 11 "Major Pentatonic" { hex "05 02 02 03 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 12 "Minor Pentatonic" { hex "05 03 02 02 03 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 13 "Blues" { hex "06 03 02 01 01 03 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 14 "Whole Tone" { hex "06 02 02 02 02 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 15 "Diminished" { hex "08 02 01 02 01 02 01 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'SCA©' 16 "Chromatic" { hex "0c 01 01 01 01 01 01 01 01 01 01 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }

resource 'CHR©' 1 "Triad" { hex "03 04 03 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 2 "m" { hex "03 03 04 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 3 "7" { hex "04 04 03 03 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 4 "maj7" { hex "04 04 03 04 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 5 "m7" { hex "04 03 04 03 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 6 "dim" { hex "03 03 03 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 7 "aug" { hex "03 04 04 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 8 "sus4" { hex "03 05 02 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 9 "sus2" { hex "03 02 05 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 10 "6" { hex "04 04 03 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 11 "m6" { hex "04 03 04 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 12 "dim7" { hex "04 03 03 03 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 13 "m7b5" { hex "04 03 03 04 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 14 "9" { hex "05 02 02 03 03 02 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 15 "add9" { hex "04 02 02 03 05 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 16 "mmaj7" { hex "04 03 04 04 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
resource 'CHR©' 17 "7sus4" { hex "04 05 02 03 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }
