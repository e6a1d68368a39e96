/*
 * Writes an overview chain to a new file as its blocks, one per channel in chain order, each with
 * its size, and reads such a file back into a chain. Reading expects exactly as many blocks as the
 * caller's channel count. Each block's header is checked against that count and its own size.
 * Stored links only show whether another block followed, so the blocks are linked again as they
 * are read.
 */
#include "media/overview/overview_file_format.h"

#include "media/overview/overview_blocks.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/file_access.h"
#include "song/documents/document_input.h"
#include "song/documents/new_file_writer.h"

namespace {

OSErr WriteChain(void* chain) {
  // WriteOverviewFile passes the address of its chain handle through the writer's untyped
  // argument, so this dereferences it once to get the first block.
  for (Handle b = *static_cast<Handle*>(chain); b; b = OverviewBlockNext(b))
    if (OSErr err = WriteHandleWithSize(b)) return err;
  return noErr;
}

// A block as read: its header must hold its channel count and no more entries than it has.
// The link and scan caches are cleared; *more tells whether the stored link marked a
// following block.
bool TakeBlock(Handle block, int16_t channels, bool* more) {
  Size size = GetHandleSize(block);
  if (size < kOverviewHeaderBytes) return false;
  uint8_t* p = reinterpret_cast<uint8_t*>(*block);
  int32_t count = ReadI32BE(p + kOverviewCountAt);
  if (ReadI16BE(p + kOverviewChannelsAt) != channels || count < 0 || count > (size - kOverviewHeaderBytes) / 2)
    return false;
  *more = ReadU32BE(p + kOverviewNextAt) != 0;
  // These header fields hold values from the session that wrote the file; they are zeroed before
  // the block joins a new chain.
  for (int32_t at = kOverviewLevelTickAt; at <= kOverviewDrawIndexAt; at += 4) WriteI32BE(p + at, 0);
  SetOverviewBlockNext(block, Handle());
  return true;
}

OSErr ReadChain(int16_t channels, Handle* chain) {
  Handle last;
  bool more = true;
  for (int16_t n = 0; n < channels; ++n) {
    // A block before this one stored a zero link, so the file ended its chain with fewer blocks
    // than channels.
    if (!more) return kOverviewFileDamaged;
    Handle block;
    // Running out of data before the channel count is reached is reported as damage, not as end of
    // file.
    if (OSErr err = ReadSizedDocumentHandle(&block)) return err == eofErr ? kOverviewFileDamaged : err;
    if (!TakeBlock(block, channels, &more)) {
      DisposeHandle(block);
      return kOverviewFileDamaged;
    }
    if (last) SetOverviewBlockNext(last, block);
    else *chain = block;
    last = block;
  }
  return noErr;
}

}  // namespace

OSErr WriteOverviewFile(const FSSpec* spec, Handle chain) {
  return WriteNewFileQuietly(spec, kOverviewFileType, WriteChain, &chain);
}

OSErr ReadOverviewFile(const FSSpec* spec, int16_t channels, Handle* chain) {
  *chain = Handle();
  if (channels < 1) return kOverviewFileDamaged;
  int16_t fork = 0;
  if (OSErr err = OpenDataFork(spec, fsRdPerm, &fork)) return err;
  OSErr err = BeginDocumentInput(fork);
  if (err == noErr) err = ReadChain(channels, chain);
  // The fork is closed whatever happened; a close error is reported only when reading itself
  // succeeded.
  OSErr closed = CloseFork(fork);
  if (err == noErr) err = closed;
  if (err != noErr) {
    // *chain was set at the first block read, so blocks already linked before a failure are
    // disposed through it.
    DisposeOverviewBlocks(*chain);
    *chain = Handle();
  }
  return err;
}
