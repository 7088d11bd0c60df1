// Numbers as the server prints them: two decimals, "-0.00" included.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace practice {

// The text "%.2f" gives, written without printf in the common case (it is most of the cost of
// a message): printf itself is asked only near a rounding tie, and for huge or non-finite values.
inline void append_number(std::string& out, double value) {
  const double scaled = std::fabs(value) * 100;
  const double fraction = scaled - std::floor(scaled);
  if (!(scaled < 1e15) || std::fabs(fraction - 0.5) < 1e-6) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.2f", value);
    if (n > 0) out.append(text, static_cast<size_t>(n) < sizeof text ? size_t(n) : sizeof text - 1);
    return;
  }
  unsigned long long cents = static_cast<unsigned long long>(std::llround(scaled));
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  *--p = char('0' + cents % 10);
  cents /= 10;
  *--p = char('0' + cents % 10);
  cents /= 10;
  *--p = '.';
  do {
    *--p = char('0' + cents % 10);
    cents /= 10;
  } while (cents > 0);
  if (std::signbit(value)) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

}  // namespace practice
