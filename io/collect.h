// Collecting the data sets that readers attach, without the data-flow graph: the attach hook
// for tools and tests, a plain probing open, and the reading of one block as doubles.
#pragma once

#include <cstdint>
#include <vector>

#include "io/desc.h"
#include "io/iocodes.h"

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

// Doubles of one block in memory of their own; large blocks are mapped so that the system
// can back them with huge pages. Released with the record.
class F64Frame {
 public:
  F64Frame() = default;
  F64Frame(const F64Frame&) = delete;
  F64Frame& operator=(const F64Frame&) = delete;
  ~F64Frame() { release(); }
  // Room for n doubles (the contents are not set); false when there is no memory.
  bool reserve(uint64_t n);
  void release();
  double* data() const { return data_; }
  uint64_t count() const { return count_; }
  void setCount(uint64_t n) { count_ = n; }

 private:
  double* data_ = nullptr;
  uint64_t count_ = 0;
  void* mapping_ = nullptr;  // the mapping behind data_, when mapped
  uint64_t mapped_ = 0;
};

// The values that a read of block `frame` delivers (fewer at the end of the file), or
// kIoBadArgument for a block or type that cannot be read.
int64_t __io_FrameCount(const IODataSet& set, int32_t frame);

// Reads block `frame` (all its samples, in file order) as stored * scale + zero into out,
// which has room for `room` values; only the values read are written. Returns the values
// read, or kIoBadArgument. A stored -0.0 stays -0.0 when scale is 1 and zero 0.
int64_t __io_FrameReadF64Into(const IODataSet& set, int32_t frame, double* out, uint64_t room);

// The same into a frame of its own, or into a vector (which a resize fills with zeros first).
int64_t __io_FrameReadF64(const IODataSet& set, int32_t frame, F64Frame* out);
int64_t __io_FrameReadF64(const IODataSet& set, int32_t frame, std::vector<double>* out);
