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
