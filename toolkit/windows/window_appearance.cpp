/*
 * Applies an 'MSTL' appearance style. ApplyAppearanceStyle locks the resource, releases the
 * previous one and copies up to 768 bytes into gStyleBlock. It then reads ids from that block to
 * load the colour table, pixel patterns, the two window content colours and the icons, and finally
 * lays the windows out again. The block has to be copied before any step that reads it through
 * GetStyleWord. The accessors read and write the block as big-endian values.
 * ReleaseAppearanceStyle frees everything and zeroes the block.
 */
#include "toolkit/windows/window_appearance.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/icons.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/style_icons.h"
#include "toolkit/drawing/transport_images.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_sequence_buttons.h"

uint8_t gStyleBlock[kStyleBlockSize] = {};
int16_t gStyleId = 0;
int16_t gCurrentStyleId = 0;
Handle gStyleResource = nullptr;
CTabHandle gStyleColourTable = nullptr;
int16_t gStyleClutId = 0;
RGBColor gStyleMainColour{};
RGBColor gStyleExtraColours[2] = {};
PixPatHandle gStylePatterns[kStylePatternCount] = {};
bool gStyleHasContentColour[2] = {};
RGBColor gStyleContentColour[2] = {};

namespace {

constexpr ResType kWindowColourTableType = FourCC("wctb");
constexpr int16_t kMainColourEntry = 11;
constexpr int16_t kExtraColourEntries[2] = {30, 31};
// The first entry's colour lies at byte 10 of a 'wctb' (8-byte header, 2-byte part code).
constexpr int32_t kWctbFirstColour = 10;
// SetWindowsContentColour uses kPanelKinds for which 0 and kContentKinds for which 1.
constexpr int16_t kPanelKinds[] = {kInfoPanelWindowKind, kMixerKind};
constexpr int16_t kContentKinds[] = {kTrackWindowKind,  kInstrumentWindowKindId, kMainEditorWindowKind,
                                     kEventListKind,    kConductorListKind,      kMarkerListKind,
                                     kRemoteControlKind};

void ApplyContentTable(int16_t which, int16_t id) {
  // Cleared first, so id 0, a missing table or one shorter than 16 bytes (offset 10 plus three
  // 16-bit components) leaves no colour and recolours no window.
  gStyleHasContentColour[which] = false;
  Handle table = id ? GetResource(kWindowColourTableType, id) : nullptr;
  if (!table || GetHandleSize(table) < kWctbFirstColour + 6) return;
  const char* p = *table + kWctbFirstColour;
  gStyleContentColour[which] = RGBColor{ReadU16BE(p), ReadU16BE(p + 2), ReadU16BE(p + 4)};
  gStyleHasContentColour[which] = true;
  SetWindowsContentColour(which);
}

void LoadStylePatterns() {
  for (int32_t i = 0; i < kStylePatternCount; ++i) {
    // Pattern ids are consecutive words starting at offset 6: pattern i is at 6 + 2i, so i = 12
    // reads offset 30, just before the icon id at 32. Id 0 gives no pattern.
    int16_t id = GetStyleWord(kStylePatterns + 2 * i);
    gStylePatterns[i] = id ? GetPixPat(id) : nullptr;
  }
}

// The main window's standard state takes the style's size, at its present place.
void SizeMainWindowStandardState() {
  int16_t width = GetStyleWord(kStyleStandardSize), height = GetStyleWord(kStyleStandardSize + 2);
  WindowRef window = GetAppWindowRef(GetWindowForKind(kMainEditorWindowKind));
  // With no main window, or a width or height of 0 or less, the standard state is left unchanged;
  // otherwise its left and top stay and only its size changes.
  if (!window || width <= 0 || height <= 0) return;
  Rect state;
  GetWindowStandardState(window, &state);
  state.right = int16_t(state.left + width);
  state.bottom = int16_t(state.top + height);
  SetWindowStandardState(window, &state);
}

void RunStyleLayoutSteps() {
  LayoutEditorPanes();
  SizeMainWindowStandardState();
  // One bit per window kind marks the track window and the main editor for a later refresh.
  gPendingWindowRefresh |= (1u << kTrackWindowKind) | (1u << kMainEditorWindowKind);
}

void CopyStyleBlock(Handle style) {
  // Zeroed first, so a resource shorter than 768 bytes leaves the remaining fields at 0, which the
  // id fields read as none.
  std::memset(gStyleBlock, 0, sizeof gStyleBlock);
  Size size = std::min<Size>(GetHandleSize(style), kStyleBlockSize);
  if (size > 0) std::memcpy(gStyleBlock, *style, size_t(size));
}

void ReleaseStyleResource() {
  if (!gStyleResource) return;
  // Unlocked before release because ApplyAppearanceStyle locks it.
  HUnlock(gStyleResource);
  ReleaseResource(gStyleResource);
  gStyleResource = nullptr;
}

}  // namespace

int16_t GetStyleWord(int32_t offset) { return ReadI16BE(gStyleBlock + offset); }
void SetStyleWord(int32_t offset, int16_t value) { WriteI16BE(gStyleBlock + offset, value); }
uint16_t GetStyleOptions() { return ReadU16BE(gStyleBlock + kStyleOptions); }

// Four big-endian words in the order top, left, bottom, right.
void GetStyleRect(int32_t offset, Rect* rect) {
  const uint8_t* p = gStyleBlock + offset;
  *rect = Rect{ReadI16BE(p), ReadI16BE(p + 2), ReadI16BE(p + 4), ReadI16BE(p + 6)};
}

