/*
 * Connects the document layer's font and appearance entries to the window toolkit. The setters
 * change the list font or the current style and lay the windows out again; the getters report the
 * program's font name and style.
 */
#include "toolkit/windows/document_appearance.h"

#include "platform/quickdraw/text.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/list_font.h"
#include "toolkit/windows/window_appearance.h"
#include "song/documents/document_hooks.h"

// Only the family changes; the size stays gDefaultFontSize.
void SetDocumentFont(ConstStr255Param name) { SetListFontByName(name, gDefaultFontSize, true); }

void ApplyDocumentAppearance(int16_t styleId) {
  gCurrentStyleId = styleId;
  SetUpWindowAppearance(false);
}

void GetDocumentFontName(Str255 name) { GetFontName(gDefaultFontId, name); }

int16_t GetDocumentAppearance() { return gCurrentStyleId; }

void InstallDocumentAppearanceHooks() {
  gDocumentHooks.setProgramFontByName = SetDocumentFont;
  gDocumentHooks.applyWindowAppearance = ApplyDocumentAppearance;
  gDocumentHooks.getProgramFontName = GetDocumentFontName;
  gDocumentHooks.getWindowAppearance = GetDocumentAppearance;
}
