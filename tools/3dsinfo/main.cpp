// 3dsinfo: reads a 3DS file through the show's own reader and prints what it holds
// as JSON, keyed by the model records' field names. With --at FRAME it also
// evaluates the model at that frame (cameras' position, target, roll; meshes'
// transforms), as DrawModel would before drawing.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model3ds/model3ds.h"
#include "packaging/program.h"
#include "timeline/arena.h"

static const char kUsage[] = "usage: 3dsinfo FILE.3ds [--at FRAME]\n";

static ModelData model;  // static: records start all zero, as the scenes' do

// ---------------------------------------------------------------------------
// JSON output

static void PrintString(const char* s) {
  std::putchar('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++) {
    if (*p == '"' || *p == '\\')
      std::printf("\\%c", *p);
    else if (*p < 0x20 || *p >= 0x7F)
      std::printf("\\u%04x", *p);  // names are bytes; shown as Latin-1
    else
      std::putchar(*p);
  }
  std::putchar('"');
}

// JSON has no NaN or infinity: such values (possible in damaged files) print null.
static void PrintFloat(float v) {
  if (std::isfinite(v))
    std::printf("%.9g", v);
  else
    std::printf("null");
}

// Prints n values as one JSON array, with ", " between them and nothing after the last.
static void PrintFloats(const float* v, int n) {
  std::putchar('[');
  for (int i = 0; i < n; i++) {
    if (i) std::printf(", ");
    PrintFloat(v[i]);
  }
  std::putchar(']');
}

// Writes the ", " separator unless first is set, so the first key of each object must pass true:
// Key("name", true) then Key("vertexCount") gives "name": ..., "vertexCount": .
static void Key(const char* name, bool first = false) {
  std::printf("%s\"%s\": ", first ? "" : ", ", name);
}

static const char* MaterialName(const MaterialData* m) { return m ? m->name : ""; }

static void PrintMesh(const MeshData* m, bool evaluated) {
  std::printf("    {");
  Key("name", true);
  PrintString(m->name);
  Key("vertexCount");
  std::printf("%d", m->vertexCount);
  Key("faceCount");
  std::printf("%d", m->faceCount);
  Key("texCoords");
  std::printf(m->texCoords ? "true" : "false");
  Key("material");
  // With this flag set, faceMaterials is read for faceCount entries, one per face, and the single
  // material field is ignored.
  if (m->flags & kPerFaceMaterials) {
    // The per-face table, by face: the material's name, or null for a face in no group.
    std::printf("{\"perFace\": [");
    for (int f = 0; f < m->faceCount; f++) {
      if (f) std::printf(", ");
      if (m->faceMaterials[f])
        PrintString(m->faceMaterials[f]->name);
      else
        std::printf("null");
    }
    std::printf("]}");
  } else if (m->material) {
    PrintString(MaterialName(m->material));
  } else {
    std::printf("null");
  }
  Key("nodeId");
  std::printf("%d", m->nodeId);
  Key("pivot");
  PrintFloats(m->pivot, 3);
  // A mesh without tracks prints 0 for all three key counts.
  const MeshTracks* t = m->tracks;
  Key("positionKeys");
  std::printf("%d", t ? t->position.count : 0);
  Key("rotationKeys");
  std::printf("%d", t ? t->rotation.count : 0);
  Key("scaleKeys");
  std::printf("%d", t ? t->scale.count : 0);
  // The transform is printed only after AnimateModel has filled it.
  if (evaluated) {
    Key("transform");
    PrintFloats(m->transform, 16);
  }
  std::printf("}");
}

// position, target and roll are the values saved from the file before evaluation, because
// AnimateModel overwrites the camera's own fields; those overwritten fields are printed in the
// "evaluated" block.
static void PrintCamera(const CameraData* c, const float* position, const float* target, float roll,
                        bool evaluated) {
  std::printf("    {");
  Key("name", true);
  PrintString(c->name);
  Key("position");
  PrintFloats(position, 3);
  Key("target");
  PrintFloats(target, 3);
  Key("roll");
  PrintFloat(roll);
  Key("lens");
  PrintFloat(c->lens);
  Key("nodeId");
  std::printf("%d", c->nodeId);
  const CameraTracks* t = c->tracks;
  Key("positionKeys");
  std::printf("%d", t ? t->position.count : 0);
  Key("targetKeys");
  std::printf("%d", t ? t->target.count : 0);
  Key("rollKeys");
  std::printf("%d", t ? t->roll.count : 0);
  if (evaluated) {
    // roll in radians, as the view uses it
    std::printf(", \"evaluated\": {");
    Key("position", true);
    PrintFloats(c->position, 3);
    Key("target");
    PrintFloats(c->target, 3);
    Key("roll");
    PrintFloat(c->roll);
    std::printf("}");
  }
  std::printf("}");
}

