// Key words: one 32-bit word per key event with the character key, the toolkit key number and
// the modifier keys held; the translation of key messages into the key records.
#pragma once

#include <cstdint>

#include "plat/msg.h"

// Bits of a key word.
constexpr uint32_t kGwKeyCharMask = 0x000000FFu;
constexpr uint32_t kGwKeyCodeMask = 0x0000FF00u;
constexpr uint32_t kGwKeyLShift = 0x10000u, kGwKeyRShift = 0x20000u, kGwKeyShift = 0x30000u;
constexpr uint32_t kGwKeyLCtrl = 0x40000u, kGwKeyRCtrl = 0x80000u, kGwKeyCtrl = 0xC0000u;
constexpr uint32_t kGwKeyLAlt = 0x100000u, kGwKeyRAlt = 0x200000u, kGwKeyAlt = 0x300000u;
constexpr uint32_t kGwKeyModMask = 0x3F0000u;
constexpr uint32_t kGwKeyExtended = 0x400000u;
// The right-side modifier bits and the extended bit, which normalising removes.
constexpr uint32_t kGwKeyNormalizeMask = 0x6A0000u;

// Toolkit key numbers (bits 8-15).
enum gwKeyCode : uint32_t {
  kGwKeyNone = 0x00,  // a character key: its character is in bits 0-7
  kGwKeyF1 = 0x01,
  kGwKeyF2 = 0x02,
  kGwKeyF3 = 0x03,
  kGwKeyF4 = 0x04,
  kGwKeyF5 = 0x05,
  kGwKeyF6 = 0x06,
  kGwKeyF7 = 0x07,
  kGwKeyF8 = 0x08,
  kGwKeyF9 = 0x09,
  kGwKeyF10 = 0x0A,
  kGwKeyF11 = 0x0B,
  kGwKeyF12 = 0x0C,
  kGwKeyTab = 0x0D,
  kGwKeyBackspace = 0x0E,
  kGwKeyPageUp = 0x0F,
  kGwKeyPageDown = 0x10,
  kGwKeyHome = 0x11,
  kGwKeyEnd = 0x12,
  kGwKeyLeft = 0x13,
  kGwKeyUp = 0x14,
  kGwKeyRight = 0x15,
  kGwKeyDown = 0x16,
  kGwKeyInsert = 0x17,
  kGwKeyDelete = 0x18,
  kGwKeyEscape = 0x19,
  kGwKeyPause = 0x1A,
  kGwKeyEnter = 0x1B,
  kGwKeyPad0 = 0x1C,  // keypad 0..9 are 0x1C..0x25
  kGwKeyPadMultiply = 0x26,
  kGwKeyPadAdd = 0x27,
  kGwKeyPadSeparator = 0x28,
  kGwKeyPadSubtract = 0x29,
  kGwKeyPadDivide = 0x2A,
};

constexpr uint32_t gwKeyWordOf(uint32_t code) { return code << 8; }

// The event record the toolkit hands to the event operations of widgets and layers; the
// key-down record application code reads as the current key state, and the key-up record.
struct gwInputEvent {
  uint32_t key = 0;     // key word, or a pointer or command code in the low 16 bits
  uint32_t ch = 0;      // the character the key types (0-255)
  uint32_t repeat = 0;  // auto-repeat count (key-down only)
};

// The toolkit key number of a virtual key, 0 for keys without one.
uint32_t gwKeyCodeOf(uint32_t vk);
// The character-key rule of bits 0-7: digits, letters, space and the OEM punctuation keys
// give their virtual key, others 0.
uint32_t gwKeyCharRule(uint32_t vk);

// Modifier readers: OR the modifier bits of the keys held into a key word.
using gwModReader = uint32_t (*)();
uint32_t gwModReaderPerSide();   // one bit per side, from the per-side key states
uint32_t gwModReaderKeyState();  // both bits of a pair, from the keyboard-state array
// Chooses the reader at toolkit start; this platform reports each side, so it takes the per-side one.
void gwModReaderChoose();
gwModReader gwModReaderGet();
void gwModReaderSet(gwModReader reader);

// Key-down translation into rec -> 1 translated, 0 not a key of interest (rec cleared).
int gwKeyToChar(gwInputEvent* rec, uint32_t vk, plat::LParam l);
// Key-up translation: no modifier bits added and no repeat count; for Shift, Ctrl and Alt the
// word names the side that went up (the pair's bits less those still held).
void gwKeyUpToChar(gwInputEvent* rec, uint32_t vk, plat::LParam l);
// Right-side modifiers count as left-side ones; right-side bits and the extended bit cleared.
uint32_t gwKeyNormalize(uint32_t key);
// After a key-up: what the key-down record keeps (the low 16 bits and the modifiers held now)
// and whether the released key clears its character and key number.
void gwKeyDownAfterRelease(gwInputEvent* down, const gwInputEvent& up, plat::LParam l);

// The toolkit's key records (zeroed at exit).
gwInputEvent& gwKeyDown();
gwInputEvent& gwKeyUp();
void gwKeyRecordsReset();
