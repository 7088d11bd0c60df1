#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sexp/predicate.h"

namespace sexp {
namespace {

// The whole atom must be the number, within the type's range; from_chars reports both.
template <class T>
bool ParseNumber(std::string_view atom, T& value) {
  T parsed{};
  const char* const end = atom.data() + atom.size();
  const auto [stop, error] = std::from_chars(atom.data(), end, parsed);
  if (error != std::errc() || stop != end) return false;
  value = parsed;
  return true;
}

// Exact powers of ten: up to 1e10 in a float, up to 1e22 in a double.
template <class T>
constexpr T kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
template <class T>
constexpr int kMaxExactPower = std::is_same_v<T, float> ? 10 : 22;

// The server writes plain decimals ("-12.34"). When all their digits fit the mantissa and the
// power of ten is exact, one division is correctly rounded: the value from_chars would give, at
// a fraction of its cost. Anything else is left to from_chars (returns false, value untouched).
template <class T>
bool ParsePlainDecimal(std::string_view atom, T& value) {
  constexpr int kMaxDigits = std::numeric_limits<T>::digits10;
  size_t i = 0;
  const bool negative = !atom.empty() && atom[0] == '-';
  if (negative) ++i;
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;  // digits after the point; -1 before it
  for (; i < atom.size(); ++i) {
    const char c = atom[i];
    if (c >= '0' && c <= '9') {
      if (++digits > kMaxDigits) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || decimals > kMaxExactPower<T>) return false;
  const T magnitude = static_cast<T>(mantissa) / kPowersOfTen<T>[decimals < 0 ? 0 : decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// As ParseNumber, and refuses what from_chars accepts but no reading can be: nan and infinity.
template <class T>
bool ParseFinite(std::string_view atom, T& value) {
  if (ParsePlainDecimal(atom, value)) return true;
  T parsed{};
  if (!ParseNumber(atom, parsed) || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

bool FindParameter(Predicate::Iterator& it, std::string_view name) {
  const Node* nodes = it.nodes();
  for (int32_t index = it.index(); index >= 0; index = nodes[index].next) {
    const Node& element = nodes[index];
    if (!element.is_list || element.child < 0) continue;
    const Node& first = nodes[element.child];
    if (!first.is_list && first.atom == name) {
      it = Predicate::Iterator(nodes, first.next);
      return true;
    }
  }
  return false;
}

bool DescentList(Predicate::Iterator& it) {
  if (!it.is_list()) return false;
  it = Predicate::Iterator(it.nodes(), it.nodes()[it.index()].child);
  return true;
}

bool GetValue(const Predicate::Iterator& it, std::string& value) {
  if (!it.is_atom()) return false;
  value.assign(it.atom().data(), it.atom().size());
  return true;
}

bool GetValue(const Predicate::Iterator& it, std::string_view& value) {
  if (!it.is_atom()) return false;
  value = it.atom();
  return true;
}

bool GetValue(const Predicate::Iterator& it, int& value) {
  return ParseNumber(it.atom(), value);
}

bool GetValue(const Predicate::Iterator& it, float& value) {
  return ParseFinite(it.atom(), value);
}

bool GetValue(const Predicate::Iterator& it, double& value) {
  return ParseFinite(it.atom(), value);
}

bool GetValue(const Predicate::Iterator& it, Vector3f& value) {
  Vector3f parsed;
  Predicate::Iterator at = it;
  if (!GetValue(at, parsed.x) || !GetValue(++at, parsed.y) || !GetValue(++at, parsed.z)) {
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace sexp
