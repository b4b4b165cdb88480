// The frame a second start hands its command line over in: the tag "DMC0", a little-endian u32
// length and the text with its NUL (the length counts the NUL). A frame is taken only with the
// exact tag and a non-empty text NUL-terminated at exactly the announced length with nothing
// after it, of at most kHandoverCap bytes. The socket that carries it is the GUI stack's
// (plat/instance.h); the framing alone needs no display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr char kHandoverTag[4] = {'D', 'M', 'C', '0'};
constexpr uint32_t kHandoverCap = 64 * 1024;  // text with its NUL
constexpr size_t kHandoverHeadSize = 8;       // the tag and the length

// The frame's own checks, on bytes, as the server applies them to what it reads.
// The length a head announces (the text with its NUL), or 0 when the tag or the length is
// refused.
uint32_t handoverFrameHead(const unsigned char* head);
// 1 when the size bytes at text are a non-empty text whose only NUL is the last byte.
int handoverFrameText(const char* text, size_t size);
// A whole frame as the server sees it up to the sender's end of data: 1 with the text (without
// its NUL), or 0 when the server refuses it.
int handoverFrameCheck(const void* bytes, size_t n, std::string* text);
// The frame of a line; empty for an empty line or one over the cap.
std::vector<char> handoverFrame(const char* line);

}  // namespace plat
