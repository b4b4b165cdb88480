// Result codes of io/. Format operations, the open path and the shared open-file list return
// the codes of the first group; a reader's own refusals, the FITS card callbacks and the
// keyword handlers each have their own, because one number means different things there.
#pragma once

#include <cstdint>

// --- Opening, reading and writing (format operations, __IOCreate, the open path) ---
constexpr int kIoPartly = 3;        // data attached, but fewer rows than the header declares
constexpr int kIoDone = 2;          // data attached, file written; 2 or more is success
constexpr int kIoEmpty = 1;         // the file or its data region is empty
constexpr int kIoNothing = 0;       // nothing opened: probing stops
constexpr int kIoBadArgument = -1;  // no format, no open file, no HDU start, a text that is no description
constexpr int kIoNoAccess = -2;     // the file cannot be opened (missing, not a regular file) or written
constexpr int kIoNoFormat = -4;     // the open dialog's entry has no format
constexpr int kIoNoFileLeft = -5;   // the reader left no file behind
constexpr int kIoBadSize = -6;      // a reader's refusal: a size it does not take
constexpr int kIoUnsupported = -7;  // not a usable file of this format, a depth without decoder, no formats
constexpr int kIoNoMemory = -8;     // out of memory
constexpr int kIoNotReady = -9;     // a keyword table could not be set up
constexpr int kIoBadRequest = -10;  // attach without client, descriptor or file
constexpr int kIoUserRefused = -11; // the user would not open the file as binary
constexpr int kIoNoTempName = -12;  // no temporary file name could be made
constexpr int kIoCancelled = -18;   // the user cancelled a save

// Reads, writes and seeks of the open-file list: a closed record, or a place before the start.
constexpr int kIoNoPosition = -1;

// --- The JPEG reader's and the BMP reader's own refusals ---
constexpr int kJpegLibraryFailed = -4;  // libjpeg gave up; its message is in the log
constexpr int kBmpNotReordered = -5;    // the rows of a bottom-up bitmap could not be put top-down
constexpr int kBmpShortPalette = -13;   // the palette ends inside the file's end
constexpr int kBmpBadCompression = -15; // a compression the bit depth does not allow
constexpr int kBmpCorrupt = -16;        // the pixel data start where the headers do not end
constexpr int kBmpNotBitmap = -17;      // signature, header size, zero width or height, a short header

// Whether a reader's result ends the probing of formats: data, nothing to open, unusable, no
// access, or a size the reader that knew the file does not take (no other format reads it better).
constexpr bool ioEndsProbing(int result) {
  return result >= kIoDone || result == kIoNothing || result == kIoUnsupported || result == kIoNoAccess ||
         result == kIoBadSize;
}

// --- FITS keyword callbacks (what a card's value did) ---
constexpr int kCardAccepted = 2;     // value taken
constexpr int kCardRejected = -1;    // value refused (the card is not kept)
constexpr int kCardNoValue = -4;     // nothing after the keyword; for NAXISn, an index past the array
constexpr int kCardBadBitpix = -7;   // BITPIX none of the six types: the header scan stops
constexpr int kCardNoMemory = -8;    // out of memory

// --- Raw-data keyword items (KEY=value) ---
constexpr int kKeyStored = 1;     // the value was stored
constexpr int kKeyNoItem = 0;     // empty text, or no "=" after the key; a SPLIT pattern without symbols
constexpr int kKeyBadValue = -1;  // a value the key refuses, or a key the table lacks

// A text-table row whose field is not a number (the row readers otherwise give a count).
constexpr int kTextBadField = -1;

// --- Service and script side files ---
constexpr int kSideRead = 1;      // keys read (merged into the slot's record or placed in it)
constexpr int kSideNothing = 0;   // no side file, or nothing in it
constexpr int kSideNoMemory = -1; // no memory for the keys
// Their writers.
constexpr int kSideWritten = 0;
constexpr int kSideRenameFailed = -1;      // the new file could not take the side file's name
constexpr int kSideScriptUnreadable = -2;  // the old script does not parse: left as it was
constexpr int kSideScriptNoMemory = -3;
constexpr int kSideScriptNoUrl = -4;       // the data file's name can't stand in a script's quoted URL
constexpr int kSideScriptIsData = -6;      // the data file has the script file's name (".fs")
constexpr int kSideNoName = -5;            // no side-file name
constexpr int kSideNoFile = -8;            // the temporary file could not be made or written
constexpr int kSideNotAsked = -9;          // the save writes no such side file
// What became of a side file that no longer describes its data file.
constexpr int kSideAsideNone = 0;     // nothing of that name, or no regular file
constexpr int kSideAsideMoved = 1;    // renamed to its ".bak" name
constexpr int kSideAsideRemoved = 2;  // the rename failed: removed
constexpr int kSideAsideFailed = -1;  // still there

// --- The output engine: the large-file guard and the blocks ---
constexpr int kOutGo = 2;           // the writer may create its file
constexpr int kOutMore = 1;         // a block is ready and more follow
constexpr int kOutLast = 0;         // a block is ready and it is the last
constexpr int kOutNoBlock = -1;     // no block: end of the data or a failure (see the job's end word)
constexpr int kOutBadSize = -6;     // no element size, no channels, an empty window
constexpr int kOutBadType = -17;    // no element type or no converter for the pair
constexpr int kOutCancelled = -18;  // the user did not want the large file

// --- Putting a written file in place of its target ---
constexpr int kReplaceDone = 1;
constexpr int kReplaceFailed = 0;   // the target is as it was, the temporary file gone
constexpr int kReplaceNoBackup = -1;  // the backup asked for could not be made: the target as it was, no temporary

// --- Block reads of the input ---
constexpr int kReadDelivered = 3;   // read and delivered
constexpr int kReadCached = 2;      // served from the consumer's cached rectangle
constexpr int kReadNothing = 1;     // nothing delivered (the request's status tells why)
constexpr int kReadNoBuffer = -3;   // the consumer's buffer could not be had

// --- The output cell's process operation (a save) ---
constexpr int kSaveWritten = 3;
constexpr int kSaveNotWritten = 0;  // nothing to write with, or the rename failed (already reported)
constexpr int kSaveNoAccess = -2;   // a reader of the target could not be moved aside
constexpr int kSaveNoTemp = -3;     // no temporary name
constexpr int kSaveRefused = -4;    // cancelled or refused by the user: nothing more to say
constexpr int kSaveWriteFailed = -5;  // the writer stopped (a full disk, a size limit): to be shown

// --- The input page's refits: sizes fitted to the data, or stored as they stand ---
constexpr int kRefitFit = 1;
constexpr int kRefitAsIs = 2;

// --- The I/O pages: their status line, and what a field shows ---
constexpr int kIoStatusKeep = -1;   // the status line stays as it is
constexpr int kIoStatusReady = 0;
constexpr int kIoStatusNoDecode = 1;
constexpr int kIoStatusNoEncode = 2;
constexpr int kIoStatusBadValue = 3;
constexpr int kIoSizeNone = -1;       // no element-size button stands for the type
constexpr int64_t kIoBlocksUnknown = -1;  // a read block has no size
