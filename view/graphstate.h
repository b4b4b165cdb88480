// The graph's share of a draw cell's view state: what the 1-D views keep beside the fields
// that the view state saves (first visible sample, marker position, X scales, zoom code and
// the Y range live in the saved block).
#pragma once

#include <cstdint>

struct gui;

// A zoom code worked out: the two X scales and the samples that fit.
struct GraphZoomRatio {
  double pxPerSample = 1.0;
  double samplesPerPx = 1.0;
  uint32_t visible = 0;
};

// The four stored Y ranges of the panel's M1 to M4.
constexpr int kGraphStoredRanges = 4;

struct DrawGraphState {
  uint32_t zoomCodeSet = 0;  // the zoom code is in force
  uint32_t markerIndex = 0;
  uint32_t rangeGiven = 0;
  uint32_t allHidden = 0;
  float rightEdge = 0.0f;    // pixel column where the data ends
  uint32_t complex = 0;
  double ySpan = 1.0;
  int32_t plotBottom = 0;    // rows of the curve area
  double pxPerY = 0.0;
  double tallest = 0.0;
  float zeroRow = 0.0f;
  GraphZoomRatio ratio;
  uint32_t freeX = 0;        // the marker moves between samples
  uint32_t boundsLock = 0;   // dragging the marker past the edges does not scroll
  uint32_t selector = 0;     // the smallest channel selector of the curves
  uint32_t stamp = 0;        // renewed by a refresh
  // {minimum, maximum}; a slot is empty while its minimum is the lowest double.
  double stored[kGraphStoredRanges][2] = {{-1.7976931348623157e308, 0.0},
                                          {-1.7976931348623157e308, 0.0},
                                          {-1.7976931348623157e308, 0.0},
                                          {-1.7976931348623157e308, 0.0}};
  uint32_t panelBuilds = 0;
  gui* panel = nullptr;      // the graph panel's group, once built
  uint32_t showCoords = 0;   // the read-out shows the path point under the marker
};
