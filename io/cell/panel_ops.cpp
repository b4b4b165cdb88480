/*
 * Holds the widget-free logic of the I/O cell's Input and Output pages. Each function takes a
 * button state or an edited number, updates the cell's input description (`cell->in.desc`) or its
 * output record (`cell->rec` and the parameters from `__output_Param`), and returns a status code,
 * a type view or a label for the page to show. Byteswap, unsigned, scale and zero edits on the
 * input side are written under `GraphLock`; byteswap, scale and zero then call `descChanged` once
 * the lock is released. Size, axis and reread requests go through `__streamfile_Reread`, which
 * reports only success or failure. Output type edits are reconciled with the current format's
 * fixed bits and reported back through `__io_panel_OutputTypeView`.
 */
#include "io/cell/panel_ops.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graph/graph_env.h"
#include "io/cell/save.h"
#include "io/datafit.h"

namespace {

// file-local: the pages' number that shows as empty
constexpr double kNoValue = -1.7976931348623157e308;

// file-local: the I/O panel's own status texts
constexpr const char* kStatusTexts[] = {"Ready...", "Can`t init decode convertor...", "Can`t init encode convertor...",
                                        "Bad value"};

// An entry's index is the button's index on both pages and the value `__io_panel_SizeIndex`
// returns. That lookup scans in this order and takes the first entry whose bit is set in the type.
constexpr IOSizeButton kSizes[kIoSizeButtons] = {
    {"8 Bit", kDtInt8}, {"16 Bit", kDtInt16}, {"32 Bit", kDtInt32}, {"64 Bit", kDtInt64}, {"32-IEEE", kDtFloat32},
    {"64-IEEE", kDtFloat64},
};

// Shown on the "User" switch while the fixed automatic scaling is on; `kLabelUser` is shown
// otherwise.
constexpr const char* kLabelAuto = "Auto";
// The "Source:" text when the stream has no writing cell or that cell has no source.
constexpr const char* kSourceNone = "[--inf--]";

// Runs after an input description edit, outside the lock. It re-reads the stream info, clears the
// fill block, notifies the cell's listeners with `DescChanged`, and then redraws all I/O cells.
void descChanged(CellIO* cell) {
  __streamfile_read_info(cell);
  cell->fill.block = nullptr;
  CellEvent ev{CellEventCode::DescChanged};
  __cell_notify(cell, &ev);
  __io_cell_RedrawAll();
}

// Collapses the boolean result of `__streamfile_Reread` into Ready or NoDecode. `value` is a type
// to read with (0 when only the mode matters), and `mode` is passed through unchanged.
int rereadStatus(CellIO* cell, DataTypeCode value, int mode) {
  return __streamfile_Reread(cell, value, mode) ? kIoStatusReady : kIoStatusNoDecode;
}

// Null when no output format is chosen or the chosen format has no parameter block.
IOOutParamBlock* formatBlock(CellIO* cell) { return cell->rec.outFormat ? cell->rec.outFormat->params : nullptr; }

// With a format block, that format's fixed bits are merged into `t`; without one, `t` goes through
// `__output_TypeNormalize` instead.
DataTypeCode settleType(CellIO* cell, DataTypeCode t) {
  if (IOOutParamBlock* b = formatBlock(cell)) {
    __dtypeMerge(&t, &b->fixed);
    return t;
  }
  return __output_TypeNormalize(t);
}

// The automatic scaling from the input's BSCALE and BZERO (see __output_Connect).
void autoScaling(CellIO* cell) {
  // For example, with B=2 and Z=100 the scale is 0.5 and the zero is -100×0.5 = -50. A B at or
  // below `kScaleEps`, or exactly 1, gives scale 1, which also avoids dividing by zero. A Z of 0
  // gives zero 0.
  const double B = cell->in.desc.core.scale, Z = cell->in.desc.core.zero;
  cell->rec.scale = (B <= kScaleEps || B == 1.0) ? 1.0 : 1.0 / B;
  cell->rec.zero = Z != 0.0 ? -Z * cell->rec.scale : 0.0;
}

}  // namespace

