// What the grid page and the information page work out before they show it: the typed grid
// spacing, the colour presets, the master switches, and the header's size line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "area/area.h"

// A typed spacing: 40..800, else rounded down to a multiple of 4.
uint32_t __drawGridSpacingValue(uint32_t typed);
// Stores the spacing in the record's image (curve = 0) or curve word; its reset runs with the
// cell when it changed. 1 when it changed.
int __drawGridSpacingSet(CellDraw* cell, AxisRecord* axis, int curve, uint32_t typed);
// Copies the preset row (Color ? 2 : 0) + (Bold ? 1 : 0) into the record's two colours.
void __drawGridStyleSet(AxisRecord* axis, uint32_t bold, uint32_t color);
// "Grid" switched: on with neither axis on turns both on.
void __drawGridMasterSet(AxisStatePair* pair, uint32_t on);
// One axis's grid switched: the master follows the axes when it or the switch is on.
void __drawGridAxisSet(AxisStatePair* pair, int y, uint32_t on);
// The header's sizes: "XY: x x y", "X: x" or "Axis: unknow".
void __drawInfoSizesText(int32_t x, int32_t y, char* out, size_t size);
