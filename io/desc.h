// The data descriptor that every reader fills for one data set, the per-format header
// record it is built from, header cards and the raw-data keywords.
#pragma once

#include <cstdint>

#include "util/dtype.h"
#include "util/xstr.h"

// Set flags of a descriptor (which fields the file or the keywords gave).
constexpr uint32_t kSetType = 1;
constexpr uint32_t kSetByteOrder = 2;
constexpr uint32_t kSetSigned = 4;
constexpr uint32_t kSetChannels = 8;
constexpr uint32_t kSetLayers = 16;
constexpr uint32_t kSetFrames = 32;
constexpr uint32_t kSetFrameCur = 64;
constexpr uint32_t kSetMin = 128;
constexpr uint32_t kSetMax = 0x100;
constexpr uint32_t kSetKind = 0x200;
constexpr uint32_t kSetSizeX = 0x10000;
constexpr uint32_t kSetSizeY = 0x20000;
constexpr uint32_t kSetSizeZ = 0x40000;
constexpr uint32_t kSetSplit = 0x80000;
constexpr uint32_t kSetDataBegin = 0x1000000;
constexpr uint32_t kSetDataEnd = 0x2000000;
constexpr uint32_t kSetBscale = 0x4000000;
constexpr uint32_t kSetBzero = 0x8000000;
constexpr uint32_t kSetSizes = kSetSizeX | kSetSizeY | kSetSizeZ;
// A header that was checked as a whole: data begin and end given, and its two marks.
constexpr uint32_t kSetHeaderChecked = kSetDataBegin | kSetDataEnd | 0x10000000 | 0x20000000;

// Data-kind codes of header records and descriptors.
constexpr int32_t kKindRaw = 1;
constexpr int32_t kKindFits = 2;
constexpr int32_t kKindJpeg = 4;
constexpr int32_t kKindBmp = 7;
constexpr int32_t kKindDsv = 11;
constexpr int32_t kKindText = 12;
constexpr int32_t kKindVectors = 16;

// Size words of the header records; they tell the records apart.
constexpr uint32_t kHdrSizeFits = 256;
constexpr uint32_t kHdrSizeBmp = 92;
constexpr uint32_t kHdrSizeJpeg = 56;
constexpr uint32_t kHdrSizeDsv = 40;
constexpr uint32_t kHdrSizeText = 36;
constexpr uint32_t kHdrSizeMin = 36;

constexpr int32_t kSizeXMax = 0x4000000;  // no row holds more elements

// One statistics set: the reading that matches the type, or a signed or unsigned reading.
struct FrmStatSet {
  double min;
  double max;
  double statLow;
  double statHigh;
  double mean;
  double dev;
  int32_t valid;
};

// Fields 10 to 24 of the descriptor: what the converter and the block reader work from.
// They are saved twice as a whole, so they stay one record.
struct FrmDescCore {
  int32_t bits;
  int32_t swap;
  int32_t channels;
  int32_t layers;
  double scale;
  double zero;
  uint32_t filter;
  DataTypeCode type;
  int32_t sizeX;
  int32_t sizeY;
  int32_t sizeZ;
  int64_t dataOffset;  // byte position of the first block
  int64_t available;   // end of the data region (a file position)
  int32_t frames;
  int64_t blockGap;    // bytes between the end of one block and the start of the next
};

struct RawKeys;
struct HdrCard;

struct FrmDataDesc {
  double displayLow;
  double displayHigh;
  FrmStatSet stat;
  FrmStatSet statSigned;
  FrmStatSet statUnsigned;
  uint32_t sampleCount;
  DataTypeCode verdict;
  int32_t verdictProb;
  int32_t validated;
  FrmDescCore core;
  FrmDescCore validatedCore;  // the core as it stood when the input was validated
  FrmDescCore panelCore;      // the core as saved when the I/O panel closed
  int32_t builtX, builtY, builtZ;
  int32_t edited;
  uint32_t setFlags;
  int32_t hdrX, hdrY, hdrZ;
  RawKeys* keys;  // owned
  double declMin;
  double declMax;
  int32_t kind;
  int32_t rangeMode;
  // FITS BLANK of integer data: the stored value of an undefined element, and the element
  // size it was given for (0: none).
  int64_t blank;
  int32_t blankBytes;
};

// Header card of a FITS header or a DSV descriptor.
constexpr char kHdrCardTag[4] = {'L', 'F', 'H', 'V'};
struct HdrCard {
  char tag[4];
  HdrCard* next;
  HdrCard* prev;
  XStr keyword;
  XStr value;
  XStr comment;
};

struct HdrCardList {
  HdrCard* head;
  HdrCard* tail;
};

// A row of the FITS DATATYPE table: mask bit 4 takes the row's unsigned bit, bit 2 its
// byte-swap bit.
struct FitsDataTypeWord {
  const char* word;
  DataTypeCode type;
  uint32_t mask;
};

// The common head of every reader's header record. `size` is the record's documented size
// word and tells the record kinds apart; `bytes` is what a copy of the record takes.
struct FrmHeader {
  uint32_t size;
  uint32_t kind;
  DataTypeCode type;
  int32_t bits;
  int32_t channels;
  int32_t sizeX;
  int32_t sizeY;
  HdrCardList cards;
  int64_t baseOffset;
  int64_t endOffset;
  int64_t hduStart;
  int64_t dataOffset;
  int32_t frames;
  int32_t layers;
  int32_t byteOrderGiven;
  int32_t naxis;
  int32_t* axes;   // NAXISn values (-1 = not given)
  int32_t axisCount;
  const FitsDataTypeWord* typeOverride;
  uint32_t bytes;
};

// Raw-data keywords of a service file, a script block or a keyword list.
struct SplitPair {
  uint32_t symbol;
  uint32_t count;
};

struct RawKeys {
  uint32_t flags;
  int32_t sizeX, sizeY, sizeZ;
  DataTypeCode type;
  int32_t bits;
  int32_t channels, layers, frames;
  int32_t frameCur;
  double bscale, bzero;
  double min, max;
  double statLow, statHigh;
  double mean, dev;
  uint32_t rangeKnown;
  SplitPair* split;  // owned, ends with a zero pair
  uint32_t splitRecords;
};

// A zero record with BSCALE 1.0; nullptr when out of memory.
RawKeys* __rawkeys_Alloc();
void __rawkeys_Free(RawKeys* keys);

// Descriptor builder: fills a zero-filled descriptor (which may already carry its keys) from
// a header whose common fields are set.
void __frm_DescFill(FrmDataDesc* desc, FrmHeader* header);
void __frm_DescMaxValue(FrmDataDesc* desc);

// Whether the descriptor's BLANK marks elements read as `type`: integers of the size it was
// given for. Data retyped to floats or to another width have no undefined elements.
bool __frm_BlankApplies(const FrmDataDesc* desc, DataTypeCode type);

// Card list.
HdrCard* __hdr_Find(const HdrCardList* list, const char* keyword);
void __hdr_ListFree(HdrCardList* list);
// Appends a card; nullptr strings are allowed. Returns the card or nullptr on no memory.
HdrCard* __hdr_CardAppend(HdrCardList* list, const char* keyword, const char* value, const char* comment);

// Default bits of an element-size bit (0 when none).
int32_t __frm_DefaultBits(DataTypeCode type);
