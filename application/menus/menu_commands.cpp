/*
 * Handles the window-appearance style menu and the Tools menu's reset-windows item, and maps
 * plug-in menu ids to the ids the dispatcher switches on. A style is chosen by the text of its
 * menu item: the 'MSTL' resource with that name gives an id, and a new id becomes the current
 * style, marks the song modified and redoes the window appearance. Resetting walks window kinds
 * from kSongListKind up to 16 and moves each open window that has a usable default frame. The
 * plug-in query set by SetPluginMenuQuery is asked on every mapping.
 */
#include "application/menus/menu_commands.h"

#include <algorithm>
#include <iterator>

#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "application/app/app_events.h"
#include "base/error_report.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_appearance.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/song_context.h"

namespace {

constexpr int16_t kResetWindowsItem = 20;
// The default frames are the windows' own 'WIND' resources (0: no default).
constexpr int16_t kDefaultFrameWind[17] = {0, 0, 354, 350, 355, 353, 359, 357, 0, 361, 0, 362, 0, 364, 365, 0, 0};

// kind indexes the table unchecked, so it must be 0..16. A zero entry, a missing resource or an
// empty or inverted rectangle answers false, and the window stays where it is; kind 2, for
// example, reads 'WIND' 354.
bool DefaultFrame(int16_t kind, Rect* frame) {
  return kDefaultFrameWind[kind] && GetWindResourceBounds(kDefaultFrameWind[kind], frame) &&
         frame->bottom > frame->top && frame->right > frame->left;
}

PluginMenuQuery gPluginMenuQuery = nullptr;

}  // namespace

void SetPluginMenuQuery(PluginMenuQuery query) { gPluginMenuQuery = query; }

MenuRef gMappedPluginMenu = nullptr;

// The query is asked about the collapsed id, so any plug-in menu reaches it as 10, and it is also
// asked about every other id. Example: 28005 becomes 10, and a non-null answer turns it into 95.
// gMappedPluginMenu is overwritten on each call, so a menu claimed earlier never carries over.
int16_t MapDispatchMenuId(int16_t menuId) {
  if (menuId >= kFirstPluginMenuId && menuId <= kLastPluginMenuId) menuId = kPluginMenuGroupId;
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
  // A missing style is reported with ResError, or -192 when that is zero, yet the command still
  // answers noErr, so the dispatcher counts it as handled.
  if (!style) {
    ReportError(ResError() ? ResError() : -192);
    return noErr;
  }
  SInt16 id = 0;
  ResType type = 0;
  Str255 ignored;
  GetResInfo(style, &id, &type, ignored);
  // Choosing the current style again leaves the modified flag and the appearance alone.
  if (id != gCurrentStyleId) {
    gCurrentStyleId = id;
    SetSongModified();
    SetUpWindowAppearance(false);
  }
  return noErr;
}

void ResetWindowPositions() {
  for (int16_t kind = kSongListKind; kind < int16_t(std::size(kDefaultFrameWind)); ++kind) {
    AppWindow* w = GetWindowForKind(kind);
    Rect frame;
    if (GetAppWindowRef(w) && DefaultFrame(kind, &frame)) PlaceAppWindowOnDesktop(w, frame);
  }
  // Only after every window has moved is the layout recorded and the track window bounds reloaded,
  // so both see the new frames.
  RecordWindowLayoutFromWindows(false);
  LoadTrackWindowBounds();
}

OSStatus HandleToolsMenu(int16_t item) {
  if (item != kResetWindowsItem) return kEventNotHandled;  // the editors' and instruments' commands
  ResetWindowPositions();
  return noErr;
}
