// Operators between vectors. Every operation returns a new vector by value; none checks its
// arguments.
#pragma once

#include "walk/vec.h"

template <typename T>
constexpr Vector_<T> operator+(const Vector_<T>& u, const Vector_<T>& v) {
  return Vector_<T>(u[0] + v[0], u[1] + v[1], u[2] + v[2]);
}

template <typename T>
constexpr Vector_<T> operator-(const Vector_<T>& u, const Vector_<T>& v) {
  return Vector_<T>(u[0] - v[0], u[1] - v[1], u[2] - v[2]);
}

// Dot product.
template <typename T>
constexpr T operator*(const Vector_<T>& u, const Vector_<T>& v) {
  return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

template <typename T>
constexpr Vector_<T> scalmult(const Vector_<T>& v, typename Vector_<T>::value_type s) {
  return Vector_<T>(s * v[0], s * v[1], s * v[2]);
}

template <typename T>
constexpr Vector_<T> operator*(typename Vector_<T>::value_type s, const Vector_<T>& v) {
  return scalmult(v, s);
}
