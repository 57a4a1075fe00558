#!/usr/bin/env bash
# Builds the Debian package from this build folder and checks it as a distribution would: its file
# list, dependencies and description, Debian's own package checker (lintian) with no error or
# warning, and the manual pages: one per program, drivectl's listing every option of every command.
# Usage: package_contents.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/drivedesk_*.deb)
list=$(dpkg-deb -c "$deb")
for f in ./usr/share/drivedesk/Lst/InverterD.jpg \
         ./usr/share/drivedesk/Lst/SysSet.dll ./usr/share/drivedesk/Lst/OscillRec.dll \
         ./usr/share/drivedesk/Lst/parametersStyle.bin ./usr/share/applications/drivedesk.desktop \
         ./usr/share/icons/hicolor/scalable/apps/drivedesk.svg \
         ./usr/share/doc/drivedesk/copyright ./usr/share/doc/drivedesk/changelog.gz; do
  grep -q " $f\$" <<<"$list" || { echo "missing from the package: $f"; echo "$list"; exit 1; }
done
if grep -q 'test_\|/Lst/.*\.tmp' <<<"$list"; then echo "the package holds build leftovers"; echo "$list"; exit 1; fi
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite; do
  grep -q "$d" <<<"$depends" || { echo "Depends lacks $d: $depends"; exit 1; }
done

# Each program: installed, named in the description, with its manual page.
description=$(dpkg-deb -f "$deb" Description)
for p in drivedesk drivectl drivesim; do
  for f in ./usr/bin/$p ./usr/share/man/man1/$p.1.gz; do
    grep -q " $f\$" <<<"$list" || { echo "missing from the package: $f"; echo "$list"; exit 1; }
  done
  grep -qw "$p" <<<"$description" || { echo "the description does not name $p:"; echo "$description"; exit 1; }
done

command -v lintian >/dev/null || { echo "lintian missing (scripts/setup installs it)"; exit 1; }
rc=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || rc=$?
grep -v 'running with root privileges' <<<"$report" || true
[ "$rc" -eq 0 ] || { echo "lintian: the package has errors or warnings (above)"; exit 1; }

# drivectl's page against the program's own parsers: every command of its help, and every option
# each command's --help lists, as man shows the page.
root=$out/root
dpkg-deb -x "$deb" "$root"
page=$(LC_ALL=C MANWIDTH=100 man -l "$root/usr/share/man/man1/drivectl.1.gz")
ctl=$root/usr/bin/drivectl
commands=$("$ctl" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || { echo "drivectl --help lists no command"; exit 1; }
grep -q '^ *Exit status:' <<<"$page" || { echo "man drivectl has no exit status"; exit 1; }
for c in $commands; do
  grep -q "^ *drivectl $c \[options\]" <<<"$page" || { echo "man drivectl lacks the command $c"; exit 1; }
  for o in $("$ctl" "$c" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -Eq -- "(^|[ ,])$o( |,|$)" <<<"$page" || { echo "man drivectl lacks $c's option $o"; exit 1; }
  done
done
echo "package: ok ($(basename "$deb"); lintian clean; Depends: $depends)"
