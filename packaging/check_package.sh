#!/usr/bin/env bash
# The Debian package end to end, as root: configures BUILD for /usr, builds it, makes
# the package with cpack, installs it with apt-get, checks the installed program with
# check_installed.sh (the dialog from / under Xvfb, a still from the installed data,
# ...), removes it, and checks that none of its files is left. Exits non-zero on any
# failure; the package is removed however the script ends.
# usage: check_package.sh BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
export DEBIAN_FRONTEND=noninteractive

echo "== the package" >&2
cmake -S "$here/.." -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/vex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vex_*.deb)
dpkg-deb --field "$deb" Package Version Section Depends Recommends Suggests
[ "$(dpkg-deb --field "$deb" Section)" = games ] || { echo "FAIL: not in section games" >&2; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q libsdl2 ||
  { echo "FAIL: the dependencies were not derived from the programs' libraries" >&2; exit 1; }

echo "== install" >&2
trap 'apt-get remove -y -qq --purge vex >/dev/null 2>&1 || true' EXIT
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed=$(dpkg -L vex)
bash "$here/check_installed.sh" /usr

echo "== remove" >&2
apt-get remove -y -qq --purge vex >/dev/null
trap - EXIT
left=0
while read -r path; do
  if [ -e "$path" ] && [ ! -d "$path" ]; then echo "FAIL: $path is left" >&2; left=1; fi
done <<<"$installed"
for folder in /usr/share/vex /usr/share/doc/vex; do
  [ ! -e "$folder" ] || { echo "FAIL: $folder is left" >&2; left=1; }
done
[ $left -eq 0 ] && echo "package: built, installed, checked and removed" >&2
exit $left
