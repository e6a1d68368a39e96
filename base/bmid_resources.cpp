/*
 * Reads, writes and removes 'BMID' settings resources, switching to the preferences resource file
 * and back to the application file around each access to it. WriteSettingsResource copies an image
 * into a new handle and passes it to WriteBMIDResource. WriteBMIDResource removes any resource
 * with the same id, adds the handle, writes it and detaches it. Because the handle is detached,
 * disposing it afterwards leaves the file's copy alone.
 */
#include "base/bmid_resources.h"

#include <cstring>

#include "platform/files/file_types.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"

OSErr WriteBMIDResource(Handle* h, int16_t id, ConstStr255Param name, bool inPrefs) {
  if (inPrefs) {
    UsePrefsResFile();
    // The preferences file is not open: return its error, or file-not-found when the Resource
    // Manager reports no error.
    if (gPrefsResFile == -1) return ResError() != noErr ? ResError() : OSErr(fnfErr);
  }
  OSErr err = noErr;
  if (h && *h) {
    static const unsigned char kNoName[] = "";
    RemoveResourceById(kSettingsResType, id, kNoName, true);
    AddResource(*h, kSettingsResType, id, name ? name : kNoName);
    err = ResError();
    if (err == noErr) {
      WriteResource(*h);
      err = ResError();
      // Once detached, the handle belongs to the caller again, which is why WriteSettingsResource
      // can dispose it right after.
      DetachResource(*h);
    }
  }
  if (inPrefs) UseAppResFile();
  return err;
}

void RemoveResourceById(ResType type, int16_t id, ConstStr255Param name, bool byId) {
  Handle h = byId ? Get1Resource(type, id) : Get1NamedResource(type, name);
  if (!h) return;
  RemoveResource(h);
  DisposeHandle(h);
}

void RemoveSettingsResource(int16_t id) {
  static const unsigned char kNoName[] = "";
  RemoveResourceById(kSettingsResType, id, kNoName, true);
}

bool ReadSettingsResource(int16_t id, bool (*take)(const uint8_t* bytes, int32_t size, void* record), void* record) {
  // If the switch fails or there is no preferences file, go back to the application file before
  // answering false.
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    return false;
  }
  bool taken = false;
  Handle h = Get1Resource(kSettingsResType, id);
  if (h && *h) {
    // take may read the bytes only until ReleaseResource, so it must copy whatever it keeps.
    taken = take(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)), record);
    ReleaseResource(h);
  }
  UseAppResFile();
  return taken;
}

OSErr WriteSettingsResource(int16_t id, const uint8_t* image, int32_t size) {
  Handle h = NewHandleClear(size);
  if (!h) return memFullErr;
  std::memcpy(*h, image, size_t(size));
  OSErr err = WriteBMIDResource(&h, id, nullptr, true);
  DisposeHandle(h);
  return err;
}
