// What the Input, Output and Global pages of the I/O cell's panel do, without their widgets:
// each operation takes what the user did (a button's new state, an edit field's value) and
// returns what the page shows afterwards. The page builders of the panel framework call these
// and only lay out, show and relabel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/cell/cellio.h"
#include "io/iocodes.h"

const char* __io_panel_StatusText(int code);

// The label of the switch that keeps the user's values (else "Auto").
constexpr const char* kLabelUser = "User";

// The six element-size buttons of both pages, in page order.
struct IOSizeButton {
  const char* label;
  DataTypeCode bit;
};
constexpr int kIoSizeButtons = 6;
const IOSizeButton* __io_panel_SizeButtons();
// The button of a type's element size (0-based), or -1.
int __io_panel_SizeIndex(DataTypeCode type);

// Numbers on the pages: 15 significant digits, no trailing "."; the lowest double is no
// value and shows as an empty text.
void __io_panel_Number(double value, char* buffer, size_t size);

// ---- Input page ----
// A size button: nothing when the type has that size already (the button stays pressed),
// else the description is read again with it. The status code.
int __io_panel_InputSize(CellIO* cell, DataTypeCode size);
// "Byteswap" and "Unsigned": the state the button shows afterwards (released for 8-bit or
// floating types, where nothing happens). *status receives the status code.
int __io_panel_InputByteswap(CellIO* cell, int pressed);
int __io_panel_InputUnsigned(CellIO* cell, int pressed, int* status);
// "Axis X:", "Axis Y:", "Axis Z:" (axis 0, 1, 2): an integer above 0 that differs from the
// size is taken and the description read again. value is meaningful when isNumber. The
// status code; the field then shows the size in force.
int __io_panel_InputAxis(CellIO* cell, int axis, int isNumber, double value);
// "Scaling factor:" and "Zero offset:"; the status code (a text that is no number leaves the
// factor's status alone: -1).
int __io_panel_InputScale(CellIO* cell, int isNumber, double value);
int __io_panel_InputZero(CellIO* cell, int isNumber, double value);
// "Default" (mode 7), "Last" (8), "Get servis info" (1): the status code.
int __io_panel_InputReread(CellIO* cell, int mode);
void __io_panel_InputLock(CellIO* cell, int pressed);
// Whether the widget of a set-flag bit (1 the size buttons, 2 "Byteswap", 4 "Unsigned", 8
// "Channels:", ... 0x8000000 "Zero offset:") is switched on.
int __io_panel_InputWidgetOn(const CellIO* cell, uint32_t bit);
// "Blocks:": the read blocks the data region holds, or -1 when a block has no size.
int64_t __io_panel_InputBlocks(const CellIO* cell);

// ---- Output page (the settings live on the input cell) ----
struct IOOutputTypeView {
  int sizeIndex;      // the pressed size button, -1 none
  int unsignedOn;     // "Unsigned" switched on
  int unsignedShown;  // and pressed
  int swapOn;
  int swapShown;
};
IOOutputTypeView __io_panel_OutputTypeView(CellIO* cell);
// A size button: the output type's size replaced, merged with the format's fixed types or
// normalised.
IOOutputTypeView __io_panel_OutputSize(CellIO* cell, DataTypeCode size);
IOOutputTypeView __io_panel_OutputUnsigned(CellIO* cell, int pressed);
IOOutputTypeView __io_panel_OutputByteswap(CellIO* cell, int pressed);
// "Safe" (which 0) and "User" (1): the automatic scaling flags, then scaling factor and zero
// offset. The label "User" shows afterwards ("Auto" while pressed).
const char* __io_panel_OutputAuto(CellIO* cell, int which, int pressed);
int __io_panel_OutputScale(CellIO* cell, int isNumber, double value);
int __io_panel_OutputZero(CellIO* cell, int isNumber, double value);
// The previous or next format that writes; the format in force.
const IOFormatIface* __io_panel_OutputFormatStep(CellIO* cell, int forward);
// The "Source:" text: the writing cell's accepted type, channels and layers.
void __io_panel_OutputSourceText(CellIO* cell, char* buffer, size_t size);
