#!/usr/bin/env bash
# The real game's frames and memory as a player meets them, on each screen
# size under an X server of its own (Xvfb, Mesa's llvmpipe): the map dragged
# from one end to the other and back with xdotool, then ten levels played in
# one run (the developer mode's Enter plays a typed level, W wins it, the win
# popup's map button goes back). Needs a release build (scripts/build.sh
# release), xdotool and strace; KMahjongg's memory needs kmahjongg and
# dbus-run-session (dbus-x11), and is left out without them.
#   tools/measure_frames.sh [RUNS] [SIZE...]   RUNS per size (1 unless
#                                              given); sizes 1280x1024 and
#                                              1920x1080 unless given
# MEASURE_KEEP=1 keeps the scratch folder (frame files, events, strace,
# the game's logs) and names it at the end.
# Frame times are the game's own (VORN_FRAME_TIMES): the time from one
# presented frame to the next. Each size has a run under strace first (with
# the node trees in the log, which tell where the buttons are); its frames
# are not counted. It checks that no picture file is opened twice and that
# the main thread opens no file while the map scrolls or a level is played.
# The measured runs follow, without either.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x1024 1920x1080)
build=${BUILD_DIR:-build/release}
game=$build/mahjong
bare=$build/tools/idle_frame_bare
for program in "$game" "$bare"; do
  [ -x "$program" ] || { echo "missing $program: build the release flavour first" >&2; exit 2; }
done
for tool in Xvfb xdotool strace; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 2; }
done
peer=$(command -v kmahjongg || command -v /usr/games/kmahjongg || true)
if [ -n "$peer" ] && ! command -v dbus-run-session >/dev/null; then peer=; fi

scratch=$(mktemp -d /tmp/measure-frames-XXXXXX)
xvfb=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${MEASURE_KEEP:-}" ]; then echo "kept: $scratch" >&2; else rm -rf "$scratch"; fi
}
trap cleanup EXIT

export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy VORN_HEADLESS=1
# Every deal and particle the same from run to run.
export VORN_SEED=7
# Mesa's and the game's shader caches, filled by the first run of each size.
export XDG_CACHE_HOME=$scratch/cache
unset VORN_TREE_LOG VORN_FRAME_TIMES

# The map's scroll range and the game's design height, from the data.
scroll_units=$(sed -n 's/.*name="levelsDragbox".*min_displacement_x="-\([0-9]*\)".*/\1/p' data/scenes/map.sg.xml)
[ -n "$scroll_units" ] || { echo "no levelsDragbox range in data/scenes/map.sg.xml" >&2; exit 2; }
design_height=768

now() { echo "$EPOCHREALTIME"; }

# startScreen SIZE: an X server of that size; sets DISPLAY and xvfb.
startScreen() {
  : >"$scratch/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb=$!
  local i
  for ((i = 0; i < 600; ++i)); do
    [ -s "$scratch/display" ] && grep -q . "$scratch/display" && break
    sleep 0.05
  done
  DISPLAY=:$(head -1 "$scratch/display")
  export DISPLAY
}

stopScreen() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}

# waitFor SECONDS COMMAND...: until the command succeeds; false after that long.
waitFor() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; ++i)); do
    "$@" && return 0
    [ -z "$game_pid" ] || kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# The screen of the last frame presented.
shownScreen() { tail -n 1 "$frames" 2>/dev/null | awk '{ print $3 }'; }
isShown() { [ "$(shownScreen)" = "$1" ]; }

# logged TEXT: the game's log holds the text.
logged() { grep -q "$1" "$home/VoyaluneMahjong/log.txt" 2>/dev/null; }

# The design point of a node in the last tree of that title and reason.
nodeCentre() {
  awk -v header="$1 tree $2:" -v path="$1 node $3 " '
    index($0, header) { inTree = 1; found = ""; next }
    inTree && index($0, path) == 1 {
      for (i = 1; i <= NF; ++i) { if ($i ~ /^x=/) x = substr($i, 3); if ($i ~ /^y=/) y = substr($i, 3) }
      found = x " " y
    }
    END { if (found != "") print found }' "$home/VoyaluneMahjong/log.txt" | tr -d '\r'
}

# px X: design units to screen pixels.
px() { awk -v v="$1" -v k="$k" 'BEGIN { printf "%d", v * k + 0.5 }'; }

event() { echo "$*" >>"$events"; }

