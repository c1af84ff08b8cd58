// The text format's statement table: each statement is accepted only inside the
// objects it belongs to, takes trailing words only where the format has optional
// parts, and a refused line is named with its number and the reason. The valid
// model exercises every statement once.
#include <gtest/gtest.h>

#include <string>

#include "modelwriter/modelwriter.h"

namespace {

using modelwriter::ModelDesc;
using modelwriter::ParseModelText;

TEST(ModelText, EveryStatementInItsPlace) {
  const char* text =
      "segment 0 20\n"
      "material Red\n colour 255 0 0\n map a.tga\n bump b.tga\n"
      "mesh M\n vertex 0 0 0 0 0\n vertex 1 0 0 1 0\n vertex 0 1 0 0 1\n face 0 1 2 Red\n"
      " meshmaterial Red\n matrix 1 0 0 0 1 0 0 0 1 0 0 0\n node 3 1\n pivot 1 2 3\n"
      " poskey 0 1 2 3 tension=1 continuity=2 bias=3 easeto=0.5 easefrom=0.2\n"
      " scalekey 0 1 1 1\n rotkey 0 90 0 0 1\n"
      "camera C\n position 0 0 10\n target 0 0 0\n roll 5\n lens 35\n node 4\n targetnode 5\n"
      " poskey 0 0 0 10\n targetkey 0 0 0 0\n rollkey 0 90\n"
      "light L\n position 1 2 3\n spot 0 0 0 10 20\n";
  ModelDesc model;
  std::string error;
  ASSERT_TRUE(ParseModelText(text, &model, &error)) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].nodeId, 3);
  EXPECT_EQ(model.meshes[0].parent, 1);
  EXPECT_FLOAT_EQ(model.meshes[0].positionTrack.keys[0].easeFrom, 0.2f);
  ASSERT_EQ(model.cameras.size(), 1u);
  EXPECT_EQ(model.cameras[0].targetNodeId, 5);
  EXPECT_EQ(model.cameras[0].rollTrack.keys.size(), 1u);
  ASSERT_EQ(model.lights.size(), 1u);
  EXPECT_TRUE(model.lights[0].spot);
  EXPECT_EQ(model.materials[0].bumpName, "b.tga");
}

struct Refused {
  const char* what;
  const char* text;
  const char* error;
};

const Refused kRefused[] = {
    // A statement outside the object it belongs to.
    {"map before any material", "map x.tga\n", "line 1: unknown statement \"map\" here"},
    {"map in a mesh", "mesh M\n map x\n", "line 2: unknown statement \"map\" here"},
    {"vertex in a material", "material A\n vertex 0 0 0\n",
     "line 2: unknown statement \"vertex\" here"},
    {"position in a mesh", "mesh M\n position 1 2 3\n",
     "line 2: unknown statement \"position\" here"},
    {"target in a light", "light L\n target 1 2 3\n", "line 2: unknown statement \"target\" here"},
    {"a word the format has not", "bogus\n", "line 1: unknown statement \"bogus\" here"},
    // Known in both objects, but not every track in both.
    {"scale keys on a camera", "camera C\n scalekey 0 1 1 1\n",
     "line 2: scalekey does not belong to this object"},
    {"target keys on a mesh", "mesh M\n targetkey 0 1 1 1\n",
     "line 2: targetkey does not belong to this object"},
    // Trailing words: refused where the statement has no optional part.
    {"segment with a third number", "segment 0 1 2\n", "line 1: unexpected \"2\""},
    {"colour with a fourth number", "material A\n colour 1 2 3 4\n", "line 2: unexpected \"4\""},
    {"roll with two values", "camera C\n roll 1 2\n", "line 2: unexpected \"2\""},
    // Malformed arguments.
    {"segment with one number", "segment 0\n", "line 1: segment START END"},
    {"material without a name", "material\n", "line 1: material NAME"},
    {"colour out of range", "material A\n colour 1 2 300\n",
     "line 2: colour components are 0..255"},
    {"unknown key parameter", "mesh M\n poskey 0 1 1 1 foo=1\n",
     "line 2: unknown spline parameter \"foo\""},
    {"texture coordinates on some vertices only", "mesh M\n vertex 0 0 0 1 1\n vertex 1 1 1\n",
     "line 3: mesh \"M\": texture coordinates on some vertices only"},
};

TEST(ModelText, RefusedLinesSayWhereAndWhy) {
  for (const Refused& r : kRefused) {
    SCOPED_TRACE(r.what);
    ModelDesc model;
    std::string error;
    EXPECT_FALSE(ParseModelText(r.text, &model, &error));
    EXPECT_EQ(error, r.error);
  }
}

}  // namespace
