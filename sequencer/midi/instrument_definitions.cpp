#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/instrument_note_names.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/busy_cursor.h"
#include "base/file_access.h"
#include "base/progress_hooks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_assignments.h"

namespace {

constexpr int32_t kMaxLine = 255;
// Lines read between two looks at the progress dialog (its bar and its Cancel).
constexpr int32_t kLinesPerProgressStep = 64;

struct Line {
  uint8_t text[kMaxLine + 1];
  int32_t length = 0;
};

// The file's lines: CR and LF both end a line, characters past 255 are dropped, trailing
// spaces cut, empty lines skipped. One line can be handed back. The bytes read so far go to
// the progress dialog; its Cancel ends the lines.
class LineReader {
 public:
  LineReader(const uint8_t* text, size_t size) : p_(text), size_(size) {}
  bool Next(Line* line) {
    if (held_) {
      *line = heldLine_;
      held_ = false;
      return true;
    }
    while (at_ < size_ && !cancelled_) {
      SpinBusyCursorIfDue();
      if (++lines_ % kLinesPerProgressStep == 0 && ProgressAskedToStop(int32_t(at_))) {
        cancelled_ = true;
        break;
      }
      line->length = 0;
      while (at_ < size_ && p_[at_] != '\r' && p_[at_] != '\n') {
        if (line->length < kMaxLine) line->text[line->length++] = p_[at_];
        ++at_;
      }
      if (at_ < size_) ++at_;
      while (line->length > 0 && line->text[line->length - 1] == ' ') --line->length;
      if (line->length > 0) return true;
    }
    return false;
  }
  void HandBack(const Line& line) {
    heldLine_ = line;
    held_ = true;
  }
  bool Cancelled() const { return cancelled_; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
  Line heldLine_;
  bool held_ = false;
  int32_t lines_ = 0;
  bool cancelled_ = false;
};

struct Inherit {
  int32_t entry;
  Str255 base;
};

struct ReadState {
  const AssignmentOutput& output;
  LineReader lines;
  int32_t method = 0;
  bool sawSection = false;
  std::map<int32_t, int32_t> controllerLists;  // patch list entry -> controller list entry
};

bool StartsWith(const uint8_t* text, int32_t length, const char* word) {
  int32_t n = int32_t(std::strlen(word));
  return length >= n && std::memcmp(text, word, size_t(n)) == 0;
}

bool IsSection(const Line& line, const char* name) {
  return line.length - 1 == int32_t(std::strlen(name)) && StartsWith(line.text + 1, line.length - 1, name);
}

uint8_t ListKind(int32_t n) {
  const uint8_t* r = AssignmentRecord(n);
  return r ? r[kAsgListKind] : 0;
}

// The entry in use for the output whose name is name and whose list kind is one of kinds.
int32_t FindList(const AssignmentOutput& output, ConstStr255Param name, const char* kinds) {
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    const uint8_t* r = AssignmentRecord(i);
    if (IsAssignmentInUse(i) && AssignmentMatchesOutput(i, output) && std::strchr(kinds, r[kAsgListKind]) &&
        r[kAsgName] == name[0] && std::memcmp(r + kAsgName + 1, name + 1, name[0]) == 0)
      return i;
  }
  return -1;
}

// The kinds a list of this kind replaces or inherits from: patch lists also meet the finished
// patch lists of an earlier reading and the banks of MIDI name documents.
const char* KindsLike(uint8_t kind) {
  if (kind == kListPatchesReading) return "tCT";
  return kind == kListNotes ? "D" : "O";
}

// The text after a "key=" or "key[x]=" at from; false when there is no '='.
bool ValueAfterEquals(const Line& line, int32_t from, StringPtr out) {
  while (from < line.length && line.text[from] != '=') ++from;
  if (from >= line.length) return false;
  ++from;
  out[0] = uint8_t(line.length - from);
  std::memcpy(out + 1, line.text + from, out[0]);
  return true;
}

// A new list for a "[name]" line of a name section; the entry, or -1 when memory is short.
int32_t BeginList(ReadState& s, const Line& line, uint8_t kind) {
  int32_t end = line.length;
  for (int32_t i = line.length - 1; i > 0; --i)
    if (line.text[i] == ']') {
      end = i;
      break;
    }
  Str255 name;
  CutDefinitionListName(line.text + 1, size_t(end - 1), name);
  uint16_t listId = 0;
  int32_t old = FindList(s.output, name, KindsLike(kind));
  if (old >= 0) {
    listId = ReadU16BE(AssignmentRecord(old) + kAsgListId);
    DisposeInstrumentAssignment(old);
  }
  int32_t n = AddInstrumentAssignment(s.output, 0xFFFF, name, listId);
  if (n < 0) return -1;
  Handle list = NewPatchNameList();
  if (!list) {
    DisposeInstrumentAssignment(n);
    return -1;
  }
  SetAssignmentHandle(n, kAssignmentPatchNames, list);
  SetAssignmentBankLabel(n, name);
  AssignmentRecord(n)[kAsgListKind] = kind;
  return n;
}

// "n=text": entry n of the list (n above 127 is ignored).
OSErr ReadNumberedLine(int32_t entry, const Line& line) {
  int32_t n = 0, i = 0;
  while (i < line.length && line.text[i] >= '0' && line.text[i] <= '9') {
    if (n <= 127) n = n * 10 + (line.text[i] - '0');
    ++i;
  }
  Str255 text;
  if (n > 127 || !ValueAfterEquals(line, i, text)) return noErr;
  return SetPatchName(AssignmentHandle(entry, kAssignmentPatchNames), n, text);
}

// Fills the list's empty entries from its base's, after the base has taken its own base's
// (a chain resolves whatever order its lists came in; a cycle stops where it closes).
OSErr ResolveBase(ReadState& s, const std::vector<Inherit>& inherits, size_t i, std::vector<uint8_t>* state) {
  enum : uint8_t { kOpen, kResolving, kDone };
  if ((*state)[i] != kOpen) return noErr;
  (*state)[i] = kResolving;
  const Inherit& in = inherits[i];
  int32_t base = FindList(s.output, in.base, KindsLike(ListKind(in.entry)));
  if (base < 0 || base == in.entry) return (*state)[i] = kDone, noErr;
  for (size_t k = 0; k < inherits.size(); ++k) {
    if (inherits[k].entry != base) continue;
    OSErr err = ResolveBase(s, inherits, k, state);
    if (err != noErr) return err;
  }
  for (int32_t n = 0; n < kPatchNameCount; ++n) {
    Str255 mine, theirs;
    GetPatchName(AssignmentHandle(in.entry, kAssignmentPatchNames), n, mine);
    if (mine[0] || !GetPatchName(AssignmentHandle(base, kAssignmentPatchNames), n, theirs) || !theirs[0]) continue;
    OSErr err = SetPatchName(AssignmentHandle(in.entry, kAssignmentPatchNames), n, theirs);
    if (err != noErr) return err;
  }
  (*state)[i] = kDone;
  return noErr;
}

OSErr ResolveBases(ReadState& s, const std::vector<Inherit>& inherits) {
  std::vector<uint8_t> state(inherits.size(), 0);
  for (size_t i = 0; i < inherits.size(); ++i) {
    OSErr err = ResolveBase(s, inherits, i, &state);
    if (err != noErr) return err;
  }
  return noErr;
}

OSErr ReadNameSection(ReadState& s, uint8_t kind) {
  int32_t current = -1;
  std::vector<Inherit> inherits;
  Line line;
  while (s.lines.Next(&line)) {
    if (line.text[0] == '.') {
      s.lines.HandBack(line);
      break;
    }
    if (line.text[0] == '[') {
      current = BeginList(s, line, kind);
      if (current < 0) return memFullErr;
    } else if (current < 0) {
      continue;
    } else if (line.text[0] >= '0' && line.text[0] <= '9') {
      OSErr err = ReadNumberedLine(current, line);
      if (err != noErr) return err;
    } else if (StartsWith(line.text, line.length, "BasedOn")) {
      Inherit in{current, {0}};
      Str255 base;
      if (!ValueAfterEquals(line, 7, base)) continue;
      CutDefinitionListName(base + 1, base[0], in.base);
      inherits.push_back(in);
    }
  }
  return ResolveBases(s, inherits);
}

int32_t HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of hex pairs; empty when any character is not a hex digit or a pair is short.
std::vector<uint8_t> HexBytes(const uint8_t* text, int32_t length) {
  std::vector<uint8_t> bytes;
  if (length % 2) return bytes;
  for (int32_t i = 0; i < length; i += 2) {
    int32_t high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(uint8_t(high * 16 + low));
  }
  return bytes;
}

// Adds records before the end record of the entry's bank messages (made when missing).
OSErr AppendMessages(int32_t entry, const uint8_t* records, int32_t n) {
  Handle h = AssignmentHandle(entry, kAssignmentBankMessages);
  if (!h) {
    h = NewHandleClear(kEndRecordSize);
    if (!h) return memFullErr;
    SetAssignmentHandle(entry, kAssignmentBankMessages, h);
  }
  Size size = GetHandleSize(h);
  if (size < kEndRecordSize) return paramErr;
  if (Munger(h, int32_t(size - kEndRecordSize), nullptr, 0, records, n) < 0) return memFullErr;
  return noErr;
}

// Control changes become bank-select messages of the list; a system-exclusive message from
// F0 to F7 becomes a data event in the same list.
OSErr ApplyMidiBytes(int32_t entry, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < b.size();) {
    if ((b[i] & 0xF0) == kKindController && i + 2 < b.size() && b[i + 1] < 128 && b[i + 2] < 128) {
      uint8_t e[kShortEventSize];
      FillShortEvent(e, 1, b[i], b[i + 1], b[i + 2]);
      OSErr err = AppendMessages(entry, e, kShortEventSize);
      if (err != noErr) return err;
      i += 3;
    } else if ((b[i] & 0xF0) == kKindProgram && i + 1 < b.size() && b[i + 1] < 128) {
      uint8_t e[kShortEventSize];  // what the writer puts for a bank chosen by program change
      FillShortEvent(e, 1, b[i], b[i + 1], 0);
      OSErr err = AppendMessages(entry, e, kShortEventSize);
      if (err != noErr) return err;
      i += 2;
    } else if (b[i] == 0xF0) {
      size_t end = i + 1;
      while (end < b.size() && b[end] != 0xF7) ++end;
      if (end >= b.size()) break;
      uint32_t n = uint32_t(end - i);  // the bytes after F0, F7 included
      std::vector<uint8_t> e(DataEventSize(n));
      FillDataEvent(e.data(), 1, b.data() + i + 1, n);
      OSErr err = AppendMessages(entry, e.data(), int32_t(e.size()));
      if (err != noErr) return err;
      i = end + 1;
    } else {
      ++i;
    }
  }
  return noErr;
}