void SetStyleRect(int32_t offset, const Rect* rect) {
  uint8_t* p = gStyleBlock + offset;
  WriteI16BE(p, rect->top);
  WriteI16BE(p + 2, rect->left);
  WriteI16BE(p + 4, rect->bottom);
  WriteI16BE(p + 6, rect->right);
}

void GetStyleRGB(int32_t offset, RGBColor* rgb) {
  const uint8_t* p = gStyleBlock + offset;
  *rgb = RGBColor{ReadU16BE(p), ReadU16BE(p + 2), ReadU16BE(p + 4)};
}

// Examples: 129 becomes 138, 133 becomes 138, and 130 stays 130.
int16_t ValidStyleId(int16_t id) { return (id < kFirstStyleId || id == kRetiredStyleId) ? kDefaultStyleId : id; }

void SetUpWindowAppearance(bool atStartUp) {
  gCurrentStyleId = ValidStyleId(gCurrentStyleId);
  if (IsColorDrawingOn()) ApplyAppearanceStyle(gCurrentStyleId, atStartUp);
  // The layout steps run even when colour drawing is off and no style is applied.
  RunStyleLayoutSteps();
}

OSErr ApplyAppearanceStyle(int16_t id, bool /*atStartUp*/) {
  Handle style = GetResource(kStyleResType, id);
  if (!style) return resNotFound;
  // The same handle under the same id is not reloaded; only the layout is repeated.
  if (style == gStyleResource && id == gStyleId) {
    RunStyleLayoutSteps();
    return noErr;
  }
  // Kept from purging and locked for as long as it is gStyleResource.
  HNoPurge(style);
  HLock(style);
  ReleaseStyleResource();
  DisposeStylePatterns();
  CopyStyleBlock(style);
  gStyleResource = style;
  gStyleId = id;
  // Reads the colour table id from the block, so this must come after CopyStyleBlock.
  LoadStyleColourTable(GetStyleWord(kStyleClut), true);
  LoadStylePatterns();
  ApplyContentTable(0, GetStyleWord(kStylePanelWctb));
  ApplyContentTable(1, GetStyleWord(kStyleWindowWctb));
  BuildIconImage();
  LoadStyleIcons();
  RunStyleLayoutSteps();
  CreateTrackSequenceButtons();
  return noErr;
}

OSErr LoadStyleColourTable(int16_t clutId, bool all) {
  // A table loaded under another id is disposed; the same id keeps the loaded table without
  // reloading it.
  if (gStyleColourTable && clutId != gStyleClutId) {
    DisposeCTable(gStyleColourTable);
    gStyleColourTable = nullptr;
  }
  if (!gStyleColourTable) gStyleColourTable = clutId ? GetCTable(clutId) : nullptr;
  // The id falls back to 0 when no table was loaded, whether from id 0 or a failed load.
  gStyleClutId = gStyleColourTable ? clutId : 0;
  // Fails without a table or without entry 11. The extra colours are read only with all, and an
  // entry that fails to read leaves its colour unchanged.
  if (!GetStyleColour(kMainColourEntry, &gStyleMainColour)) return resNotFound;
  if (all)
    for (int32_t i = 0; i < 2; ++i) GetStyleColour(kExtraColourEntries[i], &gStyleExtraColours[i]);
  return noErr;
}

void DisposeStylePatterns() {
  for (PixPatHandle& pattern : gStylePatterns) {
    if (pattern) DisposePixPat(pattern);
    // Every slot is nulled, so a second call finds nothing to dispose.
    pattern = nullptr;
  }
}

void SetWindowsContentColour(int16_t which) {
  // A which outside 0..1, or one with no colour loaded, changes nothing.
  if (which < 0 || which > 1 || !gStyleHasContentColour[which]) return;
  const int16_t* kinds = which == 0 ? kPanelKinds : kContentKinds;
  size_t count = which == 0 ? std::size(kPanelKinds) : std::size(kContentKinds);
  for (size_t i = 0; i < count; ++i)
    if (WindowRef window = GetAppWindowRef(GetWindowForKind(kinds[i])))
      SetWindowContentColor(window, &gStyleContentColour[which]);
}

bool GetStyleColour(int16_t n, RGBColor* rgb) {
  return gStyleColourTable && GetCTableEntry(gStyleColourTable, n, rgb);
}

void SetForeColorIndex(int16_t n) {
  RGBColor rgb;
  // On a screen without colour, or without the entry, the port's fore colour stays as it was.
  if (IsColourScreen() && GetStyleColour(n, &rgb)) RGBForeColor(&rgb);
}

void SetPanelBackColor(int16_t n) {
  RGBColor rgb;
  if (IsColourScreen() && GetStyleColour(n, &rgb)) RGBBackColor(&rgb);
}

void ReleaseAppearanceStyle() {
  DisposeStyleIcons();
  DisposeTransportImages();
  DisposeStylePatterns();
  if (gStyleColourTable) DisposeCTable(gStyleColourTable);
  gStyleColourTable = nullptr;
  gStyleClutId = 0;
  ReleaseStyleResource();
  gStyleId = 0;
  // Together with gStyleId at 0, this returns the module to its state before any style was
  // applied.
  std::memset(gStyleBlock, 0, sizeof gStyleBlock);
  gStyleHasContentColour[0] = gStyleHasContentColour[1] = false;
}
