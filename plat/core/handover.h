// The frame a second start hands its command line over in: the tag "DMC0", a little-endian u32
// length and the payload, which the length counts whole. The payload is one of two forms:
//  - a line of text with its NUL (a non-empty text whose only NUL is the last byte), read by the
//    command language's quoting rule;
//  - the words of a process's command line as it got them: a NUL, then each word followed by its
//    NUL. Between two instances of the program a name then stays the name it was, whatever
//    bytes (blanks, quotes, slashes) it holds.
// A frame is taken only with the exact tag and a payload of one of these forms at exactly the
// announced length with nothing after it, of at most kHandoverCap bytes. The socket that
// carries it is the GUI stack's (plat/instance.h); the framing alone needs no display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr char kHandoverTag[4] = {'D', 'M', 'C', '0'};
constexpr uint32_t kHandoverCap = 64 * 1024;  // the whole payload
constexpr size_t kHandoverHeadSize = 8;       // the tag and the length

// What a payload holds.
constexpr int kHandoverNone = 0;   // neither form: refused
constexpr int kHandoverLine = 1;   // a line of text
constexpr int kHandoverWords = 2;  // a process's words

// The frame's own checks, on bytes, as the server applies them to what it reads.
// The length a head announces (the whole payload), or 0 when the tag or the length is refused.
uint32_t handoverFrameHead(const unsigned char* head);
// The form of the size bytes at payload: kHandoverLine, kHandoverWords or kHandoverNone.
int handoverFramePayload(const char* payload, size_t size);
// A whole frame as the server sees it up to the sender's end of data: its form, with the
// payload as sent (its NULs included) in *payload; kHandoverNone when the server refuses it.
int handoverFrameCheck(const void* bytes, size_t n, std::string* payload);
// The frame of a line; empty for an empty line or one over the cap.
std::vector<char> handoverFrame(const char* line);
// The frame of words given each followed by its NUL (as the process had them); empty when
// there is no word or they are over the cap.
std::vector<char> handoverFrameWords(const std::string& words);

}  // namespace plat
