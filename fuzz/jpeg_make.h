// Small JPEG files made by libjpeg itself, for the fuzz seeds and the reader's tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace zolkfuzz {

// A w x h image of 1 (gray), 3 (RGB) or 4 (CMYK) components with a gradient: baseline, the library's
// simple progression, or the given scans (a progressive script when any scan is one).
inline std::string jpegMakeScans(int w, int h, int comps, bool progressive, int quality,
                                 const std::vector<jpeg_scan_info>& scans, bool smooth = false) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = comps;
  c.in_color_space = comps == 1 ? JCS_GRAYSCALE : comps == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  if (!scans.empty()) {
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w * comps));
  while (c.next_scanline < c.image_height) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<JSAMPLE>(smooth ? (i / static_cast<size_t>(comps) + c.next_scanline) * 255 / (w + h)
                                           : i * 13 + c.next_scanline * 29);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string s(reinterpret_cast<const char*>(out), outSize);
  jpeg_destroy_compress(&c);
  std::free(out);
  return s;
}

// A w x h image of 1 (gray), 3 (RGB) or 4 (CMYK) components with a gradient, baseline or progressive.
inline std::string jpegMake(int w, int h, int comps, bool progressive, int quality = 75) {
  return jpegMakeScans(w, h, comps, progressive, quality, {});
}

}  // namespace zolkfuzz
