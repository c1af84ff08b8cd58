// Keyframe tracks: preparation once at load time, evaluation every drawn frame.
//
// Preparation puts all neighbour-dependent work into the keys themselves (tangents
// and control quaternions), so that evaluating a segment reads only its two keys.
// Evaluation writes only the cameras' position, target and roll and the meshes'
// transforms, always from scratch, so the result depends on the time alone.
#include <cstring>

#include "model3ds/model3ds.h"

ModelData* drawModel;  // the model being drawn (DrawModel sets it)
int modelLineMode;     // 1: GL_LINES over the index lists (scene 2)

// Degrees to radians with the factor the show's cameras were tuned with; it is
// a little larger than pi / 180. The product is formed in double and rounded
// once: as a float the factor would be the float nearest pi / 180, and rolls
// such as 13.5 degrees would come out one float step off.
static const double kRollToRadians = 0.01745329270555556;

// ---------------------------------------------------------------------------
// Preparation

// Rotation keys store each rotation relative to the previous key; make them
// absolute quaternions. The axis x and y are negated to turn the file's handedness
// into the one the quaternion-to-matrix step expects.
void PrepareRotationTrack(TrackKey* keys, int n) {
  for (int i = 0; i < n; i++) {
    float* v = keys[i].value;
    v[1] = -v[1];
    v[2] = -v[2];
    AngleAxisToQuat(v);
    if (i > 0) QuatMultiply(keys[i - 1].value, v, v);
  }
}

// Incoming (tangents[0..3]) and outgoing (tangents[4..7]) control quaternions of
// the Bezier-of-slerps segment curve, from each key's tension, continuity, bias.
void PrepareRotationControls(TrackKey* keys, int n) {
  if (n < 2) return;
  for (int i = 1; i < n - 1; i++) {
    TrackKey& k = keys[i];
    const float* q = k.value;
    float qa[4], qb[4], qc[4], qd[4];
    QuatSlerp(q, keys[i - 1].value, qa, -(1 + k.bias) / 3.0f);
    QuatSlerp(q, keys[i + 1].value, qb, (1 - k.bias) / 3.0f);
    QuatSlerp(qa, qb, qc, 0.5f + 0.5f * k.continuity);
    QuatSlerp(qa, qb, qd, 0.5f - 0.5f * k.continuity);
    QuatSlerp(q, qc, k.tangents, k.tension - 1.0f);
    QuatSlerp(q, qd, k.tangents + 4, 1 - k.tension);
  }
  TrackKey& first = keys[0];
  std::memset(first.tangents, 0, 4 * sizeof(float));
  QuatSlerp(first.value, keys[1].value, first.tangents + 4,
            (1 - first.tension) * (1 + first.continuity * first.bias) / 3.0f);
  TrackKey& last = keys[n - 1];
  QuatSlerp(last.value, keys[n - 2].value, last.tangents,
            (1 - last.continuity * last.bias) * (1 - last.tension) / 3.0f);
}

// Kochanek-Bartels tangents for the four value channels. The end keys get the plain
// chord, whatever their spline parameters.
void PrepareTrackTangents(TrackKey* keys, int n) {
  if (n < 2) return;
  for (int j = 0; j < 4; j++) {
    for (int i = 1; i < n - 1; i++) {
      TrackKey& k = keys[i];
      const float p = k.value[j], prev = keys[i - 1].value[j], next = keys[i + 1].value[j];
      const float g = (1 + k.bias) * (p - prev);
      const float h = ((1 - k.bias) * (next - p) - g) * 0.5f;
      k.tangents[2 * j] = ((1 + k.continuity) * h + g) * (1 - k.tension);
      k.tangents[2 * j + 1] = ((1 - k.continuity) * h + g) * (1 - k.tension);
    }
    keys[0].tangents[2 * j] = keys[1].value[j] - keys[0].value[j];
    keys[n - 1].tangents[2 * j + 1] = keys[n - 1].value[j] - keys[n - 2].value[j];
  }
}

// ---------------------------------------------------------------------------
// Evaluation

float EaseParam(float t, float a, float b) {
  const float sum = a + b;
  if (sum == 0) return t;
  if (sum > 1) {
    a /= sum;
    b /= sum;
  }
  const float k = 1 / (2 - a - b);
  if (t < a) return (k / a) * t * t;
  // With no ease-to (b = 0) the last branch would be 0 * infinity at t = 1, a NaN
  // on every key frame; the middle line reaches exactly 1 there.
  if (t < 1 - b || b <= 0) return (2 * t - a) * k;
  const float u = 1 - t;
  return 1 - (k / b) * u * u;
}

// The segment [i, i + 1] holding `time`, or n - 1 when there is none (a single key,
// a time before the first key or after the last): the caller then takes key n - 1
// as it stands. Linear in the key count; tracks are short.
static int FindSegment(const TrackKey* keys, int n, float time) {
  int i = 0;
  while (i < n - 1) {
    if (static_cast<float>(keys[i].frame) > time) {
      i++;
    } else if (static_cast<float>(keys[i + 1].frame) >= time) {
      break;
    } else {
      i++;
    }
  }
  return i;
}

