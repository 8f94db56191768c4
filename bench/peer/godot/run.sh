#!/usr/bin/env bash
# Runs the load in Godot 3 (Debian's godot3-server) three times on core 0 and prints each run's RESULT
# line, then the median of the three means. Arguments go to the load: n_objects=... wait=idle|timer0.
#   bench/peer/godot/run.sh n_objects=5000 n_triggers=300 n_bodies=50 n_routines=500 wait=timer0
# tools/peer-compare runs the same command beside our engine, interleaved.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v godot3-server >/dev/null || { echo "run.sh: needs godot3-server (apt-get install godot3-server)" >&2; exit 1; }
means=()
for run in 1 2 3; do
    line="$(LANG=en_US.UTF-8 taskset -c 0 godot3-server --path "$here" --fixed-fps 60 -- "$@" 2>/dev/null | grep '^RESULT ')"
    echo "$line"
    means+=("$(python3 -c 'import json,sys; print(json.loads(sys.argv[1][7:])["frame_ms_mean"])' "$line")")
done
printf '%s\n' "${means[@]}" | sort -g | sed -n 2p | sed 's/^/median of 3 means (ms): /'
