#!/usr/bin/env bash
# Network games between machines that share nothing but the network. Each machine is a network
# namespace of its own, cabled by a veth pair to one bridge (in a namespace of its own too) on
# 192.0.2.0/24; each runs in a mount namespace of its own where the test's folder is a private
# tmpfs holding its home, data, configuration and temporary folders, and, on the host, the map.
# Every machine must print the host's round lines, and every machine's replay must play them back.
#   two_machines.sh CASE VORTELLE_SIM GUI_TEST_PROGRAM QT_PLATFORM
# CASE: headless (a custom map, three joiners and a spectator, all headless) or window (a custom
# map, a play window that finds the game by its broadcast search, a headless joiner).
# Exits 77 (skipped) where a namespace cannot be made (not root, no iproute2, no veth).
# Everything it makes carries the name vtn<its pid>; it is removed on the way out, and a run
# removes what an earlier run that was killed outright left behind.
set -u

readonly kHost=192.0.2.1 kPort=7491 kSeconds=60

# --- Inside a machine ------------------------------------------------------------------------
# two_machines.sh --machine FOLDER ROLE SIM GUI QT_PLATFORM MAP [ARGS...]
if [ "${1:-}" = --machine ]; then
  folder=$2 role=$3 sim=$4 gui=$5 platform=$6 map=$7
  shift 7
  mount -t tmpfs -o size=64m,mode=0700 "vortelle-$role" "$folder" || exit 1
  cd "$folder" || exit 1
  mkdir -m 0700 home tmp data config cache run maps
  export HOME=$folder/home TMPDIR=$folder/tmp XDG_DATA_HOME=$folder/data XDG_CONFIG_HOME=$folder/config \
         XDG_CACHE_HOME=$folder/cache XDG_RUNTIME_DIR=$folder/run

  # A 64 x 48 bitmap, 24 bits a pixel, rows bottom up: a grey frame and two blocks on black.
  write_map() {
    local w=64 h=48 x y row px
    le() { local s='' k; for ((k = 0; k < $2; k++)); do s+=$(printf '\\x%02x' $((($1 >> (8 * k)) & 255))); done; printf '%s' "$s"; }
    {
      printf 'BM'
      printf "$(le $((54 + w * h * 3)) 4)$(le 0 4)$(le 54 4)$(le 40 4)$(le $w 4)$(le $h 4)$(le 1 2)$(le 24 2)"
      printf "$(le 0 4)$(le $((w * h * 3)) 4)$(le 2835 4)$(le 2835 4)$(le 0 4)$(le 0 4)"
      for ((y = 0; y < h; y++)); do
        row=''
        for ((x = 0; x < w; x++)); do
          if ((x == 0 || y == 0 || x == w - 1 || y == h - 1)); then px='\xc0\xc0\xc0'
          elif ((x >= 20 && x < 28 && y >= 10 && y < 30)); then px='\x20\x20\xe0'
          elif ((x >= 40 && x < 52 && y >= 30 && y < 36)); then px='\xe0\x80\x20'
          else px='\x00\x00\x00'; fi
          row+=$px
        done
        printf "$row"
      done
    } >"$1"
  }
  # Plays this machine's replay back ("replay round ..." lines) and names the file's contents.
  play_back() {
    local out
    out=$(timeout -k 5 "$kSeconds" "$sim" --replay "$1" --trace) || { echo "replay of $1 failed" >&2; return 1; }
    printf '%s\n' "$out" | sed -n 's/^round /replay round /p'
    echo "replay-file $(sha256sum <"$1" | cut -d' ' -f1)"
  }

  case $role in
    host)
      write_map "$map" || exit 1
      timeout -k 5 "$kSeconds" "$sim" --host "$kPort" --lockstep "$@" --map "$map" --trace --record host.vrp || exit $?
      play_back host.vrp
      ;;
    join*)
      # The host's map is not on this machine: the same path here is this machine's own folder.
      [ ! -e "$map" ] || { echo "$map is on a joiner's machine" >&2; exit 1; }
      timeout -k 5 "$kSeconds" "$sim" --join "$kHost:$kPort" "$@" --trace --record mine.vrp || exit $?
      play_back mine.vrp
      ;;
    window)
      [ ! -e "$map" ] || { echo "$map is on a joiner's machine" >&2; exit 1; }
      QT_QPA_PLATFORM=$platform QT_QPA_PLATFORMTHEME='' VORTELLE_NETNS_HOST=$kHost VORTELLE_NETNS_TAKE=$1 \
        timeout -k 5 "$kSeconds" "$gui" playsTheGameFoundOnTheNetwork
      ;;
    *) echo "unknown role $role" >&2; exit 2 ;;
  esac
  exit $?
