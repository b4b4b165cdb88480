/*
 * Reads text lines byte by byte with a length cap and control-character check, and passes over a
 * leading UTF-8 byte-order mark.
 */
#include "io/textline.h"

IoLine __io_ReadLine(FILE* f, std::string* line) {
  line->clear();
  int c;
  while ((c = getc_unlocked(f)) != EOF) {
    if (c == '\n') return IoLine::kLine;
    if (c < 32 && c != '\t' && c != '\r') return IoLine::kControl;
    // The size is checked before appending, so a line of exactly kIoLineMax bytes passes and one
    // more byte gives kTooLong.
    if (line->size() >= kIoLineMax) return IoLine::kTooLong;
    line->push_back(static_cast<char>(c));
  }
  return line->empty() ? IoLine::kEnd : IoLine::kLine;
}

void __io_SkipByteOrderMark(FILE* f) {
  if (getc_unlocked(f) == 0xEF && getc_unlocked(f) == 0xBB && getc_unlocked(f) == 0xBF) return;
  rewind(f);
}
