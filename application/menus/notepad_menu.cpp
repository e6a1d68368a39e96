/*
 * Handles the format menu and the font panel. The justification items set the notepad's
 * justification and redraw it, and Show Fonts toggles the panel. SyncFontPanel pushes the front
 * window's font into the panel and enables or dims the format menu. Font choices come back through
 * HandleFontSelection: to the notepad when it has focus, otherwise to the list font, after which
 * the panel is synced again so its mark matches the new list font.
 */
#include "application/menus/notepad_menu.h"

#include <algorithm>

#include "media/jukebox/jukebox_hooks.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/font_panel.h"
#include "song/model/song_context.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/list_font.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/notepad_window.h"

void HandleJustificationMenu(int16_t item) {
  // Indexed by item number, with entry 0 only filling the slot so items 1..3 map straight across;
  // e.g. item 2 gives kJustCentre.
  static constexpr int16_t kJust[] = {0, kJustLeft, kJustCentre, kJustRight};
  if (item < 1 || item > 3) return;
  if (!HasFocusedNotepadView()) return;
  gNotepadJustification = kJust[item];
  InvalAppWindowPort(GetWindowForKind(kNotepadKind));
}

void HandleFormatMenu(int16_t item) {
  // Every item other than Show Fonts goes to the justification handler, which ignores anything
  // outside 1..3.
  if (item != kShowFontsItem) return HandleJustificationMenu(item);
  FPShowHideFontPanel();
  // The panel is synced only when the toggle leaves it visible; hiding it skips the sync.
  if (FPIsFontPanelVisible()) SyncFontPanel(GetAppWindowKind(GetFrontAppWindow()));
}

bool GetFrontWindowFontInfo(int16_t kind, int16_t* font, int16_t* size, int16_t* face) {
  if (kind == 0) kind = GetAppWindowKind(GetFrontAppWindow());
  // Short-circuit: for any kind other than the jukebox the out-parameters are left untouched, so
  // the caller's defaults stand.
  return kind == kJukeboxKind && GetJukeboxListFont(font, size, face);
}

void SyncFontPanel(int16_t kind) {
  constexpr int16_t kDialogWindowKind = 21;
  if (kind == 0 || kind == kNotepadKind) return;
  FontSelectionQDStyle style;
  // These defaults are what the panel shows when the front window reports no font of its own
  // (found is false).
  int16_t font = gDefaultFontId, size = gDefaultFontSize, face = 0;
  bool found = GetFrontWindowFontInfo(kind, &font, &size, &face);
  style.instance.fontFamily = font;
  style.instance.fontStyle = face;
  style.size = size;
  SetFontInfoForSelection(kFontSelectionQDType, 1, &style, GetApplicationEventTarget());
  MenuRef format = GetMenuHandle(kJustificationMenuId);
  if (!format) return;
  // Item 0 stands for the whole menu, so this enables or dims the format menu itself.
  if (found || kind == kNotepadKind || kind == kDialogWindowKind) EnableMenuItem(format, 0);
  else DisableMenuItem(format, 0);
}

OSStatus HandleFontSelection(EventRef event) {
  constexpr int16_t kMaxListFontSize = 16;
  SetSongModified();
  SInt16 family = 0, size = 0;
  GetEventParameter(event, kEventParamFMFontFamily, typeSInt16, nullptr, sizeof family, nullptr, &family);
  GetEventParameter(event, kEventParamFMFontSize, typeSInt16, nullptr, sizeof size, nullptr, &size);
  Str255 name;
  GetFontName(family, name);
  // A family whose name has length byte 0 goes no further, though the song has already been marked
  // modified above.
  if (name[0] == 0) return noErr;
  if (HasFocusedNotepadView()) {
    SetNotepadFont(name, size);
    return noErr;
  }
  // The list font size is capped; e.g. a 24-point choice becomes 16, while 12 stays 12.
  SetListFontByName(name, std::min<int16_t>(size, kMaxListFontSize), true);
  // Synced again so the panel's selection shows the list font as it now stands.
  SyncFontPanel(GetAppWindowKind(GetFrontAppWindow()));
  return noErr;
}
