/*
 * Connects audio import to the program's windows, menus and dialogs by filling gMediaImportHooks
 * with small local routines. These are a caution alert asking whether to convert a file, a folder
 * chooser, a track-list refresh, an alias-list entry for an audio file and a switch of the edit
 * context to the track window. The sync-mode hook takes the song-activation routine directly.
 * InstallMediaImportRoutes fills these hooks, then installs the audio importer's and the song
 * movie's own hooks.
 */
#include "application/app/media_import_routes.h"

#include "editing/edit_context.h"
#include "media/import/audio_import.h"
#include "media/import/import_hooks.h"
#include "platform/dialogs/param_text.h"
#include "application/app/song_activation.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "application/menus/alias_lists.h"
#include "toolkit/windows/track_view_modes.h"
#include "song_dialogs/file_dialogs.h"
#include "media/movie/song_movie.h"

namespace {

int16_t AskToConvert(ConstStr255Param name) {
  // Only the file name fills the alert text; the other three parameters are set to an empty string
  // so that no text left from an earlier alert shows.
  static const unsigned char kEmpty[] = "";
  ParamText(name, kEmpty, kEmpty, kEmpty);
  return ShowAlert(kConvertUnplayableAlert, kCautionAlert);
}

OSErr ChooseFolder(FSSpec* folder, int16_t prompt) { return NavChooseFolderDialog(folder, prompt); }

// The imported track's row and its editor panes, laid out again: an audio track's panes show
// its waveform.
void RefreshTrackList(int16_t track) { RefreshTrackListControl(track, true); }

void RememberAudio(const FSSpec* file) { AddFileToAliasList(&gMediaFileList, file, Handle()); }

void SelectAudioContext() { gEditContextKind = kContextTrackWindow; }

}  // namespace

void InstallMediaImportRoutes() {
  gMediaImportHooks.askToConvertFile = AskToConvert;
  gMediaImportHooks.chooseMediaFolder = ChooseFolder;
  gMediaImportHooks.refreshTrackList = RefreshTrackList;
  gMediaImportHooks.rememberAudioFile = RememberAudio;
  gMediaImportHooks.selectAudioEditContext = SelectAudioContext;
  gMediaImportHooks.updateSyncMode = UpdateSyncModeForSong;
  InstallAudioImportHooks();
  InstallSongMovieHooks();
}
