// FITS: the header scan, the HDU walk and the descriptor of each image HDU.
#include "fuzz/fuzz_target.h"

namespace {

// Makes one 80-byte header card: text longer than 80 characters is cut at 80, and shorter text is
// padded with spaces, so "END" becomes "END" followed by 77 spaces.
std::string card(const std::string& text) {
  std::string c = text.substr(0, 80);
  c.resize(80, ' ');
  return c;
}

// Builds one HDU: the given cards, then an END card, with the header padded with spaces to whole
// 2880-byte records. After it come dataBytes bytes of data, padded with NULs to a whole record.
std::string hdu(std::initializer_list<std::string> cards, size_t dataBytes) {
  std::string h;
  for (const std::string& c : cards) h += card(c);
  h += card("END");
  // Rounds up to a multiple of 2880. Ten cards plus END take 880 bytes and become 2880; 37 cards
  // take 2960 and become 5760.
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  std::string data(dataBytes, '\0');
  // The data bytes are the low byte of i * 37, so they vary. For example, i = 7 gives 259, whose
  // low byte is 3.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 37);
  // With dataBytes of 0 the size stays 0 and the HDU has no data record. 48 bytes become one
  // 2880-byte record.
  data.resize((data.size() + 2879) / 2880 * 2880, '\0');
  return h + data;
}

std::vector<std::string> seeds() {
  // The primary header's first card, shared by every primary HDU below; card() pads it to 80
  // bytes.
  const std::string simple = "SIMPLE  =                    T";
  return {
      hdu({simple, "BITPIX  =                   16", "NAXIS   =                    2", "NAXIS1  =                    6",
           "NAXIS2  =                    4", "BSCALE  =                  2.0", "BZERO   =                32768",
           "DATAMIN =                    0", "DATAMAX =                 1000", "COMMENT a card / kept"},
          48),
      hdu({simple, "BITPIX  =                  -32", "NAXIS   =                    3", "NAXIS1  =                    3",
           "NAXIS2  =                    2", "NAXIS3  =                    2", "DATATYPE= 'REAL    '"},
          48),
      hdu({simple, "BITPIX  =                    8", "NAXIS   =                    0", "EXTEND  =                    T"}, 0) +
          hdu({"XTENSION= 'IMAGE   '", "BITPIX  =                  -64", "NAXIS   =                    2",
               "NAXIS1  =                    2", "NAXIS2  =                    2"},
              32),
      // Refused: a BITPIX no type reads, NAXISn = 0, data-less extensions, a row past the largest read.
      hdu({simple, "BITPIX  =                   12", "NAXIS   =                    2", "NAXIS1  =                    4",
           "NAXIS2  =                    4"},
          32),
      hdu({simple, "BITPIX  =                   16", "NAXIS   =                    2", "NAXIS1  =                    0",
           "NAXIS2  =                  360"},
          720),
      hdu({simple, "BITPIX  =                    8", "NAXIS   =                    0", "EXTEND  =                    T"}, 0) +
          hdu({"XTENSION= 'IMAGE   '", "BITPIX  =                    8", "NAXIS   =                    0"}, 0) +
          hdu({"XTENSION= 'IMAGE   '", "BITPIX  =                    8", "NAXIS   =                    0"}, 0),
      hdu({simple, "BITPIX  =                  -64", "NAXIS   =                    2", "NAXIS1  =             10000000",
           "NAXIS2  =                    1"},
          64),
      hdu({simple, "BITPIX  =                   32", "NAXIS   =                    1", "NAXIS1  =                    5"}, 20) +
          hdu({"XTENSION= 'BINTABLE'", "BITPIX  =                    8", "NAXIS   =                    2",
               "NAXIS1  =                    4", "NAXIS2  =                    1"},
              4),
  };
}

}  // namespace

// Writes the input to in.fits and reads it with the FITS reader.
ZOLK_FUZZ_TARGET(fits, seeds) {
  zolkfuzz::readWith("FITS", zolkfuzz::scratchFile("in.fits", data, size));
}