// The "[x]" after a key at from: its text, and where the line goes on; false without one.
bool Bracketed(const Line& line, int32_t from, int32_t* start, int32_t* length) {
  if (from >= line.length || line.text[from] != '[') return false;
  int32_t close = from + 1;
  while (close < line.length && line.text[close] != ']') ++close;
  if (close >= line.length) return false;
  *start = from + 1;
  *length = close - from - 1;
  return true;
}

OSErr ReadDefinitionKey(ReadState& s, const Line& line, int32_t from, std::vector<int32_t>* patchLists,
                        int32_t* controlList) {
  const uint8_t* key = line.text + from;
  int32_t keyLength = 0;
  while (from + keyLength < line.length && key[keyLength] != '[' && key[keyLength] != '=') ++keyLength;
  int32_t at = from + keyLength, start = 0, length = 0;
  Str255 value, name;
  if (!ValueAfterEquals(line, at, value)) return noErr;
  CutDefinitionListName(value + 1, value[0], name);
  auto is = [&](const char* word) { return keyLength == int32_t(std::strlen(word)) && StartsWith(key, keyLength, word); };
  if (is("BankSelMethod")) {
    if (value[0] == 1 && value[1] >= '0' && value[1] <= '3') s.method = value[1] - '0';
  } else if (is("Control")) {
    *controlList = FindList(s.output, name, "O");
  } else if (is("Patch") && Bracketed(line, at, &start, &length)) {
    int32_t bank = 0;
    if (length == 0 || length > 5) return noErr;  // "*" and anything not a number
    for (int32_t i = 0; i < length; ++i) {
      uint8_t c = line.text[start + i];
      if (c < '0' || c > '9') return noErr;
      bank = bank * 10 + (c - '0');
    }
    int32_t list = FindList(s.output, name, "t");
    if (list < 0 || bank > 16383) return noErr;
    WriteU16BE(AssignmentRecord(list) + kAsgBankNumber, uint16_t(bank));
    AssignmentRecord(list)[kAsgBankMethod] = uint8_t(s.method);
    patchLists->push_back(list);
  } else if (is("MIDIS") && Bracketed(line, at, &start, &length)) {
    int32_t list = FindList(s.output, name, "t");
    if (list >= 0) return ApplyMidiBytes(list, HexBytes(line.text + start, length));
  }
  return noErr;
}

