// The player page of a draw area's panel (the first area of the board): its widgets, builder
// and updater for the panel framework, the seeks it makes and the caption helpers.
#pragma once

#include <cstdint>

#include "area/page.h"
#include "area/player.h"

struct guiCtrl;
struct gwWindow;

constexpr int32_t kPlayerPageSlot = kPagePlayer;
// Only a panel slot with this flag gets the page.
constexpr uint32_t kPlayerPageSlotFlag = 0x80000;

// Stored widgets of the page, the position slider among them.
enum PlayerPageWgt {
  kPlFirst, kPlBack, kPlPlay, kPlPause, kPlForward, kPlLast, kPlSeparator, kPlLoop, kPlBackwards, kPlReturn,
  kPlIndicator, kPlSlider, kPlStepOn, kPlStepLabel, kPlValueOn, kPlLensOn, kPlFrame, kPlRate, kPlMode,
  kPlStep, kPlFirstField, kPlLastField, kPlPeriod, kPlStar,
  kPlayerPageWidgets
};

void __playerPageCreate(gwWindow* win, gui* g, gWgt** widgets);
void __playerPageUpdate(gwWindow* win, guiCtrl* slot, gui* g, int32_t message);
// The page rewritten from the area's current source while the GUI runs.
void __playerPageRefresh(CellDrawArea* area);

// Seeks to a frame under AppLock, rewrites the page's frame field and slider, and draws the
// frame in the draw cell.
void __playerSeek(int32_t frame, CellIO* source, gWgt** widgets, CellDraw* cell);
// The slider's seek: the frame field only. 1 when the frame changed.
int __playerSeekSlider(int32_t frame, CellIO* source, gWgt** widgets);

// The position slider's operations (the page is the user word): its state (1 without a
// source, 2 with less than two frames in the range, else 0), the seek to a value in [0, 1] and
// the value of the current frame.
int32_t __playerSliderState(void* page);
int __playerSliderSet(void* page, double* value);
void __playerSliderGet(void* page, double* value);
// The page's commands (the page is the user word); the four fields run theirs on Enter.
int __cb_player_first(gWgt* button, void* page);
int __cb_player_back(gWgt* button, void* page);
int __cb_player_play(gWgt* toggle, void* page);
int __cb_player_pause(gWgt* toggle, void* page);
int __cb_player_forward(gWgt* button, void* page);
int __cb_player_last(gWgt* button, void* page);
int __cb_player_loop(gWgt* toggle, void* page);
int __cb_player_backwards(gWgt* toggle, void* page);
int __cb_player_return(gWgt* toggle, void* page);
int __cb_player_stepOn(gWgt* toggle, void* page);
int __cb_player_valueOn(gWgt* toggle, void* page);
int __cb_player_lensOn(gWgt* toggle, void* page);
int __cb_player_mode(gWgt* button, void* page);
int __cb_player_step_edit(gWgt* field, void* page);
int __cb_player_first_edit(gWgt* field, void* page);
int __cb_player_last_edit(gWgt* field, void* page);
int __cb_player_period_edit(gWgt* field, void* page);
void __playerFieldZero(gWgt* field, uint32_t mode);
void __playerRateZero(gWgt* field, uint32_t mode);
