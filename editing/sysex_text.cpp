/*
 * Turns a data event's message into hex text, reads typed text back into bytes, and writes the
 * event back into the current track's list. FormatSysExAsHex fills the shared block gSysExText,
 * which the dialog shows and edits. ApplySysExText parses that block, builds the new record with
 * BuildRecord, and runs RewriteDataEvent as one undoable track edit. That edit resizes the record
 * in place when the tick is unchanged; otherwise it removes the record and inserts it again at the
 * new tick.
 */
#include "editing/sysex_text.h"

#include <algorithm>
#include <cstring>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "editing/event_cursor.h"
#include "platform/memory/memory.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// A null block means no text: ApplySysExText then keeps the event's own bytes and only moves or
// renames it.
Handle gSysExText;

namespace {

constexpr int32_t kUndoKindSysExChange = 25;
// Each byte takes two digits and a space, so a 5-byte message becomes 15 characters.
constexpr int32_t kBytesPerGroup = 3;
constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kMaxDataByte = 0x7F;
constexpr int32_t kMaxNameChars = kDataEventNameSize - 1;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The placeholder a two-letter group stands for (1 note, 2 velocity, 3 sum), or 0.
int PlaceholderKind(char a, char b) {
  // Both letters must be the same upper-case letter, so "nn" is no placeholder and then fails as
  // hex.
  if (a != b) return 0;
  if (a == 'N') return 1;
  if (a == 'V') return 2;
  return a == 'S' ? 3 : 0;
}

// One group of exactly two digits at text[*at]: its value, or -1.
int ReadGroup(const char* text, size_t length, size_t* at, SysExPlaceholders* places, int32_t index) {
  size_t i = *at;
  // A group runs to the next space or NUL. *at moves past it even when the group is refused, so
  // "F0A" gives -1.
  size_t end = i;
  while (end < length && !IsSpace(text[end]) && text[end] != '\0') ++end;
  *at = end;
  if (end - i != 2) return -1;
  if (places) {
    int kind = PlaceholderKind(text[i], text[i + 1]);
    // A placeholder reads as 0 and records its byte index, with F0 at 0. When a placeholder
    // appears twice, the later index is the one kept.
    if (kind != 0) {
      (kind == 1 ? places->note : kind == 2 ? places->velocity : places->sum) = index;
      return 0;
    }
  }
  int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool IsValidMessage(const std::vector<uint8_t>& bytes) {
  // The shortest valid message is the two bytes F0 F7.
  if (bytes.size() < 2 || bytes.front() != kSysExStart || bytes.back() != kSysExEnd) return false;
  return std::all_of(bytes.begin() + 1, bytes.end() - 1, [](uint8_t b) { return b <= kMaxDataByte; });
}

// The text of the shared block (empty without one).
std::string SharedText() {
  if (!gSysExText) return {};
  const char* p = HandleData(gSysExText);
  Size size = GetHandleSize(gSysExText);
  return std::string(p, p + size);
}

bool SetSharedText(const std::string& text) {
  if (!gSysExText) gSysExText = NewHandle(0);
  if (!gSysExText) return false;
  SetHandleSize(gSysExText, Size(text.size()));
  if (GetHandleSize(gSysExText) != Size(text.size())) return false;
  if (!text.empty()) std::memcpy(HandleData(gSysExText), text.data(), text.size());
  return true;
}

// The data event at offset of the current track's list, bounded by the list; null when the
// offset holds none.
uint8_t* DataEventAt(int32_t offset) {
  Handle list = GetCurrentTrackEventList();
  if (!list || offset < 0 || offset + kLongEventSize > GetHandleSize(list)) return nullptr;
  uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(list)) + offset;
  uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list) - offset));
  // A record whose tick is 0 is refused along with short or non-variable records.
  if (length < uint32_t(kDataEventOverhead) || SeqEventKind(e) != kKindVariable || SeqEventTime(e) == 0) return nullptr;
  return e;
}

struct SysExRewrite {
  int32_t offset = 0;
  std::vector<uint8_t> record;  // the whole new record
  OSErr result = noErr;
};

