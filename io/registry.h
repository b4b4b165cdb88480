// The registry of file formats and the open and save dialogs' filter texts built from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/desc.h"

struct IORequest;
struct IOWriteJob;

// Format flags.
constexpr uint32_t kFmtNoBlind = 1;  // not tried in the blind pass of opening
constexpr uint32_t kFmtAnyFile = 2;  // the dialogs get a "[*.*]  " entry for it

using IOReadFn = int (*)(IORequest* req);
using IOInfoFn = void (*)(FrmHeader* header, int item, char* buffer, size_t size);
using IOWriteFn = int (*)(IOWriteJob* job, const char* tempPath);
using IOReleaseFn = void (*)(FrmHeader* header);
using IOExitFn = void (*)();

// The parameters of the output path that a format keeps (the saving path extends them).
struct IOOutParams {
  int32_t sourceKind;      // 2 input, 5 convertor, 7 bitmap convertor, 8 slice cell; else automatic
  DataTypeCode outType;
  int32_t followChannels;  // the output's channels follow the source's also when they grow
  int32_t autoFixed;       // scale and zero were taken once from the input's BSCALE and BZERO
  int32_t autoRecomputed;  // scale and zero follow the input's BSCALE and BZERO at every connection
  int32_t workMode;        // the stream's connections are on while a processed source is written
};

struct IOOutParamBlock {
  IOOutParams params;
  DtypeRequest fixed;  // what __dtypeMerge applies to an output type
  int32_t owned;       // 1: freed with the format
};

struct IOFormatIface {
  int32_t kind;
  uint32_t flags;
  const char* name;
  const char* extensions;  // NUL-separated, ending in an empty entry; "*"-entries are skipped
  IOReadFn read;
  IOInfoFn info;
  IOWriteFn write;
  IOReleaseFn release;
  IOExitFn exit;
  IOOutParamBlock* params;
  int32_t plugState;
};

// One filter record: the dialog's text and the format of each entry (1-based).
struct IOFilterRecord {
  uint32_t formats;   // formats that can read (or write)
  char* text;         // NAME\0PATTERN\0...\0\0
  size_t textSize;
  uint32_t entries;   // entries that map to a format
  const IOFormatIface** byEntry;  // [entries]
};

constexpr int kIoFormatMax = 201;

int IOFormatInit();
int IOFormatRegister(IOFormatIface* format);
int IOFormatCount();
int IOFormatIndexOf(const IOFormatIface* format);
// The registered formats in order (nullptr past the end).
IOFormatIface* IOFormatAt(int index0);
// The registered formats in registration order, IOFormatCount() of them (null when none);
// valid until the next registration or the registry's exit.
IOFormatIface* const* IOFormatList();
IOFormatIface* IOFormatBinary();
IOFormatIface* IOFormatByFilterIndex(uint32_t entry);
IOFormatIface* IOFormatOutputByIndex(uint32_t entry);
IOFormatIface* IOFormatWritableStep(const IOFormatIface* format, int forward);
void IOFormatExit();
void IOFormatPluginExit(IOFormatIface* format);

const IOFilterRecord* IOFormatOpenFilter();
const IOFilterRecord* IOFormatSaveFilter();
void __InputFilterCreate(IOFilterRecord* rec);
void __OutputFilterCreate(IOFilterRecord* rec);
void __FilterFree(IOFilterRecord* rec);

IOOutParamBlock* __output_ParamGlobalCreate();

// 1 when the NUL-separated list holds the extension (case-insensitive, "*"-entries skipped).
int __frm_ExtListHas(const char* list, const char* ext);
