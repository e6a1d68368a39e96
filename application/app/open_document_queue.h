// The open-document queue: files dropped on the program's windows wait here and are opened
// from the event loop once the program is free to open them (no document loading, no dialog
// up), in the order they were dropped. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"

// One request: bytes 0..9 are the caller's (the drop's window kind at 0, the file's type at 2
// and creator at 6, big-endian), bytes 10..79 the file's FSSpec record: volume (2 bytes),
// parent folder (4) and name (64, a Pascal string), big-endian.
constexpr Size kOpenDocumentRequestBytes = 80;
constexpr UInt32 kOpenDocumentsCommand = 0x4F704669;  // 'OpFi'

// The queue block (null while empty) and the answer word kept from the last request.
extern Handle gOpenDocumentQueue;
extern UInt32 gOpenDocumentAnswer;

// Fills a request for a file dropped on a window of that kind.
void MakeOpenDocumentRequest(const FSSpec* fileSpec, int16_t windowKind, OSType type, OSType creator,
                             uint8_t request[kOpenDocumentRequestBytes]);
// The request's file.
FSSpec OpenDocumentRequestSpec(const uint8_t* request);
// Adds the request at the queue's end and keeps answer. The first request of a new queue
// brings the main editor to the front and posts kOpenDocumentsCommand. memFullErr when the
// queue cannot be made, the growth's error (the queue unchanged) when it cannot grow.
OSErr QueueOpenDocument(UInt32 answer, const uint8_t request[kOpenDocumentRequestBytes]);
// kOpenDocumentsCommand: opens what the queue holds. While a document loads, a dialog is up
// or a value field is being edited the queue stays and the command is posted again a moment
// later. One request goes to the
// open dispatch as a plain open (a MIDI file to its import); of several the first is opened
// plainly and the others without a save question; an import that failed hard ends the run.
// Once something opened, the windows show the new song.
void DrainOpenDocumentQueue();