# Drags the map by the width of the screen, from x0 to x1 (pixels), in
# steps of about a frame.
drag() {
  local x0=$1 x1=$2 y=$((height / 2)) steps=36 i chain
  chain="mousemove $x0 $y mousedown 1"
  for ((i = 1; i <= steps; ++i)); do
    chain+=" mousemove $((x0 + (x1 - x0) * i / steps)) $y sleep 0.016"
  done
  chain+=" mouseup 1"
  # shellcheck disable=SC2086
  xdotool $chain
  sleep 0.2
}

# A whole session: the map scrolled, ten levels played. MODE traced runs
# under strace with the node trees logged; measured runs plain.
session() {
  local mode=$1 tag=$2 t0 t1 level i count left right tracer=
  home=$scratch/home-$tag
  rm -rf "$home"
  mkdir -p "$home/VoyaluneMahjong"
  # A player who has seen the map's lessons, in developer mode.
  cat >"$home/VoyaluneMahjong/users.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
<key>selected_user_name</key><string>Ann</string>
<key>users</key><array><dict><key>name</key><string>Ann</string><key>welcomeTutorialShown</key><true/><key>albumTutorialShown</key><true/></dict></array>
</dict>
</plist>
EOF
  echo 1 >"$home/VoyaluneMahjong/devmode.txt"
  frames=$scratch/frames-$tag
  events=$scratch/events-$tag
  : >"$frames"
  : >"$events"
  if [ "$mode" = traced ]; then
    XDG_DATA_HOME=$home VORN_FRAME_TIMES=$frames VORN_TREE_LOG=1 \
      strace --seccomp-bpf -f -ttt -e trace=open,openat -o "$scratch/strace-$tag" -- "$game" >/dev/null 2>&1 &
    tracer=$!
    waitFor 30 pgrep -P "$tracer" >/dev/null
    game_pid=$(pgrep -P "$tracer" | head -1)
  else
    XDG_DATA_HOME=$home VORN_FRAME_TIMES=$frames "$game" >/dev/null 2>&1 &
    game_pid=$!
  fi
  event start "$game_pid"
  if ! waitFor 180 isShown MapScene; then
    echo "the map never came (see $home)" >&2
    return 1
  fi
  sleep 3
  memory map

  # The map: to its far end and back, by the width of the screen a drag.
  left=$((width * 15 / 100))
  right=$((width * 85 / 100))
  count=$(awk -v u="$scroll_units" -v k="$k" -v d="$((right - left))" 'BEGIN { printf "%d", u * k / d + 2 }')
  t0=$(now)
  for ((i = 0; i < count; ++i)); do drag "$right" "$left"; done
  for ((i = 0; i < count; ++i)); do drag "$left" "$right"; done
  sleep 1
  t1=$(now)
  event scroll "$t0" "$t1"

  for ((level = 1; level <= 10; ++level)); do
    t0=$(now)
    xdotool type --delay 40 "$level"
    xdotool key Return
    waitFor 60 isShown GameScene || { echo "level $level never opened" >&2; return 1; }
    event switch GameScene "$t0"
    # Played from the end of the frame that built it.
    t0=$(awk -v t0="$t0" '$1 > t0 && $3 == "GameScene" { print $1; exit }' "$frames")
    # The board dealt and settled, then won.
    sleep 3
    xdotool key w
    if [ "$mode" = traced ]; then
      waitFor 30 logged "GameScene tree win:" || { echo "no win popup in level $level" >&2; return 1; }
      if [ -z "${win_button:-}" ]; then
        win_button=$(nodeCentre GameScene win winPopup/winMap)
        [ -n "$win_button" ] || { echo "no winPopup/winMap in the win tree" >&2; return 1; }
      fi
    fi
    sleep 3
    t1=$(now)
    event play "$t0" "$t1"
    t0=$(now)
    [ -n "${win_button:-}" ] || { echo "the win popup's button was not found (the strace run failed)" >&2; return 1; }
    # shellcheck disable=SC2086
    set -- $win_button
    xdotool mousemove "$(px "$1")" "$(px "$2")" click 1
    waitFor 60 isShown MapScene || { echo "level $level never went back to the map" >&2; return 1; }
    event switch MapScene "$t0"
    sleep 3
  done
  memory played
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  [ -z "$tracer" ] || wait "$tracer" 2>/dev/null || true
  game_pid=
}

