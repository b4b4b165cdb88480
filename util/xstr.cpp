#include "util/xstr.h"

#include <cstdlib>
#include <cstring>

#include "util/log.h"

struct XStrAccess {
  static XStr make(XStrHead* h) { return XStr(reinterpret_cast<char*>(h) + sizeof(XStrHead)); }
};

namespace {

constexpr char kTagRW[4] = {'X', 'S', 'R', 'W'};
constexpr char kTagRO[4] = {'X', 'S', 'R', 'O'};

bool isHeap(XStr s) { return s && std::memcmp(s.head()->tag, kTagRW, 4) == 0; }
bool isStatic(XStr s) { return s && std::memcmp(s.head()->tag, kTagRO, 4) == 0; }

// Writes n characters at offset `at` of a heap string and ends the string after them; false
// when they and the terminator would pass its capacity.
bool writeAt(XStr dst, int64_t at, const char* text, size_t n) {
  XStrHead* h = dst.head();
  const int64_t end = at + static_cast<int64_t>(n);
  if (at < 0 || end + 1 > h->cap) return false;
  if (n) std::memmove(dst.data() + at, text, n);
  dst.data()[end] = 0;
  h->len = static_cast<int32_t>(end);
  return true;
}

// The characters of a string and their count; a NULL string is the empty text.
struct Text {
  const char* p;
  size_t n;
};
Text textOf(XStr s) {
  if (!s) return {"", 0};
  return {s.c_str(), static_cast<size_t>(__xstrLen(s))};
}

// What makeRoom does with the text of a shared string it must replace.
enum class SharedText { kDrop, kKeep };

// Makes the variable hold a heap string with room for n bytes (1 <= n <= the limit).
int makeRoom(XStr* var, size_t n, SharedText shared) {
  XStr cur = *var;
  if (isHeap(cur)) {
    XStrHead* h = cur.head();
    // Room enough: written where it is, shared or not.
    if (static_cast<size_t>(h->cap) >= n) return 1;
    if (h->refs > 1) {
      XStr fresh = __xstrAlloc(n);
      if (!fresh) return 0;
      // The private copy keeps the text, as a string grown in place does (n > cap > len).
      if (shared == SharedText::kKeep) writeAt(fresh, 0, cur.c_str(), static_cast<size_t>(h->len));
      --h->refs;
      *var = fresh;
      return 1;
    }
    auto* grown = static_cast<XStrHead*>(std::realloc(h, sizeof(XStrHead) + n));
    if (!grown) {
      // The string was ours alone: drop it rather than leak it.
      *var = nullptr;
      std::free(h);
      return 0;
    }
    char* chars = reinterpret_cast<char*>(grown + 1);
    std::memset(chars + grown->cap, 0, n - static_cast<size_t>(grown->cap));
    grown->cap = static_cast<int32_t>(n);
    *var = XStrAccess::make(grown);
    return 1;
  }
  XStr fresh = __xstrAlloc(n);
  if (!fresh) return 0;
  *var = fresh;
  return 1;
}

}  // namespace

XStr __xstrAlloc(size_t n) {
  if (n == 0) n = 1;
  if (n > kXStrMaxSize) {
    __clibError("__xstrAlloc", kClibLargeSize);
    return nullptr;
  }
  auto* h = static_cast<XStrHead*>(std::calloc(1, sizeof(XStrHead) + n));
  if (!h) {
    __clibError("__xstrAlloc", kClibNoMemory);
    return nullptr;
  }
  h->refs = 1;
  h->cap = static_cast<int32_t>(n);
  std::memcpy(h->tag, kTagRW, 4);
  return XStrAccess::make(h);
}

XStr __xstrDup(const char* text) {
  if (!text || !*text) return nullptr;
  const size_t len = std::strlen(text);
  XStr s = __xstrAlloc(len + 1);
  if (!s) return nullptr;
  std::memcpy(s.data(), text, len + 1);
  s.head()->len = static_cast<int32_t>(len);
  return s;
}

XStr __xstrDup(XStr s) { return __xstrDup(s.c_str()); }

