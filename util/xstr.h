// XStr: the system's string. The pointer points at NUL-terminated characters; a 16-byte
// header in front of them carries the reference count, the length and the capacity.
// Heap strings ("XSRW") are counted and copied when they must grow; static strings
// ("XSRO") are constexpr objects that are never counted or freed.
//
// Counts are plain, not atomic: strings are shared within the GUI thread only.
//
// Plain texts are `const char*` and have their own overloads: a plain text is never
// peeked at for a header, so the queries need no fault guard.
#pragma once

#include <cstddef>
#include <cstdint>

struct XStrHead {
  int32_t refs;  // 1 for a fresh heap string, 0 in a static one
  int32_t len;   // characters without the terminator (0 in a static string)
  int32_t cap;   // bytes usable for characters and terminator (0 in a static string)
  char tag[4];   // "XSRW" heap, "XSRO" static; not terminated
};
static_assert(sizeof(XStrHead) == 16);

// A string's size including its terminator never exceeds this.
constexpr size_t kXStrMaxSize = 0x100001;

template <size_t N>
struct XStrStatic;

class XStr {
 public:
  constexpr XStr() = default;
  constexpr XStr(std::nullptr_t) {}
  template <size_t N>
  constexpr XStr(const XStrStatic<N>& s);  // NOLINT: a static string is a string
  template <size_t N>
  XStr(const XStrStatic<N>&&) = delete;  // would point into a temporary

  const char* c_str() const { return p_; }
  char* data() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  XStrHead* head() const { return p_ ? reinterpret_cast<XStrHead*>(p_ - sizeof(XStrHead)) : nullptr; }

  friend bool operator==(XStr a, XStr b) { return a.p_ == b.p_; }
  friend bool operator==(XStr a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  friend struct XStrAccess;
  constexpr explicit XStr(char* p) : p_(p) {}
  char* p_ = nullptr;
};

// Laid out as a heap string's block: three zero words, the tag, then the text.
template <size_t N>
struct XStrStatic {
  XStrHead head;
  char text[N];
  constexpr XStr str() const { return XStr(*this); }
};

template <size_t N>
constexpr XStr::XStr(const XStrStatic<N>& s) : p_(const_cast<char*>(s.text)) {}

// inline constexpr auto kLabel = xstrStatic("Open");
template <size_t N>
consteval XStrStatic<N> xstrStatic(const char (&text)[N]) {
  XStrStatic<N> s{{0, 0, 0, {'X', 'S', 'R', 'O'}}, {}};
  for (size_t i = 0; i < N; ++i) s.text[i] = text[i];
  return s;
}

// Allocation and release. A new heap string's capacity is exactly the size asked for, not
// what the allocator rounds it up to: bytes past the request are not the string's to write.
XStr __xstrAlloc(size_t n);        // max(n,1) zero bytes, count 1; NULL on failure or n over the limit
XStr __xstrDup(const char* text);  // NULL for NULL or an empty text, or on failure
XStr __xstrDup(XStr s);
void __xstrRelease(XStr s);                    // heap: one reference less, freed at the last; others untouched
void __xstrClear(XStr* var);                   // empties the variable, then releases what it held
int __xstrShare(XStr* var, XStr s);            // the variable takes s (one reference more for a heap string); 1
int __xstrShare(XStr* var, const char* text);  // a plain text cannot be shared: variable NULL, 0 (1 for NULL)

// Variable operations (copy when the string must grow).
int __xstrSet(XStr* var, const char* text);
int __xstrSet(XStr* var, XStr s);
int __xstrAssign(XStr* var, const char* text);
int __xstrAssign(XStr* var, XStr s);
// Room for n bytes (clamped to 1..the limit). A string kept, grown or copied keeps its text;
// a new one (for NULL or a static string) is empty.
int __xstrReserve(XStr* var, size_t n);

// In-place writers on a heap string whose capacity the caller has made sufficient. Each returns 1,
// or 0 when the destination is not a heap string or the write would pass its capacity.
int __xstrCopy(XStr dst, XStr src);
int __xstrCat(XStr dst, XStr src);
int __xstrCatSz(XStr dst, const char* text);
int __xstrSetBuf(XStr dst, const void* bytes, size_t n);
// At most n-1 characters; length := those copied, so a shorter text is never read past its end.
int __xstrCopyN(XStr dst, const char* text, size_t n);

// Queries.
int32_t __xstrLen(XStr s);  // 0 for NULL, the length word of a heap string, the characters of a static one
size_t __xstrLen(const char* text);
int __xstrIs(XStr s);
int __xstrIsRW(XStr s);
int __xstrIsRO(XStr s);
inline int __xstrIs(const char*) { return 0; }
inline int __xstrIsRW(const char*) { return 0; }
inline int __xstrIsRO(const char*) { return 0; }

// A string variable that releases what it holds when it goes out of scope. The variable
// operations take its slot: __xstrAssign(&v.s, "text"). Records that are allocated
// zero-filled keep plain XStr fields and clear them in their own free.
struct XStrVar {
  XStr s;

  XStrVar() = default;
  explicit XStrVar(XStr adopted) : s(adopted) {}  // takes over the caller's reference
  XStrVar(const XStrVar&) = delete;
  XStrVar& operator=(const XStrVar&) = delete;
  XStrVar(XStrVar&& o) noexcept : s(o.s) { o.s = nullptr; }
  XStrVar& operator=(XStrVar&& o) noexcept {
    if (this != &o) {
      __xstrClear(&s);
      s = o.s;
      o.s = nullptr;
    }
    return *this;
  }
  ~XStrVar() { __xstrClear(&s); }
};