// The record at offset becomes `bytes` long: the events behind it move, the list grows or
// shrinks. The offset stays valid; the record's own bytes are not yet written.
OSErr ResizeRecordAt(int32_t offset, uint32_t from, uint32_t to) {
  if (to > from) {
    OSErr err = GrowEventList(int32_t(to - from));
    if (err != noErr) return err;
    // The pointer is taken only after growing, because the list's block can move when it grows.
    uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())) + offset;
    ShiftEventsUp(e + from, int32_t(to - from));
  } else if (to < from) {
    uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())) + offset;
    // The bytes behind the record move down before the list shrinks, so nothing behind it is cut
    // off.
    ShiftEventsDown(e + from, e + to);
    ShrinkCurrentTrackEvents(from - to);
  }
  return noErr;
}

int32_t RewriteDataEvent(void* context) {
  auto* r = static_cast<SysExRewrite*>(context);
  uint8_t* event = DataEventAt(r->offset);
  if (!event || BeginTrackEdit() != noErr) return 0;
  SetCurrentUndoKind(kUndoKindSysExChange);
  uint32_t oldSize = GetSeqEventLength(event);
  uint32_t newSize = uint32_t(r->record.size());
  // With the same tick the record keeps its place and order; only its length changes.
  if (SeqEventTime(event) == SeqEventTime(r->record.data())) {
    r->result = ResizeRecordAt(r->offset, oldSize, newSize);
    if (r->result == noErr) {
      event = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())) + r->offset;
      std::memcpy(event, r->record.data(), newSize);
    }
  } else {
    // The list's size changes only by the difference: it grows before the remove and insert when
    // the record gets longer, and shrinks after when it gets shorter.
    r->result = newSize > oldSize ? GrowEventList(int32_t(newSize - oldSize)) : OSErr(noErr);
    if (r->result == noErr) {
      event = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())) + r->offset;
      RemoveEventAt(event, GetCurrentTrackEventList());
      InsertEventBytes(SeqEventTime(r->record.data()), r->record.data(), int32_t(newSize));
      if (newSize < oldSize) ShrinkCurrentTrackEvents(oldSize - newSize);
      // The record now sits after the events of its new tick, so the caller's offset is updated to
      // that place.
      r->offset = gEventInsertOffset;
    }
  }
  EndTrackEdit();
  if (r->result != noErr) return 0;
  // The track is made at least long enough to reach the record's new tick.
  TrackLengthAtLeast(SeqEventTime(r->record.data()));
  return 1;
}

// The new record: the event's header at tick, the message's bytes after its F0, the name.
std::vector<uint8_t> BuildRecord(const uint8_t* event, uint32_t tick, const std::vector<uint8_t>* message,
                                 ConstStr255Param name) {
  std::vector<uint8_t> record;
  if (message) {
    // The stored bytes leave out the F0 but keep the F7. For example, F0 41 10 F7 gives n = 3 and
    // stores 41 10 F7.
    uint32_t n = uint32_t(message->size() - 1);
    record.resize(DataEventSize(n));
    FillDataEvent(record.data(), tick, message->data() + 1, n);
  } else {
    record.assign(event, event + GetSeqEventLength(event));
    SetSeqEventTime(record.data(), tick);
  }
  // Selected and mark flags are cleared, then only the old selected bit is put back, so marks are
  // dropped while the selection stays.
  record[kEventFlags] = uint8_t(event[kEventFlags] & ~(kEventSelected | kEventMarks));
  record[kEventFlags] |= uint8_t(event[kEventFlags] & kEventSelected);
  if (name) {
    // The name is cut to kMaxNameChars, and the rest of the field is zeroed so no old characters
    // remain.
    uint8_t count = uint8_t(std::min<int32_t>(name[0], kMaxNameChars));
    std::memset(record.data() + kDataEventName, 0, kDataEventNameSize);
    record[kDataEventName] = count;
    std::memcpy(record.data() + kDataEventName + 1, name + 1, count);
  } else {
    std::memcpy(record.data() + kDataEventName, event + kDataEventName, kDataEventNameSize);
  }
  return record;
}

}  // namespace