// The range is the array's element count. Any other code gives `nullptr`, and `__io_panel_Status`
// then leaves its field untouched.
const char* __io_panel_StatusText(int code) {
  return code >= 0 && code < static_cast<int>(sizeof kStatusTexts / sizeof *kStatusTexts) ? kStatusTexts[code] : nullptr;
}

const IOSizeButton* __io_panel_SizeButtons() { return kSizes; }

// A size is a single bit, so it is tested with `&` rather than compared for equality.
int __io_panel_SizeIndex(DataTypeCode type) {
  for (int i = 0; i < kIoSizeButtons; ++i)
    if (type & kSizes[i].bit) return i;
  return kIoSizeNone;
}

void __io_panel_Number(double value, char* buffer, size_t size) {
  if (!buffer || !size) return;
  // Exact comparison: only the lowest double is treated as "no value"; every other number is
  // printed.
  if (value == kNoValue) {
    buffer[0] = 0;
    return;
  }
  // 15 significant digits in `%G` style. For example, 1.5 gives "1.5" and 1e20 gives "1E+20".
  std::snprintf(buffer, size, "%.15G", value);
  const size_t n = std::strlen(buffer);
  if (n && buffer[n - 1] == '.') buffer[n - 1] = 0;
}

int __io_panel_InputSize(CellIO* cell, DataTypeCode size) {
  if (!cell) return kIoStatusNoDecode;
  // When the type already has the size, the reread is skipped and Ready is returned; the button
  // simply stays pressed.
  if (cell->in.desc.core.type & size) return kIoStatusReady;
  return rereadStatus(cell, size, 0);
}

int __io_panel_InputByteswap(CellIO* cell, int pressed) {
  if (!cell) return 0;
  FrmDescCore& c = cell->in.desc.core;
  // 8-bit types have no byte order. Nothing changes, and 0 makes the button show released.
  if (c.type & kDtInt8) return 0;
  {
    // The player's thread reads the same description.
    GraphLock lock;
    // The `swap` field and the `kDtSwapped` type bit are kept in step. `readType` is copied from
    // the type so the reader uses the same value.
    c.swap = pressed ? 1 : 0;
    c.type = pressed ? (c.type | kDtSwapped) : (c.type & ~kDtSwapped);
    cell->in.readType = c.type;
  }
  descChanged(cell);
  return pressed ? 1 : 0;
}

int __io_panel_InputUnsigned(CellIO* cell, int pressed, int* status) {
  if (!cell) return 0;
  FrmDescCore& c = cell->in.desc.core;
  // Floating types have no sign choice, so the button shows released and the type is left as it
  // was.
  if (c.type & kDtFloatMask) return 0;
  {
    GraphLock lock;
    c.type = pressed ? (c.type | kDtUnsigned) : (c.type & ~kDtUnsigned);
  }
  // The status comes from `__streamfile_SetReadType` alone, and `status` may be null. Unlike
  // byteswap, no `descChanged` follows.
  const int ok = __streamfile_SetReadType(cell, c.type);
  if (status) *status = ok ? kIoStatusReady : kIoStatusNoDecode;
  return pressed ? 1 : 0;
}

int __io_panel_InputAxis(CellIO* cell, int axis, int isNumber, double value) {
  if (!cell || axis < 0 || axis > 2) return kIoStatusBadValue;
  // Accepts whole numbers from 1 to 2147483647 only. `!(value >= 1.0)` also rejects NaN; inputs
  // such as 0, 2.5 and 3e9 are bad values.
  if (!isNumber || !(value >= 1.0) || value != std::floor(value) || value > 2147483647.0) return kIoStatusBadValue;
  FrmDataDesc& d = cell->in.desc;
  const int32_t v = static_cast<int32_t>(value);
  const int32_t now = axis == 0 ? d.core.sizeX : axis == 1 ? d.core.sizeY : d.core.sizeZ;
  if (v == now) return kIoStatusReady;
  // All three built sizes are seeded from the current ones so that only the edited axis differs.
  // For example, 640×480×1 with Y set to 240 gives built sizes 640, 240, 1.
  d.builtX = d.core.sizeX, d.builtY = d.core.sizeY, d.builtZ = d.core.sizeZ;
  int32_t& built = axis == 0 ? d.builtX : axis == 1 ? d.builtY : d.builtZ;
  built = v;
  // Each axis has its own reread mode: X uses 2, Y uses 3 and Z uses 5.
  static constexpr int kMode[3] = {2, 3, 5};
  return rereadStatus(cell, 0, kMode[axis]);
}

