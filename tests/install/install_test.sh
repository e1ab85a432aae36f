#!/usr/bin/env bash
# tests/install/install_test.sh BUILD [DIST]: installs the Release build
# BUILD into a scratch prefix and builds an outside C program against the
# installed player twice (pkg-config, shared and static; find_package) and
# plays a module with each; with DIST (the output of scripts/package), also
# unpacks the .deb into a scratch root and runs its xm-render, and checks
# the Windows zip holds the very exe the Windows checks ran.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$1
dist=${2:-}
module=../shared/testdata/modules/njam-data__dali.xm
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
step() { echo "== install: $*"; }
bad() { echo "   FAILED: $*"; fail=1; }

prefix="$scratch/prefix"
step "cmake --install $build --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
# lib/ or the multiarch lib/TRIPLET/ of a /usr build
pc=$(find "$prefix" -name molten-glass-music.pc | head -n 1)
libdir=$(dirname "$(dirname "${pc:-$prefix/lib/pkgconfig/x}")")
libdir=${libdir#"$prefix/"}
for f in $libdir/libmolten-glass-music.so.1 $libdir/libmolten-glass-music.a include/molten-glass-music/music/player.h \
         $libdir/pkgconfig/molten-glass-music.pc $libdir/cmake/MoltenGlassMusic/MoltenGlassMusicConfig.cmake \
         bin/molten-glass bin/molten-glass-capture bin/xm-render bin/xm-play bin/xm-info; do
  [ -e "$prefix/$f" ] || bad "missing $f"
done
soname=$(objdump -p "$prefix/$libdir/libmolten-glass-music.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libmolten-glass-music.so.1 ] || bad "soname is '$soname'"
# Only the host operations leave the shared library.
extra=$(nm -D --defined-only "$prefix/$libdir/libmolten-glass-music.so" | awk '{print $3}' |
        grep -vxE 'StartMusic|StopMusic|PauseMusic|ResumeMusic|SetMusicVolume|JumpToOrder|GetMusic[A-Za-z]+' || true)
[ -z "$extra" ] || bad "the shared library exports more than the player: $extra"
for program in molten-glass molten-glass-capture xm-render xm-play xm-info; do
  page=$prefix/share/man/man1/$program.1.gz
  if [ -e "$page" ]; then
    # Every long option of --help is in the (compressed) man page.
    for option in $("$prefix/bin/$program" --help 2>/dev/null | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
      zgrep -qF -- "${option//-/\\-}" "$page" || zgrep -qF -- "$option" "$page" || bad "$program.1 lacks $option"
    done
  else
    bad "no man page for $program"
  fi
done

play() {  # play NAME PROGRAM [env...]: a second of music into SDL's disk driver
  local name=$1 program=$2
  shift 2
  if env "$@" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/$name.raw" "$program" "$module" \
       >"$scratch/$name.txt" 2>&1; then
    echo "   $name: $(cat "$scratch/$name.txt")"
    [ -s "$scratch/$name.raw" ] || bad "$name wrote no sound"
  else
    cat "$scratch/$name.txt"; bad "$name"
  fi
}
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
src=tests/install/external

# A search path with nothing but the player's .pc file: the shared library
# needs no other package's development files.
step "pkg-config, shared library, without SDL2's pkg-config file"
flags=$(PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig" PKG_CONFIG_PATH= pkg-config --cflags --libs molten-glass-music) ||
  bad "pkg-config --cflags --libs needs more than the player's own .pc file"
# shellcheck disable=SC2086
cc -Wall -Wextra -Werror -o "$scratch/pc-shared" "$src/play_second.c" $flags &&
  play pc-shared "$scratch/pc-shared" LD_LIBRARY_PATH="$prefix/$libdir" || bad "pkg-config shared build"

step "pkg-config --static"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$scratch/pc-static" "$src/play_second.c" $(pkg-config --cflags molten-glass-music) \
   $(pkg-config --static --libs molten-glass-music | sed 's/-lmolten-glass-music/-l:libmolten-glass-music.a/') &&
  play pc-static "$scratch/pc-static" || bad "pkg-config static build"
if ldd "$scratch/pc-static" 2>/dev/null | grep -q molten-glass-music; then bad "static build needs the shared library"; fi

# A C-only CMake project: the shared library without SDL2's pkg-config
# file, then the static library (which brings SDL2, threads, the C++
# runtime and libm to the C linker).
step "find_package(MoltenGlassMusic), MoltenGlassMusic::music, without SDL2's pkg-config file"
mkdir -p "$scratch/no-pc"
if PKG_CONFIG_LIBDIR="$scratch/no-pc" PKG_CONFIG_PATH= \
     cmake -S "$src" -B "$scratch/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cmake.log" 2>&1 &&
   cmake --build "$scratch/cmake-build" >>"$scratch/cmake.log" 2>&1; then
  play cmake "$scratch/cmake-build/play_second" LD_LIBRARY_PATH="$prefix/$libdir"
else
  cat "$scratch/cmake.log"; bad "find_package build (shared)"
fi
step "find_package(MoltenGlassMusic), MoltenGlassMusic::music_static, from C"
if cmake -S "$src" -B "$scratch/cmake-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DPLAY_SECOND_STATIC=ON \
     >"$scratch/cmake-static.log" 2>&1 &&
   cmake --build "$scratch/cmake-static" >>"$scratch/cmake-static.log" 2>&1; then
  play cmake-static "$scratch/cmake-static/play_second"
  if ldd "$scratch/cmake-static/play_second" 2>/dev/null | grep -q molten-glass-music; then
    bad "the static build needs the shared library"
  fi
else
  tail -n 20 "$scratch/cmake-static.log"; bad "find_package build (static)"
fi

if [ -n "$dist" ]; then
  version=$(sed -nE 's/^project\(MoltenGlassCathedral VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
  deb=$(ls "$dist"/*.deb | head -n 1)
  step "the Debian package $(basename "$deb") in a scratch root"
  dpkg-deb -x "$deb" "$scratch/root" || bad "dpkg-deb -x"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "package version $(dpkg-deb -f "$deb" Version), project $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "   Depends: $depends"
  for lib in libsdl2 liblz4; do [[ $depends == *$lib* ]] || bad "no dependency on $lib"; done
  out=$("$scratch/root/usr/bin/xm-render" --version 2>&1) || bad "xm-render --version from the package"
  echo "   xm-render --version: $out"
  [[ $out == *"$version"* ]] || bad "xm-render --version does not say $version"
  [ -e "$scratch/root/usr/include/molten-glass-music/music/player.h" ] || bad "the package lacks the header"
  (cd "$dist" && sha256sum -c --quiet SHA256SUMS) || bad "checksums"

  zip=$(ls "$dist"/*windows*.zip 2>/dev/null | head -n 1)
  if [ -n "$zip" ]; then
    step "the Windows zip $(basename "$zip")"
    unzip -q "$zip" -d "$scratch/windows" || bad "unzip"
    shipped=$(find "$scratch/windows" -name molten-glass.exe | head -n 1)
    if [ -z "$shipped" ]; then bad "no molten-glass.exe in the zip"
    elif ! cmp -s "$shipped" build-windows/molten-glass.exe; then bad "the zip's exe is not the checked one"
    else echo "   molten-glass.exe is the exe the Windows checks ran ($(stat -c %s "$shipped") bytes)"; fi
    for f in README.md LICENSE xm-render.exe xm-info.exe molten-glass-capture.exe; do
      [ -n "$(find "$scratch/windows" -name "$f")" ] || bad "the zip lacks $f"
    done
  fi
fi
[ $fail -eq 0 ] && echo "install: passed"
exit $fail
