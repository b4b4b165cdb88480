// Tables of function slots (or single hooks) through which a lower library reaches the one above
// it that serves it. One rule for all of them: a table is never null and never has an empty slot.
// It starts as stand-ins: a sensible headless answer where there is one (`quiet` or a function of
// the owner's), else one that logs the missing service (`missing`). The serving library replaces
// it at start-up through a setter named `<table>Set` that refuses a table with an empty slot
// (logged; the table in force stays). Callers then call every slot without a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "util/log.h"

// The line a stand-in logs for a service that is not there.
constexpr const char* kMsgServiceMissing = "***%s(): service not available";
// The line a setter logs when it refuses a table.
constexpr const char* kMsgSlotEmpty = "***%s(): a slot of the table is empty";

namespace slots {

using AnyFn = void (*)();
static_assert(sizeof(AnyFn) == sizeof(uintptr_t));

// Whether every slot of a table (function pointers only, nested tables allowed) is filled.
template <typename T>
bool allFilled(const T& table) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);
  static_assert(sizeof(T) % sizeof(AnyFn) == 0, "a slot table holds function pointers only");
  uintptr_t words[sizeof(T) / sizeof(AnyFn)];
  std::memcpy(words, &table, sizeof(T));
  for (uintptr_t w : words)
    if (!w) return false;
  return true;
}

// Copies a table with every slot filled over `current`: 1; a table with an empty slot is
// refused, logged with the setter's name (0).
template <typename T>
int take(T& current, const T& table, const char* setter) {
  if (!allFilled(table)) {
    __clibLog(kMsgSlotEmpty, setter);
    return 0;
  }
  current = table;
  return 1;
}

// A slot's name as a template argument.
template <size_t N>
struct Name {
  char text[N];
  constexpr Name(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <typename M>
struct MemberOf;
template <typename C, typename F>
struct MemberOf<F C::*> {
  using type = F;
};

namespace detail {
// Notes a logging stand-in at start-up (for `logs`); answers true.
bool noteLogging(AnyFn fn);
}  // namespace detail

// Whether `fn` is a stand-in made by `missing`: a wired program keeps none of them in force.
bool logs(AnyFn fn);

template <typename F>
bool logs(F fn) {
  return logs(reinterpret_cast<AnyFn>(fn));
}

// The positions of the slots of a table that still hold a logging stand-in.
template <typename T>
std::vector<size_t> loggingLeft(const T& table) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);
  AnyFn words[sizeof(T) / sizeof(AnyFn)];
  std::memcpy(words, &table, sizeof(T));
  std::vector<size_t> left;
  for (size_t i = 0; i < std::size(words); ++i)
    if (logs(words[i])) left.push_back(i);
  return left;
}

template <Name N, typename F>
struct Missing;
template <Name N, typename R, typename... A>
struct Missing<N, R (*)(A...)> {
  static R call(A...) {
    (void)noted;
    __clibLog(kMsgServiceMissing, N.text);
    if constexpr (!std::is_void_v<R>) return R();
  }
  static inline const bool noted = detail::noteLogging(reinterpret_cast<AnyFn>(&call));
};

template <typename F>
struct Quiet;
template <typename R, typename... A>
struct Quiet<R (*)(A...)> {
  static R call(A...) {
    if constexpr (!std::is_void_v<R>) return R();
  }
};

// A stand-in for the slot `Slot` (a member pointer) that logs "***<N>(): service not
// available" once per call and answers the empty result (null, 0 or nothing).
template <Name N, auto Slot>
constexpr typename MemberOf<decltype(Slot)>::type missing = Missing<N, typename MemberOf<decltype(Slot)>::type>::call;

// A stand-in that does nothing quietly and answers the empty result.
template <auto Slot>
constexpr typename MemberOf<decltype(Slot)>::type quiet = Quiet<typename MemberOf<decltype(Slot)>::type>::call;

// The table in force, its stand-ins and the setter's rule.
template <typename T>
class Table {
 public:
  constexpr Table(const T& standIns, const char* setter) : standIns_(standIns), current_(standIns), setter_(setter) {}

  const T& operator()() const { return current_; }
  const T& standIns() const { return standIns_; }

  // Takes every slot of the table: 1; a table with an empty slot is refused (logged, 0).
  int set(const T& table) { return take(current_, table, setter_); }

 private:
  T standIns_;
  T current_;
  const char* setter_;
};

// A table of one slot, given as the bare function.
template <typename F>
class Slot {
 public:
  constexpr Slot(F standIn, const char* setter) : standIn_(standIn), current_(standIn), setter_(setter) {}

  F operator()() const { return current_; }
  F standIn() const { return standIn_; }

  // Takes a function: 1; null is refused (logged, 0).
  int set(F fn) {
    if (!fn) {
      __clibLog(kMsgSlotEmpty, setter_);
      return 0;
    }
    current_ = fn;
    return 1;
  }

 private:
  F standIn_;
  F current_;
  const char* setter_;
};

}  // namespace slots
