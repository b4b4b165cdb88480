/*
 * Registers the I/O cell's functions in the shell's hook table, the graph's service table, the
 * readers' attach hook and their status hook, so other modules reach opening, saving, closing and
 * cell creation only through these slots.
 */
#include "io/cell/install.h"

#include "graph/board.h"
#include "graph/services.h"
#include "app/hooks.h"
#include "io/cell/cellio.h"
#include "io/cell/open.h"
#include "io/cell/panel_pages.h"
#include "io/cell/save.h"
#include "io/iofile.h"
#include "io/registry.h"
#include "io/request.h"

namespace {

Cell* ioCellCreate(Board* board, Cell* source, int kind) {
  // A missing source gives the new cell no stream to start from.
  return __cell_io_create(board, source ? source->stream : nullptr, static_cast<uint32_t>(kind));
}

void* openOne(Board* board, Bank* bank, const char* path, uint32_t flags, int entry) {
  return __cell_input_OpenOne(board, bank, path, flags, static_cast<uint32_t>(entry));
}

// Only whether the list opened at least one bank is reported to the shell.
int openList(Board* board, Bank* bank, int refused) { return __cell_input_OpenList(board, bank, refused) != nullptr; }

// The readers' lines for the user go to the log and the status line, where they stay past
// the "Ready" that ends the open.
void statusLine(const char* text) { StatusLogKeep(text); }

}  // namespace

void IOCellInstall() {
  __appIoHooksSet({
      .formatInit = IOFormatInit,
      .formatExit = IOFormatExit,
      .closeAll = __IOCloseAll,
      .inputOpenOne = openOne,
      .inputOpenList = openList,
      .openData = __cmd_OpenData,
      .saveAs = __cmd_SaveAs,
  });
  __graphServicesSet(GraphIoServices{
      .create = ioCellCreate,
      .panelCreator = __cell_io_GetPanelCreator,
      .descSave = __cell_io_descSave,
  });
  // The graph attach is the only callback set here; the second slot stays empty.
  __cell_input_AttachHookSet({__cell_input_AttachGraph, nullptr});
  __cell_input_StatusHookSet(statusLine);
}