// Eased parameter of `time` in the segment starting at key a. Two keys on the same
// frame would divide by zero; the later key's value is the one in force there.
static float SegmentParam(const TrackKey& a, const TrackKey& b, float time) {
  const int span = b.frame - a.frame;
  if (span <= 0) return 1.0f;
  const float t = (time - static_cast<float>(a.frame)) / static_cast<float>(span);
  return EaseParam(t, a.easeFrom, a.easeTo);
}

int InterpolateTrack(const TrackKey* keys, int n, float time, float* out, int comps) {
  if (keys == nullptr || n <= 0) return 0;
  const int first = comps == 1 ? 0 : 1;
  const int i = FindSegment(keys, n, time);
  if (i == n - 1) {
    for (int c = 0; c < comps; c++) out[c] = keys[i].value[first + c];
    return 1;
  }
  const TrackKey& a = keys[i];
  const TrackKey& b = keys[i + 1];
  const float s = SegmentParam(a, b, time);
  const float s2 = s * s, s3 = s2 * s;
  const float h1 = 2.0f * s3 - 3.0f * s2 + 1;
  const float h2 = 1 - h1;
  const float h3 = s3 - 2 * s2 + s;
  const float h4 = s3 - s2;
  for (int c = 0; c < comps; c++) {
    const int j = first + c;
    out[c] =
        h1 * a.value[j] + h2 * b.value[j] + h3 * a.tangents[2 * j] + h4 * b.tangents[2 * j + 1];
  }
  return 1;
}

// A cubic Bezier of quaternions (de Casteljau with slerps) through A, A's outgoing
// control, B's incoming control and B.
int InterpolateRotation(const TrackKey* keys, int n, float time, float* out) {
  if (keys == nullptr || n <= 0) return 0;
  const int i = FindSegment(keys, n, time);
  if (i == n - 1) {
    std::memcpy(out, keys[i].value, 4 * sizeof(float));
    return 1;
  }
  const TrackKey& a = keys[i];
  const TrackKey& b = keys[i + 1];
  const float s = SegmentParam(a, b, time);
  float q01[4], q12[4], q23[4], q012[4], q123[4];
  QuatSlerp(a.value, a.tangents + 4, q01, s);
  QuatSlerp(a.tangents + 4, b.tangents, q12, s);
  QuatSlerp(b.tangents, b.value, q23, s);
  QuatSlerp(q01, q12, q012, s);
  QuatSlerp(q12, q23, q123, s);
  QuatSlerp(q012, q123, out, s);
  return 1;
}

// A camera without a track keeps what its camera chunk gave; the roll always comes
// from degrees (the track's, or the chunk's), so repeated frames never compound it.
void AnimateCamera(float time, int index) {
  CameraData* cam = drawModel->cameras[index];
  float rollDegrees = cam->baseRoll;
  if (const CameraTracks* trk = cam->tracks) {
    InterpolateTrack(trk->position.keys, trk->position.count, time, cam->position, 3);
    InterpolateTrack(trk->target.keys, trk->target.count, time, cam->target, 3);
    InterpolateTrack(trk->roll.keys, trk->roll.count, time, &rollDegrees, 1);
  }
  cam->roll = static_cast<float>(rollDegrees * kRollToRadians);
}

// transform = Tr(pos) * S * R * Tr(-pivot) * invMeshMatrix (as GL matrices): from
// the file's world coordinates into the mesh's local frame, about the pivot,
// rotated, scaled, placed. Only meshes with rotation keys move at all; the scale
// is the first key's, with its x and y swapped (a uniform scale is unaffected),
// which is how the show's models were built. Parent nodes are not applied.
void AnimateMesh(float time, int index) {
  MeshData* m = drawModel->meshes[index];
  MatIdentity(m->transform);
  const MeshTracks* trk = m->tracks;
  if (trk == nullptr || trk->rotation.count < 1) return;

  float pos[3];
  const bool hasPos = InterpolateTrack(trk->position.keys, trk->position.count, time, pos, 3);
  float q[4];
  float r[16];
  MatIdentity(r);
  InterpolateRotation(trk->rotation.keys, trk->rotation.count, time, q);
  QuatToMatrix(q, r);

  float* t = m->transform;
  t[12] -= m->pivot[0];
  t[13] -= m->pivot[1];
  t[14] -= m->pivot[2];
  MatMultiply(t, r, t);
  float s[16];
  MatIdentity(s);
  if (trk->scale.count >= 1) {
    const float* v = trk->scale.keys[0].value;
    s[0] = v[2];
    s[5] = v[1];
    s[10] = v[3];
  }
  MatMultiply(t, s, t);
  if (hasPos) {
    t[12] += pos[0];
    t[13] += pos[1];
    t[14] += pos[2];
  }
  MatMultiply(m->invMeshMatrix, t, t);
}

void AnimateModel(float time) {
  for (int i = 0; i < drawModel->cameraCount; i++) AnimateCamera(time, i);
  for (int i = 0; i < drawModel->meshCount; i++) AnimateMesh(time, i);
}
