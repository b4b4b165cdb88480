/*
 * Turns platform key messages into toolkit key words kept in two process-wide records, one for the
 * last key-down and one for the last key-up. A word joins a key number from a range table, the
 * character key (the virtual key itself for digits, letters, space and punctuation), modifier bits
 * from a swappable reader and an extended mark. gwKeyToChar fills the down record. On a release,
 * gwKeyUpToChar fills the up record, and gwKeyDownAfterRelease then takes the released key out of
 * the down record so that it keeps describing what is still held.
 */
#include "gw/key.h"

#include "plat/input.h"
#include "util/sys.h"

namespace {

gwInputEvent gDown, gUp;
gwModReader gReader = gwModReaderPerSide;

struct CodeRange {
  uint32_t vkFirst, vkLast, codeFirst;
};

// Virtual keys with a toolkit key number: each row maps a run of keys to a run of numbers.
constexpr CodeRange kCodes[] = {
    {plat::kVkF1, plat::kVkF12, kGwKeyF1},
    {plat::kVkTab, plat::kVkTab, kGwKeyTab},
    {plat::kVkBack, plat::kVkBack, kGwKeyBackspace},
    {plat::kVkPrior, plat::kVkPrior, kGwKeyPageUp},
    {plat::kVkNext, plat::kVkNext, kGwKeyPageDown},
    {plat::kVkHome, plat::kVkHome, kGwKeyHome},
    {plat::kVkEnd, plat::kVkEnd, kGwKeyEnd},
    {plat::kVkLeft, plat::kVkLeft, kGwKeyLeft},
    {plat::kVkUp, plat::kVkUp, kGwKeyUp},
    {plat::kVkRight, plat::kVkRight, kGwKeyRight},
    {plat::kVkDown, plat::kVkDown, kGwKeyDown},
    {plat::kVkInsert, plat::kVkInsert, kGwKeyInsert},
    {plat::kVkDelete, plat::kVkDelete, kGwKeyDelete},
    {plat::kVkEscape, plat::kVkEscape, kGwKeyEscape},
    {plat::kVkPause, plat::kVkPause, kGwKeyPause},
    {plat::kVkReturn, plat::kVkReturn, kGwKeyEnter},
    {plat::kVkNumpad0, plat::kVkNumpad0 + 9, kGwKeyPad0},
    {plat::kVkMultiply, plat::kVkMultiply, kGwKeyPadMultiply},
    {plat::kVkAdd, plat::kVkAdd, kGwKeyPadAdd},
    {plat::kVkSeparator, plat::kVkSeparator, kGwKeyPadSeparator},
    {plat::kVkSubtract, plat::kVkSubtract, kGwKeyPadSubtract},
    {plat::kVkDivide, plat::kVkDivide, kGwKeyPadDivide},
};

struct ModKey {
  uint32_t vk, bits;
};
constexpr ModKey kPerSide[] = {
    {plat::kVkLShift, kGwKeyLShift}, {plat::kVkRShift, kGwKeyRShift}, {plat::kVkLControl, kGwKeyLCtrl},
    {plat::kVkRControl, kGwKeyRCtrl}, {plat::kVkLMenu, kGwKeyLAlt},    {plat::kVkRMenu, kGwKeyRAlt},
};
constexpr ModKey kPairs[] = {
    {plat::kVkShift, kGwKeyShift}, {plat::kVkControl, kGwKeyCtrl}, {plat::kVkMenu, kGwKeyAlt}};

// Shift, Ctrl or Alt: the pair's bits, else 0.
uint32_t pairOf(uint32_t vk) {
  for (const ModKey& m : kPairs)
    if (m.vk == vk) return m.bits;
  return 0;
}

// The key word without modifiers, and the character it types.
uint32_t baseWord(uint32_t vk, plat::LParam l, gwInputEvent* rec) {
  uint32_t word = gwKeyWordOf(gwKeyCodeOf(vk)) | gwKeyCharRule(vk);
  uint8_t state[256];
  plat::keyboardState(state);
  uint8_t ch = 0;
  // A character is kept only when the translation yields exactly one; otherwise Delete gives 127
  // and any other key 0.
  if (plat::toAscii(vk, plat::keyScan(l), state, &ch) == 1)
    rec->ch = ch;
  else
    rec->ch = vk == plat::kVkDelete ? 127u : 0u;
  return word;
}

}  // namespace

uint32_t gwKeyCodeOf(uint32_t vk) {
  for (const CodeRange& r : kCodes)
    if (vk >= r.vkFirst && vk <= r.vkLast) return r.codeFirst + (vk - r.vkFirst);
  return 0;
}