void EndDefinition(ReadState& s, const std::vector<int32_t>& patchLists, int32_t controlList) {
  if (controlList < 0) return;
  for (int32_t list : patchLists) s.controllerLists[list] = controlList;
}

OSErr ReadDefinitionSection(ReadState& s) {
  bool inDefinition = false;
  std::vector<int32_t> patchLists;
  int32_t controlList = -1;
  Line line;
  OSErr err = noErr;
  while (err == noErr && s.lines.Next(&line)) {
    if (line.text[0] == '.') {
      s.lines.HandBack(line);
      break;
    }
    int32_t from = 0;
    while (from < line.length && line.text[from] == ' ') ++from;
    if (from >= line.length || line.text[from] == ';') continue;
    if (line.text[from] == '[') {
      EndDefinition(s, patchLists, controlList);
      patchLists.clear();
      controlList = -1;
      inDefinition = true;
    } else if (inDefinition) {
      err = ReadDefinitionKey(s, line, from, &patchLists, &controlList);
    }
  }
  EndDefinition(s, patchLists, controlList);
  return err;
}

// The named controllers of a list as the assignment's 128-bit set.
void MarkNamedControllers(int32_t entry, Handle names) {
  std::memset(AssignmentRecord(entry) + kAsgNamedControllers, 0, 16);
  for (int32_t n = 0; n < kPatchNameCount; ++n) {
    Str255 name;
    if (GetPatchName(names, n, name) && name[0])
      AssignmentRecord(entry)[kAsgNamedControllers + n / 8] |= uint8_t(0x80 >> (n % 8));
  }
}

