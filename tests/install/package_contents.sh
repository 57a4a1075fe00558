#!/usr/bin/env bash
# Builds the Debian package from this build folder and checks its file list and dependencies.
# Usage: package_contents.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/drivedesk_*.deb)
list=$(dpkg-deb -c "$deb")
for f in ./usr/bin/drivedesk ./usr/bin/drivesim ./usr/bin/drivectl ./usr/share/drivedesk/Lst/InverterD.jpg \
         ./usr/share/drivedesk/Lst/SysSet.dll ./usr/share/drivedesk/Lst/OscillRec.dll \
         ./usr/share/drivedesk/Lst/parametersStyle.bin ./usr/share/applications/drivedesk.desktop \
         ./usr/share/icons/hicolor/scalable/apps/drivedesk.svg; do
  grep -q " $f\$" <<<"$list" || { echo "missing from the package: $f"; echo "$list"; exit 1; }
done
if grep -q 'test_\|/Lst/.*\.tmp' <<<"$list"; then echo "the package holds build leftovers"; echo "$list"; exit 1; fi
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite; do
  grep -q "$d" <<<"$depends" || { echo "Depends lacks $d: $depends"; exit 1; }
done
echo "package: ok ($(basename "$deb"); Depends: $depends)"
