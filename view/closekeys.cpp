// Ctrl+W and Alt+W in a view: closing the current source (or every source) frees the view
// whose key handler asked for it, so the close is posted and runs once the handler and the
// key routing above it have returned.
#include "view/closekeys.h"

#include "graph/board.h"
#include "gw/gw.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"

namespace {

// The board outlives every window that can carry the message.
void closeCurrentNow(uintptr_t arg) {
  auto* board = reinterpret_cast<Board*>(arg);
  if (board && board->banks && board->bank) __clt_closeCurrent(board->bank, nullptr, kGraphRedraw);
}

void closeAllNow(uintptr_t arg) {
  auto* board = reinterpret_cast<Board*>(arg);
  if (board && board->banks) __board_closeAll(board);
}

}  // namespace

int __drawCloseKey(CellDraw* c, uint32_t e) {
  if (!c || (e & kGwKeyCodeMask) || (e & kGwKeyCharMask) != 'W' || !(e & (kGwKeyCtrl | kGwKeyAlt))) return 0;
  Board* board = c->board;
  if (!board || !board->banks || !board->bank || !board->bank->clt) return 1;
  gwWindow* win = c->gliph ? c->gliph->window : nullptr;
  if (!win) win = c->panelWindow;
  // Alt closes everything, also with Ctrl held.
  const gwPostedFn fn = (e & kGwKeyAlt) ? closeAllNow : closeCurrentNow;
  gwPostCall(win, fn, reinterpret_cast<uintptr_t>(board));
  return 1;
}
