#!/usr/bin/env bash
# The model tools end to end: modelwriter turns a text description into a 3DS file,
# 3dsinfo reads it back as JSON; bad input gives one line on standard error and a
# non-zero status. With FIXTURES_DIR, only 3dsinfo on a real fixture instead.
# usage: tools_test.sh MODELWRITER 3DSINFO [FIXTURES_DIR]
set -euo pipefail
writer=$1 info=$2 fixtures=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -n "$fixtures" ]; then
# A fixture made by a modelling program: counts and the camera's tracks.
"$info" "$fixtures/3ds/assimp_TargetCameraAnim/TargetCameraAnim.3ds" --at 150 > "$tmp/fixture.json"
python3 - "$tmp/fixture.json" <<'PY' || fail "fixture JSON"
import json, sys
d = json.load(open(sys.argv[1]))
assert (d["kfStart"], d["kfEnd"]) == (0, 300), d
assert len(d["meshes"]) == 1 and d["meshes"][0]["vertexCount"] == 26 and d["meshes"][0]["faceCount"] == 12
assert len(d["meshes"][0]["transform"]) == 16
cam = d["cameras"][0]
assert (cam["positionKeys"], cam["targetKeys"]) == (4, 3), cam
assert set(cam["evaluated"]) == {"position", "target", "roll"}
assert d["materials"] == [] and d["lights"] == []
PY
echo "3dsinfo reads the fixture"
exit 0
fi

# A written model, through the text format.
cat > "$tmp/model.txt" <<'TXT'
segment 0 50     # the keyframe segment
material Skin
  map skin.tga
mesh Body
  vertex 0 0 0 0 0
  vertex 1 0 0 1 0
  vertex 0 0 1 0 1
  face 0 1 2
  meshmaterial Skin
  node 187
  pivot 1 2 3
  rotkey 0 0 0 0 1
  scalekey 0 1 1 1
  poskey 0 0 0 0
  poskey 50 10 0 0 tension=0.5 easeto=0.25
camera Camera01
  position 0 -10 0
  lens 35
  poskey 0 0 -10 0
  targetkey 0 0 0 0
  rollkey 0 90
TXT
"$writer" "$tmp/model.txt" "$tmp/model.3ds"
"$info" "$tmp/model.3ds" --at 25 > "$tmp/model.json"
python3 - "$tmp/model.json" <<'PY' || fail "written model JSON"
import json, math, sys
d = json.load(open(sys.argv[1]))
assert (d["kfStart"], d["kfEnd"]) == (0, 50)
m = d["meshes"][0]
assert (m["name"], m["vertexCount"], m["faceCount"], m["texCoords"], m["material"], m["nodeId"]) == \
    ("Body", 3, 1, True, "Skin", 187), m
assert m["pivot"] == [1, 2, 3]
assert m["positionKeys"] == 2 and m["rotationKeys"] == 1
assert abs(m["transform"][12] - (5 - 1)) < 1e-4, m["transform"]  # halfway along x, minus the pivot
assert d["materials"] == [{"name": "Skin", "mapName": "skin.tga", "colour": [200/256, 200/256, 200/256, 1]}]
cam = d["cameras"][0]
assert cam["lens"] == 35 and cam["rollKeys"] == 1
assert abs(cam["evaluated"]["roll"] - 1.5707963435) < 1e-6
PY

# Another reader accepts the written file too (its validation checks the node graph).
if command -v assimp > /dev/null; then
  assimp info "$tmp/model.3ds" > "$tmp/assimp.txt" 2>&1 || fail "assimp cannot read the written file"
  grep -Eq "Cameras: +1" "$tmp/assimp.txt" || fail "assimp: $(grep -E 'Meshes|Cameras' "$tmp/assimp.txt")"
  grep -Eq "Faces: +1" "$tmp/assimp.txt" || fail "assimp: faces"
fi

# The example description in the writer's folder stays valid.
"$writer" "$(dirname "$0")/../../tools/modelwriter/example.txt" "$tmp/example.3ds" || fail "example.txt"
"$info" "$tmp/example.3ds" > /dev/null || fail "example.3ds"

# Refusals: one line, non-zero status.
expect_error() {  # expect_error PATTERN COMMAND...
  local pattern=$1; shift
  if "$@" > /dev/null 2> "$tmp/err"; then fail "$* succeeded"; fi
  [ "$(wc -l < "$tmp/err")" -ge 1 ] || fail "$*: no message"
  grep -q "$pattern" "$tmp/err" || fail "$*: message $(cat "$tmp/err")"
}
expect_error "cannot open" "$info" "$tmp/missing.3ds"
echo "not a model" > "$tmp/text.3ds"
expect_error "not a 3DS file" "$info" "$tmp/text.3ds"
: > "$tmp/empty.3ds"
expect_error "not a 3DS file" "$info" "$tmp/empty.3ds"
expect_error "usage" "$info"
# A bad value of --at is a usage error: a line naming it, the usage, status 2.
for args in "--at x1:bad frame \"x1\"" "--at:--at needs a frame"; do
  status=0
  "$info" "$tmp/model.3ds" ${args%%:*} > /dev/null 2> "$tmp/err" || status=$?
  [ $status -eq 2 ] && grep -qF -- "${args#*:}" "$tmp/err" && grep -q "^usage: " "$tmp/err" ||
    fail "3dsinfo ${args%%:*}: status $status, $(cat "$tmp/err")"
done
[ "$("$info" "$tmp/missing.3ds" 2>&1 | wc -l)" -eq 1 ] || fail "3dsinfo: more than one line"
printf 'mesh Box\n  vertex 1 2\n' > "$tmp/bad.txt"
expect_error "line 2" "$writer" "$tmp/bad.txt" "$tmp/bad.3ds"
printf 'camera Cam01\n' > "$tmp/misnamed.txt"
expect_error "must begin with Camera" "$writer" "$tmp/misnamed.txt" "$tmp/misnamed.3ds"
"$writer" --force "$tmp/misnamed.txt" "$tmp/misnamed.3ds" 2> /dev/null || fail "--force"
echo "tools test passed"
