#!/usr/bin/env bash
# Installs DriveDesk into a temporary prefix and starts the installed program as a new user
# would: it must prepare the user's own program folder from the shipped files, and a second
# start must keep what the user changed there.
# Usage: installed_start.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/drivedesk bin/drivesim bin/drivectl share/drivedesk/Lst/InverterD.jpg share/drivedesk/Lst/SysSet.dll \
         share/applications/drivedesk.desktop share/icons/hicolor/scalable/apps/drivedesk.svg; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

"$prefix/bin/drivedesk" --version | grep -q '^DriveDesk ' || { echo "--version printed no version"; exit 1; }

# Without a display: one line that says so, exit status 1 (not Qt's abort).
set +e
nodisplay=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/drivedesk" 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] && [ "$(printf '%s\n' "$nodisplay" | wc -l)" -eq 1 ] && printf '%s' "$nodisplay" | grep -q 'no display' ||
  { echo "without a display: status $status: $nodisplay"; exit 1; }

start() { "$prefix/bin/drivedesk" --screenshot "$work/shot.png" --screenshot-delay 1 >"$work/out.txt" 2>&1; }

start
user=$HOME/.local/share/DriveDesk
for f in $(cd "$prefix/share/drivedesk" && find . -type f); do
  [ -f "$user/$f" ] || { echo "not copied into the user's folder: $f"; cat "$work/out.txt"; exit 1; }
done
cmp -s "$prefix/share/drivedesk/Lst/InverterD.jpg" "$user/Lst/InverterD.jpg" || { echo "database differs"; exit 1; }
[ -s "$work/shot.png" ] || { echo "the installed program did not show its window"; cat "$work/out.txt"; exit 1; }

# The user changes a setting; a second start must not put the shipped file back.
sed -i 's/^Company=.*/Company=My plant/' "$user/Lst/SysSet.dll"
rm -f "$work/shot.png"
start
grep -q '^Company=My plant' "$user/Lst/SysSet.dll" || { echo "the second start replaced the user's settings"; exit 1; }
[ -s "$work/shot.png" ] || { echo "second start failed"; cat "$work/out.txt"; exit 1; }
echo "installed start: ok ($user)"
