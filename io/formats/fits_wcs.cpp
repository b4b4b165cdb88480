// The world coordinate cards of a FITS header rewritten for a resampled picture. A source pixel
// position p (FITS pixel coordinates, from 1 at the first pixel's middle) has the intermediate
// world coordinates L (p - CRPIX), L being CD, or CDELT times PC, or CDELT and CROTA. The written
// picture's pixel P comes from p = A P + c, so L' = L A and CRPIX' = A^-1 (CRPIX - c) give each
// written pixel the world coordinates of its source position; the projection and its PV
// parameters act after L and carry over as they are.
#include "io/formats/fits_wcs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "io/formats/fits.h"
#include "io/formats/fits_out.h"
#include "util/block.h"
#include "util/log.h"
#include "util/text.h"

namespace {

constexpr const char* kMsgRewritten = "FITS output: sky coordinates rewritten for the resampled pixels";
constexpr const char* kMsgLeftOut = "FITS output: left out, not valid for the resampled pixels: %s";
constexpr const char* kHistoryLeftOut = "Left out, not valid for the resampled pixels: ";

constexpr int kAxisMax = 99;
constexpr int kSystems = 27;  // the primary one and the alternates A to Z

enum class Kind { Other, Crpix, Cdelt, Crota, Pc, Cd, Ctype, Crval, Wcsaxes, Sip, Table };

struct Key {
  Kind kind = Kind::Other;
  int i = 0, j = 0;  // world axis i, pixel axis j (CRPIXj: j; CDELTi, CROTAi, CTYPEi, CRVALi: i)
  int sys = 0;       // 0 the primary system, 1 to 26 the alternates A to Z
};

bool digitAt(const char* p) { return __chrIsDigit(*p); }

// An axis number (1 to 99, leading zeros taken) at *p; *p moves past it.
bool axisNumber(const char** p, int* n) {
  const char* s = *p;
  int v = 0, digits = 0;
  while (digitAt(s) && digits < 3) v = v * 10 + (*s++ - '0'), ++digits;
  if (!digits || digitAt(s) || v < 1 || v > kAxisMax) return false;
  *p = s;
  *n = v;
  return true;
}

// The system letter that ends a keyword: 0 none, 1 to 26 A to Z, -1 anything else.
int systemAt(const char* p) {
  if (!*p) return 0;
  return (*p >= 'A' && *p <= 'Z' && !p[1]) ? *p - 'A' + 1 : -1;
}

bool allDigits(const char* p) {
  if (!*p) return false;
  for (; *p; ++p)
    if (!digitAt(p)) return false;
  return true;
}

// SIP polynomials: A_ORDER, B_DMAX, AP_2_0 and the like.
bool sipKeyword(const char* k) {
  const char* p = k;
  if (*p != 'A' && *p != 'B') return false;
  ++p;
  if (*p == 'P') ++p;
  if (*p++ != '_') return false;
  if (!std::strcmp(p, "ORDER") || !std::strcmp(p, "DMAX")) return true;
  const char* u = std::strchr(p, '_');
  if (!u || u == p) return false;
  return allDigits(std::string(p, static_cast<size_t>(u - p)).c_str()) && allDigits(u + 1);
}

// The distortion lookup tables (prior distortions, detector-to-image corrections): pixel
// coordinates and tables in other HDUs.
bool tableKeyword(const char* k) {
  static const char* const kIndexed[] = {"CPDIS", "CPERR", "CQDIS", "CQERR", "D2IMDIS", "D2IMERR", "D2IM", "DP", "DQ"};
  for (const char* s : kIndexed) {
    const size_t n = std::strlen(s);
    if (std::strncmp(k, s, n) != 0) continue;
    const char* p = k + n;
    int a = 0;
    if (axisNumber(&p, &a) && systemAt(p) >= 0) return true;
  }
  return !std::strcmp(k, "D2IMEXT") || !std::strcmp(k, "AXISCORR") || !std::strcmp(k, "NPOLEXT");
}

Key classify(const char* k) {
  struct Stem {
    const char* stem;
    Kind kind;
  };
  static constexpr Stem kStems[] = {{"CRPIX", Kind::Crpix},
                                    {"CDELT", Kind::Cdelt},
                                    {"CROTA", Kind::Crota},
                                    {"CTYPE", Kind::Ctype},
                                    {"CRVAL", Kind::Crval}};
  for (const Stem& s : kStems) {
    const size_t n = std::strlen(s.stem);
    if (std::strncmp(k, s.stem, n) != 0) continue;
    const char* p = k + n;
    int a = 0;
    if (!axisNumber(&p, &a)) continue;
    const int sys = systemAt(p);
    if (sys < 0) return {};
    return {s.kind, a, a, sys};
  }
  if (!std::strncmp(k, "WCSAXES", 7)) {
    const int sys = systemAt(k + 7);
    return sys < 0 ? Key{} : Key{Kind::Wcsaxes, 0, 0, sys};
  }
  if ((k[0] == 'P' && k[1] == 'C') || (k[0] == 'C' && k[1] == 'D')) {
    const Kind kind = k[0] == 'P' ? Kind::Pc : Kind::Cd;
    // The older form PC00i00j (CD00i00j) of the primary system.
    if (std::strlen(k) == 8 && allDigits(k + 2)) {
      const int i = (k[2] - '0') * 100 + (k[3] - '0') * 10 + (k[4] - '0');
      const int j = (k[5] - '0') * 100 + (k[6] - '0') * 10 + (k[7] - '0');
      if (i >= 1 && i <= kAxisMax && j >= 1 && j <= kAxisMax) return {kind, i, j, 0};
      return {};
    }
    const char* p = k + 2;
    int i = 0, j = 0;
    if (!axisNumber(&p, &i) || *p++ != '_' || !axisNumber(&p, &j)) return {};
    const int sys = systemAt(p);
    if (sys < 0) return {};
    return {kind, i, j, sys};
  }
  if (sipKeyword(k)) return {Kind::Sip, 0, 0, 0};
  if (tableKeyword(k)) return {Kind::Table, 0, 0, 0};
  return {};
}

bool linearKind(Kind k) {
  return k == Kind::Crpix || k == Kind::Cdelt || k == Kind::Crota || k == Kind::Pc || k == Kind::Cd;
}

// A string value without its quotes and trailing blanks.
std::string stringValue(const HdrCard* c) {
  char s[kFitsCard + 1] = {};
  if (!c->value || __frm_FitsValueString(c->value.c_str(), s) < 0) return {};
  return s;
}

// A quoted type value without a "-SIP" at the end of its text: 'RA---TAN-SIP' is 'RA---TAN'.
std::string withoutSip(const std::string& v) {
  const size_t close = v.rfind('\'');
  if (close == std::string::npos || close == 0) return v;
  size_t end = close;
  while (end > 1 && v[end - 1] == ' ') --end;
  if (end < 5 || v.compare(end - 4, 4, "-SIP") != 0) return v;
  return v.substr(0, end - 4) + v.substr(close);
}

// Celestial longitude and latitude axes, as the coordinate types name them ("RA---TAN",
// "GLON-CAR", "HPLN-TAN").
bool typeIs(const std::string& t, size_t at, const char* word) {
  return t.size() >= at + std::strlen(word) && !t.compare(at, std::strlen(word), word);
}
bool longitude(const std::string& t) {
  return (typeIs(t, 0, "RA") && (t.size() == 2 || t[2] == '-')) || typeIs(t, 1, "LON") || typeIs(t, 2, "LN");
}
bool latitude(const std::string& t) {
  return (typeIs(t, 0, "DEC") && (t.size() == 3 || t[3] == '-')) || typeIs(t, 1, "LAT") || typeIs(t, 2, "LT");
}

// One coordinate system of the header as read, and its cards as rewritten.
struct System {
  bool present = false;
  int n = 2;  // its axes
  std::map<int, double> crpix, cdelt, crota;
  std::map<std::pair<int, int>, double> pc, cd;
  std::map<int, std::string> ctype;
  std::string bad;                  // why it can't be carried over, or empty
  const HdrCard* anchor = nullptr;  // the first linear card: the rewritten ones go there
  const HdrCard* last = nullptr;    // its last card, where they go without a linear card
  bool pcForm = false;
  std::vector<std::pair<std::string, std::string>> cards;  // keyword and value, rewritten

