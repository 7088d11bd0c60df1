// Numbers as the server prints them: two decimals, "-0.00" included.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace practice {

// The longest text write_number gives: "%.2f" of the largest double.
constexpr size_t kMaxNumberText = 320;

// Writes the text "%.2f" gives at `p` and returns its end, without printf in the common case
// (it is most of the cost of a message): printf itself is asked only near a rounding tie, and
// for huge or non-finite values. `p` must have room for kMaxNumberText + 1 characters.
inline char* write_number(char* p, double value) {
  const double scaled = std::fabs(value) * 100;
  const double fraction = scaled - std::floor(scaled);
  if (!(scaled < 1e15) || std::fabs(fraction - 0.5) < 1e-6) {
    const int n = std::snprintf(p, kMaxNumberText + 1, "%.2f", value);
    return n > 0 ? p + (static_cast<size_t>(n) < kMaxNumberText ? size_t(n) : kMaxNumberText) : p;
  }
  unsigned long long cents = static_cast<unsigned long long>(std::llround(scaled));
  if (std::signbit(value)) *p++ = '-';
  int digits = 3;  // at least "0.00"
  for (unsigned long long rest = cents / 1000; rest > 0; rest /= 10) ++digits;
  char* const end = p + digits + 1;
  char* q = end;
  *--q = char('0' + cents % 10);
  cents /= 10;
  *--q = char('0' + cents % 10);
  cents /= 10;
  *--q = '.';
  do {
    *--q = char('0' + cents % 10);
    cents /= 10;
  } while (cents > 0);
  return end;
}

// Writes an integer as "%d" does and returns its end (room for 12 characters).
inline char* write_integer(char* p, int value) {
  unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
  if (value < 0) *p++ = '-';
  int digits = 1;
  for (unsigned rest = magnitude / 10; rest > 0; rest /= 10) ++digits;
  char* const end = p + digits;
  char* q = end;
  do {
    *--q = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  return end;
}

// Copies a C string to `p` and returns its end.
inline char* write_text(char* p, const char* text) {
  while (*text) *p++ = *text++;
  return p;
}

inline void append_number(std::string& out, double value) {
  char text[kMaxNumberText + 1];
  out.append(text, static_cast<size_t>(write_number(text, value) - text));
}

}  // namespace practice
