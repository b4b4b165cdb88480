// File names inside the program's texts. The program's own texts are 8-bit Windows-1251; a file
// name is bytes, shown decoded as UTF-8. A text that carries a name carries it between two
// marks, so that whatever shows the text (the toolkit's drawing, message boxes, window titles,
// the log) knows which bytes to decode as UTF-8 and which to read in the code page: a byte
// alone cannot tell ("\xB0" is a degree sign in the program's texts and no character of UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Control bytes that no text of the program uses (its symbols are 0x03, 0x04 and 0x09..0x17).
constexpr char kNameMarkOpen = '\x01';
constexpr char kNameMarkClose = '\x02';
constexpr uint32_t kUnicodeReplacement = 0xFFFD;

// The name between the marks, to be put into a text. Control bytes of the name (which no name
// shows, and one of which could pass for a mark) become U+FFFD; the other bytes stay as they
// are, UTF-8 or not. The name itself, as the file is opened by, is never changed.
std::string __nameMarked(std::string_view name);
bool __nameMarksIn(std::string_view text);

// One UTF-8 sequence at text[pos], pos moved past it. What is not UTF-8 gives U+FFFD, one for
// each longest start of a sequence that cannot be completed (Unicode's rule, as other programs
// show names): a bad byte alone, or the valid start of a cut sequence. The keyboard's decoder
// (plat/cp1251.h) folds a whole bad sequence into one character instead.
uint32_t __utf8Next(std::string_view text, size_t& pos);
void __utf8Append(std::string& out, uint32_t code);

// One character of a text with marked names: a byte of the program's text (code = the byte) or
// a code point of a name. Marks belong to the character before them (the first character
// takes marks in front of it), so characters cover the text without gaps: a count of bytes
// that ends a character never leaves half a name's sequence or a mark behind.
struct NameTextChar {
  size_t pos = 0, end = 0;
  uint32_t code = 0;
  bool name = false;
};

// Walks the characters of a text; a name whose closing mark was cut off runs to the end.
class NameTextChars {
 public:
  explicit NameTextChars(std::string_view text) : text_(text) {}
  bool next(NameTextChar& c);

 private:
  void skipMarks();
  std::string_view text_;
  size_t pos_ = 0;
  bool inName_ = false;
};

// The text with its names decoded to UTF-8 (U+FFFD for what is not UTF-8, and for the C1
// controls and the line and paragraph separators U+2028 and U+2029, with which a name could start
// a line of its own) and the marks taken out; the program's bytes stay as they are. Where a text
// leaves the program as bytes (the log, standard error).
std::string __nameMarksResolved(std::string_view text);

// Whether a byte position of a text lies inside a name: the last mark before it opens one.
bool __nameOpenAt(std::string_view text, size_t pos);
// The bytes [from, to) of a text as a text of their own: a name the cut falls into keeps its
// opening mark in front, so that its bytes are still read as the name's. A text without marks
// gives its bytes as they are.
std::string __nameTextPart(std::string_view text, size_t from, size_t to);

// Text from inside a file (a header's value, a side file's item) put into a text that is shown
// or logged: each control byte (0x00..0x1F, DEL) and each byte past ASCII becomes '?', so that it
// can neither pass for a mark (making the rest of the text read as a name, or ending the name
// beside it), nor for one of the program's symbols, nor end a log line, steer the terminal that
// shows the log or leave the log no longer UTF-8.
constexpr char kOutsideControlMark = '?';
std::string __nameMarksDefused(std::string_view text);