  double delt(int i) const {
    const auto it = cdelt.find(i);
    return it == cdelt.end() ? 1.0 : it->second;
  }
};

// A keyword of the primary system; a system's letter is appended where its cards are written.
std::string keyOf(const char* stem, int i, int j = 0) {
  std::string k = stem + std::to_string(i);
  if (j) k += "_" + std::to_string(j);
  return k;
}

std::string systemName(int sys) {
  if (!sys) return "WCS";
  return std::string("WCS ") + static_cast<char>('A' + sys - 1);
}

// The matrix the rewritten cards hold (n x n, row-major): PC when a PC card is there (CDELT
// stays), else the whole linear part as CD: the CD cards, or CDELT turned by the CROTA of the
// latitude axis.
std::vector<double> cardMatrix(const System& s) {
  const int n = s.n;
  std::vector<double> L(static_cast<size_t>(n * n), 0.0);
  auto at = [&](int i, int j) -> double& { return L[static_cast<size_t>((i - 1) * n + (j - 1))]; };
  if (s.pcForm) {
    for (int i = 1; i <= n; ++i) at(i, i) = 1.0;
    for (const auto& [ij, v] : s.pc) at(ij.first, ij.second) = v;
  } else if (!s.cd.empty()) {
    for (const auto& [ij, v] : s.cd) at(ij.first, ij.second) = v;
    // An axis whose row and column are all zero has a unit scale, as readers take it; written
    // as zero once the map mixes the axes, it would make the matrix singular.
    for (int a = 1; a <= n; ++a) {
      bool zero = true;
      for (int k = 1; k <= n && zero; ++k) zero = at(a, k) == 0.0 && at(k, a) == 0.0;
      if (zero) at(a, a) = 1.0;
    }
  } else {
    for (int i = 1; i <= n; ++i) at(i, i) = s.delt(i);
    int lng = 0, lat = 0;
    for (const auto& [i, t] : s.ctype) {
      if (longitude(t)) lng = i;
      if (latitude(t)) lat = i;
    }
    const auto rho = lat ? s.crota.find(lat) : s.crota.end();
    if (lng && lat && rho != s.crota.end() && rho->second != 0.0) {
      double sn = 0.0, cs = 1.0;
      __sincosExact(&sn, &cs, rho->second);
      const double dl = s.delt(lng), db = s.delt(lat);
      at(lng, lng) = dl * cs;
      at(lng, lat) = -db * sn;
      at(lat, lng) = dl * sn;
      at(lat, lat) = db * cs;
    }
  }
  return L;
}

// The rewritten linear cards of a system for the map p = A P + c; false when a value leaves
// the range of doubles.
bool rewrite(System& s, const double A[2][2], const double c[2]) {
  const int n = s.n;
  const double det = A[0][0] * A[1][1] - A[0][1] * A[1][0];
  const auto crpixOf = [&](int j) {
    const auto it = s.crpix.find(j);
    return it == s.crpix.end() ? 0.0 : it->second;
  };
  const double d0 = crpixOf(1) - c[0], d1 = crpixOf(2) - c[1];
  const double r[2] = {(A[1][1] * d0 - A[0][1] * d1) / det, (A[0][0] * d1 - A[1][0] * d0) / det};
  // The first two pixel axes' columns times A; those of further axes as they are.
  std::vector<double> M = cardMatrix(s);
  for (int i = 0; i < n; ++i) {
    double* row = M.data() + static_cast<size_t>(i * n);
    const double a = row[0], b = row[1];
    row[0] = a * A[0][0] + b * A[1][0];
    row[1] = a * A[0][1] + b * A[1][1];
  }
  s.cards.clear();
  for (int j = 1; j <= 2; ++j) {
    if (!std::isfinite(r[j - 1])) return false;
    s.cards.emplace_back(keyOf("CRPIX", j), __fits_RealText(r[j - 1]));
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double v = M[static_cast<size_t>((i - 1) * n + (j - 1))];
      if (!std::isfinite(v)) return false;
      const double none = s.pcForm && i == j ? 1.0 : 0.0;
      if ((i <= 2 && j <= 2) || v != none)
        s.cards.emplace_back(keyOf(s.pcForm ? "PC" : "CD", i, j), __fits_RealText(v));
    }
  }
  return true;
}

}  // namespace