int __io_panel_InputScale(CellIO* cell, int isNumber, double value) {
  // A text that is no number returns Keep, so the caller leaves the status line alone. Zero,
  // negative and NaN factors are bad values.
  if (!cell || !isNumber) return kIoStatusKeep;
  if (!(value > 0.0)) return kIoStatusBadValue;
  // An unchanged value skips the lock, the notification and the redraw.
  if (value != cell->in.desc.core.scale) {
    {
      GraphLock lock;
      cell->in.desc.core.scale = value;
    }
    descChanged(cell);
  }
  return kIoStatusReady;
}

int __io_panel_InputZero(CellIO* cell, int isNumber, double value) {
  // The offset may be negative or zero but must be finite.
  if (!cell || !isNumber || !std::isfinite(value)) return kIoStatusBadValue;
  if (value != cell->in.desc.core.zero) {
    {
      GraphLock lock;
      cell->in.desc.core.zero = value;
    }
    descChanged(cell);
  }
  return kIoStatusReady;
}

int __io_panel_InputReread(CellIO* cell, int mode) { return cell ? rereadStatus(cell, 0, mode) : kIoStatusNoDecode; }

void __io_panel_InputLock(CellIO* cell, int pressed) {
  // The flag is read back by `__io_panel_InputWidgetOn` to switch widgets off.
  if (cell) cell->in.desc.validated = pressed ? 1 : 0;
}

int __io_panel_InputWidgetOn(const CellIO* cell, uint32_t bit) {
  if (!cell) return 0;
  const FrmDataDesc& d = cell->in.desc;
  if (bit == kSetByteOrder && (d.core.type & kDtInt8)) return 0;
  if (bit == kSetSigned && (d.core.type & kDtFloatMask)) return 0;
  // A widget is off only when the description is validated and its bit is set in `setFlags`. For
  // example, validated with `setFlags` 2 switches off only "Byteswap".
  return !(d.validated && (d.setFlags & bit));
}

int64_t __io_panel_InputBlocks(const CellIO* cell) {
  // A non-positive element width has no block size; the function returns `kIoBlocksUnknown`
  // instead of dividing.
  if (!cell || cell->in.elemBits <= 0) return kIoBlocksUnknown;
  const FrmDescCore& c = cell->in.desc.core;
  // Bits are rounded up to whole bytes, so 12 bits give 2 bytes.
  const uint64_t block = (static_cast<uint64_t>(cell->in.elemBits) + 7) / 8;
  // For example, available 1000 with data offset 200 and 2-byte blocks gives 400.
  return (c.available - c.dataOffset) / static_cast<int64_t>(block);
}

IOOutputTypeView __io_panel_OutputTypeView(CellIO* cell) {
  // With no output parameters, no size button is pressed and every switch is off.
  IOOutputTypeView v{-1, 0, 0, 0, 0};
  const IOOutParams* p = __output_Param(cell);
  if (!p) return v;
  const DataTypeCode t = p->outType;
  v.sizeIndex = __io_panel_SizeIndex(t);
  // "Unsigned" is available only for non-float types and "Byteswap" only for non-8-bit ones. Each
  // shows pressed only when it is available and its bit is set.
  v.unsignedOn = !(t & kDtFloatMask);
  v.unsignedShown = v.unsignedOn && (t & kDtUnsigned);
  v.swapOn = !(t & kDtInt8);
  v.swapShown = v.swapOn && (t & kDtSwapped);
  return v;
}

IOOutputTypeView __io_panel_OutputSize(CellIO* cell, DataTypeCode size) {
  // Only the element-size bits are replaced and the other bits are kept. The view is rebuilt
  // afterwards, so the page shows what `settleType` actually kept.
  if (IOOutParams* p = __output_Param(cell)) p->outType = settleType(cell, (p->outType & ~kDtElemMask) | size);
  return __io_panel_OutputTypeView(cell);
}

