// What start-up needs of the main board: building a board window, and the message box that
// the whole program shows its messages through.
#pragma once

#include <cstdint>

struct Board;

// Builds the board window of a kind (0 main, 1 "Tools"): 1 built, 0 failed.
int GUIBoardStart(Board* board, int kind);

constexpr const char* kMsgBoxNotShown = "\"%s\": the message box cannot be shown: %s";

// Shows a message box with the foreground and question bits added, marking
// GUIMessageBoxActive while it is up; the box's result. A box that cannot be shown answers as
// dismissed and says why on the status line (plat::messageBoxNotShown tells the caller).
int GUIMessageBox(void* owner, const char* text, const char* caption, unsigned type);