bool __fits_WcsRemap(const HdrCardList* src, const PixelMap& m, HdrCardList* out, std::string* leftOut) {
  leftOut->clear();
  // FITS pixel coordinates: the middle of the first pixel is 1, where the map's is 0.5.
  const double A[2][2] = {{m.xx, m.xy}, {m.yx, m.yy}};
  const double c[2] = {m.x0 + 0.5 - 0.5 * (m.xx + m.xy), m.y0 + 0.5 - 0.5 * (m.yx + m.yy)};
  const bool linearSame = m.xx == 1.0 && m.xy == 0.0 && m.yx == 0.0 && m.yy == 1.0;
  if (linearSame && c[0] == 0.0 && c[1] == 0.0) return false;
  const double det = A[0][0] * A[1][1] - A[0][1] * A[1][0];
  const bool invertible = std::isfinite(det) && det != 0.0;

  System sys[kSystems];
  std::map<std::string, std::string> comments;
  int sipCards = 0, tableCards = 0;
  for (const HdrCard* card = src ? src->head : nullptr; card; card = card->next) {
    if (!card->keyword) continue;
    const char* k = card->keyword.c_str();
    const Key key = classify(k);
    if (key.kind == Kind::Sip) sipCards += linearSame ? 0 : 1;
    if (key.kind == Kind::Table) ++tableCards;
    if (key.kind == Kind::Other || key.kind == Kind::Sip || key.kind == Kind::Table) continue;
    System& s = sys[key.sys];
    s.present = true;
    s.last = card;
    if (card->comment) comments[k] = card->comment.c_str();
    if (key.kind == Kind::Wcsaxes) {
      int32_t v = 0;
      if (card->value && __frm_FitsValueInt(card->value.c_str(), &v) == kCardAccepted && v > s.n && v <= kAxisMax)
        s.n = v;
      continue;
    }
    s.n = std::max({s.n, key.i, key.j});
    if (key.kind == Kind::Ctype) s.ctype[key.i] = stringValue(card);
    if (!linearKind(key.kind)) continue;
    if (!s.anchor) s.anchor = card;
    double v = 0.0;
    if (!card->value || __frm_FitsValueReal(card->value.c_str(), &v) != kCardAccepted || !std::isfinite(v)) {
      if (s.bad.empty()) s.bad = std::string(k) + " is not a number";
      continue;
    }
    switch (key.kind) {
      case Kind::Crpix:
        s.crpix[key.j] = v;
        break;
      case Kind::Cdelt:
        s.cdelt[key.i] = v;
        break;
      case Kind::Crota:
        s.crota[key.i] = v;
        break;
      case Kind::Pc:
        s.pc[{key.i, key.j}] = v;
        break;
      default:
        s.cd[{key.i, key.j}] = v;
        break;
    }
  }

  std::vector<std::string> history;
  auto leave = [&](const std::string& part) {
    if (!leftOut->empty()) *leftOut += ", ";
    *leftOut += part;
    history.push_back(kHistoryLeftOut + part);
  };
  if (sipCards) leave("SIP distortion (A_*, B_*, AP_*, BP_*: " + std::to_string(sipCards) + " cards)");
  if (tableCards) leave("distortion lookup tables (" + std::to_string(tableCards) + " cards)");
  for (int i = 0; i < kSystems; ++i) {
    System& s = sys[i];
    if (!s.present) continue;
    s.pcForm = !s.pc.empty();
    if (s.bad.empty() && !(invertible && rewrite(s, A, c))) s.bad = "its values leave the range of numbers";
    if (!s.bad.empty()) leave(systemName(i) + " (" + s.bad + ")");
  }

  auto append = [&](const char* k, const char* v, const char* comment) {
    if (!__hdr_CardAppend(out, k, v, comment)) __clibError("__fits_WcsRemap", kClibNoMemory);
  };
  auto emitBlock = [&](int i) {
    const char letter = i ? static_cast<char>('A' + i - 1) : '\0';
    for (const auto& [stem, value] : sys[i].cards) {
      const std::string k = letter ? stem + letter : stem;
      const auto it = comments.find(k);
      append(k.c_str(), value.c_str(), it == comments.end() ? nullptr : it->second.c_str());
    }
  };
  for (const HdrCard* card = src ? src->head : nullptr; card; card = card->next) {
    const char* k = card->keyword ? card->keyword.c_str() : "";
    const char* v = card->value ? card->value.c_str() : nullptr;
    const char* comment = card->comment ? card->comment.c_str() : nullptr;
    const Key key = *k ? classify(k) : Key{};
    if ((key.kind == Kind::Sip && sipCards) || key.kind == Kind::Table) continue;
    if (key.kind == Kind::Other || key.kind == Kind::Sip) {
      append(*k ? k : nullptr, v, comment);
      continue;
    }
    System& s = sys[key.sys];
    if (!s.bad.empty()) {
      // No coordinates rather than wrong ones: the system's types and values go with it.
      if (!linearKind(key.kind) && key.kind != Kind::Ctype && key.kind != Kind::Crval) append(k, v, comment);
      continue;
    }
    if (card == s.anchor) emitBlock(key.sys);
    const bool replaced = (key.kind == Kind::Crpix && key.j <= 2) || key.kind == Kind::Pc || key.kind == Kind::Cd ||
                          key.kind == Kind::Crota || (key.kind == Kind::Cdelt && !s.pcForm);
    if (!replaced) {
      // Without its polynomials the type no longer claims them.
      const std::string value = key.kind == Kind::Ctype && sipCards && v ? withoutSip(v) : (v ? v : "");
      append(k, v ? value.c_str() : nullptr, comment);
    }
    if (card == s.last && !s.anchor) emitBlock(key.sys);
  }
  for (const std::string& h : history) append("HISTORY", nullptr, h.c_str());

  // Said only where a system was there to rewrite: a header without one is copied as it is.
  if (std::any_of(std::begin(sys), std::end(sys), [](const System& s) { return s.present && s.bad.empty(); }))
    __clibLog("%s", kMsgRewritten);
  if (!leftOut->empty()) __clibLog(kMsgLeftOut, leftOut->c_str());
  return true;
}
