// Data-kind names, the readers' information texts and the release of header records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/desc.h"

struct IOFormatIface;

// Name of a kind code, or nullptr.
const char* __frm_KindName(int32_t code);
// Kind name of an input: the header copy's kind when it has one, else the descriptor's;
// without a name, the reading format's name.
const char* __frm_KindNameFor(const FrmHeader* header, const FrmDataDesc* desc, const IOFormatIface* format);
const char* __frm_DescKindNameFor(const FrmDataDesc* desc, const IOFormatIface* format);

// Appends the reading format's information text of an item (1 when text was appended).
int __frm_InfoTextGet(const IOFormatIface* format, FrmHeader* header, int item, char* buffer, size_t size);

// The release slot shared by the built-in formats.
void __frm_HeaderRelease(FrmHeader* header);
// Cards, then the release.
void __frm_HeaderFree(FrmHeader* header);
