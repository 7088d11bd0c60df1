/*
 * Converts a field size to and from its option text. ParseFieldSize splits at the first two 'x'
 * and passes each piece to ReadDimension.
 */
#include "world/field.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// One positive decimal of at most 3 digits before the point; the whole text must be used.
bool ReadDimension(std::string_view text, float& value) {
  if (text.empty() || text.size() > 10) return false;
  // Keeps out what strtod would also take: signs, spaces, exponents, hex, "inf" and "nan".
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(copy.c_str(), &end);
  // A second point, as in "1.2.3", stops strtod early and leaves *end set; a lone "." reads as 0
  // and fails the range.
  if (errno != 0 || *end != '\0' || !(number > 0) || number > 1000) return false;
  value = static_cast<float>(number);
  return true;
}

std::string Shortest(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string FieldSize::Text() const {
  return Shortest(length) + "x" + Shortest(width) + "x" + Shortest(goal_width);
}

bool ParseFieldSize(std::string_view text, FieldSize& size) {
  FieldSize parsed;
  const size_t first = text.find('x');
  if (first == std::string_view::npos) return false;
  const std::string_view rest = text.substr(first + 1);
  const size_t second = rest.find('x');
  if (!ReadDimension(text.substr(0, first), parsed.length)) return false;
  // Without a second 'x', substr runs to the end of the text.
  if (!ReadDimension(rest.substr(0, second), parsed.width)) return false;
  if (second != std::string_view::npos &&
      !ReadDimension(rest.substr(second + 1), parsed.goal_width)) {
    return false;
  }
  // Holds for the default goal too: "5x2" fails, since 2 is not below 2.
  if (parsed.goal_width >= parsed.width) return false;
  size = parsed;
  return true;
}
