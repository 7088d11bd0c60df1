// Three-element vector with value semantics. The elements live inside the object, so copies and
// the operators never touch the heap (the walk runs them every cycle).
#pragma once

template <typename T>
class Vector_ {
 public:
  using value_type = T;

  constexpr Vector_(T x, T y, T z) : e{x, y, z} {}

  constexpr T& operator[](int i) { return e[i]; }
  constexpr const T& operator[](int i) const { return e[i]; }

 private:
  T e[3];
};
