// The message vocabulary of the toolkit: classic numeric message codes, the
// wParam/lParam packing, mouse-key flags, virtual-key codes and key-data bits.
// Every layer above talks in these numbers, so they live in one place.
#pragma once

#include <cstdint>

namespace plat {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Message codes.
constexpr uint32_t kMsgNull = 0x0000;
constexpr uint32_t kMsgCreate = 0x0001;
constexpr uint32_t kMsgDestroy = 0x0002;
constexpr uint32_t kMsgMove = 0x0003;
constexpr uint32_t kMsgSize = 0x0005;
constexpr uint32_t kMsgActivate = 0x0006;
constexpr uint32_t kMsgSetFocus = 0x0007;
constexpr uint32_t kMsgKillFocus = 0x0008;
constexpr uint32_t kMsgEnable = 0x000A;
constexpr uint32_t kMsgPaint = 0x000F;
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgQuit = 0x0012;
constexpr uint32_t kMsgShowWindow = 0x0018;
constexpr uint32_t kMsgCancelMode = 0x001F;
constexpr uint32_t kMsgSetCursor = 0x0020;
constexpr uint32_t kMsgGetMinMaxInfo = 0x0024;
constexpr uint32_t kMsgCopyData = 0x004A;
constexpr uint32_t kMsgDisplayChange = 0x007E;
constexpr uint32_t kMsgKeyDown = 0x0100;
constexpr uint32_t kMsgKeyUp = 0x0101;
constexpr uint32_t kMsgSysKeyDown = 0x0104;
constexpr uint32_t kMsgSysKeyUp = 0x0105;
constexpr uint32_t kMsgTimer = 0x0113;
constexpr uint32_t kMsgMouseMove = 0x0200;
constexpr uint32_t kMsgLButtonDown = 0x0201;
constexpr uint32_t kMsgLButtonUp = 0x0202;
constexpr uint32_t kMsgLButtonDblClk = 0x0203;
constexpr uint32_t kMsgRButtonDown = 0x0204;
constexpr uint32_t kMsgRButtonUp = 0x0205;
constexpr uint32_t kMsgRButtonDblClk = 0x0206;
constexpr uint32_t kMsgMButtonDown = 0x0207;
constexpr uint32_t kMsgMButtonUp = 0x0208;
constexpr uint32_t kMsgMButtonDblClk = 0x0209;
constexpr uint32_t kMsgMouseWheel = 0x020A;
constexpr uint32_t kMsgCaptureChanged = 0x0215;
constexpr uint32_t kMsgUser = 0x0400;
// The toolkit's three cross-thread user messages, each calling a handler the toolkit holds.
constexpr uint32_t kMsgUserCall = 0x0501;      // its handler, no arguments
constexpr uint32_t kMsgUserCallOnce = 0x0502;  // its one-shot handler with wParam, then cleared
constexpr uint32_t kMsgUserCallArgs = 0x0503;  // its handler with wParam and lParam

// wParam of the size message.
constexpr WParam kSizeRestored = 0;
constexpr WParam kSizeMinimized = 1;
constexpr WParam kSizeMaximized = 2;

// Low word of the activate message's wParam.
constexpr WParam kActiveNone = 0;
constexpr WParam kActiveOn = 1;
constexpr WParam kActiveClick = 2;

// Hit-test code in the low word of the set-cursor message's lParam.
constexpr uint16_t kHitClient = 1;

// Mouse-key flags of mouse messages (wParam, low word for the wheel).
constexpr uint32_t kMkLButton = 0x0001;
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkShift = 0x0004;
constexpr uint32_t kMkControl = 0x0008;
constexpr uint32_t kMkMButton = 0x0010;

// One wheel notch.
constexpr int kWheelDelta = 120;

// Key-data bits of key messages' lParam.
constexpr uint32_t kKeyRepeatMask = 0x0000FFFFu;  // repeat count
constexpr uint32_t kKeyScanShift = 16;             // scan code, bits 16-23
constexpr uint32_t kKeyExtended = 1u << 24;        // extended key (right Ctrl/Alt, arrows, ...)
constexpr uint32_t kKeyAltDown = 1u << 29;         // context code: Alt held
constexpr uint32_t kKeyPrevDown = 1u << 30;        // the key was down before this message
constexpr uint32_t kKeyReleased = 1u << 31;        // transition state: set on key-up

// Virtual-key codes.
constexpr uint32_t kVkLButton = 0x01;
constexpr uint32_t kVkRButton = 0x02;
constexpr uint32_t kVkCancel = 0x03;
constexpr uint32_t kVkMButton = 0x04;
constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkClear = 0x0C;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkShift = 0x10;
constexpr uint32_t kVkControl = 0x11;
constexpr uint32_t kVkMenu = 0x12;  // Alt
constexpr uint32_t kVkPause = 0x13;
constexpr uint32_t kVkCapital = 0x14;  // Caps Lock
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkPrior = 0x21;  // Page Up
constexpr uint32_t kVkNext = 0x22;   // Page Down
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkSnapshot = 0x2C;  // Print Screen
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVk0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr uint32_t kVkA = 0x41;  // 'A'..'Z' are 0x41..0x5A
constexpr uint32_t kVkLWin = 0x5B;
constexpr uint32_t kVkRWin = 0x5C;
constexpr uint32_t kVkApps = 0x5D;
constexpr uint32_t kVkNumpad0 = 0x60;  // keypad 0..9 are 0x60..0x69
constexpr uint32_t kVkMultiply = 0x6A;
constexpr uint32_t kVkAdd = 0x6B;
constexpr uint32_t kVkSeparator = 0x6C;
constexpr uint32_t kVkSubtract = 0x6D;
constexpr uint32_t kVkDecimal = 0x6E;
constexpr uint32_t kVkDivide = 0x6F;
constexpr uint32_t kVkF1 = 0x70;  // F1..F24 are 0x70..0x87
constexpr uint32_t kVkF10 = 0x79;
constexpr uint32_t kVkF12 = 0x7B;
constexpr uint32_t kVkNumLock = 0x90;
constexpr uint32_t kVkScroll = 0x91;
constexpr uint32_t kVkLShift = 0xA0;
constexpr uint32_t kVkRShift = 0xA1;
constexpr uint32_t kVkLControl = 0xA2;
constexpr uint32_t kVkRControl = 0xA3;
constexpr uint32_t kVkLMenu = 0xA4;
constexpr uint32_t kVkRMenu = 0xA5;
constexpr uint32_t kVkOem1 = 0xBA;       // ;:
constexpr uint32_t kVkOemPlus = 0xBB;    // =+
constexpr uint32_t kVkOemComma = 0xBC;   // ,<
constexpr uint32_t kVkOemMinus = 0xBD;   // -_
constexpr uint32_t kVkOemPeriod = 0xBE;  // .>
constexpr uint32_t kVkOem2 = 0xBF;       // /?
constexpr uint32_t kVkOem3 = 0xC0;       // `~
constexpr uint32_t kVkOem4 = 0xDB;       // [{
constexpr uint32_t kVkOem5 = 0xDC;       // \|
constexpr uint32_t kVkOem6 = 0xDD;       // ]}
constexpr uint32_t kVkOem7 = 0xDE;       // '"
constexpr uint32_t kVkOem102 = 0xE2;     // the extra key of 102-key keyboards

// Packing helpers.
constexpr LParam makeLParam(int lo, int hi) {
  return static_cast<LParam>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFFu) |
                                                   ((static_cast<uint32_t>(hi) & 0xFFFFu) << 16)));
}
constexpr WParam makeWParam(int lo, int hi) {
  return static_cast<WParam>(static_cast<uint32_t>(makeLParam(lo, hi)));
}
constexpr uint16_t loWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }
constexpr uint16_t hiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFFu); }
// Client coordinates of mouse messages are signed 16-bit (negative while captured outside).
constexpr int xFromLParam(LParam l) { return static_cast<int16_t>(loWord(static_cast<uintptr_t>(l))); }
constexpr int yFromLParam(LParam l) { return static_cast<int16_t>(hiWord(static_cast<uintptr_t>(l))); }
constexpr int wheelDelta(WParam w) { return static_cast<int16_t>(hiWord(w)); }
constexpr LParam makeKeyLParam(uint32_t repeat, uint32_t scan, bool extended, bool altDown, bool prevDown,
                               bool released) {
  return static_cast<LParam>(static_cast<uint32_t>(
      (repeat & kKeyRepeatMask) | ((scan & 0xFFu) << kKeyScanShift) | (extended ? kKeyExtended : 0u) |
      (altDown ? kKeyAltDown : 0u) | (prevDown ? kKeyPrevDown : 0u) | (released ? kKeyReleased : 0u)));
}
constexpr uint32_t keyRepeat(LParam l) { return static_cast<uint32_t>(l) & kKeyRepeatMask; }
constexpr uint32_t keyScan(LParam l) { return (static_cast<uint32_t>(l) >> kKeyScanShift) & 0xFFu; }
constexpr bool keyIsExtended(LParam l) { return (static_cast<uint32_t>(l) & kKeyExtended) != 0; }

}  // namespace plat
