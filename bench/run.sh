#!/usr/bin/env bash
# Measures the native-messaging host side by side with plain baselines, in one run, and prints a
# table of figures against their targets. See bench/README.md. Exits 1 when a target is missed.
#
# The timings run in rounds, each timing the host and its baseline one right after the other;
# a figure is the median of the rounds' ratios, so load that comes and goes on a shared machine
# weighs on both sides of a ratio alike instead of on whichever ran while it lasted.
#
# Knobs (environment):
#   BENCH_ROUNDS       rounds of timings (default 7)
#   BENCH_RUNS         timed runs per round of each large-request command (default 5)
#   BENCH_SMALL_RUNS   timed runs per round of each small-request command (default 100)
#   BENCH_MEMORY_RUNS  runs measuring peak memory, whose median is reported (default 5)
#   BENCH_BODY_BYTES   the capture body (default, and most a browser sends, 67108864)
#   BENCH_HOST         a host binary to measure instead of building one, to compare builds
#   BENCH_EXTENSION    the extension program whose port is measured for memory (default: the
#                      one built beside the host, in build-bench; none there skips its rows)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${BENCH_ROUNDS:-7}
runs=${BENCH_RUNS:-5}
small_runs=${BENCH_SMALL_RUNS:-100}
memory_runs=${BENCH_MEMORY_RUNS:-5}
body_bytes=${BENCH_BODY_BYTES:-67108864}

scripts/install-dependencies.sh --with-bench
host=${BENCH_HOST:-}
if [[ -z "$host" ]]; then
  echo "== building a Release host in build-bench" >&2
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARK_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j2 --target TessarkNativeHost TessarkExtension >/dev/null
  host="$PWD/build-bench/host/TessarkNativeHost"
