// Widget kinds of the built-in class table (gw/wclass.cpp) and the alignment words the panels
// build their rows with. Each kind is named after what its class draws; kind 2 (the group
// frame) and the custom kinds are in gw/wgt.h.
#pragma once

#include <cstdint>

#include "gw/wgt.h"

// Labels and the edit field.
constexpr uint32_t kGwKindLabel = 0x3;      // gwLabelPaint
constexpr uint32_t kGwKindLabelBox = 0x4;   // gwLabelBoxPaint: a label in a sunken box
constexpr uint32_t kGwKindLabelFill = 0x5;  // gwLabelFillPaint
constexpr uint32_t kGwKindEdit = 0x6;       // gwEditPaint

// Frames: the panel frames and the plain ones, by their painters.
constexpr uint32_t kGwKindPanelFrameBase = 0x7;
constexpr uint32_t kGwKindFrameBase = 0x8;
constexpr uint32_t kGwKindPanelFrameEmpty = 0xE;
constexpr uint32_t kGwKindFrameDefault = 0xF;
constexpr uint32_t kGwKindPanelFrameColour = 0x10;
constexpr uint32_t kGwKindFrameColour = 0x11;
constexpr uint32_t kGwKindPanelFrameToggle = 0x12;
constexpr uint32_t kGwKindFrameToggle = 0x13;

// Push buttons without text: 14 high (or 14 wide at the side), or sized both ways by the caller.
constexpr uint32_t kGwKindPushButton = 0x9;        // gwPushButtonPaint
constexpr uint32_t kGwKindPushButtonBox = 0xA;     // gwPushButtonPaint
constexpr uint32_t kGwKindPushButtonSideBox = 0xB;  // gwPushButtonPaintSide
constexpr uint32_t kGwKindPushButtonSide = 0xC;    // gwPushButtonPaintSide

// Text buttons (gwTextButtonPaint): momentary, auto-repeating or toggling; "Wide" ones are 56
// wide, "Left" ones start their text at the left.
constexpr uint32_t kGwKindTextButtonWide = 0x24;
constexpr uint32_t kGwKindTextButton = 0x25;
constexpr uint32_t kGwKindTextButtonRepeat = 0x26;
constexpr uint32_t kGwKindTextToggleLeft = 0x28;
constexpr uint32_t kGwKindTextToggleWide = 0x29;
constexpr uint32_t kGwKindTextToggle = 0x2A;
// Toggles painted flat (gwTextButtonPaintFlat).
constexpr uint32_t kGwKindFlatToggleLeft = 0x2B;
constexpr uint32_t kGwKindFlatToggleWide = 0x2C;
constexpr uint32_t kGwKindFlatToggle = 0x2D;
// The same at the side (gwTextButtonPaintSide, gwTextButtonPaintSideFlat).
constexpr uint32_t kGwKindSideButtonWide = 0x30;
constexpr uint32_t kGwKindSideButton = 0x31;
constexpr uint32_t kGwKindSideButtonRepeat = 0x32;
constexpr uint32_t kGwKindSideToggleLeft = 0x34;
constexpr uint32_t kGwKindSideToggleWide = 0x35;
constexpr uint32_t kGwKindSideToggle = 0x36;
constexpr uint32_t kGwKindSideFlatToggleLeft = 0x37;
constexpr uint32_t kGwKindSideFlatToggleWide = 0x38;
constexpr uint32_t kGwKindSideFlatToggle = 0x39;

// Sliders, three horizontal and three vertical families; each thumb has its slider's kind.
constexpr uint32_t kGwKindSliderV1 = 0x3C;
constexpr uint32_t kGwKindSliderV2 = 0x3D;
constexpr uint32_t kGwKindSliderV3 = 0x3E;
constexpr uint32_t kGwKindSliderH1 = 0x3F;
constexpr uint32_t kGwKindSliderH2 = 0x40;
constexpr uint32_t kGwKindSliderH3 = 0x41;

// Alignment words of panel rows: no class text offsets, plus:
constexpr uint32_t kGwAlignPanelRow = kGwAlignNoOffX | kGwAlignNoOffY;
// a button or caption: centred, cut to the width with "..."
constexpr uint32_t kGwAlignCaption =
    kGwAlignPanelRow | kGwAlignTextMiddle | kGwAlignTextCentreX | kGwAlignSpan | kGwAlignFit | kGwAlignEllipsis;
// the same from the left
constexpr uint32_t kGwAlignCaptionLeft =
    kGwAlignPanelRow | kGwAlignTextMiddle | kGwAlignTextLeft | kGwAlignSpan | kGwAlignFit | kGwAlignEllipsis;
// a label as wide as its text
constexpr uint32_t kGwAlignLabel = kGwAlignPanelRow | kGwAlignTextMiddle | kGwAlignTextLeft | kGwAlignWiden;
// a readout of text, cut to the width
constexpr uint32_t kGwAlignText = kGwAlignPanelRow | kGwAlignTextMiddle | kGwAlignTextLeft | kGwAlignFit;
// a number readout, and the fields the user types into: of a fixed height
constexpr uint32_t kGwAlignNumber = kGwAlignPanelRow | kGwAlignTextLeft | kGwAlignFit | kGwAlignFixedHeight;
// a field that shows text but takes no typing
constexpr uint32_t kGwAlignReadOnlyField = kGwAlignNumber | kGwAlignReadOnly;
// a step arrow: centred, widths trimmed by the outer bearings
constexpr uint32_t kGwAlignStep = kGwAlignPanelRow | kGwAlignTextMiddle | kGwAlignTextCentreX | kGwAlignTrim;
// the text of a side button: from the left, as wide as it is
constexpr uint32_t kGwAlignSideButton =
    kGwAlignTextMiddle | kGwAlignTextLeft | kGwAlignSpan | kGwAlignNoOffY | kGwAlignWiden;

static_assert(kGwAlignCaption == 0x481C3 && kGwAlignLabel == 0x440C4 && kGwAlignText == 0x440C1 &&
              kGwAlignNumber == 0x40040C1 && kGwAlignReadOnlyField == 0x50040C1 && kGwAlignStep == 0x483C0 &&
              kGwAlignSideButton == 0x44184 && kGwAlignCaptionLeft == 0x441C3);