// Patch lists get their bank messages and controller names and become finished lists; the
// controller and note lists, used, go.
OSErr FinishLists(ReadState& s) {
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    if (!IsAssignmentInUse(i) || ListKind(i) != kListPatchesReading) continue;
    int16_t bank = int16_t(ReadU16BE(AssignmentRecord(i) + kAsgBankNumber));
    if (bank >= 0 && !AssignmentHandle(i, kAssignmentBankMessages)) {
      Handle messages = NewBankMessages(bank, AssignmentRecord(i)[kAsgBankMethod]);
      if (!messages) return memFullErr;
      SetAssignmentHandle(i, kAssignmentBankMessages, messages);
    }
    auto control = s.controllerLists.find(i);
    if (control != s.controllerLists.end() && IsAssignmentInUse(control->second)) {
      Handle names = AssignmentHandle(control->second, kAssignmentPatchNames);
      if (HandToHand(&names) != noErr) return memFullErr;
      SetAssignmentHandle(i, kAssignmentControllerNames, names);
      MarkNamedControllers(i, names);
    }
    AssignmentRecord(i)[kAsgListKind] = kListPatches;
  }
  // Note lists become the output's drum sets, all or none (the preferences file is not part of
  // the table a failed read puts back); controller and note lists go once used.
  std::vector<NoteNameList> notes;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    if (!IsAssignmentInUse(i) || ListKind(i) != kListNotes) continue;
    NoteNameList list;
    list.names = AssignmentHandle(i, kAssignmentPatchNames);
    GetAssignmentName(i, list.name);
    notes.push_back(list);
  }
  OSErr err = KeepNoteNamesAsDrumSets(notes.data(), int32_t(notes.size()), s.output);
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && (ListKind(i) == kListControllers || ListKind(i) == kListNotes))
      DisposeInstrumentAssignment(i);
  return err;
}

