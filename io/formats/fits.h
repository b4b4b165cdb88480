// FITS reading: the header record of the FITS form, the keyword table, the header scan and
// the turning of a scanned header into a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/desc.h"
#include "io/iocodes.h"

struct IOFile;
struct IORequest;

// Parse options of a header record.
constexpr uint32_t kFitsParse = 0x1;
constexpr uint32_t kFitsStore = 0x2;
constexpr uint32_t kFitsStrict = 0x8;
constexpr uint32_t kFitsCardAligned = 0x40;
constexpr uint32_t kFitsStrictWhole = 0x80;
constexpr uint32_t kFitsFirstTolerant = 0x10000;
constexpr uint32_t kFitsOptPrimary = 0x1004B;
constexpr uint32_t kFitsOptNext = 0x8B;

constexpr int kFitsBlock = 2880;
constexpr int kFitsCard = 80;
constexpr int kFitsScanBuffer = 2882;
constexpr int kFitsIndexLimit = 4;
// The standard's bound of NAXIS: NAXIS1 to NAXIS999 may follow.
constexpr int kFitsAxesMax = 999;
// A header ends with END within this many blocks of its first keyword card; past that the
// bytes are no header (their cards are not kept, so memory stays bounded by this).
constexpr int kFitsHeaderBlocksMax = 1000;
constexpr size_t kFitsFaultMax = 160;

// Keyword row properties.
constexpr uint32_t kFkValue = 0x2;
constexpr uint32_t kFkIndexed = 0x20;
constexpr uint32_t kFkIndexFrom0 = 0x40;
constexpr uint32_t kFkCallback = 0x80;
constexpr uint32_t kFkEnd = 0x100;
constexpr uint32_t kFkHduStart = 0x200;

// Which value cards of a header were accepted (kept per header, not per table).
constexpr uint32_t kFitsSeenBzero = 1;
constexpr uint32_t kFitsSeenBscale = 2;
constexpr uint32_t kFitsSeenDatamax = 4;
constexpr uint32_t kFitsSeenDatamin = 8;

// Card test results.
constexpr int kCardInvalid = 0;
constexpr int kCardComment = 1;
constexpr int kCardValue = 2;

struct FitsKeyword;
struct FitsHeader;

// A keyword's callback: the value text, the length of the card's rest, the header record and
// the row; kCardAccepted, kCardRejected, kCardNoValue, kCardBadBitpix or kCardNoMemory.
using FitsKeyCallback = int (*)(const char* value, int length, FitsHeader* h, const FitsKeyword* row);

// A row of the keyword table. The table is constant: what a scan counts lives in its header.
struct FitsKeyword {
  const char* keyword;
  uint32_t props;
  FitsKeyCallback callback;
  int32_t indexLimit;
  uint32_t seenBit;  // the header's accepted-card bit of this keyword (0: none)
};

constexpr int kFitsKeywordRows = 10;

// What one scan counted of a keyword row.
struct FitsKeyCount {
  int32_t seen;
  int32_t accepted;
};

struct FitsXtensionKind {
  const char* word;
  int32_t code;
};

struct FitsEndEntry {
  int64_t dataOffset;
  int32_t valid;
};

