#!/bin/bash
# Runs the game with each kind of command line and checks its status, stdout and stderr.
# usage: command_line_test.sh GAME VERSION
set -u -f  # -f: the patterns below are passed on unexpanded
game=$1 version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vortelle-cli.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
failures=0

# run ENV... -- ARGS...: runs the game with no display and a fresh home, or with what ENV sets.
run() {
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch" \
    XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORMTHEME= \
    "${envs[@]}" \
    timeout 60 "$game" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

# expect WHAT STATUS OUT_PATTERN ERR_PATTERN: bash patterns over the whole of stdout and stderr.
expect() {
  local what=$1 want_status=$2 out_pattern=$3 err_pattern=$4
  # shellcheck disable=SC2053
  if [ "$status" != "$want_status" ] || [[ $out != $out_pattern ]] || [[ $err != $err_pattern ]]; then
    echo "FAIL: $what: status $status (want $want_status)"
    echo "  stdout: $out"
    echo "    want: $out_pattern"
    echo "  stderr: $err"
    echo "    want: $err_pattern"
    failures=$((failures + 1))
  fi
}

# --help and --version need no display at all.
run -- --version
expect "--version" 0 "vortelle $version" ""
run -- --help
expect "--help" 0 "Usage: vortelle [[]options[]]"$'\n'*"--version"*"--quit-after-start"* ""
run -- -h
expect "-h" 0 "Usage: vortelle "* ""
run QT_QPA_PLATFORM=offscreen -- -style fusion --version
expect "--version after a Qt option" 0 "vortelle $version" ""

# Anything the game and Qt do not know: a message on stderr and status 2, before any window.
run QT_QPA_PLATFORM=offscreen -- --bogus
expect "unknown option" 2 "" "vortelle: unknown option '--bogus'"$'\n'"Try 'vortelle --help'"*
run QT_QPA_PLATFORM=offscreen -- stray
expect "stray argument" 2 "" "vortelle: unexpected argument 'stray'"*
run QT_QPA_PLATFORM=offscreen -- --quit-after-start --versio
expect "misspelt option" 2 "" *"unknown option '--versio'"*

# Qt's -platform still reaches Qt; the game starts and quits once its title window shows.
run -- -platform offscreen --quit-after-start
expect "start on -platform offscreen" 0 "vortelle: the title window is showing" *
run QT_QPA_PLATFORM=offscreen -- --quit-after-start
expect "start on QT_QPA_PLATFORM=offscreen" 0 "vortelle: the title window is showing" *

if [ "$failures" -ne 0 ]; then
  echo "$failures command line(s) answered wrongly"
  exit 1
fi
echo "every command line answered as expected"
