// The Help Manager's help tags. A window gives its tags through a content callback
// (HMInstallWindowContentCallback). When the mouse rests over a window's content for the tag
// delay, the callback is asked for the tag of the point; the tag it supplies is drawn in a
// small framed box near the mouse, over every window: the first content as a bold title, the
// second as the text below it. A move of the mouse, a click or a key hides the tag; the
// same rest does not ask again.
//
// Contents are Pascal strings ('pstr'), items of a 'STR#' resource ('str#'), or none.
// Main thread only.
#pragma once

#include "platform/windows/windows.h"

enum : SInt32 { kMacHelpVersion = 3 };
enum : SInt16 { kHMDefaultSide = 0 };

using HMContentType = OSType;
enum : HMContentType {
  kHMNoContent = FourCC("none"),
  kHMPascalStrContent = FourCC("pstr"),
  kHMStringResContent = FourCC("str#"),
};

struct HMStringResType {
  SInt16 hmmResID;
  SInt16 hmmIndex;
};

struct HMHelpContent {
  HMContentType contentType;
  union {
    Str255 tagString;
    HMStringResType tagStringRes;
  } u;
};

enum : SInt16 { kHMMinimumContentIndex = 0, kHMMaximumContentIndex = 1 };

struct HMHelpContentRec {
  SInt32 version;
  Rect absHotRect;  // global
  SInt16 tagSide;
  HMHelpContent content[2];
};
using HMHelpContentPtr = HMHelpContentRec*;

// Requests to a content callback, and its answers.
enum : SInt16 { kHMSupplyContent = 0, kHMDisposeContent = 1 };
enum : SInt16 {
  kHMContentProvided = 0,
  kHMContentNotProvided = 1,
  kHMContentNotProvidedDontPropagate = 2,
};

using HMWindowContentProcPtr = OSStatus (*)(Point inGlobalMouse, WindowRef inWindow, SInt16 inRequest,
                                            SInt16* outContentProvided, HMHelpContentPtr ioHelpContent);
using HMWindowContentUPP = HMWindowContentProcPtr;
inline HMWindowContentUPP NewHMWindowContentUPP(HMWindowContentProcPtr proc) { return proc; }
inline void DisposeHMWindowContentUPP(HMWindowContentUPP) {}

// Installs (null: removes) the window's content callback; paramErr for a dead window.
OSStatus HMInstallWindowContentCallback(WindowRef window, HMWindowContentUPP proc);
OSStatus HMGetWindowContentCallback(WindowRef window, HMWindowContentUPP* proc);

// Tags are shown unless turned off; turning them off hides the tag shown.
OSStatus HMSetHelpTagsDisplayed(Boolean displayTags);
Boolean HMAreHelpTagsDisplayed();
// The rest before a tag shows, in milliseconds (default 750).
OSStatus HMSetTagDelay(SInt32 delayMs);
OSStatus HMGetTagDelay(SInt32* delayMs);
OSStatus HMHideTag();

// The tag now shown: its box (global), title and text; false when none is shown.
Boolean HMGetShownTag(Rect* bounds, Str255 title, Str255 text);
