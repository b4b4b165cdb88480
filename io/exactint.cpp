#include "io/exactint.h"

#include <algorithm>

std::string __io_IntText(IOInt128 v) {
  // Digits from the magnitude, taken as unsigned: the lowest value has no positive twin.
  const bool negative = v < 0;
  unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string s;
  do {
    s.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m);
  if (negative) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}
