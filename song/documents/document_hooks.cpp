/*
 * Forwards each document service to the entry its owning subsystem installed in gDocumentHooks,
 * and falls back to a fixed default when the entry is null. The table is zero-initialised, so
 * every entry starts null and opening and saving work with nothing installed. Defaults are noErr,
 * 0, false or "keep" for optional services; unimpErr is returned where no work can be done without
 * the hook.
 */
#include "song/documents/document_hooks.h"

#include "song/documents/media_references.h"

DocumentHooks gDocumentHooks = {};

int16_t AskForMissingFile(ConstStr255Param name, int16_t textA, int16_t textB, bool allowSkip) {
  // Keeping the reference is the default, so with no dialog a missing file stays in the table and
  // is saved again.
  if (!gDocumentHooks.askForMissingFile) return kPromptKeep;
  return gDocumentHooks.askForMissingFile(name, textA, textB, allowSkip);
}

int16_t AskAfterFailedFind(ConstStr255Param name) {
  if (!gDocumentHooks.askAfterFailedFind) return kPromptKeep;
  return gDocumentHooks.askAfterFailedFind(name);
}

OSErr ReadReferencedAudioHeader(uint8_t* entry, int16_t fork) {
  // noErr leaves the header values already stored in the entry in use.
  if (!gDocumentHooks.readReferencedAudioHeader) return noErr;
  return gDocumentHooks.readReferencedAudioHeader(entry, fork);
}

OSErr RegisterReferencedAudioFile(uint8_t* entry, const FSSpec* file) {
  if (!gDocumentHooks.registerReferencedAudioFile) return noErr;
  return gDocumentHooks.registerReferencedAudioFile(entry, file);
}

void ForgetReferencedAudioFile(uint8_t* entry) {
  if (gDocumentHooks.forgetReferencedAudioFile) gDocumentHooks.forgetReferencedAudioFile(entry);
}

void RemoveProcessingLeftoversBeside(const FSSpec* file) {
  if (gDocumentHooks.removeProcessingLeftovers) gDocumentHooks.removeProcessingLeftovers(file);
}

OSErr RewriteUnpackedAudioHeader(int16_t fork, bool caf, const uint8_t* description, float rate,
                                 uint32_t sampleBytes) {
  // Unlike most defaults this is an error: UnpackEntry then deletes the newest-form audio file it
  // was writing and the unpack stops.
  if (!gDocumentHooks.rewriteUnpackedAudioHeader) return unimpErr;
  return gDocumentHooks.rewriteUnpackedAudioHeader(fork, caf, description, rate, sampleBytes);
}

void StopPlaybackForOpen(bool movie) {
  if (gDocumentHooks.stopPlaybackForOpen) gDocumentHooks.stopPlaybackForOpen(movie);
}

int16_t AskToSaveChanges(int16_t command) {
  // 0 lets the command go ahead without anything being asked.
  if (!gDocumentHooks.askToSaveChanges) return 0;
  return gDocumentHooks.askToSaveChanges(command);
}

void StartNewSongWorkspaceForOpen() {
  if (gDocumentHooks.startNewSongWorkspace) gDocumentHooks.startNewSongWorkspace();
}

bool DeferOpenWhileModal(int32_t arg) {
  // The && makes a missing entry read as false, so the open runs at once.
  return gDocumentHooks.deferOpenWhileModal && gDocumentHooks.deferOpenWhileModal(arg);
}

void LoadOverviewFiles() {
  if (gDocumentHooks.loadOverviewFiles) gDocumentHooks.loadOverviewFiles();
}

OSErr SaveOverviewFilesFor(const FSSpec* document, bool replaceOld) {
  // noErr with no entry, so a save does not fail for lack of overview files.
  return gDocumentHooks.saveOverviewFiles ? gDocumentHooks.saveOverviewFiles(document, replaceOld) : OSErr(noErr);
}

OSErr ImportAudioFileDocument(const FSSpec* fileSpec, OSType type, int32_t arg) {
  // The importers answer unimpErr when missing, so opening such a file fails with that error.
  if (!gDocumentHooks.importAudioFileDocument) return unimpErr;
  return gDocumentHooks.importAudioFileDocument(fileSpec, type, arg);
}

OSErr OpenJukeboxPlayList(const FSSpec* fileSpec) {
  if (!gDocumentHooks.openJukeboxPlayList) return unimpErr;
  return gDocumentHooks.openJukeboxPlayList(fileSpec);
}

OSErr OpenMovieDocument(const FSSpec* fileSpec) {
  if (!gDocumentHooks.openMovieDocument) return unimpErr;
  return gDocumentHooks.openMovieDocument(fileSpec);
}

OSErr OpenReferencedMovie(int32_t entryIndex, const FSSpec* file) {
  // A resolved movie entry is left unopened, and that is not an error.
  return gDocumentHooks.openReferencedMovie ? gDocumentHooks.openReferencedMovie(entryIndex, file) : OSErr(noErr);
}

// Each void service below does nothing at all when its entry is missing.
void LoadNotepadText(Handle rtf) {
  if (gDocumentHooks.loadNotepadText) gDocumentHooks.loadNotepadText(rtf);
}

void ApplyMidiPortSetup(bool defaults) {
  if (gDocumentHooks.applyMidiPortSetup) gDocumentHooks.applyMidiPortSetup(defaults);
}

void HandBlockToAudioEngine(Handle block) {
  if (gDocumentHooks.handBlockToAudioEngine) gDocumentHooks.handBlockToAudioEngine(block);
}

void StoreArpeggiatorBlock() {
  if (gDocumentHooks.storeArpeggiatorBlock) gDocumentHooks.storeArpeggiatorBlock();
}

void LoadArpeggiatorBlock(Handle block) {
  if (gDocumentHooks.loadArpeggiatorBlock) gDocumentHooks.loadArpeggiatorBlock(block);
}

void SaveLiveWindowTable() {
  if (gDocumentHooks.saveWindowTable) gDocumentHooks.saveWindowTable();
}

void ApplyOpenedSongPaneTable() {
  if (gDocumentHooks.applySongPaneTable) gDocumentHooks.applySongPaneTable();
}

void InstantiatePendingInsertRacks() {
  if (gDocumentHooks.instantiatePendingInsertRacks) gDocumentHooks.instantiatePendingInsertRacks();
}

void LoadPluginDeviceTable(uint16_t version) {
  if (gDocumentHooks.loadPluginDeviceTable) gDocumentHooks.loadPluginDeviceTable(version);
}

void ResetPluginDeviceTable() {
  if (gDocumentHooks.resetPluginDeviceTable) gDocumentHooks.resetPluginDeviceTable();
}
