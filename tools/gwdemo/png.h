// A plain PNG writer for screenshots: RGBA rows from the top, stored (uncompressed) deflate.
#pragma once

#include <cstdint>
#include <string>

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);