uint32_t gwKeyCharRule(uint32_t vk) {
  // The digit-to-letter run, space and the two punctuation runs return the virtual key itself; any
  // other key gives 0.
  const bool ch = (vk >= plat::kVk0 && vk <= 0x5A) || vk == plat::kVkSpace ||
                  (vk >= plat::kVkOem1 && vk <= plat::kVkOem3) || (vk >= plat::kVkOem4 && vk <= plat::kVkOem7);
  return ch ? vk : 0u;
}

uint32_t gwModReaderPerSide() {
  uint32_t bits = 0;
  for (const ModKey& m : kPerSide)
    if (plat::keyState(m.vk) < 0) bits |= m.bits;
  return bits;
}

uint32_t gwModReaderKeyState() {
  uint8_t state[256];
  plat::keyboardState(state);
  uint32_t bits = 0;
  for (const ModKey& m : kPairs)
    if (state[m.vk] & 0x80) bits |= m.bits;
  return bits;
}

// The NT family reads each side's key; older systems only know the pair, so both bits are set.
void gwModReaderChoose() { gReader = __sysPlatformId() == kSysPlatformNt ? gwModReaderPerSide : gwModReaderKeyState; }
gwModReader gwModReaderGet() { return gReader; }
// A null reader falls back to the per-side reader.
void gwModReaderSet(gwModReader reader) { gReader = reader ? reader : gwModReaderPerSide; }

int gwKeyToChar(gwInputEvent* rec, uint32_t vk, plat::LParam l) {
  gwInputEvent got;
  const uint32_t base = baseWord(vk, l, &got);
  uint32_t word = gwKeyWordOf(gwKeyCodeOf(vk)) | gReader() | (base & kGwKeyCharMask);
  // A word of 0 needs no key number, no character key and no modifier held; a lone Shift press
  // still gives a word of its modifier bits.
  if (word == 0) {
    rec->key = 0;
    rec->ch = 0;
    return 0;
  }
  if (plat::keyIsExtended(l)) word |= kGwKeyExtended;
  rec->key = word;
  // The repeat count is kept only for auto-repeat, when the key was already down; a first press
  // gives 0.
  rec->repeat = (static_cast<uint32_t>(l) & plat::kKeyPrevDown) ? plat::keyRepeat(l) : 0u;
  rec->ch = got.ch;
  return 1;
}

void gwKeyUpToChar(gwInputEvent* rec, uint32_t vk, plat::LParam l) {
  uint32_t word = baseWord(vk, l, rec);
  // For Shift, Ctrl or Alt the word becomes the pair's bits without the bits the reader still
  // reports held.
  if (const uint32_t pair = pairOf(vk)) word = pair & ~gReader();
  if (plat::keyIsExtended(l)) word |= kGwKeyExtended;
  rec->key = word;
}

// Folds the right-side bits into the left ones before the mask bits are dropped, so a right-side
// modifier compares equal to a left-side one.
uint32_t gwKeyNormalize(uint32_t key) {
  if (key & kGwKeyRShift) key |= kGwKeyLShift;
  if (key & kGwKeyRCtrl) key |= kGwKeyLCtrl;
  if (key & kGwKeyRAlt) key |= kGwKeyLAlt;
  return key & ~kGwKeyNormalizeMask;
}

void gwKeyDownAfterRelease(gwInputEvent* down, const gwInputEvent& up, plat::LParam l) {
  const uint32_t old = down->key;
  // Keeps the low 16 bits of the held word and reads the modifiers afresh.
  uint32_t word = (old & 0xFFFFu) | gReader();
  // The released key is the one held when its character (or character key) matches.
  if (down->ch == up.ch || (old & kGwKeyCharMask) == (up.key & kGwKeyCharMask)) {
    down->ch = 0;
    word &= ~kGwKeyCharMask;
  }
  // The key number is dropped when the released key has the same number.
  if ((old & kGwKeyCodeMask) == (up.key & kGwKeyCodeMask)) word &= ~kGwKeyCodeMask;
  // With every key up the word is 0: the extended mark only rides along with what is still held.
  if (word && plat::keyIsExtended(l)) word |= kGwKeyExtended;
  down->key = word;
}

gwInputEvent& gwKeyDown() { return gDown; }
gwInputEvent& gwKeyUp() { return gUp; }
void gwKeyRecordsReset() {
  gDown = gwInputEvent{};
  gUp = gwInputEvent{};
}
