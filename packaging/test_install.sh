#!/usr/bin/env bash
# cmake --install into a staging folder (DESTDIR): the tree passes check_installed.sh,
# with the capture tool's still compared to the build's own; install_manifest.txt
# lists exactly the files installed; and the uninstall removes every one of them.
# The build folder's own install_manifest.txt, if any, is put back afterwards.
# usage: test_install.sh BUILD PREFIX CAPTURE
set -uo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1") prefix=$2 capture=$3
stage=$(mktemp -d /tmp/vex-stage-XXXXXX)
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$stage.manifest"
restore() {
  if [ -e "$stage.manifest" ]; then mv "$stage.manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$stage"
}
trap restore EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$stage cmake --install "$build" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
bash "$here/check_installed.sh" "$stage$prefix" "$capture" "$build" || fail "check_installed.sh"

echo "== install_manifest.txt lists every file installed, and no other"
diff <(sort "$manifest") <(cd "$stage" && find . ! -type d | sed 's/^\.//' | sort) >&2 ||
  fail "install_manifest.txt and the installed files differ (above: < only listed, > only installed)"

echo "== uninstall"
DESTDIR=$stage cmake -DMANIFEST="$manifest" -P "$here/uninstall.cmake" >/dev/null || fail "uninstall"
left=$(cd "$stage" && find . ! -type d)
[ -z "$left" ] || fail "left after the uninstall: $left"
for folder in share/vex share/doc/vex; do
  [ ! -e "$stage$prefix/$folder" ] || fail "$folder is left after the uninstall"
done
exit $((failures > 0))
