// The open and save file dialogs of the data input/output, through the platform's dialog
// interface, and the large-file and "Open as binary?" questions' owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plat/core/filewrite.h"

// Dialog operations.
constexpr int kIoDialogOpen = 1;
constexpr int kIoDialogSave = 2;
constexpr const char* kMsgDialogNotShown = "\"%s\": the file dialog cannot be shown: %s";

// The classic form: the answer in a caller's buffer. Without multi-select in the flags: 1
// chosen, 0 cancelled. With it: 0 cancelled, -1 one file (its full path in the buffer), else
// the offset of the first name after the folder (names NUL-separated, ending in an empty
// name). The entry (1-based) is read and written back; on an open the flags keep only the
// multi-select and read-only bits. A save calls onType when the user picks another type.
// A save gives where the path chosen is written, as the replace question resolved it, in
// *target when asked.
long GUIFileDialog(void* owner, char* buffer, size_t size, const char* title, unsigned* flags, const char* filter,
                   int defaultKind, int32_t* entry, int operation, std::function<void(int)> onType = {},
                   std::shared_ptr<const plat::WriteTarget>* target = nullptr);

// A save dialog proposing `name`; 1 with the chosen path (and where it is written, as the
// replace question resolved it, in *target when asked), 0 cancelled.
int __io_SaveDialog(const char* title, const char* name, const char* filter, int32_t* entry, std::string* path,
                    std::function<void(int)> onType, std::shared_ptr<const plat::WriteTarget>* target = nullptr);
