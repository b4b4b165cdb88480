// The interpolators' vertices as OpenGL immediate-mode calls in the current context:
// glBegin, glVertex2f, glEnd and nothing else.
#pragma once

#include "view/interp/filter1d.h"

extern const Filter1DSink kFilter1DGLSink;
