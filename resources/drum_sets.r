# The shipped drum sets. 'DRUM' 128 lists the standard drum names (a count, then the names; a
# set refers to name n by its number, 0 meaning none); 'DWGT' 128 gives each standard name a
# weight (u16 by name number): when a track moves to another set, a sound the new set lacks
# goes to the note whose name has the nearest weight. Each 'DSEt' is a drum set as the
# preferences file keeps it ('DSET': custom name count, four zero bytes, the name number of
# each note 0..127, then the custom names); the start-up copies them into the preferences file
# when it holds no set yet.
resource 'DRUM' 128 "Standard drum names" {
  strlist {
    "Unnamed Drum"  # 0: shown for a number past the list
    "Acoustic Bass Drum"  # 1: note 35
    "Bass Drum 1"  # 2: note 36
    "Side Stick"  # 3: note 37
    "Acoustic Snare"  # 4: note 38
    "Hand Clap"  # 5: note 39
    "Electric Snare"  # 6: note 40
    "Low Floor Tom"  # 7: note 41
    "Closed Hi-Hat"  # 8: note 42
    "High Floor Tom"  # 9: note 43
    "Pedal Hi-Hat"  # 10: note 44
    "Low Tom"  # 11: note 45
    "Open Hi-Hat"  # 12: note 46
    "Low-Mid Tom"  # 13: note 47
    "Hi-Mid Tom"  # 14: note 48
    "Crash Cymbal 1"  # 15: note 49
    "High Tom"  # 16: note 50
    "Ride Cymbal 1"  # 17: note 51
    "Chinese Cymbal"  # 18: note 52
    "Ride Bell"  # 19: note 53
    "Tambourine"  # 20: note 54
    "Splash Cymbal"  # 21: note 55
    "Cowbell"  # 22: note 56
    "Crash Cymbal 2"  # 23: note 57
    "Vibraslap"  # 24: note 58
    "Ride Cymbal 2"  # 25: note 59
    "Hi Bongo"  # 26: note 60
    "Low Bongo"  # 27: note 61
    "Mute Hi Conga"  # 28: note 62
    "Open Hi Conga"  # 29: note 63
    "Low Conga"  # 30: note 64
    "High Timbale"  # 31: note 65
    "Low Timbale"  # 32: note 66
    "High Agogo"  # 33: note 67
    "Low Agogo"  # 34: note 68
    "Cabasa"  # 35: note 69
    "Maracas"  # 36: note 70
    "Short Whistle"  # 37: note 71
    "Long Whistle"  # 38: note 72
    "Short Guiro"  # 39: note 73
    "Long Guiro"  # 40: note 74
    "Claves"  # 41: note 75
    "Hi Wood Block"  # 42: note 76
    "Low Wood Block"  # 43: note 77
    "Mute Cuica"  # 44: note 78
    "Open Cuica"  # 45: note 79
    "Mute Triangle"  # 46: note 80
    "Open Triangle"  # 47: note 81
  }
}

resource 'DWGT' 128 "Drum weights" {
  u16 0  # 0: no name
  u16 10  # 1: Acoustic Bass Drum
  u16 11  # 2: Bass Drum 1
  u16 24  # 3: Side Stick
  u16 20  # 4: Acoustic Snare
  u16 26  # 5: Hand Clap
  u16 21  # 6: Electric Snare
  u16 30  # 7: Low Floor Tom
  u16 50  # 8: Closed Hi-Hat
  u16 32  # 9: High Floor Tom
  u16 52  # 10: Pedal Hi-Hat
  u16 35  # 11: Low Tom
  u16 54  # 12: Open Hi-Hat
  u16 36  # 13: Low-Mid Tom
  u16 38  # 14: Hi-Mid Tom
  u16 60  # 15: Crash Cymbal 1
  u16 40  # 16: High Tom
  u16 66  # 17: Ride Cymbal 1
  u16 62  # 18: Chinese Cymbal
  u16 68  # 19: Ride Bell
  u16 80  # 20: Tambourine
  u16 64  # 21: Splash Cymbal
  u16 84  # 22: Cowbell
  u16 61  # 23: Crash Cymbal 2
  u16 86  # 24: Vibraslap
  u16 67  # 25: Ride Cymbal 2
  u16 90  # 26: Hi Bongo
  u16 91  # 27: Low Bongo
  u16 93  # 28: Mute Hi Conga
  u16 94  # 29: Open Hi Conga
  u16 95  # 30: Low Conga
  u16 97  # 31: High Timbale
  u16 98  # 32: Low Timbale
  u16 100  # 33: High Agogo
  u16 101  # 34: Low Agogo
  u16 82  # 35: Cabasa
  u16 81  # 36: Maracas
  u16 110  # 37: Short Whistle
  u16 111  # 38: Long Whistle
  u16 104  # 39: Short Guiro
  u16 105  # 40: Long Guiro
  u16 107  # 41: Claves
  u16 108  # 42: Hi Wood Block
  u16 109  # 43: Low Wood Block
  u16 112  # 44: Mute Cuica
  u16 113  # 45: Open Cuica
  u16 114  # 46: Mute Triangle
  u16 115  # 47: Open Triangle
}

