// Read, info and write slots of the built-in formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/desc.h"

struct IORequest;
struct IOWriteJob;

int __frm_ReadFits(IORequest* req);
int __frm_ReadBinary(IORequest* req);
int __frm_ReadBmp(IORequest* req);
int __frm_ReadJpeg(IORequest* req);
int __frm_ReadDsv(IORequest* req);
int __frm_ReadText(IORequest* req);
int __frm_ReadVectors(IORequest* req);

void __frm_InfoBmp(FrmHeader* header, int item, char* buffer, size_t size);
void __frm_InfoJpeg(FrmHeader* header, int item, char* buffer, size_t size);

int __frm_WriteFits(IOWriteJob* job, const char* tempPath);
int __frm_WriteVectors(IOWriteJob* job, const char* tempPath);
int __frm_WriteText(IOWriteJob* job, const char* tempPath);
int __frm_WriteBinary(IOWriteJob* job, const char* tempPath);

// Opens the request's file as raw data: with the description read beside descPath (or the
// request's path), or with the type fixed by the caller (keysFixed nonzero).
int __frm_RawDataOpen(IORequest* req, const char* descPath, int keysFixed);

// Creates the temporary file a decoder writes into (named after the request's file, with
// prefix when that has no name) and opens it into the request's file slot. The result of
// __IOCreate, or -12 when no name could be made.
int __frm_DecodedFileCreate(IORequest* req, const char* prefix);

// Attaches pixels that a decoder wrote into the request's temporary file as one raw data set
// described by the header h (malloc'ed; the attach keeps its own copy, h is freed here).
int __frm_AttachDecoded(IORequest* req, FrmHeader* h, int32_t width, int32_t rows, DataTypeCode type);

struct SplitPair;
// Values of one text-table row: without a pattern, and with the SPLIT pairs. The number of
// values read, or -1 for a field that is not a number; *overflow set when the row held more.
int __text_RowValues(const char* line, char separator, int max, double* out, int* overflow);
int __text_RowSplit(const char* line, int max, const SplitPair* pairs, double* out, int* overflow);

class IOFileWriter;
struct IOWriteBlock;
// The start every writer makes: the large-file guard, then the file, then the first block.
// kIoDone when the writer goes on (*first holds the first block's result); else what the
// writer returns: the guard's result below 2, or kIoNoAccess when the file can't be made.
int __frm_WriteStart(IOWriteJob* job, IOWriteBlock* block, IOFileWriter* out, const char* tempPath, int* first);