struct FitsHeader : FrmHeader {
  uint32_t options;
  int32_t errors;
  int32_t warnings;
  int32_t keyCards;
  FitsEndEntry* endList;
  int32_t endCount;
  int32_t endCap;
  int64_t scanLimit;
  int64_t scanPos;
  int32_t cardTest;
  uint32_t curFlags;
  int32_t curIndex;
  int32_t problem;
  int64_t firstValid;
  int64_t skipped;
  double dataMin;
  double dataMax;
  double bscale;
  double bzero;
  int32_t axisCap;
  const FitsXtensionKind* xtRow;
  int32_t xtCode;
  char* xtWord;  // owned copy of an unknown XTENSION word
  uint32_t seenCards;
  int64_t fileLength;
  FitsKeyCount keyCounts[kFitsKeywordRows];  // per keyword row, for this scan
  int64_t rowsDeclared;  // data shorter than NAXISn declare: rows (or planes) declared and present
  int64_t rowsPresent;
  int32_t startSeen;     // a SIMPLE = T or an XTENSION card began the HDU
  int64_t firstKey;      // position of the first card of the keyword table (-1 none)
  int32_t naxisCards;    // plain NAXIS cards seen
  int32_t noHeader;      // the scan gave up: no keyword card in the first block
  int32_t zeroScale;     // BSCALE = 0: the stored values are read without scaling
  uint64_t axisCards[(kFitsAxesMax + 64) / 64];  // NAXISn cards seen, bit n
  char fault[kFitsFaultMax];  // why the header is broken (the first fault found), or empty
  char unreadScaling[kFitsCard + 16];  // "BSCALE = NaN": a scaling card whose value is no number, or empty
  int32_t lowerCaseCards;              // cards dropped because their keyword is not in upper case
};

// Of the cards dropped for a keyword not in upper case, the log names this many per header.
constexpr int kFitsLowerCaseNamed = 8;

// Records the header's first fault (later ones only count as errors).
void __frm_FitsFault(FitsHeader* h, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A zeroed FITS-form header record (size word 256) with the given kind.
void __frm_FitsHeaderInit(FitsHeader* h, uint32_t kind);

int __frm_ReadFits(IORequest* req);
// Scans one header; always kIoDone, its findings stand in the record.
int __frm_FitsHeaderParse(FitsHeader* h, IOFile* file, char* buffer);
// kIoDone descriptor filled (complete or not), kIoEmpty empty data region, kIoUnsupported
// when the data region holds not even one row of the declared width.
int __frm_FitsHeaderToDesc(FrmDataDesc* desc, const FitsKeyword* table, FitsHeader* h);
int __frm_FitsHeaderCheck(FitsHeader* h, FrmDataDesc* desc);
// The header's BLANK into the descriptor, for integer BITPIX; a value that is no stored value
// of that BITPIX marks nothing and is reported for the file at path.
void __frm_FitsBlankTake(const FitsHeader* h, FrmDataDesc* desc, const char* path);
// fitBudget: cut the keys to the data region first (the FITS side); the raw descriptor
// builder fits its sizes itself afterwards.
void __frm_FitsTypeDerive(FrmHeader* h, uint32_t* setFlags, FrmDataDesc* desc, RawKeys* keys, bool fitBudget = true);
void __frm_FitsSizeFromHeader(FrmHeader* h, FrmDataDesc* desc);
uint64_t __frm_FitsElementCount(const FrmHeader* h);

// Card tests on the first 10 columns of an 80-column card.
int __frm_FitsCardTestStrict(const char* card);
int __frm_FitsCardTestLoose(const char* card);
// Keeps a card; keepValue stores its value too.
void __frm_FitsCardStore(FitsHeader* h, const char* card, int keepValue, int bytesLeft);

int __frm_FitsValueInt(const char* text, int32_t* out);
// A real value: the whole field up to the comment must be one number (a D exponent taken).
int __frm_FitsValueReal(const char* text, double* out);
// Copies a string value (at most 70 characters) into out (at least 71 bytes); 2, -1 or
// -4; an empty value leaves out empty.
int __frm_FitsValueString(const char* text, char* out);

// The keyword table, ending in a row without keyword.
const FitsKeyword* __frm_FitsKeyTable();
// Clears a scan's counts of the keyword rows.
void __frm_FitsKeyReset(FitsHeader* h);
const FitsKeyword* __frm_FitsKeyFind(const char* keyword);
// A row's place in the table (its counts' index in the header).
int __frm_FitsKeyIndex(const FitsKeyword* row);

// Frees what the reader hung on a FITS-form header: END list, NAXISn array, XTENSION copy.
void __frm_FitsHeaderRelease(FitsHeader* h);
