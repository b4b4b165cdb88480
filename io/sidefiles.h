// Service and script side files that describe raw data: reading.
#pragma once

#include <memory>
#include <string>

#include "io/desc.h"
#include "io/exactint.h"
#include "io/iocodes.h"
#include "io/writefile.h"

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

// A SELECT block of a script file: where it stands in the text and the data file it names.
struct ScriptBlock {
  size_t start = 0;    // the keyword SELECT
  size_t body = 0;     // after the opening brace
  size_t bodyEnd = 0;  // the closing brace (the end of the text when there is none)
  size_t end = 0;      // after the closing brace
  bool closed = false;
  std::string url;     // the name part of the quoted URL
};
// Blanks every "//" comment to its line's end (the text keeps its length).
void __frm_ScriptBlankComments(std::string* text);
// The next block at or after `from` in a text whose comments are blanked; false when none.
bool __frm_ScriptNextBlock(const std::string& text, size_t from, ScriptBlock* b);
// Whether a block's quoted URL holds the data file's name so that a reading gives it back
// (no quote, no control character, no folder separator).
bool __frm_ScriptUrlHolds(const std::string& name);

// What a save hands to the side-file writers: the written window and type, the counts after
// the write, how stored values become physical ones, and the range of the data.
struct FrmServisRec {
  int32_t width = 0, height = 0;
  DataTypeCode type = 0;
  int32_t channels = 1, layers = 1, frames = 1, frameCur = 0;
  double bscale = 1.0;  // physical = stored * bscale + bzero
  double bzero = 0.0;
  double min = 0.0, max = 0.0, statLow = 0.0, statHigh = 0.0, mean = 0.0, dev = 0.0;
  int32_t valid = 0;
  // MIN and MAX as the integers they are, where the values written are whole numbers that
  // doubles may round (64-bit data); empty: min and max.
  IOIntRange whole;
};

// The service file beside the data file (beside the file a link at the data's name leads to),
// through a temporary file and a rename.
int __frm_WriteServisFile(const char* dataPath, const FrmServisRec* rec, int dosExt);
// The script file: every other block and comment of an old script copied as it stands, this
// file's block written anew at the end.
int __frm_WriteScriptFile(const char* dataPath, const FrmServisRec* rec);

// A side file written whole in a temporary file beside its place, not put there yet: a save
// writes its data and their side files first and puts them in place together, so that a full
// disk stops it before anything changed.
struct FrmSidePending {
  std::string name;                    // the side file, beside the data file's resolved name
  plat::WriteTarget target;            // where it is written: the name resolved (a link there followed by the rule)
  std::unique_ptr<IOTempBeside> temp;  // its new text, flushed; null until written
  int error = 0;                       // the system's error number when it could not be written
  const char* reason = nullptr;        // why, where the system's number does not say it (a link not followed)
};
// The two writers' first half, beside the data file's resolved target: kSideWritten with *out
// ready to be put in place, else the writer's result (kSideNoFile: the temporary file could not
// be made or written, or the side file is a link that a save does not follow
// (__io_WriteTarget); out->error and out->reason say why).
int __frm_PrepareServisFile(const plat::WriteTarget& data, const FrmServisRec* rec, int dosExt, FrmSidePending* out);
int __frm_PrepareScriptFile(const plat::WriteTarget& data, const FrmServisRec* rec, FrmSidePending* out);
// The second half: puts the prepared file in place, the old one kept as ".bak" when the
// setting asks for it. kSideWritten, or kSideRenameFailed (the old one is where it was).
int __frm_SidePlace(FrmSidePending* side);

// Whether the script file beside the data file holds a block for the data file's name.
bool __frm_ScriptNamesData(const plat::WriteTarget& data);
// Moves a side file beside the data file (the name itself, never a link there) that describes
// data no longer there out of the readers' way: a kSideAside* code (io/iocodes.h).
int __frm_SideMoveAside(const plat::WriteTarget& data, const std::string& name);
// The texts the writers produce.
std::string __frm_ServisText(const FrmServisRec* rec);
std::string __frm_ScriptBlockText(const char* dataName, const FrmServisRec* rec);