std::string FormatSysExBytes(const uint8_t* message, uint32_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size_t(length) * kBytesPerGroup);
  for (uint32_t i = 0; i < length; ++i) {
    // 0x7E becomes "7E ".
    text += kDigits[message[i] >> 4];
    text += kDigits[message[i] & 0x0F];
    text += ' ';
  }
  return text;
}

int16_t FormatSysExAsHex(const uint8_t* event, uint32_t* count) {
  uint32_t total = GetSeqEventLength(event);
  uint32_t n = GetDataEventLength(event);
  // This guards against a record too short to hold the overhead, and caps n at what the record
  // really holds.
  if (total < uint32_t(kDataEventOverhead)) n = 0;
  else n = std::min(n, total - kDataEventOverhead);
  *count = n;
  // The +1 counts the F0 put back in front. With n = 10921 the text is 10922 × 3 = 32766
  // characters and fits; with n = 10922 the message is too long.
  bool tooLong = (uint64_t(n) + 1) * kBytesPerGroup > uint64_t(kMaxSysExTextChars);
  std::string text;
  if (tooLong) {
    StringPtr s = GetAppString(kLongSysExText);
    text.assign(reinterpret_cast<const char*>(s + 1), s[0]);
  } else {
    std::vector<uint8_t> message(n + 1);
    message[0] = kSysExStart;
    if (n > 0) std::memcpy(message.data() + 1, event + kDataEventData, n);
    text = FormatSysExBytes(message.data(), n + 1);
  }
  // A memory failure also returns 1, so the caller treats it like a too-long message: not editable
  // text.
  if (!SetSharedText(text)) {
    AlertInsufficientMemory(int32_t(text.size()));
    return 1;
  }
  return tooLong ? 1 : 0;
}

int32_t ParseSysExText(const char* text, size_t length, std::vector<uint8_t>* message,
                       SysExPlaceholders* places) {
  // A text that is too long is refused before any parsing.
  if (length > size_t(kMaxSysExTextChars)) return kLongSysExTextMessage;
  std::vector<uint8_t> bytes;
  SysExPlaceholders found;
  size_t at = 0;
  for (;;) {
    while (at < length && IsSpace(text[at])) ++at;
    // A NUL ends the text even before length is reached.
    if (at >= length || text[at] == '\0') break;
    int value = ReadGroup(text, length, &at, places ? &found : nullptr, int32_t(bytes.size()));
    if (value < 0) return kBadSysExTextMessage;
    bytes.push_back(uint8_t(value));
  }
  if (!IsValidMessage(bytes)) return kBadSysExTextMessage;
  *message = std::move(bytes);
  if (places) *places = found;
  return noErr;
}

int32_t ApplySysExText(int32_t offset, uint32_t tick, ConstStr255Param name) {
  uint8_t* event = DataEventAt(offset);
  if (!event) return paramErr;
  std::vector<uint8_t> message;
  // Without a block the message stays empty and BuildRecord copies the event's bytes instead.
  bool withText = gSysExText != 0;
  if (withText) {
    std::string text = SharedText();
    int32_t err = ParseSysExText(text.data(), text.size(), &message);
    if (err != noErr) {
      ReportError(err);
      return err;
    }
  }
  SysExRewrite rewrite;
  rewrite.offset = offset;
  // The tick is raised to at least 1, so the rewritten record is never placed at tick 0, which
  // DataEventAt refuses.
  rewrite.record = BuildRecord(event, std::max<uint32_t>(tick, 1), withText ? &message : nullptr, name);
  if (!RunUndoableEditForCurrentTrack(RewriteDataEvent, &rewrite))
    return rewrite.result != noErr ? rewrite.result : OSErr(memFullErr);
  SetSongModified();
  UpdateSongEnd();
  InvalidateEditorWindow();
  RedrawEventListWindow();
  return noErr;
}
