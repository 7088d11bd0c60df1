// Three-by-three matrix with value semantics, its operators, small determinants over plain
// row-major arrays, and the rotation about an axis. Elements are stored inline, row-major;
// M[i] is the start of row i, so M[i][j] is element (i, j).
#pragma once

#include <cmath>

#include "walk/vect.h"

template <typename T>
class Matrix_ {
 public:
  using value_type = T;

  // The identity.
  constexpr Matrix_() : e{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  // Rows (a0 a1 a2), (a3 a4 a5), (a6 a7 a8).
  constexpr explicit Matrix_(const T* a)
      : e{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]} {}

  constexpr T* operator[](int i) { return e + 3 * i; }
  constexpr const T* operator[](int i) const { return e + 3 * i; }

 private:
  T e[9];
};

template <typename T>
constexpr Matrix_<T> transpose(const Matrix_<T>& m) {
  Matrix_<T> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[j][i] = m[i][j];
  return r;
}

template <typename T>
constexpr Vector_<T> matmult(const Matrix_<T>& m, const Vector_<T>& v) {
  return Vector_<T>(m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                    m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                    m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]);
}

template <typename T>
constexpr Matrix_<T> matmult(const Matrix_<T>& a, const Matrix_<T>& b) {
  Matrix_<T> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

template <typename T>
constexpr Matrix_<T> scalmult(const Matrix_<T>& m, typename Matrix_<T>::value_type s) {
  Matrix_<T> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = s * m[i][j];
  return r;
}

template <typename T>
constexpr Vector_<T> operator*(const Matrix_<T>& m, const Vector_<T>& v) {
  return matmult(m, v);
}

template <typename T>
constexpr Matrix_<T> operator*(const Matrix_<T>& a, const Matrix_<T>& b) {
  return matmult(a, b);
}

template <typename T>
constexpr Matrix_<T> operator*(typename Matrix_<T>::value_type s, const Matrix_<T>& m) {
  return scalmult(m, s);
}

template <typename T>
constexpr Matrix_<T> operator+(const Matrix_<T>& a, const Matrix_<T>& b) {
  Matrix_<T> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][j] + b[i][j];
  return r;
}

template <typename T>
constexpr Matrix_<T> operator-(const Matrix_<T>& a, const Matrix_<T>& b) {
  Matrix_<T> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][j] - b[i][j];
  return r;
}

template <typename T>
constexpr T trace(const Matrix_<T>& m) {
  return m[0][0] + m[1][1] + m[2][2];
}

// Determinants of row-major arrays of 4, 9 and 16 values.
constexpr double det22(const double* a) {
  return a[0] * a[3] - a[1] * a[2];
}

constexpr double det33(const double* a) {
  const double m0[4] = {a[4], a[5], a[7], a[8]};
  const double m1[4] = {a[1], a[2], a[7], a[8]};
  const double m2[4] = {a[1], a[2], a[4], a[5]};
  return a[0] * det22(m0) - a[3] * det22(m1) + a[6] * det22(m2);
}

// Expansion along the first column; minor k takes columns 1..3 of the rows other than k.
constexpr double det44(const double* a) {
  double sum = 0;
  double sign = 1;
  for (int k = 0; k < 4; ++k) {
    double minor[9] = {};
    int n = 0;
    for (int row = 0; row < 4; ++row) {
      if (row == k) continue;
      for (int col = 1; col < 4; ++col) minor[n++] = a[4 * row + col];
    }
    sum += sign * a[4 * k] * det33(minor);
    sign = -sign;
  }
  return sum;
}

// Rotation by `angle` (radians) about `axis`: I + sin(angle) K + (1 - cos(angle)) (u u^T - I),
// K the cross-product matrix of the axis. The axis is not normalised; callers pass unit vectors.
template <typename T>
Matrix_<T> get_rotation_matrix_from_rotation_vector(typename Vector_<T>::value_type angle,
                                                    const Vector_<T>& axis) {
  const T s = std::sin(angle), v = 1 - std::cos(angle);
  const T ux = axis[0], uy = axis[1], uz = axis[2];
  const T k[9] = {0, -uz, uy, uz, 0, -ux, -uy, ux, 0};
  const T u[3] = {ux, uy, uz};
  Matrix_<T> r;  // the identity
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] += s * k[3 * i + j] + v * (u[i] * u[j] - (i == j ? 1 : 0));
  return r;
}
