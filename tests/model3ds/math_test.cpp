// Matrix and quaternion maths: the known answers the reader and evaluation rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "model3ds/model3ds.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void ExpectMatNear(const float* want, const float* got, float tol = 1e-5f) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(want[i], got[i], tol) << "element " << i;
}

// Applies a GL column-order matrix to a point.
void Apply(const float* m, const float* p, float* out) {
  for (int r = 0; r < 3; r++) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

TEST(ModelMath, MultiplyByIdentityEitherSideKeepsTheMatrixEvenWhenOutAliases) {
  const float a[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 11, 12, 13, 1};
  float m[16];
  MatCopy(a, m);
  MatMultiply(m, kIdentity, m);
  ExpectMatNear(a, m);
  MatMultiply(kIdentity, m, m);
  ExpectMatNear(a, m);
}

TEST(ModelMath, MultiplyAppliesTheFirstMatrixFirst) {
  float translate[16], scale[16], out[16];
  MatIdentity(translate);
  translate[12] = 1;  // x + 1
  MatIdentity(scale);
  scale[0] = 2;  // x * 2
  MatMultiply(translate, scale, out);
  const float p[3] = {1, 0, 0};
  float q[3];
  Apply(out, p, q);
  EXPECT_FLOAT_EQ(4, q[0]);  // (1 + 1) * 2, not 1 * 2 + 1
}

TEST(ModelMath, InvertAffineUndoesTranslationAndRotation) {
  float m[16];
  MatIdentity(m);
  m[12] = 1, m[13] = 2, m[14] = 3;
  m[15] = 7;  // elements 3, 7, 11, 15 are kept as they are
  ASSERT_TRUE(MatInvertAffine(m));
  EXPECT_FLOAT_EQ(-1, m[12]);
  EXPECT_FLOAT_EQ(-2, m[13]);
  EXPECT_FLOAT_EQ(-3, m[14]);
  EXPECT_FLOAT_EQ(7, m[15]);

  // A rotation about z by 90 degrees, scaled by 2, moved: the inverse brings every
  // point back.
  const float a[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, -1, 3, 1};
  float inv[16];
  MatCopy(a, inv);
  ASSERT_TRUE(MatInvertAffine(inv));
  const float p[3] = {0.5f, -3, 9};
  float q[3], back[3];
  Apply(a, p, q);
  Apply(inv, q, back);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], back[i], 1e-5f);
}

// A flat mesh matrix would put infinities and NaNs into every vertex.
TEST(ModelMath, InvertAffineOfASingularMatrixGivesTheIdentity) {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, 5, 6, 1};  // z axis zero
  EXPECT_FALSE(MatInvertAffine(m));
  ExpectMatNear(kIdentity, m, 0);
}

TEST(ModelMath, AngleAxisHalvesTheAngleAndDoesNotNormaliseTheAxis) {
  float k[4] = {static_cast<float>(M_PI), 0, 0, 1};
  AngleAxisToQuat(k);
  EXPECT_NEAR(0, k[0], 1e-6f);
  EXPECT_FLOAT_EQ(1, k[3]);
  float l[4] = {static_cast<float>(M_PI), 0, 0, 2};
  AngleAxisToQuat(l);
  EXPECT_FLOAT_EQ(2, l[3]);
}

TEST(ModelMath, QuatMultiplyIsTheHamiltonProduct) {
  const float i[4] = {0, 1, 0, 0}, j[4] = {0, 0, 1, 0};
  float k[4];
  QuatMultiply(i, j, k);  // i * j = k
  EXPECT_FLOAT_EQ(0, k[0]);
  EXPECT_FLOAT_EQ(1, k[3]);
  QuatMultiply(j, i, k);  // j * i = -k
  EXPECT_FLOAT_EQ(-1, k[3]);
}

TEST(ModelMath, QuatToMatrixWritesOnlyTheRotationElements) {
  // 90 degrees about z as the routine builds it; the other seven elements stay.
  const float s = std::sqrt(0.5f);
  const float q[4] = {s, 0, 0, s};
  float m[16];
  for (float& v : m) v = 9;
  QuatToMatrix(q, m);
  const float want[16] = {0, -1, 0, 9, 1, 0, 0, 9, 0, 0, 1, 9, 9, 9, 9, 9};
  ExpectMatNear(want, m);
}

struct SlerpCase {
  const char* name;
  float p[4], q[4];
  float t;
  float want[4];
};

class Slerp : public testing::TestWithParam<SlerpCase> {};

TEST_P(Slerp, GivesTheExpectedQuaternion) {
  const SlerpCase& c = GetParam();
  float out[4];
  QuatSlerp(c.p, c.q, out, c.t);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(c.want[i], out[i], 1e-5f) << i;
}

const float kHalf = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(
    ModelMath, Slerp,
    testing::Values(
        // q and -q are one rotation: the sign flip makes them equal, the linear
        // branch applies, and the result is p itself.
        SlerpCase{"OppositeSignsGiveP",
                  {0, 0, kHalf, kHalf},
                  {0, 0, -kHalf, -kHalf},
                  0.5f,
                  {0, 0, kHalf, kHalf}},
        // Halfway between identity and 90 degrees about z is 45 degrees about z.
        SlerpCase{"HalfwayAlongTheArc",
                  {1, 0, 0, 0},
                  {kHalf, 0, 0, kHalf},
                  0.5f,
                  {0.9238795f, 0, 0, 0.3826834f}},
        SlerpCase{"EndsAreTheInputs", {1, 0, 0, 0}, {kHalf, 0, 0, kHalf}, 1, {kHalf, 0, 0, kHalf}},
        // Preparation extrapolates beyond the ends.
        SlerpCase{"NegativeTExtrapolates",
                  {1, 0, 0, 0},
                  {kHalf, 0, 0, kHalf},
                  -1,
                  {kHalf, 0, 0, -kHalf}}),
    [](const testing::TestParamInfo<SlerpCase>& info) { return std::string(info.param.name); });

}  // namespace
