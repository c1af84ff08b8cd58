// Matrix and quaternion maths shared by the reader, track preparation and
// evaluation. Matrices are 16 floats in OpenGL column order; quaternions (w, x, y, z).
// Nothing here allocates; every routine works on the caller's storage.
#include <cmath>
#include <cstring>

#include "model3ds/model3ds.h"

void MatCopy(const float* src, float* dst) { std::memmove(dst, src, 16 * sizeof(float)); }

void MatIdentity(float* m) {
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Row j of a times b, through a temporary so that out may alias either input.
void MatMultiply(const float* a, const float* b, float* out) {
  float temp[16];
  for (int j = 0; j < 4; j++) {
    for (int k = 0; k < 4; k++) {
      temp[4 * j + k] = a[4 * j] * b[k] + a[4 * j + 1] * b[4 + k] + a[4 * j + 2] * b[8 + k] +
                        a[4 * j + 3] * b[12 + k];
    }
  }
  std::memcpy(out, temp, sizeof temp);
}

// Cofactor inverse of the upper 3x3 block; the translation becomes minus the
// inverse applied to the old one. A flat or broken mesh matrix would give an
// infinite reciprocal and NaNs in every vertex; the identity keeps such a mesh
// drawn at its stored coordinates instead.
bool MatInvertAffine(float* m) {
  const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6];
  const float m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
  const float det =
      m0 * (m5 * m10 - m6 * m9) - m1 * (m4 * m10 - m6 * m8) - m2 * (m5 * m8 - m4 * m9);
  const float r = 1.0f / det;
  float inv[16];
  std::memcpy(inv, m, sizeof inv);
  inv[0] = r * (m5 * m10 - m6 * m9);
  inv[1] = r * (m9 * m2 - m10 * m1);
  inv[2] = r * (m6 * m1 - m5 * m2);
  inv[4] = r * (m6 * m8 - m10 * m4);
  inv[5] = r * (m10 * m0 - m8 * m2);
  inv[6] = r * (m4 * m2 - m6 * m0);
  inv[8] = r * (m9 * m4 - m5 * m8);
  inv[9] = r * (m8 * m1 - m9 * m0);
  inv[10] = r * (m5 * m0 - m4 * m1);
  inv[12] =
      r * (m5 * (m8 * m14 - m10 * m12) + m6 * (m9 * m12 - m8 * m13) - m4 * (m9 * m14 - m10 * m13));
  inv[13] =
      r * (m0 * (m9 * m14 - m10 * m13) + m1 * (m10 * m12 - m8 * m14) + m2 * (m8 * m13 - m9 * m12));
  inv[14] =
      r * (m1 * (m4 * m14 - m6 * m12) + m2 * (m5 * m12 - m4 * m13) - m0 * (m5 * m14 - m6 * m13));
  for (float v : inv) {
    if (!std::isfinite(v)) {
      MatIdentity(m);
      return false;
    }
  }
  std::memcpy(m, inv, sizeof inv);
  return true;
}

void QuatToMatrix(const float* q, float* m) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  const float x2 = 2 * x, y2 = 2 * y, z2 = 2 * z;
  const float wx = w * x2, wy = w * y2, wz = w * z2;
  const float xx = x * x2, xy = x * y2, xz = x * z2;
  const float yy = y * y2, yz = y * z2, zz = z * z2;
  m[0] = 1 - (yy + zz);
  m[1] = xy - wz;
  m[2] = -(xz + wy);
  m[4] = xy + wz;
  m[5] = 1 - (xx + zz);
  m[6] = wx - yz;
  m[8] = wy - xz;
  m[9] = -(yz + wx);
  m[10] = 1 - (xx + yy);
}

void AngleAxisToQuat(float* k) {
  const float s = std::sin(k[0] * 0.5f);
  k[0] = std::cos(k[0] * 0.5f);
  k[1] *= s;
  k[2] *= s;
  k[3] *= s;
}

void QuatMultiply(const float* a, const float* b, float* out) {
  float r[4];
  r[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  r[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  r[2] = a[0] * b[2] + a[2] * b[0] + a[3] * b[1] - a[1] * b[3];
  r[3] = a[0] * b[3] + a[3] * b[0] + a[1] * b[2] - a[2] * b[1];
  std::memcpy(out, r, sizeof r);
}

// Spherical interpolation along the shorter arc; nearly equal rotations fall back
// to the linear blend, which also keeps sin(theta) away from zero. The result is
// not renormalised. Track preparation extrapolates with t outside 0..1.
void QuatSlerp(const float* p, const float* q, float* out, float t) {
  float d = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
  float sign = 1.0f;
  if (d < 0) {
    d = -d;
    sign = -1.0f;
  }
  float k0, k1;
  if (1 - d > 0.00001f) {
    const float theta = static_cast<float>(M_PI / 2) - std::atan2(d, std::sqrt(1 - d * d));
    const float sinTheta = std::sin(theta);
    k0 = std::sin((1 - t) * theta) / sinTheta;
    k1 = sign * std::sin(t * theta) / sinTheta;
  } else {
    k0 = 1 - t;
    k1 = sign * t;
  }
  float r[4];
  for (int i = 0; i < 4; i++) r[i] = k0 * p[i] + k1 * q[i];
  std::memcpy(out, r, sizeof r);
}
