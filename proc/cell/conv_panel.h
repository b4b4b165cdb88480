// The convertor cell's panel: the geometry group (Lock, order, smoothing, flips, angle, X and Y
// scales with Link) and the plug-in group, which shows one stage of the chain at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/cell.h"
#include "graph/guictrl.h"

struct CellConv;
struct GeomParams;
struct gWgt;
struct gwWindow;

// The geometry group's widget array, in the cell's slot order.
enum ConvGeomWgt {
  kCgLock = 0,
  kCgFlipY = 1,
  kCgFlipX = 2,
  kCgOrder = 3,
  kCgAngle = 4,
  kCgAngleZero = 5,
  kCgAngleBack = 6,
  kCgAngleForward = 7,
  kCgScaleReset = 8,
  kCgLink = 9,
  kCgX = 10,
  kCgXReset = 11,
  kCgXDown = 12,
  kCgXUp = 13,
  kCgY = 14,
  kCgYReset = 15,
  kCgYDown = 16,
  kCgYUp = 17,
  kCgSmooth = 18,
  kCgWidgets = 19
};
// The plug-in group: the stage's name and the two arrows.
enum ConvPlugWgt { kCpName = 0, kCpNewer = 1, kCpOlder = 2, kCpWidgets = 3 };
// The geometry plug-in's own panel, in its slot order.
enum GeomPlugWgt {
  kGpGroup = 0, kGpGroupBack = 1, kGpGroupNext = 2, kGpSubstrate = 3, kGpSubstrateOn = 4, kGpFromData = 5,
  kGpFilter = 6, kGpMode = 7, kGpModeBack = 8, kGpModeNext = 9, kGpWidgets = 10
};
constexpr const char* kGeomExclude = "[Exclude]";
// The convolution plug-in's own panel, the nine coefficients last in row order.
enum ConvolverWgt {
  kCvMethod = 0, kCvMethodBack, kCvMethodNext, kCvExclude, kCvKernel, kCvKernelBack, kCvKernelNext,
  kCvSubstrateOn, kCvSubstrate, kCvFromData, kCvCoef0, kCvWidgets = kCvCoef0 + 9
};

constexpr uint32_t kConvFilterPanel = 2;  // filter flags: the cell shows a panel
constexpr double kConvScaleMax = 512.0;
constexpr const char* kConvNoPlugName = "[noname]";

struct PlugIfaceInstance;
struct gui;
// The geometry plug-in's panel (FILTER and SUBSTRATE): builds it once in the group, and with no
// window refreshes it. 1 when it was built or refreshed.
int __geom_plug_panel(gwWindow* win, PlugIfaceInstance* instance, gui* group);

// The convolution plug-in's panel (method, kernel, Exclude Bound, SUBSTRATE, coefficients).
int __convolver_panel(gwWindow* win, PlugIfaceInstance* instance, gui* group);
// A kernel's coefficient as the panel shows it: "%d" cut to 11 characters, 1 for a kernel
// without coefficients, or 7 significant digits without a trailing point.
void __convolver_coef_text(const struct ConvKernel* kernel, int index, char* out, size_t size);

// The panel builder of the convertor cell.
void __cell_conv_panel(guiCtrl* slot, gwWindow* win, int32_t message);
// Brings the geometry widgets in line with the cell (all inactive without a cell with stream).
void __cell_conv_geom_refresh(gWgt** widgets, Cell* cell);
// After the draw side changed a scale, the turn or the smoothing: the panel's field or "S" follows.
void __cell_conv_scale_x_show(GeomParams* geometry);
void __cell_conv_scale_y_show(GeomParams* geometry);
void __cell_conv_angle_show(GeomParams* geometry);
// "S" from the cell's smoothing bit, in the geometry widgets given.
void __cell_conv_smooth_show(CellConv* cell, gWgt** widgets);
void __cell_conv_smooth_refresh(Cell* cell);
// The key of a stage's own panel group: its plug-in. One group per plug-in stands in a panel
// slot and shows the stage of the convertor the slot is bound to.
uintptr_t __cell_conv_stage_key(const PlugIfaceInstance* instance);
// The stage's panel group while its cell's panel slot shows it (the slot bound to the cell, the
// stage the one of its plug-in the panel stands for); null otherwise, and the stage forgets it.
gui* __cell_conv_stage_panel(PlugIfaceInstance* instance);
// The arrows of the plug-in group: the next newer (older) stage becomes the shown one.
int __cell_conv_plug_next(gWgt* w, void* user);
int __cell_conv_plug_prev(gWgt* w, void* user);

// ---- what the widgets do, on the cell ----
// Texts of the scale fields and the angle field.
void __conv_panel_scale_text(double v, char* out, size_t size);
void __conv_panel_angle_text(double degrees, char* out, size_t size);
// Enter in the angle field: 1 when the angle changed.
int __conv_panel_angle_enter(Cell* cell, double degrees);
int __conv_panel_scale_enter(Cell* cell, int axis, double v);
// The bounds of a scale: {1 / data size, 512}; 0.001 below without a size.
void __conv_panel_scale_bounds(Cell* cell, int axis, double out[2]);
