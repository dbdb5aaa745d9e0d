#!/bin/bash
# Builds the Debian package with cpack from the programs already built, unpacks it into a
# scratch folder and runs both programs from there, then asks lintian about it.
# usage: package_test.sh BUILD_DIR VERSION METAINFO BUILD_TREE_SIM
set -eu -o pipefail
build=$1 version=$2 metainfo=$3 build_sim=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vortelle-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$scratch/out/vortelle_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$scratch/out")"

# dpkg-shlibdeps found the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] ||
    fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
expected="usr/games/vortelle
usr/games/vortelle-sim
usr/share/applications/vortelle.desktop
usr/share/doc/vortelle/changelog.gz
usr/share/doc/vortelle/copyright
usr/share/icons/hicolor/64x64/apps/vortelle.png
usr/share/icons/hicolor/scalable/apps/vortelle.svg
usr/share/man/man6/vortelle-sim.6.gz
usr/share/man/man6/vortelle.6.gz
usr/share/metainfo/$(basename "$metainfo")"
actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" == "$expected" ] ||
  fail "the package holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
for page in "$root"/usr/share/man/man6/*.gz "$root"/usr/share/doc/vortelle/changelog.gz; do
  gzip -t "$page" || fail "$page is not gzip"
done

# Nothing points back into the build tree: no run path, not even the build folder's name.
for program in "$root"/usr/games/*; do
  if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then fail "$program has a run path"; fi
done
if grep -rlF "$build" "$root"; then fail "the files above name the build folder $build"; fi

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for program in vortelle vortelle-sim; do
  answer=$("$root/usr/games/$program" --version)
  [ "$answer" == "$program $version" ] || fail "$program --version says: $answer"
done

# The unpacked simulator plays the same seeded match as the one in the build tree.
match="--players 4 --rounds 3 --bullets strong --size 300x220 --seed 86400 --trace"
untimed() { grep -v -e '^seconds: ' -e '^ticks_per_second: '; }
# shellcheck disable=SC2086
"$root/usr/games/vortelle-sim" $match | untimed >"$scratch/sim_unpacked"
# shellcheck disable=SC2086
"$build_sim" $match | untimed >"$scratch/sim_build"
[ "$(grep -c '^round ' "$scratch/sim_unpacked")" == 3 ] || fail "the match did not play 3 rounds"
cmp -s "$scratch/sim_unpacked" "$scratch/sim_build" ||
  fail "the unpacked vortelle-sim plays differently: $(diff "$scratch/sim_build" "$scratch/sim_unpacked")"

# The game on Qt's offscreen platform, up to its title window.
shown=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= \
  timeout 60 "$root/usr/games/vortelle" --quit-after-start) || fail "the game ended with status $?"
[ "$shown" == "vortelle: the title window is showing" ] || fail "the game said: $shown"

# lintian: errors and warnings fail the test; its notes are printed for the reader.
# Its caches go to the scratch folder, which goes with it.
TMPDIR=$scratch lintian --display-info --fail-on error,warning "$deb" ||
  fail "lintian reports errors or warnings"
echo "package $(basename "$deb") built, unpacked and run"
