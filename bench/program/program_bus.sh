#!/usr/bin/env bash
# Polls per second of the whole program as a user runs it: drivedesk (offscreen) with one drive
# and one cyclic read of 12 registers, fast send on, against a libmodbus slave on a
# pseudo-terminal (bench_bus --modbus-slave) that emulates the wire time and a 1 ms turnaround.
# The slave counts its replies and the silence before each request; its line gives the ratio to
# the line's limit (wire time, turnaround and the silent interval). The drivedesk process's CPU is
# read from /proc over the same time.
#   bench/program/program_bus.sh [BUILD_DIR] [BAUD] [SECONDS] [RUNS]   (default: build-rel 115200 10 3)
# MASTER=lean runs bench_bus's lean libmodbus master (one thread, a blocking read, the silent
# interval slept) in drivedesk's place: the ceiling this machine leaves for any master.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-rel}
BAUD=${2:-115200}
MEASURED=${3:-10}
RUNS=${4:-3}
BIN=$BUILD/bin
SLAVE=$BUILD/bench/bench_bus
for f in "$BIN/drivedesk" "$BIN/Lst" "$SLAVE"; do
  [ -e "$f" ] || { echo "missing $f (build drivedesk, dddata and bench_bus)" >&2; exit 1; }
done
WARMUP=5
dir=$(mktemp -d)
slave="" dd=""
stop() {
  [ -n "$dd" ] && kill "$dd" 2>/dev/null
  [ -n "$slave" ] && kill "$slave" 2>/dev/null
  wait 2>/dev/null || true
  dd="" slave=""
}
trap 'stop; rm -rf "$dir"' EXIT
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$RUNS"); do
  rm -rf "$dir/Lst" && cp -r "$BIN/Lst" "$dir/"
  "$SLAVE" --modbus-slave "$BAUD" 0x7000 "$WARMUP" "$MEASURED" >"$dir/slave.out" 2>&1 &
  slave=$!
  for _ in $(seq 50); do [ -s "$dir/slave.out" ] && break; sleep 0.1; done
  pty=$(head -1 "$dir/slave.out")
  # One drive (station 1, TB20) whose only request is a cyclic read of 12 registers from 7000H.
  python3 - "$dir/Lst" "$pty" "$BAUD" <<'PY'
import json, re, sys
lst, pty, baud = sys.argv[1:]
p = lst + "/dJSON.dll"
raw = open(p, encoding="utf-8-sig").read()
d = json.loads(raw)
d["Devs"] = d["Devs"][:1]
open(p, "w", encoding="utf-8-sig").write(json.dumps(d, ensure_ascii=False))
p = lst + "/SysSet.dll"
s = open(p, encoding="utf-8").read()
s = re.sub(r"(?m)^COM=.*", "COM=" + pty, s)
s = re.sub(r"(?m)^BandRate=.*", "BandRate=" + baud, s)
s = re.sub(r"(?m)^FaseSend=.*", "FaseSend=1", s)
s = re.sub(r"(?ms)^\[TB20\]\n.*?\n\n", "[TB20]\n037000=000C59\n\n", s)
open(p, "w", encoding="utf-8").write(s)
PY
  if [ "${MASTER:-}" = lean ]; then
    "$SLAVE" --lean-master "$pty" "$BAUD" $((WARMUP + MEASURED + 5)) >"$dir/drivedesk.out" 2>&1 &
  else
    QT_QPA_PLATFORM=offscreen "$BIN/drivedesk" --dir "$dir" --port "$pty" >"$dir/drivedesk.out" 2>&1 &
  fi
  dd=$!
  # The slave says when it starts counting (after its warm-up) and when it is done.
  lines() { wc -l <"$dir/slave.out"; }
  for _ in $(seq 300); do [ "$(lines)" -ge 2 ] && break; sleep 0.05; done
  t0=$(awk '{print $14 + $15}' "/proc/$dd/stat")
  for _ in $(seq $((MEASURED * 20 + 200))); do [ "$(lines)" -ge 3 ] && break; sleep 0.05; done
  t1=$(awk '{print $14 + $15}' "/proc/$dd/stat")
  line=$(sed -n 3p "$dir/slave.out")
  awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v sec="$MEASURED" -v run="$run" -v l="$line" \
    -v who="${MASTER:-drivedesk}" 'BEGIN { printf "run %d: %s | %s %.2f %% of a core\n", run, l, who, 100 * t / hz / sec }'
  stop
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