# memory WHEN: the game's peak resident and proportional set size, in MB.
memory() {
  local hwm pss
  hwm=$(awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$game_pid/status")
  pss=$(awk '/^Pss:/ { printf "%.0f", $2 / 1024 }' "/proc/$game_pid/smaps_rollup")
  event memory "$1" "$hwm" "$pss"
}

# Frame figures of a measured run, one "name value" line each.
frameFigures() {
  local s0 s1
  read -r s0 s1 < <(awk '$1 == "scroll" { print $2, $3 }' "$events")
  awk -v s0="$s0" -v s1="$s1" '$1 > s0 && $1 <= s1 { print $2 }' "$frames" | sort -g | awk '
    { v[NR] = $1 }
    END {
      if (NR == 0) exit
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "scroll_frames %d\nscroll_median %.1f\nscroll_p99 %.1f\nscroll_longest %.1f\nscroll_ratio %.2f\n",
        NR, m, v[int(0.99 * NR + 0.999)], v[NR], v[NR] / m
    }'
  # The loading screen's last frame, in which the map is built: not a switch
  # the goals count.
  awk '$3 == "MapScene" { printf "loading_to_map %.1f\n", $2; exit }' "$frames"
  # A switch: from the input to two seconds after the new screen first shows.
  awk -v events="$events" '
    BEGIN {
      while ((getline line < events) > 0) {
        split(line, f, " ")
        if (f[1] == "switch") { ++n; to[n] = f[2]; from[n] = f[3] }
      }
    }
    { t[NR] = $1; ms[NR] = $2; screen[NR] = $3 }
    END {
      for (s = 1; s <= n; ++s) {
        shown = 0; longest = 0
        for (i = 1; i <= NR; ++i) {
          if (t[i] <= from[s]) continue
          if (!shown && screen[i] == to[s]) shown = t[i]
          if (shown && t[i] > shown + 2) break
          if (ms[i] > longest) longest = ms[i]
        }
        printf "%s %.1f\n", to[s] == "GameScene" ? "to_level" : "to_map", longest
      }
    }' "$frames"
}

# What the strace run saw, as "name value" lines and a list of offenders.
traceFigures() {
  local pid
  pid=$(awk '$1 == "start" { print $2 }' "$events")
  # Successful opens of files for reading (the log and the users file are
  # written, and a save opens its folder to make the rename last): pid,
  # time, path.
  awk '/open(at)?\(/ && !/= -1/ && !/resumed>/ && !/O_WRONLY|O_RDWR|O_DIRECTORY/ {
         p = $0; sub(/^[^"]*"/, "", p); sub(/".*$/, "", p); print $1, $2, p }' "$scratch/strace-$size" >"$scratch/opens"
  awk '$3 ~ /\.(png|jpg|jpeg)$/ { ++n[$3] } END {
         for (f in n) { ++files; if (n[f] > 1) { ++twice; print "picture_twice " f " " n[f] } }
         printf "pictures_opened %d\npictures_twice %d\n", files, twice }' "$scratch/opens"
  awk -v pid="$pid" -v events="$events" '
    BEGIN {
      while ((getline line < events) > 0) {
        split(line, f, " ")
        if (f[1] == "scroll") { ++w; a[w] = f[2]; b[w] = f[3]; what[w] = "scrolling" }
        if (f[1] == "play") { ++w; a[w] = f[2]; b[w] = f[3]; what[w] = "playing" }
      }
    }
    $1 == pid {
      for (i = 1; i <= w; ++i) if ($2 > a[i] && $2 <= b[i]) { ++count[what[i]]; ++file[what[i] " " $3] }
    }
    END {
      for (name in file) print "main_thread_open", name, file[name]
      printf "opened_while_scrolling %d\nopened_while_playing %d\n", count["scrolling"], count["playing"]
    }' "$scratch/opens"
}

# peerMemory NAME COMMAND...: peak resident and largest PSS of a program
# left running for 10 s, as NAME_hwm and NAME_pss lines (the peer's process
# id comes through $scratch/pid).
peerMemory() {
  local name=$1 launcher pid hwm=0 pss=0 v i
  shift
  rm -f "$scratch/pid"
  "$@" >/dev/null 2>&1 &
  launcher=$!
  pid=$launcher
  if [ "$1" = dbus-run-session ]; then
    for ((i = 0; i < 100; ++i)); do [ -s "$scratch/pid" ] && break; sleep 0.05; done
    pid=$(cat "$scratch/pid" 2>/dev/null || echo "$launcher")
  fi
  for ((i = 0; i < 200; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$v" ] && hwm=$v
    v=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    [ -n "$v" ] && [ "$v" -gt "$pss" ] && pss=$v
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  echo "${name}_hwm $((hwm / 1024))"
  echo "${name}_pss $((pss / 1024))"
}

# median (min..max) of the numbers on standard input
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    if (NR == 1) printf "%.4g\n", m; else printf "%.4g (%.4g..%.4g)\n", m, v[1], v[NR] }'
}
# figure NAME: the stats of one figure over the runs of this size.
figure() { awk -v n="$1" '$1 == n { print $2 }' "$scratch/figures" | stats; }
# worst NAME: the largest value of one figure over the runs of this size.
worst() { awk -v n="$1" '$1 == n { print $2 }' "$scratch/figures" | sort -g | tail -1; }
# traced NAME: a figure of the strace run.
traced() { awk -v n="$1" '$1 == n { print $2 }' "$scratch/trace"; }
# verdict TEXT VALUE LIMIT: whether the value keeps within the limit.
verdict() {
  local word
  word=$(awk -v v="$2" -v l="$3" 'BEGIN { print (v != "" && v + 0 <= l + 0) ? "met   " : "MISSED" }')
  printf '   %s %s (%s, limit %s)\n' "$word" "$1" "${2:--}" "$3"
}

status=0
for size in "${sizes[@]}"; do
  width=${size%x*}
  height=${size#*x}
  k=$(awk -v h="$height" -v d="$design_height" 'BEGIN { print h / d }')
  startScreen "$size"
  : >"$scratch/figures"
  win_button=
  echo "== $size (design $(awk -v w="$width" -v k="$k" 'BEGIN { printf "%.0f", w / k }') x $design_height)," \
    "load average $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
  if session traced "$size"; then
    traceFigures >"$scratch/trace"
  else
    status=1
  fi
  for ((run = 0; run < runs; ++run)); do
    if session measured "$size-run$((run + 1))"; then
      frameFigures >>"$scratch/figures"
      awk '$1 == "memory" { print $2 "_hwm", $3; print $2 "_pss", $4 }' "$events" >>"$scratch/figures"
    else
      status=1
    fi
  done
  peerMemory bare "$bare" --seconds 10 >>"$scratch/figures"
  if [ -n "$peer" ]; then
    peerMemory kmahjongg dbus-run-session -- sh -c 'echo $$ >"$0"; exec "$1"' "$scratch/pid" "$peer" >>"$scratch/figures"
  fi
  stopScreen

  echo "map scrolled end to end and back, frame ms ($(figure scroll_frames) frames):"
  echo "   median $(figure scroll_median), 99th percentile $(figure scroll_p99), longest $(figure scroll_longest)"
  echo "screen switches, longest frame ms from the input to 2 s after the new screen shows:"
  echo "   map to level $(worst to_level) (per switch: $(figure to_level))"
  echo "   level to map $(worst to_map) (per switch: $(figure to_map))"
  echo "   (the loading screen's last frame, which builds the map: $(figure loading_to_map))"
  echo "memory, MB:                     VmHWM   PSS"
  printf '   game on the map             %-7s %s\n' "$(figure map_hwm)" "$(figure map_pss)"
  printf '   game after ten levels       %-7s %s\n' "$(figure played_hwm)" "$(figure played_pss)"
  printf '   bare SDL2 + OpenGL program  %-7s %s\n' "$(figure bare_hwm)" "$(figure bare_pss)"
  [ -n "$peer" ] && printf '   KMahjongg                   %-7s %s\n' "$(figure kmahjongg_hwm)" "$(figure kmahjongg_pss)"
  if [ -s "$scratch/trace" ]; then
    echo "under strace (a run of its own, its frames not counted):"
    echo "   $(traced pictures_opened) picture files opened, $(traced pictures_twice) of them more than once"
    awk '$1 == "picture_twice" { printf "      %s, %d times\n", $2, $3 }' "$scratch/trace"
    echo "   files the main thread opened for reading while the map scrolled $(traced opened_while_scrolling)," \
      "while levels were played $(traced opened_while_playing)"
    awk '$1 == "main_thread_open" { printf "      %s: %s, %d times\n", $2, $3, $4 }' "$scratch/trace"
  fi
  echo "goals:"
  verdict "scrolling: longest frame at most 2 x the median" "$(worst scroll_ratio)" 2
  verdict "scrolling: no frame over 33 ms" "$(worst scroll_longest)" 33
  verdict "screen switches: no frame over 100 ms" "$(cat <(worst to_level) <(worst to_map) | sort -g | tail -1)" 100
  if [ -s "$scratch/trace" ]; then
    verdict "every picture file opened at most once" "$(traced pictures_twice)" 0
    verdict "no file read on the main thread while scrolling or playing" \
      "$(($(traced opened_while_scrolling) + $(traced opened_while_playing)))" 0
  fi
  : >"$scratch/trace"
done
exit $status
