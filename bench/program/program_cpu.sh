#!/usr/bin/env bash
# CPU of the whole program as a user runs it: drivedesk (offscreen) on drivesim's emulated line,
# three drives (TB20, KR31E, AC60E) at 115200 baud with a 1 ms turnaround, fast send on. The
# user and system time of the drivedesk process is read from /proc before and after 20 s of
# steady polling; the write system calls per second (/proc/PID/io) show the request rate.
#   bench/program/program_cpu.sh [BIN_DIR] [SECONDS]   (BIN_DIR default: build-rel/bin)
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build-rel/bin}
SECONDS_MEASURED=${2:-20}
for f in drivedesk drivesim Lst; do
  [ -e "$BIN/$f" ] || { echo "missing $BIN/$f (build drivedesk, drivesim and dddata)" >&2; exit 1; }
done
dir=$(mktemp -d)
sim="" dd=""
cleanup() {
  [ -n "$dd" ] && kill "$dd" 2>/dev/null
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
cp -r "$BIN/Lst" "$dir/"
"$BIN/drivesim" --drive 1:TB20 --drive 2:KR31E --drive 3:AC60E --baud 115200 --emulate-line \
  --turnaround 1 >"$dir/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -s "$dir/sim.out" ] && break; sleep 0.1; done
pty=$(head -1 "$dir/sim.out")
sed -i -e "s#^COM=.*#COM=$pty#" -e 's/^BandRate=.*/BandRate=115200/' -e 's/^FaseSend=.*/FaseSend=1/' \
  "$dir/Lst/SysSet.dll"
QT_QPA_PLATFORM=offscreen "$BIN/drivedesk" --dir "$dir" --port "$pty" >"$dir/drivedesk.out" 2>&1 &
dd=$!
sleep 6 # start-up, and the clean replies a station gives before fast send trusts its line
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
writes() { awk '/^syscw/{print $2}' "/proc/$1/io"; }
t0=$(ticks "$dd") s0=$(ticks "$sim") w0=$(writes "$dd")
sleep "$SECONDS_MEASURED"
t1=$(ticks "$dd") s1=$(ticks "$sim") w1=$(writes "$dd")
hz=$(getconf CLK_TCK)
awk -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v w=$((w1 - w0)) -v hz="$hz" -v sec="$SECONDS_MEASURED" 'BEGIN {
  printf "drivedesk %.2f %% of a core over %d s (drivesim %.2f %%), %.0f write calls/s\n",
         100 * t / hz / sec, sec, 100 * s / hz / sec, w / sec }'
