// Service and script side files: the input up to its first NUL is the script file of in.dat,
// the rest (to a second NUL) its service file. Both are read as the raw reader reads them; then
// a save's script writer rewrites the old script: it either leaves an unreadable script as it
// was, or keeps every other file's block and ends with this file's block, which reads back.
#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/sidefiles.h"
#include "util/text.h"

namespace {

FrmServisRec record() {
  FrmServisRec r;
  r.width = 7;
  r.height = 3;
  r.type = kDtInt16 | kDtUnsigned;
  r.bscale = 0.5;
  r.bzero = -3.0;
  r.min = -1.25;
  r.max = 1e6;
  r.mean = 10.0;
  r.dev = 2.5;
  return r;
}

// Scripts and service files as the writers make them, beside hand-written ones.
std::vector<std::string> seeds() {
  FrmServisRec other = record();
  other.width = 640;
  other.type = kDtFloat64 | kDtSwapped;
  const std::string servis = __frm_ServisText(&other);
  const std::string mine = __frm_ScriptBlockText("in.dat", &other);
  const std::string theirs = __frm_ScriptBlockText("b.raw", &other);
  return {
      theirs + '\0' + servis,
      "// saved twice\n" + mine + theirs + mine + '\0',
      "SELECT ( URL = \"C:\\data\\IN.DAT\" ) { SIZEX=4; SIZEY=5 } ; // old\nSELECT(URL=\"x\"){}\n" + std::string(1, '\0') +
          "  4  5  / sizes\n  1.5  0.25\n  BITPIX=-32 ; BYTESWAP=1\n",
      "SELECT ( URL = \"in.dat\" )\n{\n  SIZEX=9\n" + std::string(1, '\0') + " 0 0\n 7e3 x\n CHANNELS=3\n",
      "select (url = \"in.dat\") { datatypes=20480 }\r\n//", 
      std::string("\0  12  \n", 8),
      // A head without a body before this file's block: taken out, the block joined them.
      "SELECT ( URL = \"\\IN.DAT\" )SELECT ( URL = \"\\IN.DAT\" ) { SIZMEY=1} { SIZMEY=2};o/ EX;65 ; BYTESWAP=1\n",
      // The same before another file's head: its block would be left open over the new one.
      "SELECT ( URL = \"^IN.DAT\" )SELECT ( URL = \"\\IN.dAT\" ) { SIZMEY=1} {" + std::string(1, '\0') + "BYTESWAP=1\n",
      // Taken out, this file's blocks let a leftover head swallow another file's block.
      std::string(
          "select (( U// old\nSELECT(URRL = \"iEY=5 } ; // old\nSELECT ( URL = \"C:a\\IN.DAT\" ) { SIZEX=4;"
          " SIZEY=5 }CT ( URL SELECT ( URL = \"C:\\data\\IN.DAcT\" ) { SIZEX=4; SIZEY=5 } ; SELECT ( U// ol"
          "d\nSELECT(URRL = \"iEY=5 } ; SI\x00\x00\x7f\xfd-[{\x93IZEY=5 } ; SE\\data\\IN.DATSELn.\n}\n\n\nS"
          "ELECT ( URL SELECT ( URL = \"C:\\data\\IN.DAT\" ) { SIZEX=4; LAYERSMES ; SELECT ( // old\nSELEPI"
          "X=-64\n  UNSIGNED=0\n}\n\n\nSELECT ( URL SELECT ( URL = \"C:\\data\\IN.DA\xc3T\" ) { SIZEX=4; SI"
          "ZEY=5 } ;= \"iEYCT ( URL = \"C:\\da V",
          464),
  };
}

std::string slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void checkKeys(const RawKeys* k) {
  if (!k) return;
  const uint32_t f = k->flags;
  if (((f & kSetSizeX) && k->sizeX < 1) || ((f & kSetSizeY) && k->sizeY < 1) || ((f & kSetFrameCur) && k->frameCur < 0))
    std::abort();
  if (((f & kSetMin) && !std::isfinite(k->min)) || ((f & kSetMax) && !std::isfinite(k->max))) std::abort();
}

// The blocks of a script that name another file than in.dat.
int otherBlocks(std::string text) {
  __frm_ScriptBlankComments(&text);
  int n = 0;
  ScriptBlock b;
  for (size_t at = 0; __frm_ScriptNextBlock(text, at, &b); at = b.end) {
    if (b.end <= at && at < text.size()) std::abort();  // no progress
    if (__strCaseCmp(b.url.c_str(), "in.dat") != 0) ++n;
  }
  return n;
}

// Temporary files the writers left in the folder.
bool temporariesLeft(const std::string& folder) {
  bool left = false;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const size_t n = std::strlen(e->d_name);
      left = left || (n > 4 && std::strcmp(e->d_name + n - 4, ".tmp") == 0);
    }
    closedir(d);
  }
  return left;
}

}  // namespace

ZOLK_FUZZ_TARGET(sidefiles, seeds) {
  const auto* nul = size ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
  const size_t scriptLen = nul ? static_cast<size_t>(nul - data) : size;
  const uint8_t* svc = nul ? nul + 1 : data + size;
  const size_t rest = nul ? size - scriptLen - 1 : 0;
  const auto* nul2 = rest ? static_cast<const uint8_t*>(std::memchr(svc, 0, rest)) : nullptr;
  const size_t svcLen = nul2 ? static_cast<size_t>(nul2 - svc) : rest;
  const std::string script = zolkfuzz::scratchFile("in.fs", data, scriptLen);
  zolkfuzz::scratchFile("in.%dat", svc, svcLen);
  const std::string path = zolkfuzz::scratchFile("in.dat", "", 0);
  const std::string folder = path.substr(0, path.rfind('/'));

  RawKeys* slot = nullptr;
  __frm_ReadScriptFile(path.c_str(), &slot);
  __frm_ReadServisFile(path.c_str(), &slot);
  checkKeys(slot);
  if (slot) __rawkeys_Free(slot);
  slot = nullptr;
  if (__frm_ReadSideFiles(path.c_str(), &slot) == kSideRead && !slot) std::abort();
  checkKeys(slot);
  if (slot) __rawkeys_Free(slot);

  const std::string old(reinterpret_cast<const char*>(data), scriptLen);
  const FrmServisRec rec = record();
  const int r = __frm_WriteScriptFile(path.c_str(), &rec);
  const std::string now = slurp(script);
  if (r == kSideScriptUnreadable) {
    if (now != old) std::abort();
  } else if (r == kSideWritten) {
    const std::string block = __frm_ScriptBlockText("in.dat", &rec);
    if (now.size() < block.size() || now.compare(now.size() - block.size(), block.size(), block) != 0) std::abort();
    // Blocks of other files stay (garbage around a block taken out may join into one more).
    if (otherBlocks(now) < otherBlocks(old)) std::abort();
    slot = nullptr;
    if (__frm_ReadScriptFile(path.c_str(), &slot) != kSideRead || !slot || slot->sizeX != rec.width ||
        slot->sizeY != rec.height)
      std::abort();
    __rawkeys_Free(slot);
  } else {
    std::abort();  // nothing else can fail in a folder of its own
  }
  if (temporariesLeft(folder) || __IOFileCount() != 0) std::abort();
}
