// Speed of the 3DS models: loading the largest fixture, and one frame's evaluation
// (AnimateModel) and drawing (DrawModel, headless) of a model of 100 meshes with
// full tracks. Evaluation must allocate nothing: the benchmark counts heap
// allocations and arena bytes during the timed loop and fails if there are any.
//
//   bench_model3ds [--benchmark_filter=...]
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model3ds/model3ds.h"
#include "platform/offscreen/offscreen.h"
#include "timeline/arena.h"
#include "modelwriter/modelwriter.h"

static std::atomic<long> heapAllocations{0};  // operator new calls since start

// Counting replacements of the global allocation functions. GCC cannot see that
// the pair below matches and warns about free on memory from operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

std::vector<unsigned char> ReadFile(const char* path) {
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return bytes;
}

void EnsureArena() {
  if (arenaBlock == nullptr) ArenaInit(64000000);
}

// Winds the arena back to `mark`, zeroed again as the loader expects.
void ReleaseArena(unsigned char* mark) {
  std::memset(mark, 0, arenaCursor - mark);
  arenaCursor = mark;
}

void BM_LoadLargestFixture(benchmark::State& state) {
  EnsureArena();
  const auto bytes = ReadFile(VEX_FIXTURES_DIR "/3ds/l3mv_RubixCube/RubixCube.3ds");
  if (bytes.empty()) return state.SkipWithError("fixture missing");
  std::memcpy(stagingBuffer, bytes.data(), bytes.size());
  unsigned char* mark = arenaCursor;
  int faces = 0;
  for (auto _ : state) {
    ModelData model{};
    Load3dsImage(stagingBuffer, static_cast<int>(bytes.size()), &model);
    state.PauseTiming();
    faces = 0;
    for (int i = 0; i < model.meshCount; i++) faces += model.meshes[i]->faceCount;
    ReleaseArena(mark);
    state.ResumeTiming();
  }
  if (faces != 5508) state.SkipWithError("wrong face count");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["faces"] = faces;
}
BENCHMARK(BM_LoadLargestFixture)->Unit(benchmark::kMicrosecond);

// 100 textured boxes (24 vertices, 12 faces each), every one with 30 position,
// 30 rotation and a scale key with spline parameters, and a camera with moving
// eye, target and roll.
std::vector<unsigned char> HundredMeshModel() {
  using namespace modelwriter;
  ModelDesc d;
  d.kfEnd = 300;
  d.materials.resize(1);
  d.materials[0].name = "Box";
  for (int i = 0; i < 100; i++) {
    MeshDesc m;
    m.name = "Box" + std::to_string(i);
    const float cx = (i % 10) * 3.0f - 15, cz = (i / 10) * 3.0f - 15;
    for (int f = 0; f < 6; f++) {
      const int axis = f / 2;
      const float side = f % 2 ? 1 : -1;
      const int first = static_cast<int>(m.vertices.size() / 3);
      for (int v = 0; v < 4; v++) {
        float p[3];
        p[axis] = side;
        p[(axis + 1) % 3] = (v == 1 || v == 2) ? 1 : -1;
        p[(axis + 2) % 3] = v >= 2 ? 1 : -1;
        m.vertices.insert(m.vertices.end(), {p[0] + cx, p[1], p[2] + cz});
        m.texCoords.insert(m.texCoords.end(),
                           {(v == 1 || v == 2) ? 1.0f : 0.0f, v >= 2 ? 1.0f : 0.0f});
      }
      m.faces.insert(m.faces.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    SetMeshMaterial(&m, "Box");
    m.node = true;
    m.pivot[0] = cx;
    m.pivot[2] = cz;
    for (int k = 0; k < 30; k++) {
      KeyDesc pos;
      pos.frame = k * 10;
      pos.value[0] = cx + (k % 3);
      pos.value[2] = cz + (k % 5) * 0.5f;
      pos.tension = 0.2f;
      pos.easeFrom = k % 2 ? 0.3f : 0;
      m.positionTrack.keys.push_back(pos);
      KeyDesc rot;
      rot.frame = k * 10;
      rot.value[0] = 0.3f;
      rot.value[1] = 0.2f;
      rot.value[3] = 1;
      rot.bias = 0.1f;
      m.rotationTrack.keys.push_back(rot);
    }
    KeyDesc scale;
    scale.value[0] = scale.value[1] = scale.value[2] = 0.8f;
    m.scaleTrack.keys.push_back(scale);
    d.meshes.push_back(m);
  }
  CameraDesc c;
  c.name = "Camera01";
  c.node = true;
  for (int k = 0; k < 10; k++) {
    KeyDesc eye;
    eye.frame = k * 30;
    eye.value[0] = 10.0f * (k % 3 - 1);
    eye.value[1] = -60;
    eye.value[2] = 10;
    c.positionTrack.keys.push_back(eye);
    KeyDesc roll;
    roll.frame = k * 30;
    roll.value[0] = 5.0f * k;
    c.rollTrack.keys.push_back(roll);
  }
  KeyDesc target;
  c.targetTrack.keys.push_back(target);
  d.cameras.push_back(c);
  return Write3ds(d);
}

ModelData* HundredMeshes() {
  static ModelData model;
  if (model.meshCount == 0) {
    EnsureArena();
    const auto bytes = HundredMeshModel();
    Load3dsImage(bytes.data(), static_cast<int>(bytes.size()), &model);
  }
  return &model;
}

// Fails the benchmark if the timed loop took heap or arena memory.
struct NoAllocations {
  benchmark::State& state;
  long heap = heapAllocations.load();
  unsigned char* arena = arenaCursor;
  explicit NoAllocations(benchmark::State& s) : state(s) {}
  void Check() {
    const long taken = heapAllocations.load() - heap;
    state.counters["heap_allocs"] = static_cast<double>(taken);
    if (taken != 0 || arenaCursor != arena) state.SkipWithError("evaluation allocated memory");
  }
};

void BM_AnimateModel100Meshes(benchmark::State& state) {
  ModelData* model = HundredMeshes();
  drawModel = model;
  float frame = 0;
  NoAllocations guard(state);
  for (auto _ : state) {
    AnimateModel(frame);
    frame = frame >= 300 ? 0 : frame + 0.7f;
    benchmark::DoNotOptimize(model->meshes[99]->transform[12]);
  }
  guard.Check();
  state.counters["meshes"] = model->meshCount;
}
BENCHMARK(BM_AnimateModel100Meshes)->Unit(benchmark::kMicrosecond);

// One frame as a scene draws it, headless at 640 x 480 (OSMesa's software
// rasteriser, so the drawing cost is the CPU's). glFinish ends the frame.
void BM_AnimateAndDraw100Meshes(benchmark::State& state) {
  ModelData* model = HundredMeshes();
  if (!OffscreenOpen(640, 480)) return state.SkipWithError("no offscreen context");
  LoadModelTextures(model);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 640.0 / 480, 1, 1000);
  glMatrixMode(GL_MODELVIEW);
  float frame = 0;
  unsigned char* arena = arenaCursor;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    DrawModel(model, frame);
    glFinish();
    frame = frame >= 300 ? 0 : frame + 0.7f;
  }
  if (arenaCursor != arena) state.SkipWithError("drawing took arena memory");
  OffscreenClose();
}
BENCHMARK(BM_AnimateAndDraw100Meshes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
