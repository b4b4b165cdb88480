// Ctrl+W (close the current source) and Alt+W (close all) of the image and graph views.
#pragma once

#include <cstdint>

#include "view/drawcell.h"

// 1 when the key word is Ctrl+W or Alt+W: with open sources the close is posted to the GUI
// thread (the view that asked may be freed by it); 0 for any other key.
int __drawCloseKey(CellDraw* cell, uint32_t keyWord);