fi

# --- The network and the machines ------------------------------------------------------------
if [ $# -ne 4 ]; then
  echo "usage: $0 headless|window VORTELLE_SIM GUI_TEST_PROGRAM QT_PLATFORM" >&2
  exit 2
fi
case_name=$1 sim=$2 gui=$3 platform=$4
self=$(readlink -f "$0")

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
for tool in ip unshare timeout mount; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

# What an earlier run left when it was killed outright (its processes end by their own timeouts).
tmp=${TMPDIR:-/tmp}
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^vtn[0-9]+-'); do
  owner=${ns#vtn}
  owner=${owner%%-*}
  [ "$owner" != $$ ] && kill -0 "$owner" 2>/dev/null && continue  # a live run
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  ip netns del "$ns" 2>/dev/null
done
for folder in "$tmp"/vtn[0-9]*.netns; do
  [ -d "$folder" ] || continue
  owner=${folder##*/vtn}
  owner=${owner%%.*}
  [ "$owner" != $$ ] && kill -0 "$owner" 2>/dev/null || rm -rf "$folder"
done

prefix=vtn$$
work=$tmp/$prefix.netns
mkdir -m 0700 "$work" || exit 1
namespaces=()
pids=()
cleanup() {
  local ns pid left code=$?
  for ns in "${namespaces[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
  left=$(ip netns list | grep -E "^$prefix-")
  if [ -n "$left" ]; then
    echo "FAIL: namespaces left behind: $left"
    code=1
  fi
  exit $code
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

add_namespace() {
  ip netns add "$1" 2>"$work/ip.err" || skip "cannot make a network namespace: $(cat "$work/ip.err")"
  namespaces+=("$1")
}

# The machines of the case: role and arguments. The first is the host, at $kHost.
case $case_name in
  headless)
    host_args="--remote 2,3,4 --players 4 --riders chhh --rounds 2 --size 200x150 --seed 7 --bullets med --speed-ratio 0"
    machines=("join1|--take 2 --autopilot 1" "join2|--take 3 --autopilot 2" "join3|--take 4 --autopilot 3"
              "join4|--watch")
    ;;
  window)
    host_args="--remote 2,3 --players 3 --riders chhc --rounds 2 --size 200x150 --seed 4 --speed-ratio 0"
    machines=("window|2" "join1|--take 3 --autopilot 5")
    ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
machines=("host|$host_args" "${machines[@]}")

lan=$prefix-lan
add_namespace "$lan"
ip -n "$lan" link add br0 type bridge 2>"$work/ip.err" || skip "cannot make a bridge: $(cat "$work/ip.err")"
ip -n "$lan" link set br0 up
for i in "${!machines[@]}"; do
  ns=$prefix-m$i
  add_namespace "$ns"
  ip link add "p$i" netns "$lan" type veth peer name eth0 netns "$ns" 2>"$work/ip.err" ||
    skip "cannot make a veth pair: $(cat "$work/ip.err")"
  ip -n "$lan" link set "p$i" master br0 up
  ip -n "$ns" addr add "192.0.2.$((i + 1))/24" dev eth0
  ip -n "$ns" link set lo up
  ip -n "$ns" link set eth0 up
  # As on a home network, a default route: the game search's broadcast goes out through it.
  ip -n "$ns" route add default dev eth0
done
# Private folders need a mount namespace and tmpfs.
ip netns exec "$prefix-m0" unshare --mount --propagation private \
  sh -c "mount -t tmpfs probe '$work'" 2>"$work/ip.err" ||
  skip "cannot give a machine folders of its own: $(cat "$work/ip.err")"

# Runs a machine in the background; its output goes to $work/<role>.out and .err.
map=$work/maps/island.bmp
start_machine() {
  local i=$1 role=$2
  shift 2
  ip netns exec "$prefix-m$i" unshare --mount --propagation private \
    env -i PATH="$PATH" LANG=C.UTF-8 bash "$self" --machine "$work" "$role" "$sim" "$gui" "$platform" "$map" "$@" \
    >"$work/$role.out" 2>"$work/$role.err" &
  pids[i]=$!
}

deadline=$((SECONDS + 90))
start_machine 0 host $host_args
until grep -q "waiting for riders" "$work/host.err" 2>/dev/null; do
  if ! kill -0 "${pids[0]}" 2>/dev/null || ((SECONDS > deadline - 80)); then
    echo "FAIL: the host did not start"; cat "$work/host.err"; exit 1
  fi
  sleep 0.1
done
for i in "${!machines[@]}"; do
  ((i == 0)) && continue
  start_machine "$i" "${machines[i]%%|*}" ${machines[i]#*|}
done

# Every machine to its end; once one has failed the others are not waited for.
failed=0
declare -A status=()
while ((${#status[@]} < ${#machines[@]} && SECONDS < deadline)); do
  for i in "${!machines[@]}"; do
    [ -n "${status[$i]:-}" ] && continue
    kill -0 "${pids[i]}" 2>/dev/null && continue
    wait "${pids[i]}"
    status[$i]=$?
    [ "${status[$i]}" = 0 ] || break 2
  done
  sleep 0.2
done
for i in "${!machines[@]}"; do
  role=${machines[i]%%|*}
  if [ -z "${status[$i]:-}" ]; then
    echo "FAIL: $role did not finish (in time, or before another machine failed)"
    failed=1
  elif [ "${status[$i]}" != 0 ]; then
    echo "FAIL: $role ended with status ${status[$i]}"
    failed=1
  fi
done

# The host's lines are what every machine must print, and every replay must play back.
grep -E '^(round|left:) ' "$work/host.out" >"$work/host.lines"
grep -E '^round ' "$work/host.out" >"$work/host.rounds"
if [ "$(wc -l <"$work/host.rounds")" != 2 ]; then
  echo "FAIL: the host played $(wc -l <"$work/host.rounds") rounds, not 2"
  failed=1
fi
grep '^replay-file ' "$work/host.out" >"$work/host.file" || { echo "FAIL: the host kept no replay"; failed=1; }
# No machine left: each stayed with its riders to the end.
if grep '^left: ' "$work/host.out"; then
  echo "FAIL: a machine left the match"
  failed=1
fi
same() {  # what, expected file, actual file
  if ! diff -u "$2" "$3" >"$work/diff"; then
    echo "FAIL: $1"
    cat "$work/diff"
    failed=1
  fi
}
for i in "${!machines[@]}"; do
  role=${machines[i]%%|*}
  sed -n 's/^replay round /round /p' "$work/$role.out" >"$work/$role.replay"
  same "$role's replay does not play the host's rounds" "$work/host.rounds" "$work/$role.replay"
  if [ "${role#join}" != "$role" ]; then
    grep -E '^(round|left:) ' "$work/$role.out" >"$work/$role.lines"
    same "$role did not play the host's rounds" "$work/host.lines" "$work/$role.lines"
    # The same stream, so the same file.
    grep '^replay-file ' "$work/$role.out" >"$work/$role.file"
    same "$role's replay file is not the host's" "$work/host.file" "$work/$role.file"
  fi
  echo "$role at 192.0.2.$((i + 1)): $(wc -l <"$work/$role.replay") rounds played back"
done
if [ "$failed" != 0 ]; then
  for i in "${!machines[@]}"; do
    role=${machines[i]%%|*}
    echo "--- $role: stdout"; cat "$work/$role.out"
    echo "--- $role: stderr"; cat "$work/$role.err"
  done
  exit 1
fi
cat "$work/host.rounds"
exit 0