fi
extension=${BENCH_EXTENSION:-$(dirname "$host")/../extension/TessarkExtension}
[[ -x "$extension" ]] && extension=$(realpath "$extension") || extension=""
host=$(realpath "$host")
# Without its launcher the host would time a hand-off that fails at once.
launcher="$(dirname "$host")/../libexec/tessark/tessark-url-launcher"
[[ -x "$launcher" ]] || { echo "no tessark-url-launcher at $launcher" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/gen_frames" bench/gen_frames.c
cc -O2 -o "$work/minimal_host" bench/minimal_host.c
c++ -O2 -o "$work/linked_noop" bench/linked_noop.cpp -lsimdjson -Wl,-z,relro -Wl,-z,now
"$work/gen_frames" "$work" "$body_bytes"

# Private XDG directories and no session bus: GIO finds only a tessark:// handler that starts
# /bin/true, so the open succeeds at once without a real application (a failed open would fail
# the capture and remove its page); the staged page lands in our own temporary directory.
mkdir -p "$work/tmp" "$work/data/applications" "$work/config" "$work/data-dirs"
printf '[Desktop Entry]\nType=Application\nName=Bench sink\nExec=/bin/true %%u\nMimeType=x-scheme-handler/tessark;\nNoDisplay=true\n' \
  >"$work/data/applications/bench-sink.desktop"
printf '[Default Applications]\nx-scheme-handler/tessark=bench-sink.desktop\n' >"$work/config/mimeapps.list"
export TMPDIR="$work/tmp" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_DIRS="$work/data-dirs" DBUS_SESSION_BUS_ADDRESS=disabled:
staged="$work/tmp/tessark-chrome"

# The host must really do the work being timed: answer ok and stage the whole page.
# A shape with more values than its size allows is refused unread (the host says why, the port
# answers it as a message it could not read); one within the bound is answered.
expect_read_or_refused() {  # what, the answer, the refusal
  local reply
  reply=$(tail -c +5 "$work/reply")
  [[ "$reply" == "$2"* || "$reply" == "$3"* ]] || { echo "unexpected reply to $1: $reply" >&2; exit 1; }
}
expect_ok() {
  local reply
  reply=$(tail -c +5 "$work/reply")
  [[ "$reply" == '{"ok":true'* ]] || { echo "unexpected reply to $1: $reply" >&2; exit 1; }
}
"$host" <"$work/capture.frame" >"$work/reply"
expect_ok "the capture"
staged_bytes=$(cat "$staged"/*.html | wc -c)
((staged_bytes > body_bytes / 2)) || { echo "the staged page holds only $staged_bytes bytes" >&2; exit 1; }
"$host" <"$work/viewports.frame" >"$work/reply"
expect_ok "getViewports"
"$work/minimal_host" <"$work/viewports.frame" >"$work/reply"
expect_ok "the minimal host"

# Median wall time in seconds of the named command, from a hyperfine CSV export.
median_of() {
  awk -F, -v name="$2" '$1 == name { print $4 }' "$1"
}

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ms() {
  awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1e3 }'
}

# One round. The tiny capture rides along for what every capture costs whatever its size:
# start-up, staging and the hand-off to the launcher, which loads GIO.
time_round() {
  local round=$1
  hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$work/large-$round.csv" \
    --prepare "rm -rf '$staged' '$work/out'" \
    -n host "'$host' <'$work/capture.frame' >'$work/reply'" \
    -n cat "cat '$work/capture.frame' >'$work/out'" \
    -n tiny "'$host' <'$work/tiny-capture.frame' >'$work/reply'" >/dev/null 2>>"$work/hyperfine.log" || return 1
  hyperfine --style none --warmup 20 --runs "$small_runs" --export-csv "$work/small-$round.csv" \
    -n host "'$host' <'$work/viewports.frame' >'$work/reply'" \
    -n minimal "'$work/minimal_host' <'$work/viewports.frame' >'$work/reply'" \
    -n noop "'$work/linked_noop' <'$work/viewports.frame' >'$work/reply'" >/dev/null 2>>"$work/hyperfine.log" || return 1
  echo "round $round: capture host $(ms "$(median_of "$work/large-$round.csv" host)")," \
    "cat $(ms "$(median_of "$work/large-$round.csv" cat)")," \
    "one-line page $(ms "$(median_of "$work/large-$round.csv" tiny)");" \
    "getViewports host $(ms "$(median_of "$work/small-$round.csv" host)")," \
    "minimal $(ms "$(median_of "$work/small-$round.csv" minimal)")," \
    "empty C++ $(ms "$(median_of "$work/small-$round.csv" noop)")" >&2
}

# The median over the rounds of a command's median, or of the ratio of two commands' medians.
over_rounds() {  # kind (large/small), command, [baseline command]
  local round a b
  for round in $(seq "$rounds"); do
    a=$(median_of "$work/$1-$round.csv" "$2")
    if [[ $# -eq 3 ]]; then
      b=$(median_of "$work/$1-$round.csv" "$3")
      awk -v a="$a" -v b="$b" 'BEGIN { print a / b }'
    else
      echo "$a"
    fi
  done | median
}

echo "== $rounds rounds: capture of $body_bytes bytes against cat ($runs runs each)," \
  "getViewports against a minimal C host ($small_runs runs each)" >&2
# hyperfine's warnings (that a few-millisecond command is hard to time through a shell) are
# expected here and kept out of the way; they are shown only when a round fails.
for round in $(seq "$rounds"); do
  time_round "$round" || { cat "$work/hyperfine.log" >&2; exit 1; }
done

echo "== peak resident memory of the capture ($memory_runs runs)" >&2
for _ in $(seq "$memory_runs"); do
  rm -rf "$staged"
  /usr/bin/time -f %M -o "$work/peak" "$host" <"$work/capture.frame" >"$work/reply"
  cat "$work/peak"
done >"$work/peaks"
peak_kib=$(median <"$work/peaks")

# The shapes that cost a reader the most memory per byte, in a member no action reads, through
# the host and through the extension's port, which reads requests the same way.
shapes=(numbers strings keys nesting long-string numbers-at-limit keys-at-limit)
peak_of() {  # program, frame: the median peak in KiB
  for _ in $(seq "$memory_runs"); do
    /usr/bin/time -f %M -o "$work/peak" "$1" <"$2" >"$work/reply"
    cat "$work/peak"
  done | median
}
echo "== peak resident memory of requests of each shape ($memory_runs runs each)" >&2
declare -A shape_peaks
for shape in "${shapes[@]}"; do
  shape_peaks[host-$shape]=$(peak_of "$host" "$work/shape-$shape.frame")
  expect_read_or_refused "the $shape shape" '{"ok":true' '{"ok":false,"error":"request refused: it holds more JSON values'
  if [[ -n "$extension" ]]; then
    shape_peaks[extension-$shape]=$(peak_of "$extension" "$work/shape-$shape.frame")
    expect_read_or_refused "the $shape shape through the extension's port" '{"ok":true}' 'null'
  fi
done

missed=0
row() {  # measure, figure, target, pass (1/0)
  local verdict=PASS
  [[ "$4" == 1 ]] || { verdict=MISS; missed=1; }
  printf '%-42s %-44s %-32s %s\n' "$1" "$2" "$3" "$verdict"
}
ratio_row() {  # measure, kind, command, baseline command, limit
  local ratio figure
  ratio=$(over_rounds "$2" "$3" "$4")
  figure=$(awk -v r="$ratio" 'BEGIN { printf "%.2fx", r }')
  figure="$figure ($(ms "$(over_rounds "$2" "$3")") / $(ms "$(over_rounds "$2" "$4")"))"
  row "$1" "$figure" "<= ${5}x" "$(awk -v r="$ratio" -v l="$5" 'BEGIN { print (r <= l) ? 1 : 0 }')"
}

mib=$((body_bytes >> 20))
limit_kib=$(awk -v b="$body_bytes" 'BEGIN { printf "%d", (2.2 * b + 8 * 1048576) / 1024 }')
memory_row() {  # measure, peak in KiB
  row "$1" "$(awk -v k="$2" -v b="$body_bytes" 'BEGIN { printf "%.1f MiB (%.2f x request)", k / 1024, k * 1024 / b }')" \
    "<= 2.2 x request + 8 MiB ($((limit_kib / 1024)) MiB)" "$(($2 <= limit_kib))"
}
echo
printf '%-42s %-44s %-32s %s\n' "measure (medians)" "figure" "target" "result"
ratio_row "capture $mib MiB: wall time, host / cat" large host cat 2.0
memory_row "capture $mib MiB: peak resident memory" "$peak_kib"
for shape in "${shapes[@]}"; do
  memory_row "$shape $mib MiB: host peak memory" "${shape_peaks[host-$shape]}"
  [[ -z "$extension" ]] || memory_row "$shape $mib MiB: extension port peak memory" "${shape_peaks[extension-$shape]}"
done
ratio_row "getViewports: wall time, host / minimal C" small host minimal 1.5
info_row() {  # measure, kind, command, baseline command, what it shows
  local ratio
  ratio=$(awk -v r="$(over_rounds "$2" "$3" "$4")" 'BEGIN { printf "%.2fx", r }')
  printf '%-42s %-44s %-32s %s\n' "$1" "$ratio ($(ms "$(over_rounds "$2" "$3")"))" "- ($5)" info
}
info_row "capture, one-line page: host / cat $mib MiB" large tiny cat "what any capture costs"
info_row "empty C++ program / minimal C" small noop minimal "loading libstdc++, simdjson"
snapshot=/tmp/com.zentravik.tessark-viewports.json
if [[ -e "$snapshot" ]]; then
  echo "(getViewports read the presets snapshot at $snapshot)"
else
  echo "(no $snapshot: getViewports answered without presets)"
fi
exit "$missed"