OSErr ReadSections(ReadState& s) {
  Line line;
  while (s.lines.Next(&line)) {
    if (line.text[0] != '.') continue;
    OSErr err = noErr;
    if (IsSection(line, "Patch Names")) err = ReadNameSection(s, kListPatchesReading);
    else if (IsSection(line, "Note Names")) err = ReadNameSection(s, kListNotes);
    else if (IsSection(line, "Controller Names")) err = ReadNameSection(s, kListControllers);
    else if (IsSection(line, "Instrument Definitions")) err = ReadDefinitionSection(s);
    else continue;
    s.sawSection = true;
    if (err != noErr) return err;
  }
  if (s.lines.Cancelled()) return kProgressCancelledErr;
  if (!s.sawSection) return kNotDefinitionFileErr;
  return FinishLists(s);
}

}  // namespace

void CutDefinitionListName(const uint8_t* text, size_t length, StringPtr out) {
  if (length <= size_t(kAsgNameMax)) {
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text, length);
    return;
  }
  uint16_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = uint16_t(sum + text[i]);
  out[0] = kAsgNameMax;
  std::memcpy(out + 1, text, kAsgNameMax - 2);
  out[kAsgNameMax - 1] = uint8_t('A' + (sum & 31));
  out[kAsgNameMax] = uint8_t('A' + ((sum >> 5) & 31));
}

OSErr ReadInstrumentDefinitionText(const uint8_t* text, size_t size, const AssignmentOutput& output) {
  // An empty file holds no section (and its bytes may be no buffer at all).
  if (text == nullptr || size == 0 || size > kMaxDefinitionFileBytes || std::memchr(text, 0, size))
    return kNotDefinitionFileErr;
  Handle saved = gInstrumentAssignments;
  Handle work;
  OSErr err = DuplicateAssignmentTable(saved, &work);
  if (err != noErr) return err;
  gInstrumentAssignments = work;
  ReadState s{output, LineReader(text, size), 0, false, {}};
  BeginProgress(kProgressReadingInstrumentTable, int32_t(size));
  err = ReadSections(s);
  EndProgress();
  if (err != noErr) {
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    gInstrumentAssignments = saved;
    return err == kProgressCancelledErr ? OSErr(noErr) : err;  // the user's choice, not a failure
  }
  DisposeAssignmentTableBlock(&saved);
  return noErr;
}

OSErr ReadWholeFileBytes(const FSSpec* fileSpec, uint32_t maxBytes, OSErr tooLarge, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int16_t refNum = 0;
  OSErr err = OpenDataFork(fileSpec, fsRdPerm, &refNum);
  if (err != noErr) return err;
  int64_t size = 0;
  err = FetchForkSize(refNum, &size);
  if (err == noErr && (size < 0 || size > int64_t(maxBytes))) err = tooLarge;
  if (err == noErr) bytes->resize(size_t(size));
  uint32_t count = uint32_t(bytes->size());
  if (err == noErr && count) err = ReadFork(refNum, &count, bytes->data());
  CloseFork(refNum);
  if (err == noErr && count != bytes->size()) err = eofErr;
  if (err != noErr) bytes->clear();
  return err;
}

OSErr ReadInstrumentDefinitions(const FSSpec* fileSpec, const AssignmentOutput& output) {
  SpinBusyCursor();  // the idle cursor tracking puts the arrow back
  std::vector<uint8_t> text;
  OSErr err = ReadWholeFileBytes(fileSpec, kMaxDefinitionFileBytes, kNotDefinitionFileErr, &text);
  if (err != noErr) return err;
  return ReadInstrumentDefinitionText(text.data(), text.size(), output);
}
