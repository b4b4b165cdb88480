// Changes slots of a slot table (util/slots.h) for a test: each change starts from the table in
// force and must be taken whole; the table found at the start is set back at the end.
#pragma once

#include <gtest/gtest.h>

namespace zolktest {

template <typename T, const T& (*Get)(), int (*Set)(const T&)>
class SlotEdit {
 public:
  SlotEdit() : saved_(Get()) {}
  ~SlotEdit() { Set(saved_); }
  SlotEdit(const SlotEdit&) = delete;
  SlotEdit& operator=(const SlotEdit&) = delete;

  template <typename Fill>
  void operator()(Fill fill) {
    T table = Get();
    fill(table);
    EXPECT_EQ(Set(table), 1);
  }
  const T& saved() const { return saved_; }

 private:
  T saved_;
};

}  // namespace zolktest
