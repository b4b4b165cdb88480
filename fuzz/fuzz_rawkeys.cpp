// Raw-data keywords and SPLIT patterns: every line's KEY=value items through the service-file
// and the text-table tables, and the whole text as a SPLIT pattern, as the side-file and text
// readers hand them over; then the two records merged. What the records hold is checked.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "io/iocodes.h"
#include "io/rawkeys.h"
#include "io/sidefiles.h"

namespace {

std::vector<std::string> seeds() {
  return {
      "SIZEX=512; SIZEY=256; SIZEZ=3\nMIN=-1.5e3; MAX=7e+2\nBSCALE=0.5; BZERO=32768\n",
      "BITPIX=16; UNSIGNED=1; BYTESWAP=1\nCHANNELS=3; LAYERS=2; FRAMES=4; FRAMECUR=1\n",
      "BITPIX=-64\nDATATYPES=20480\nBYTESWAP=0 ; UNSIGNED=0\n",
      "SPLIT=S2 X V3 N X V\nSIZEX=4\n",
      "SPLIT=xyzv-2 s9999999999 n v65537\n",
      "SPLIT=\"X Y  V N S\"; MIN=0\n",
      "  SIZEX = 0 ; SIZEY=-5; WIDTH=3; MIN=nan; MAX=inf; BSCALE=0\n",
      "N N N X\nQ\nSPLIT=\n",
  };
}

// A SPLIT list the parser stored: at most 20 pairs and the zero pair, each with a symbol it
// knows and at least one column, and a data column among them.
void checkSplit(const RawKeys* k) {
  if (!(k->flags & kSetSplit)) return;
  if (!k->split || k->splitRecords < 1) std::abort();
  int n = 0;
  bool data = false;
  for (const SplitPair* s = k->split; s->symbol; ++s, ++n) {
    if (n >= 20 || !std::strchr("XYZVSN", static_cast<int>(s->symbol))) std::abort();
    if (s->count < 1) std::abort();
    data = data || (s->symbol != kSplitS && s->symbol != kSplitN);
  }
  if (!data) std::abort();
}

void check(const RawKeys* k) {
  const uint32_t f = k->flags;
  if (((f & kSetSizeX) && k->sizeX < 1) || ((f & kSetSizeY) && k->sizeY < 1) || ((f & kSetSizeZ) && k->sizeZ < 1) ||
      ((f & kSetChannels) && k->channels < 1) || ((f & kSetLayers) && k->layers < 1) ||
      ((f & kSetFrames) && k->frames < 1) || ((f & kSetFrameCur) && k->frameCur < 0))
    std::abort();
  if ((f & kSetBscale) && !(k->bscale > 0 && std::isfinite(k->bscale))) std::abort();
  if (((f & kSetMin) && !std::isfinite(k->min)) || ((f & kSetMax) && !std::isfinite(k->max))) std::abort();
  checkSplit(k);
}

// Items of one line as the service reader walks them: each starts after blanks and ';'.
void parseLine(const char* line, size_t n, RawKeys* svc, RawKeys* text) {
  const std::string s(line, n);
  const char* q = s.c_str();
  while (*q) {
    while (*q == ' ' || *q == '\t' || *q == ';' || *q == '\r') ++q;
    if (!*q) break;
    RawKeyItem a{q, 0, svc};
    const int r = __rawkeys_SvcParse(&a);
    RawKeyItem b{q, 0, text};
    const int t = __rawkeys_TextParse(&b);
    if (r < kKeyBadValue || r > kKeyStored || t < kKeyBadValue || t > kKeyStored) std::abort();
    while (*q && *q != ';') ++q;
  }
}

}  // namespace

ZOLK_FUZZ_TARGET(rawkeys, seeds) {
  const auto text = zolkfuzz::cString(data, size);
  RawKeys* svc = __rawkeys_Alloc();
  RawKeys* tab = __rawkeys_Alloc();
  RawKeys* split = __rawkeys_Alloc();
  if (!svc || !tab || !split) std::abort();
  for (const char* p = text.get(); *p;) {
    const char* e = std::strchr(p, '\n');
    const size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
    parseLine(p, n, svc, tab);
    p += n + (e ? 1 : 0);
  }
  const int r = __rawkeys_Split(text.get(), split);
  if (r != kKeyStored && r != kKeyNoItem) std::abort();
  check(svc);
  check(tab);
  check(split);
  for (RawKeys* k : {svc, tab, split}) __frm_RawKeysFinish(k);
  // The script file's keys merged over the service file's, as the readers do; all consumed.
  RawKeys* slot = nullptr;
  __frm_RawKeysMerge(&slot, svc);
  __frm_RawKeysMerge(&slot, tab);
  __frm_RawKeysMerge(&slot, split);
  if (slot) {
    check(slot);
    __rawkeys_Free(slot);
  }
}