resource 'DSEt' 128 "Standard Kit" {
  u16 0  # no custom names
  zeros 4
  zeros 35  # notes 0..34
  u8 1  # note 35: Acoustic Bass Drum
  u8 2  # note 36: Bass Drum 1
  u8 3  # note 37: Side Stick
  u8 4  # note 38: Acoustic Snare
  u8 5  # note 39: Hand Clap
  u8 6  # note 40: Electric Snare
  u8 7  # note 41: Low Floor Tom
  u8 8  # note 42: Closed Hi-Hat
  u8 9  # note 43: High Floor Tom
  u8 10  # note 44: Pedal Hi-Hat
  u8 11  # note 45: Low Tom
  u8 12  # note 46: Open Hi-Hat
  u8 13  # note 47: Low-Mid Tom
  u8 14  # note 48: Hi-Mid Tom
  u8 15  # note 49: Crash Cymbal 1
  u8 16  # note 50: High Tom
  u8 17  # note 51: Ride Cymbal 1
  u8 18  # note 52: Chinese Cymbal
  u8 19  # note 53: Ride Bell
  u8 20  # note 54: Tambourine
  u8 21  # note 55: Splash Cymbal
  u8 22  # note 56: Cowbell
  u8 23  # note 57: Crash Cymbal 2
  u8 24  # note 58: Vibraslap
  u8 25  # note 59: Ride Cymbal 2
  u8 26  # note 60: Hi Bongo
  u8 27  # note 61: Low Bongo
  u8 28  # note 62: Mute Hi Conga
  u8 29  # note 63: Open Hi Conga
  u8 30  # note 64: Low Conga
  u8 31  # note 65: High Timbale
  u8 32  # note 66: Low Timbale
  u8 33  # note 67: High Agogo
  u8 34  # note 68: Low Agogo
  u8 35  # note 69: Cabasa
  u8 36  # note 70: Maracas
  u8 37  # note 71: Short Whistle
  u8 38  # note 72: Long Whistle
  u8 39  # note 73: Short Guiro
  u8 40  # note 74: Long Guiro
  u8 41  # note 75: Claves
  u8 42  # note 76: Hi Wood Block
  u8 43  # note 77: Low Wood Block
  u8 44  # note 78: Mute Cuica
  u8 45  # note 79: Open Cuica
  u8 46  # note 80: Mute Triangle
  u8 47  # note 81: Open Triangle
  zeros 46  # notes 82..127
}

resource 'DSEt' 129 "Compact Kit" {
  u16 0  # no custom names
  zeros 4
  zeros 36  # notes 0..35
  u8 2  # note 36: Bass Drum 1
  u8 4  # note 37: Acoustic Snare
  u8 6  # note 38: Electric Snare
  u8 5  # note 39: Hand Clap
  u8 8  # note 40: Closed Hi-Hat
  u8 10  # note 41: Pedal Hi-Hat
  u8 12  # note 42: Open Hi-Hat
  u8 7  # note 43: Low Floor Tom
  u8 16  # note 44: High Tom
  u8 15  # note 45: Crash Cymbal 1
  u8 17  # note 46: Ride Cymbal 1
  u8 22  # note 47: Cowbell
  zeros 80  # notes 48..127
}
