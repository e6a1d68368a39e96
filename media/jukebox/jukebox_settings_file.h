// The jukebox's settings file: the whole state of the jukebox (the list of files with their
// properties, the play order, the sort column, the current row, the column widths, the
// display options, the list's colours, font and search text) in one big-endian file, the
// preferences file " Jukebox 651 Prefs" and the presets of type 'mJBp' alike:
//   1. the settings record, 656 bytes (version 6; versions 4 and 5 wrote 640 bytes whose list
//      and order flags lie at 8 and 16; version 3 is accepted and nothing of it taken):
//        +0 version  +4 1  +12 sort column (-1: shuffle on)  +20 current row
//        +24 twelve i32 column widths  +88 u16 display flags  +92 four packed colours
//        +120 row count  +124 Str255 search text  +380 Str255 font name  +636 i16 font size
//        +638 i16 font style  +640 list present (+644 read when it is 0)  +648 order present
//        (+652 read when it is 0); every other word 0
//   2. with a list: u32 byte count, then the JukeboxEntry records (298 bytes; 296 before
//      version 6, widened when read)
//   3. for each entry with a non-zero alias field: u32 byte count, then the alias record
//   4. with an order: u32 byte count, then the play order (big-endian i16 entry indexes)
// Nothing read is trusted as a size, index or handle: counts are bounded by the file, the list
// must be whole entries, an order that does not name every shown entry once is rebuilt, and
// the alias fields read are replaced by the aliases read. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"

constexpr int32_t kJukeboxSettingsVersion = 6;
constexpr int32_t kJukeboxSettingsRecordBytes = 656;
constexpr int32_t kJukeboxOldRecordBytes = 640;
constexpr int32_t kJukeboxOldEntryBytes = 296;
constexpr OSType kJukeboxPresetType = FourCC("mJBp");
// A file that says something impossible of itself (a count past its end, a broken list).
constexpr OSErr kJukeboxSettingsDamaged = -2098;

struct JukeboxSettingsRecord {
  int32_t version = kJukeboxSettingsVersion;
  int32_t sortColumn = 0;  // -1 with the shuffle box on
  int32_t currentRow = -1;
  int32_t columnWidths[12] = {};
  uint16_t displayFlags = 0;
  uint32_t colors[4] = {};
  int32_t rowCount = 0;
  Str255 searchText = {0};
  Str255 fontName = {0};
  int16_t fontSize = 0;
  int16_t fontStyle = 0;
  bool listPresent = false;
  bool orderPresent = false;
};

// What a read gives: the record and, when the file has them, a new list (entries widened,
// aliases attached), its entry count and its order (null when the file had none or it had to
// be rebuilt). The caller takes the handles.
struct JukeboxSettingsContent {
  JukeboxSettingsRecord record;
  Handle list;
  int32_t entryCount = 0;
  Handle order;
};

// The record's bytes (656) from the fields; reserved words 0, presence words 1 or 0.
void BuildJukeboxSettingsRecord(const JukeboxSettingsRecord& record, uint8_t* bytes);
// The record from a file's first bytes: versions 3 to 6 (0), any other version paramErr, too
// few bytes kJukeboxSettingsDamaged. *recordBytes: how many bytes the record took.
OSErr ParseJukeboxSettingsRecord(const uint8_t* bytes, uint32_t size, JukeboxSettingsRecord* record,
                                 uint32_t* recordBytes);
// Reads the whole file: 0 and the content, or an error and nothing (no handle left behind):
// -43 and the like when it cannot be read, paramErr for a version the reader does not know,
// kJukeboxSettingsDamaged when its blocks do not fit.
OSErr ReadJukeboxSettingsFile(const FSSpec* file, JukeboxSettingsContent* content);
// Writes the record, then the list, aliases and order of the jukebox (gJukeboxList,
// gJukeboxOrder) through WriteNewFile: the file it replaces stays whole until the new one is.
OSErr WriteJukeboxSettingsFile(const FSSpec* file, const JukeboxSettingsRecord& record);
// Frees what a read gave (its entries' aliases, list and order).
void DisposeJukeboxSettingsContent(JukeboxSettingsContent* content);
