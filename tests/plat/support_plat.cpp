/*
 * Records every message a test window procedure receives, under one mutex, and then passes it to
 * the default procedure. take empties the record, while of leaves it as it was. drain dispatches
 * what is queued without blocking and counts it.
 */
#include "support_plat.h"

namespace plattest {

Recorder& Recorder::get() {
  static Recorder r;
  return r;
}

void Recorder::add(const Seen& s) {
  std::lock_guard<std::mutex> lk(mu_);
  seen_.push_back(s);
}

std::vector<Seen> Recorder::take() {
  std::lock_guard<std::mutex> lk(mu_);
  std::vector<Seen> out;
  // Swapping hands back the whole record and leaves it empty in one step under the lock, so a
  // message added meanwhile lands either in this batch or in the next.
  out.swap(seen_);
  return out;
}

std::vector<Seen> Recorder::of(uint32_t msg) {
  std::lock_guard<std::mutex> lk(mu_);
  std::vector<Seen> out;
  for (const Seen& s : seen_)
    if (s.msg == msg) out.push_back(s);
  return out;
}

void Recorder::clear() {
  std::lock_guard<std::mutex> lk(mu_);
  seen_.clear();
}

plat::LResult recordingProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  Recorder::get().add(Seen{win, msg, w, l});
  return plat::defWindowProc(win, msg, w, l);
}

int drain() {
  plat::Msg m;
  int n = 0;
  while (plat::peekMessage(&m, plat::kPeekRemove)) {
    plat::dispatchMessage(m);
    ++n;
  }
  return n;
}

}  // namespace plattest
