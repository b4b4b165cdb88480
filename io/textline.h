// Lines of the text formats (tables, descriptors), read with a cap: no real row comes near
// a megabyte, and a file without line ends must not take the memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

constexpr size_t kIoLineMax = size_t{1} << 20;

enum class IoLine {
  kLine,      // a line (its '\n' removed; the last line of a file may lack one)
  kEnd,       // end of the file, nothing read
  kTooLong,   // more than kIoLineMax bytes without a line end
  kControl,   // a control character other than tab, CR and LF: the read stops there
};

IoLine __io_ReadLine(FILE* f, std::string* line);

// Passes over a UTF-8 byte-order mark (EF BB BF) at the start of a text file: it marks the
// file's encoding and is no text of its first line. The stream must be at the file's start (a
// regular file: without a mark it is put back there).
void __io_SkipByteOrderMark(FILE* f);