void __xstrRelease(XStr s) {
  if (!isHeap(s)) return;
  XStrHead* h = s.head();
  if (h->refs >= 2)
    --h->refs;
  else
    std::free(h);
}

void __xstrClear(XStr* var) {
  if (!var || !*var) return;
  XStr old = *var;
  *var = nullptr;
  __xstrRelease(old);
}

int __xstrShare(XStr* var, XStr s) {
  if (!var) return 0;
  if (s && !isHeap(s) && !isStatic(s)) {
    __xstrClear(var);
    return 0;
  }
  // Count the new holder before dropping the old one: sharing a string into the variable
  // that already holds it must not free it on the way.
  if (isHeap(s)) ++s.head()->refs;
  XStr old = *var;
  *var = s;
  __xstrRelease(old);
  return 1;
}

int __xstrShare(XStr* var, const char* text) {
  __xstrClear(var);
  return text ? 0 : 1;
}

int __xstrSet(XStr* var, const char* text) {
  if (!var) return 0;
  XStr fresh = nullptr;
  if (text) {
    fresh = __xstrDup(text);
    if (!fresh) return 0;
  }
  XStr old = *var;
  *var = fresh;
  __xstrRelease(old);
  return 1;
}

int __xstrSet(XStr* var, XStr s) { return __xstrSet(var, s.c_str()); }

int __xstrAssign(XStr* var, const char* text) {
  if (!var) return 0;
  if (!text) text = "";
  const size_t n = std::strlen(text) + 1;
  if (n > kXStrMaxSize) return 0;
  // A text inside the variable's own string fits it, so makeRoom leaves it in place; a
  // shared string's text is about to be replaced, so its copy starts empty.
  if (!makeRoom(var, n, SharedText::kDrop)) return 0;
  std::memmove(var->data(), text, n);
  var->head()->len = static_cast<int32_t>(n - 1);
  return 1;
}

int __xstrAssign(XStr* var, XStr s) { return __xstrAssign(var, s.c_str()); }

int __xstrReserve(XStr* var, size_t n) {
  if (!var) return 0;
  if (n < 1) n = 1;
  if (n > kXStrMaxSize) n = kXStrMaxSize;
  return makeRoom(var, n, SharedText::kKeep);
}

int __xstrCopy(XStr dst, XStr src) {
  if (!isHeap(dst)) return 0;
  const Text t = textOf(src);
  return writeAt(dst, 0, t.p, t.n) ? 1 : 0;
}

int __xstrCat(XStr dst, XStr src) {
  if (!isHeap(dst)) return 0;
  const Text t = textOf(src);
  return writeAt(dst, dst.head()->len, t.p, t.n) ? 1 : 0;
}

int __xstrCatSz(XStr dst, const char* text) {
  if (!isHeap(dst)) return 0;
  return writeAt(dst, dst.head()->len, text, text ? std::strlen(text) : 0) ? 1 : 0;
}

int __xstrSetBuf(XStr dst, const void* bytes, size_t n) {
  if (!isHeap(dst) || (n && !bytes) || n >= kXStrMaxSize) return 0;
  return writeAt(dst, 0, static_cast<const char*>(bytes), n) ? 1 : 0;
}

int __xstrCopyN(XStr dst, const char* text, size_t n) {
  if (!isHeap(dst)) return 0;
  if (n == 0) return 1;  // no room even for the terminator: nothing is written
  const size_t k = text ? strnlen(text, n - 1) : 0;
  return writeAt(dst, 0, text, k) ? 1 : 0;
}

int32_t __xstrLen(XStr s) {
  if (!s) return 0;
  if (isHeap(s)) return s.head()->len;
  return static_cast<int32_t>(std::strlen(s.c_str()));
}

size_t __xstrLen(const char* text) { return text ? std::strlen(text) : 0; }

int __xstrIs(XStr s) { return s && std::memcmp(s.head()->tag, "XSR", 3) == 0 ? 1 : 0; }

int __xstrIsRW(XStr s) { return isHeap(s) ? 1 : 0; }

int __xstrIsRO(XStr s) { return isStatic(s) && s.head()->cap == 0 ? 1 : 0; }