static void PrintLight(const LightData* l) {
  std::printf("    {");
  Key("name", true);
  PrintString(l->name);
  Key("position");
  PrintFloats(l->position, 3);
  Key("target");
  PrintFloats(l->target, 3);
  Key("spotAngle");
  PrintFloat(l->spotAngle);
  Key("nodeId");
  std::printf("%d", l->nodeId);
  std::printf("}");
}

static void PrintMaterial(const MaterialData* m) {
  std::printf("    {");
  Key("name", true);
  PrintString(m->name);
  Key("mapName");
  PrintString(m->mapName);
  Key("colour");
  PrintFloats(m->colour, 4);
  std::printf("}");
}

template <typename F>
static void PrintList(const char* name, int count, F each) {
  // Each list opens with ",\n" because something always precedes it (kfEnd at least). An empty
  // list prints [] on the key's line, and a list of two prints each element on its own line.
  std::printf(",\n  \"%s\": [%s", name, count ? "\n" : "");
  for (int i = 0; i < count; i++) {
    each(i);
    // After the last element, "\n  " puts the closing bracket at the key's indentation.
    std::printf(i + 1 < count ? ",\n" : "\n  ");
  }
  std::printf("]");
}

// ---------------------------------------------------------------------------

// Reads the file into the staging buffer, as the archive extraction would.
static int LoadIntoStaging(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", ProgramName(), path, std::strerror(errno));
    std::exit(1);
  }
  // Reads at most kStagingBufferSize bytes, so a file of exactly that size is still accepted.
  const size_t size = std::fread(stagingBuffer, 1, kStagingBufferSize, f);
  // Only when the buffer filled up is one more byte probed; EOF there means the file fit exactly.
  const bool tooLarge = size == static_cast<size_t>(kStagingBufferSize) && std::fgetc(f) != EOF;
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "%s: cannot read %s\n", ProgramName(), path);
    std::exit(1);
  }
  if (tooLarge) {
    std::fprintf(stderr, "%s: %s: larger than %d bytes\n", ProgramName(), path, kStagingBufferSize);
    std::exit(1);
  }
  // A 3DS file starts with the main chunk (or a project/material library chunk).
  const unsigned id = size >= 6 ? stagingBuffer[0] | stagingBuffer[1] << 8 : 0;
  if (id != 0x4D4D && id != 0xC23D && id != 0x3DAA) {
    std::fprintf(stderr, "%s: %s: not a 3DS file\n", ProgramName(), path);
    std::exit(1);
  }
  return static_cast<int>(size);
}

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool evaluate = false;
  float frame = 0;
  AnswerStandardOptions(argc, argv, kUsage);
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--at") == 0) {
      if (i + 1 >= argc) UsageError("--at needs a frame");
      char* end = nullptr;
      // The whole argument must parse: "12.5" is accepted, while "12x" stops with *end at 'x' and
      // an empty string leaves end at argv[i].
      frame = std::strtof(argv[++i], &end);
      if (end == argv[i] || *end != 0) UsageError("bad frame \"%s\"", argv[i]);
      evaluate = true;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      UsageError(argv[i][0] == '-' ? "unknown option %s" : "one file too many: %s", argv[i]);
    }
  }
  if (!path) UsageError(nullptr);
  // ArenaInit also obtains the staging buffer, so it has to run before LoadIntoStaging writes into
  // it.
  ArenaInit(64000000);
  const int size = LoadIntoStaging(path);
  Load3dsImage(stagingBuffer, size, &model);

  // The loaded values first: evaluation overwrites the cameras' fields.
  float position[kMaxCameras][3], target[kMaxCameras][3], roll[kMaxCameras];
  // The copies are indexed by camera and sized kMaxCameras, so they hold the file's values for up
  // to that many cameras.
  for (int i = 0; i < model.cameraCount; i++) {
    std::memcpy(position[i], model.cameras[i]->position, sizeof position[i]);
    std::memcpy(target[i], model.cameras[i]->target, sizeof target[i]);
    roll[i] = model.cameras[i]->roll;
  }
  if (evaluate) {
    // AnimateModel takes only the frame, so drawModel is pointed at this model just before the
    // call.
    drawModel = &model;
    AnimateModel(frame);
  }

  // The output order is kfStart, kfEnd, "at" when evaluating, then the meshes, materials, cameras
  // and lights lists. Each list supplies its own leading comma.
  std::printf("{\n  \"kfStart\": %d,\n  \"kfEnd\": %d", model.kfStart, model.kfEnd);
  if (evaluate) {
    std::printf(",\n  \"at\": ");
    PrintFloat(frame);
  }
  PrintList("meshes", model.meshCount, [&](int i) { PrintMesh(model.meshes[i], evaluate); });
  PrintList("materials", model.materialCount, [&](int i) { PrintMaterial(model.materials[i]); });
  PrintList("cameras", model.cameraCount, [&](int i) {
    PrintCamera(model.cameras[i], position[i], target[i], roll[i], evaluate);
  });
  PrintList("lights", model.lightCount, [&](int i) { PrintLight(model.lights[i]); });
  // Closes the top-level object opened at the kfStart line.
  std::printf("\n}\n");
  return 0;
}
