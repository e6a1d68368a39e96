/*
 * Handles the style and tools menu commands and maps plug-in menu ids for dispatch. Choosing a
 * style looks up the named 'MSTL' resource and stores its id as the song's style; the window
 * appearance is refreshed only when that id changed. Resetting windows puts each open window whose
 * kind has a default frame back at its 'WIND' bounds, clamped to its size limits and the desktop.
 * It then records the layout and loads the track window bounds again. MapDispatchMenuId folds the
 * plug-in id range into one group id and reroutes to the plug-in processing id when the installed
 * query answers a menu.
 */
#include "shell/menus/menu_commands.h"

#include <algorithm>
#include <iterator>

#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "shell/app/app_events.h"
#include "shell/base/error_report.h"
#include "shell/drawing/drawing_ports.h"
#include "shell/windows/app_windows.h"
#include "shell/windows/window_appearance.h"
#include "shell/windows/window_sizing.h"
#include "song/model/song_context.h"

namespace {

constexpr int16_t kResetWindowsItem = 20;
// The default frames are the windows' own 'WIND' resources (0: no default).
constexpr int16_t kDefaultFrameWind[17] = {0, 0, 354, 350, 355, 353, 359, 357, 0, 361, 0, 362, 0, 364, 365, 0, 0};

// A kind gives a frame only when its table entry is nonzero, the resource bounds are read and they
// are non-empty; kind must be a valid index into the 17-entry table.
bool DefaultFrame(int16_t kind, Rect* frame) {
  return kDefaultFrameWind[kind] && GetWindResourceBounds(kDefaultFrameWind[kind], frame) &&
         frame->bottom > frame->top && frame->right > frame->left;
}

// The content rectangle a window's frame may take on the desktop: the positioning bounds
// less the window's title bar and borders.
Rect ContentRoom(WindowRef window) {
  Rect room, structure, content;
  GetWindowPositioningBounds(&room);
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  GetWindowBounds(window, kWindowContentRgn, &content);
  // Each side moves inward by the frame's thickness on that side. For example, a 22-pixel title
  // bar turns a room top of 0 into 22, and a 1-pixel border turns a right of 800 into 799.
  room.top = int16_t(room.top + content.top - structure.top);
  room.left = int16_t(room.left + content.left - structure.left);
  room.bottom = int16_t(room.bottom - (structure.bottom - content.bottom));
  room.right = int16_t(room.right - (structure.right - content.right));
  return room;
}

// The window at its default frame, sized within its limits, then moved and cut so that it
// lies on the desktop.
void ResetWindowFrame(AppWindow* w, const Rect& frame) {
  WindowRef window = GetAppWindowRef(w);
  Rect limits;
  GetWindowSizeLimits(w, &limits);
  Rect room = ContentRoom(window);
  // The size limits hold the width range in left/right and the height range in top/bottom. The
  // clamped size is then cut to the room, which can take it below the minimum.
  int16_t width = std::clamp<int16_t>(int16_t(frame.right - frame.left), limits.left, limits.right);
  int16_t height = std::clamp<int16_t>(int16_t(frame.bottom - frame.top), limits.top, limits.bottom);
  width = std::min<int16_t>(width, int16_t(std::max(0, room.right - room.left)));
  height = std::min<int16_t>(height, int16_t(std::max(0, room.bottom - room.top)));
  // The upper bound is kept at or above the lower one, as std::clamp requires, so a window wider
  // than the room sits at the room's left edge. Example: room 0..800, width 300 and frame.left 700
  // give left 500.
  int16_t left = std::clamp<int16_t>(frame.left, room.left, std::max<int16_t>(room.left, int16_t(room.right - width)));
  int16_t top = std::clamp<int16_t>(frame.top, room.top, std::max<int16_t>(room.top, int16_t(room.bottom - height)));
  // The false argument moves the window without bringing it to the front.
  MoveWindow(window, left, top, false);
  SetAppWindowSize(w, width, height);
}

PluginMenuQuery gPluginMenuQuery = nullptr;

}  // namespace

void SetPluginMenuQuery(PluginMenuQuery query) { gPluginMenuQuery = query; }

MenuRef gMappedPluginMenu = nullptr;

int16_t MapDispatchMenuId(int16_t menuId) {
  // Every id in the plug-in range collapses to one group id, so the query sees a single id for the
  // whole range.
  if (menuId >= kFirstPluginMenuId && menuId <= kLastPluginMenuId) menuId = kPluginMenuGroupId;
  // Overwritten on every call: null when no query is installed or the query answers none, so it
  // reflects only the latest dispatch.
  gMappedPluginMenu = gPluginMenuQuery ? gPluginMenuQuery(menuId) : nullptr;
  if (gMappedPluginMenu) menuId = kPluginProcessingMenuId;
  return menuId;
}

OSStatus HandleStyleMenu(int16_t item) {
  MenuRef menu = GetMenuHandle(kStyleMenuResId);
  if (!menu) return kEventNotHandled;
  Str255 name;
  GetMenuItemText(menu, MenuItemIndex(item), name);
  Handle style = GetNamedResource(FourCC("MSTL"), name);
  if (!style) {
    // A missing style reports the resource error, or -192 when none is set, yet still returns
    // noErr, so the command counts as handled.
    ReportError(ResError() ? ResError() : -192);
    return noErr;
  }
  SInt16 id = 0;
  ResType type = 0;
  Str255 ignored;
  GetResInfo(style, &id, &type, ignored);
  // Choosing the style already in use leaves the song unmodified and the appearance as it is.
  if (id != gCurrentStyleId) {
    gCurrentStyleId = id;
    SetSongModified();
    SetUpWindowAppearance(false);
  }
  return noErr;
}

void ResetWindowPositions() {
  // Kinds run from kSongListKind through the table's last index; kinds with no open window are
  // skipped.
  for (int16_t kind = kSongListKind; kind < int16_t(std::size(kDefaultFrameWind)); ++kind) {
    AppWindow* w = GetWindowForKind(kind);
    Rect frame;
    if (GetAppWindowRef(w) && DefaultFrame(kind, &frame)) ResetWindowFrame(w, frame);
  }
  RecordWindowLayoutFromWindows(false);
  LoadTrackWindowBounds();
}

OSStatus HandleToolsMenu(int16_t item) {
  if (item != kResetWindowsItem) return kEventNotHandled;  // the editors' and instruments' commands
  ResetWindowPositions();
  return noErr;
}
