// The notepad's RTF reader: a document that is read gives runs that lie in order inside the
// text (a colour or font index beyond its table is the drawing's to pass over), and writing it
// gives RTF that reads back to the same text; a refused one leaves the notepad empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "toolkit/windows/notepad_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NotepadRtf rtf;
  rtf.text = u"held before";
  rtf.runs.push_back({});
  OSErr err = ReadRtfIntoText(data, size, &rtf);
  if (err != noErr) {
    if (err == kRtfNotRtfErr) return 0;
    if (!rtf.text.empty() || !rtf.runs.empty() || !rtf.fonts.empty() || !rtf.colours.empty()) std::abort();
    return 0;
  }
  uint32_t end = 0;
  for (const NotepadRun& run : rtf.runs) {
    if (run.start < end || run.start > rtf.text.size() || run.length > rtf.text.size() - run.start) std::abort();
    end = run.start + run.length;
  }
  // Bounded: a large document is only read.
  if (size > 4096) return 0;
  NotepadRtf again;
  std::string written = WriteNotepadRtf(rtf);
  if (ReadRtfIntoText(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &again) != noErr) std::abort();
  if (again.text != rtf.text) std::abort();
  return 0;
}
