// Service and script side files that describe raw data: reading.
#pragma once

#include <string>

#include "io/desc.h"

// 1 keys read (merged into *slot's record or placed in the empty slot), 0 or -1 nothing.
int __frm_ReadScriptFile(const char* dataPath, RawKeys** slot);
int __frm_ReadServisFile(const char* dataPath, RawKeys** slot);
// Script file first, the service file when the script gives nothing.
int __frm_ReadSideFiles(const char* dataPath, RawKeys** slot);

// Names beside dir/name.ext: the service file dir/name.%ext (cut to three characters of
// the extension when dosExt is set) and the script file dir/name.fs. Empty on failure.
std::string __frm_ServisName(const char* dataPath, int dosExt);
std::string __frm_ScriptName(const char* dataPath);

// Fills the missing half of an external range and takes sizes from SIZX, SIZY, SIZZ.
void __frm_RawKeysFinish(RawKeys* keys);
// Merges src into *slot (or hands it over); src is consumed.
int __frm_RawKeysMerge(RawKeys** slot, RawKeys* src);
