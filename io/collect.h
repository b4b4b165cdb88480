// Collecting the data sets that readers attach, without the data-flow graph: the attach hook
// for tools and tests, a plain probing open, and the reading of one block as doubles.
#pragma once

#include <cstdint>
#include <vector>

#include "io/desc.h"

struct IOFile;
struct IOFormatIface;

struct IODataSet {
  FrmDataDesc desc;        // owns its keys
  FrmHeader* header;       // heap copy of the reader's header (owns its cards), or null
  IOFile* file;            // a reference of its own
  const IOFormatIface* format;
};

void __io_DataSetFree(IODataSet* set);

// Opens path: with the given format only, else the formats whose extension list holds the
// file's extension, then the others that take part in the blind pass. The data sets found
// are appended to out. Returns the reader's result (2 or more: something attached).
int __io_ProbeRead(const char* path, const IOFormatIface* format, uint32_t flags, std::vector<IODataSet>* out);

// Reads block `frame` (all its samples, in file order) as stored * scale + zero.
// Returns the values read (fewer at the end of the file), -1 on a bad request.
int64_t __io_FrameReadF64(const IODataSet& set, int32_t frame, std::vector<double>* out);

// Converts count stored elements of a type to doubles: stored * scale + zero.
void __io_ElemsToF64(const void* src, uint64_t count, DataTypeCode type, double* dst, double scale = 1.0,
                     double zero = 0.0);
