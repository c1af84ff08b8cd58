// Track preparation and evaluation: segment search, easing, tangents, rotation
// tracks, and the mesh transform and camera built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model3ds/model3ds.h"

namespace {

TrackKey PosKey(int frame, float x, float y = 0, float z = 0) {
  TrackKey k{};
  k.frame = frame;
  k.value[1] = x;
  k.value[2] = y;
  k.value[3] = z;
  return k;
}

float EvalX(std::vector<TrackKey>& keys, float time) {
  float out[3] = {-99, -99, -99};
  EXPECT_EQ(1, InterpolateTrack(keys.data(), static_cast<int>(keys.size()), time, out, 3));
  return out[0];
}

// --- segment search -------------------------------------------------------

struct SearchCase {
  const char* name;
  float time;
  float want;  // x of the result on the track 10@0, 20@10, 40@20 (linear segments)
};

class SegmentSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(SegmentSearch, PicksTheSegmentOrTheLastKey) {
  std::vector<TrackKey> keys = {PosKey(0, 10), PosKey(10, 20), PosKey(20, 40)};
  // Chord tangents everywhere keep the segments straight.
  for (int j = 0; j < 4; j++) {
    keys[0].tangents[2 * j] = keys[1].value[j] - keys[0].value[j];
    keys[1].tangents[2 * j + 1] = keys[1].value[j] - keys[0].value[j];
    keys[1].tangents[2 * j] = keys[2].value[j] - keys[1].value[j];
    keys[2].tangents[2 * j + 1] = keys[2].value[j] - keys[1].value[j];
  }
  EXPECT_NEAR(GetParam().want, EvalX(keys, GetParam().time), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Tracks, SegmentSearch,
                         testing::Values(
                             // Before the first key and after the last, the last key's value.
                             SearchCase{"BeforeFirstKeyGivesLastValue", -5, 40},
                             SearchCase{"AfterLastKeyGivesLastValue", 25, 40},
                             SearchCase{"OnFirstKeyGivesFirstValue", 0, 10},
                             // A key other than the first ends the segment before it (t = 1).
                             SearchCase{"OnMiddleKeyGivesItsValue", 10, 20},
                             SearchCase{"OnLastKeyGivesItsValue", 20, 40},
                             SearchCase{"InsideFirstSegment", 5, 15},
                             SearchCase{"InsideSecondSegment", 15, 30}),
                         [](const testing::TestParamInfo<SearchCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Tracks, EmptyTrackLeavesTheOutputAndSaysSo) {
  float out[3] = {7, 8, 9};
  EXPECT_EQ(0, InterpolateTrack(nullptr, 0, 3, out, 3));
  EXPECT_EQ(7, out[0]);
  float q[4] = {5, 5, 5, 5};
  EXPECT_EQ(0, InterpolateRotation(nullptr, 0, 3, q));
  EXPECT_EQ(5, q[0]);
}

TEST(Tracks, SingleKeyGivesItsValueAtAnyTime) {
  std::vector<TrackKey> keys = {PosKey(5, 3, 4, 5)};
  float out[3];
  InterpolateTrack(keys.data(), 1, 100, out, 3);
  EXPECT_EQ(3, out[0]);
  EXPECT_EQ(5, out[2]);
  TrackKey roll{};
  roll.value[0] = 90;
  float r;
  InterpolateTrack(&roll, 1, 0, &r, 1);
  EXPECT_EQ(90, r);
}

// Two keys on one frame would divide zero by zero.
TEST(Tracks, KeysOnTheSameFrameGiveTheLaterValueNotNaN) {
  std::vector<TrackKey> keys = {PosKey(4, 1), PosKey(4, 2), PosKey(8, 3)};
  PrepareTrackTangents(keys.data(), 3);
  EXPECT_FLOAT_EQ(2, EvalX(keys, 4));
}

// --- easing ----------------------------------------------------------------

struct EaseCase {
  const char* name;
  float t, easeFrom, easeTo, want;
};

class Ease : public testing::TestWithParam<EaseCase> {};

TEST_P(Ease, GivesTheEasedParameter) {
  const EaseCase& c = GetParam();
  const float got = EaseParam(c.t, c.easeFrom, c.easeTo);
  EXPECT_FALSE(std::isnan(got));
  EXPECT_NEAR(c.want, got, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, Ease,
    testing::Values(EaseCase{"NoEaseIsLinear", 0.3f, 0, 0, 0.3f},
                    EaseCase{"NegativeZeroSumIsLinear", 0.3f, -0.0f, 0, 0.3f},
                    // k = 1: 2t^2 below one half, symmetric above.
                    EaseCase{"HalfAndHalfIsQuadraticBelow", 0.25f, 0.5f, 0.5f, 0.125f},
                    EaseCase{"HalfAndHalfIsQuadraticAbove", 0.75f, 0.5f, 0.5f, 0.875f},
                    // Sums above 1 are scaled down to 1: 2 and 2 behave as 0.5 and 0.5.
                    EaseCase{"LargeValuesAreNormalised", 0.25f, 2, 2, 0.125f},
                    EaseCase{"EaseFromOnlyEndsAtOne", 1, 0.5f, 0, 1},
                    // An ease-to of zero must not turn the key frame into a NaN.
                    EaseCase{"NoEaseToAtTheEndIsOne", 1, 0.3f, 0, 1},
                    EaseCase{"EaseToOnlyEndsAtOne", 1, 0, 0.5f, 1},
                    EaseCase{"EaseToOnlyStartsAtZero", 0, 0, 0.5f, 0}),
    [](const testing::TestParamInfo<EaseCase>& info) { return std::string(info.param.name); });

TEST(Tracks, EaseComesFromTheSegmentsFirstKey) {
  std::vector<TrackKey> keys = {PosKey(0, 0), PosKey(10, 10)};
  keys[0].easeFrom = 0.5f;
  keys[0].easeTo = 0.5f;
  keys[1].easeFrom = 0;  // ignored
  PrepareTrackTangents(keys.data(), 2);
  // s = 2 * 0.25^2 = 0.125; the chord-tangent Hermite is linear in s.
  EXPECT_NEAR(1.25f, EvalX(keys, 2.5f), 1e-5f);
}

// --- tangents --------------------------------------------------------------

TEST(Tracks, TangentsAreKochanekBartels) {
  std::vector<TrackKey> keys = {PosKey(0, 0), PosKey(10, 4), PosKey(20, 12), PosKey(30, 12)};
  keys[2].tension = 1;     // no tangent at all
  keys[3].tension = 0.5f;  // end keys: the chord, whatever their parameters
  PrepareTrackTangents(keys.data(), 4);
  EXPECT_FLOAT_EQ(4, keys[0].tangents[2]);  // outgoing of key 0, channel x (value[1])
  // Catmull-Rom in the middle: (p(i+1) - p(i-1)) / 2 both ways.
  EXPECT_FLOAT_EQ(6, keys[1].tangents[2]);
  EXPECT_FLOAT_EQ(6, keys[1].tangents[3]);
  EXPECT_FLOAT_EQ(0, keys[2].tangents[2]);
  EXPECT_FLOAT_EQ(0, keys[2].tangents[3]);
  EXPECT_FLOAT_EQ(0, keys[3].tangents[3]);  // incoming of the last key: 12 - 12
}

TEST(Tracks, ContinuityAndBiasSplitTheTangents) {
  std::vector<TrackKey> keys = {PosKey(0, 0), PosKey(10, 2), PosKey(20, 10)};
  keys[1].continuity = 0.5f;
  keys[1].bias = 0.5f;
  PrepareTrackTangents(keys.data(), 3);
  // outgoing = (1+b)(1-c)/2 * 2 + (1-b)(1+c)/2 * 8 = 0.75 + 3 ; incoming = 2.25 + 1
  EXPECT_FLOAT_EQ(3.75f, keys[1].tangents[2]);
  EXPECT_FLOAT_EQ(3.25f, keys[1].tangents[3]);
}

TEST(Tracks, TwoKeysWithoutParametersMakeAStraightLine) {
  std::vector<TrackKey> keys = {PosKey(0, 2, 4, 6), PosKey(8, 10, 0, 6)};
  PrepareTrackTangents(keys.data(), 2);
  for (float time : {1.0f, 3.0f, 6.5f}) {
    float out[3];
    InterpolateTrack(keys.data(), 2, time, out, 3);
    const float s = time / 8;
    EXPECT_NEAR(2 + 8 * s, out[0], 1e-5f);
    EXPECT_NEAR(4 - 4 * s, out[1], 1e-5f);
    EXPECT_NEAR(6, out[2], 1e-5f);
  }
}

// --- rotation tracks -------------------------------------------------------

TrackKey RotKey(int frame, float angle, float x, float y, float z) {
  TrackKey k{};
  k.frame = frame;
  k.value[0] = angle;
  k.value[1] = x;
  k.value[2] = y;
  k.value[3] = z;
  return k;
}

TEST(Tracks, OneRotationKeyBecomesItsQuaternionWithXAndYNegated) {
  TrackKey k = RotKey(0, static_cast<float>(M_PI / 2), 1, 1, 1);
  PrepareRotationTrack(&k, 1);
  PrepareRotationControls(&k, 1);
  const float s = std::sqrt(0.5f);
  EXPECT_NEAR(s, k.value[0], 1e-6f);
  EXPECT_NEAR(-s, k.value[1], 1e-6f);
  EXPECT_NEAR(-s, k.value[2], 1e-6f);
  EXPECT_NEAR(s, k.value[3], 1e-6f);
  for (float t : k.tangents) EXPECT_EQ(0, t);  // no control points
}

TEST(Tracks, ZeroAngleKeysStayAtTheIdentity) {
  std::vector<TrackKey> keys = {RotKey(0, 0, 0, 0, 1), RotKey(10, 0, 1, 0, 0),
                                RotKey(20, 0, 0, 1, 0)};
  PrepareRotationTrack(keys.data(), 3);
  PrepareRotationControls(keys.data(), 3);
  for (float time : {0.0f, 5.0f, 15.0f, 20.0f}) {
    float q[4];
    InterpolateRotation(keys.data(), 3, time, q);
    EXPECT_NEAR(1, q[0], 1e-6f);
    EXPECT_NEAR(0, std::fabs(q[1]) + std::fabs(q[2]) + std::fabs(q[3]), 1e-6f);
  }
}

// Keys are relative: two quarter turns about z make a half turn at the second key,
// and a smooth track passes a quarter turn halfway.
TEST(Tracks, RotationKeysAccumulateAndInterpolate) {
  const float quarter = static_cast<float>(M_PI / 2);
  std::vector<TrackKey> keys = {RotKey(0, quarter, 0, 0, 1), RotKey(10, quarter, 0, 0, 1)};
  PrepareRotationTrack(keys.data(), 2);
  PrepareRotationControls(keys.data(), 2);
  EXPECT_NEAR(0, keys[1].value[0], 1e-6f);  // cos(180 / 2)
  EXPECT_NEAR(1, keys[1].value[3], 1e-6f);
  float q[4];
  InterpolateRotation(keys.data(), 2, 5, q);
  const float angle = 2 * std::atan2(q[3], q[0]);
  EXPECT_NEAR(3 * quarter / 2, angle, 1e-4f);  // from 90 to 180 degrees: 135 halfway
}

// Three quarter turns about z at even spacing: every control quaternion lies on the
// same arc a third of a step from its key, so the curve turns at a constant rate,
// through the middle key and at every fraction of a frame.
TEST(Tracks, EvenRotationKeysTurnAtAConstantRate) {
  const float quarter = static_cast<float>(M_PI / 2);
  std::vector<TrackKey> keys = {RotKey(0, quarter, 0, 0, 1), RotKey(10, quarter, 0, 0, 1),
                                RotKey(20, quarter, 0, 0, 1), RotKey(30, quarter, 0, 0, 1)};
  PrepareRotationTrack(keys.data(), 4);
  PrepareRotationControls(keys.data(), 4);
  for (float time : {0.0f, 2.5f, 5.0f, 10.0f, 12.5f, 17.0f, 25.0f, 29.0f}) {
    float q[4];
    InterpolateRotation(keys.data(), 4, time, q);
    float angle = 2 * std::atan2(q[3], q[0]);
    if (angle < 0) angle += 2 * static_cast<float>(M_PI);
    EXPECT_NEAR(quarter * (1 + time / 10), angle, 1e-4f) << "frame " << time;
    EXPECT_NEAR(1, std::sqrt(q[0] * q[0] + q[3] * q[3]), 1e-5f);
  }
}

// --- mesh transforms and cameras -------------------------------------------

struct Model1 {
  ModelData model{};
  MeshData mesh{};
  MeshTracks tracks{};
  CameraData camera{};
  CameraTracks cameraTracks{};
  std::vector<TrackKey> pos, rot, scale, cpos, ctarget, croll;
  Model1() {
    model.meshes[0] = &mesh;
    model.meshCount = 1;
    model.cameras[0] = &camera;
    model.cameraCount = 1;
    MatIdentity(mesh.invMeshMatrix);
    drawModel = &model;
  }
  void Bind() {
    tracks.position = Track{pos.data(), static_cast<int>(pos.size())};
    tracks.rotation = Track{rot.data(), static_cast<int>(rot.size())};
    tracks.scale = Track{scale.data(), static_cast<int>(scale.size())};
    PrepareTrackTangents(pos.data(), static_cast<int>(pos.size()));
    PrepareRotationTrack(rot.data(), static_cast<int>(rot.size()));
    PrepareRotationControls(rot.data(), static_cast<int>(rot.size()));
    mesh.tracks = &tracks;
  }
};

void Apply(const float* m, const float* p, float* out) {
  for (int r = 0; r < 3; r++) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

TEST(Tracks, MeshWithoutRotationKeysIsNotMoved) {
  Model1 m;
  m.pos = {PosKey(0, 5, 5, 5)};
  m.scale = {PosKey(0, 2, 2, 2)};
  m.Bind();
  AnimateMesh(0, 0);
  for (int i = 0; i < 16; i++) EXPECT_EQ(i % 5 == 0 ? 1 : 0, m.mesh.transform[i]);
  m.mesh.tracks = nullptr;  // and a mesh without any node
  AnimateMesh(0, 0);
  EXPECT_EQ(1, m.mesh.transform[0]);
}

// transform = Tr(pos) * S * R * Tr(-pivot) * invMeshMatrix, with the scale's x and
// y exchanged (only the first scale key counts).
TEST(Tracks, MeshTransformOrderAndTheScaleQuirk) {
  Model1 m;
  m.pos = {PosKey(0, 10, 20, 30)};
  // 90 degrees about z as the file stores it: the negated axis x and y leave z.
  m.rot = {RotKey(0, static_cast<float>(M_PI / 2), 0, 0, 1)};
  m.scale = {PosKey(0, 2, 3, 4), PosKey(10, 100, 100, 100)};
  m.Bind();
  m.mesh.pivot[0] = 1;
  m.mesh.invMeshMatrix[12] = -1;  // the mesh's own frame sits at x = 1
  AnimateMesh(5, 0);
  const float p[3] = {3, 0, 0};  // world: local x = 2, minus pivot: 1
  float q[3];
  Apply(m.mesh.transform, p, q);
  // (1, 0, 0) rotated by the routine's matrix: (0, -1, 0) ; scaled by S = (3, 2, 4)
  // (x and y swapped) : (0, -2, 0) ; moved: (10, 18, 30).
  EXPECT_NEAR(10, q[0], 1e-5f);
  EXPECT_NEAR(18, q[1], 1e-5f);
  EXPECT_NEAR(30, q[2], 1e-5f);
}

TEST(Tracks, RotationWithoutScaleKeysUsesNoScale) {
  Model1 m;
  m.rot = {RotKey(0, 0, 0, 0, 1)};
  m.Bind();
  AnimateMesh(0, 0);
  EXPECT_FLOAT_EQ(1, m.mesh.transform[0]);
  EXPECT_FLOAT_EQ(1, m.mesh.transform[10]);
}

TEST(Tracks, CameraRollIsConvertedWithTheShowsFactorAndNeverCompounds) {
  // The product is the float nearest the double one. 13.5 and -719 are rolls
  // where a float factor (which rounds to the float nearest pi / 180) lands one
  // step off.
  for (float degrees : {90.0f, 13.5f, -719.0f}) {
    SCOPED_TRACE(degrees);
    Model1 m;
    TrackKey roll{};
    roll.value[0] = degrees;
    m.croll = {roll};
    m.cameraTracks.roll = Track{m.croll.data(), 1};
    m.camera.tracks = &m.cameraTracks;
    AnimateCamera(0, 0);
    AnimateCamera(0, 0);
    EXPECT_EQ(static_cast<float>(degrees * 0.01745329270555556), m.camera.roll);
    if (degrees == 90) {
      EXPECT_NEAR(1.5707963435, m.camera.roll, 1e-7);
    }
  }
}

// A camera without tracks (or with some missing) keeps what its camera chunk gave.
TEST(Tracks, CameraWithMissingTracksKeepsItsOwnValues) {
  Model1 m;
  m.camera.position[0] = 3;
  m.camera.target[1] = 4;
  m.camera.baseRoll = 45;
  AnimateModel(12);
  EXPECT_EQ(3, m.camera.position[0]);
  EXPECT_EQ(4, m.camera.target[1]);
  EXPECT_FLOAT_EQ(45 * 0.01745329270555556f, m.camera.roll);
  m.cpos = {PosKey(0, 7, 7, 7)};
  m.cameraTracks.position = Track{m.cpos.data(), 1};
  m.camera.tracks = &m.cameraTracks;
  AnimateModel(12);
  EXPECT_EQ(7, m.camera.position[0]);
  EXPECT_EQ(4, m.camera.target[1]);
  EXPECT_FLOAT_EQ(45 * 0.01745329270555556f, m.camera.roll);
}

}  // namespace