namespace {
// A bit of the output type follows its button, unless the format fixes it or the type has no
// such bit.
IOOutputTypeView outputBit(CellIO* cell, DataTypeCode bit, DataTypeCode never, int pressed) {
  IOOutParams* p = __output_Param(cell);
  if (!p) return __io_panel_OutputTypeView(cell);
  DataTypeCode t = pressed ? (p->outType | bit) : (p->outType & ~bit);
  const IOOutParamBlock* b = formatBlock(cell);
  // A bit the format fixes takes the format's value whatever the button says. For example, a
  // fixed-off swap stays cleared when pressed.
  if (b && (b->fixed.mask & bit)) t = (t & ~bit) | (b->fixed.value & bit);
  // A type carrying a `never` bit cannot hold this bit; for example, an "Unsigned" press on a
  // float type is cleared.
  if (t & never) t &= ~bit;
  p->outType = t;
  return __io_panel_OutputTypeView(cell);
}
}  // namespace

IOOutputTypeView __io_panel_OutputUnsigned(CellIO* cell, int pressed) {
  return outputBit(cell, kDtUnsigned, kDtFloatMask, pressed);
}

IOOutputTypeView __io_panel_OutputByteswap(CellIO* cell, int pressed) {
  return outputBit(cell, kDtSwapped, kDtInt8, pressed);
}

const char* __io_panel_OutputAuto(CellIO* cell, int which, int pressed) {
  IOOutParams* p = __output_Param(cell);
  if (!p) return kLabelUser;
  // `which` 1 is "User" (`autoFixed`), and anything else is "Safe" (`autoRecomputed`). Setting
  // either flag clears the other, so at most one is on.
  if (which == 1) {
    p->autoFixed = pressed ? 1 : 0;
    p->autoRecomputed = 0;
  } else {
    p->autoRecomputed = pressed ? 1 : 0;
    p->autoFixed = 0;
  }
  // Pressing recomputes scale and zero from the input's scale and zero. Releasing resets them to
  // the identity values 1 and 0.
  if (pressed) {
    autoScaling(cell);
  } else {
    cell->rec.scale = 1.0;
    cell->rec.zero = 0.0;
  }
  return p->autoFixed ? kLabelAuto : kLabelUser;
}

int __io_panel_OutputScale(CellIO* cell, int isNumber, double value) {
  if (!cell || !isNumber) return kIoStatusKeep;
  // The output factor must also be finite, unlike the input factor.
  if (!(value > 0.0) || !std::isfinite(value)) return kIoStatusBadValue;
  if (value != cell->rec.scale) {
    cell->rec.scale = value;
    // A manual value clears both automatic flags, so neither "Safe" nor "User" shows pressed
    // afterwards.
    if (IOOutParams* p = __output_Param(cell)) p->autoFixed = p->autoRecomputed = 0;
  }
  return kIoStatusReady;
}

int __io_panel_OutputZero(CellIO* cell, int isNumber, double value) {
  if (!cell || !isNumber || !std::isfinite(value)) return kIoStatusBadValue;
  if (value != cell->rec.zero) {
    cell->rec.zero = value;
    if (IOOutParams* p = __output_Param(cell)) p->autoFixed = p->autoRecomputed = 0;
  }
  return kIoStatusReady;
}

const IOFormatIface* __io_panel_OutputFormatStep(CellIO* cell, int forward) {
  if (!cell) return nullptr;
  // When no writable format lies in that direction, the current format is kept.
  if (IOFormatIface* f = IOFormatWritableStep(cell->rec.outFormat, forward)) cell->rec.outFormat = f;
  return cell->rec.outFormat;
}

void __io_panel_OutputSourceText(CellIO* cell, char* buffer, size_t size) {
  if (!buffer || !size) return;
  // The writer is the I/O cell at the stream's output, not the cell itself.
  CellIO* writer = cell && cell->stream ? __cell_io(__stream_outputCell(cell->stream)) : nullptr;
  if (!writer || !writer->source) {
    std::snprintf(buffer, size, "%s", kSourceNone);
    return;
  }
  char name[kDtypeNameSize];
  // The name is built from the accepted type and its element size in bits. The layer count in the
  // text is always 1.
  __dtypeName(writer->acceptType, static_cast<int>(__dtypeElemSize(writer->acceptType) * 8), name);
  std::snprintf(buffer, size, "%s, Channels %d, Layers %d", name, static_cast<int>(writer->channels), 1);
}
