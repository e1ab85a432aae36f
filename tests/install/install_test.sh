#!/usr/bin/env bash
# tests/install/install_test.sh BUILD [DIST]: installs the Release build
# BUILD into a scratch prefix and builds an outside C program against the
# installed player twice (pkg-config, shared and static; find_package) and
# plays a module with each; with DIST (the output of scripts/package), also
# unpacks the .deb into a scratch root and runs its xm-render, checks
# the Windows zip holds the very exe the Windows checks ran, and runs the
# Python package's tests against the wheel installed by pip.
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
         include/molten-glass-music/mgm.h \
         $libdir/pkgconfig/molten-glass-music.pc $libdir/cmake/MoltenGlassMusic/MoltenGlassMusicConfig.cmake \
         bin/molten-glass bin/molten-glass-capture bin/xm-render bin/xm-play bin/xm-info; do
  [ -e "$prefix/$f" ] || bad "missing $f"
done
soname=$(objdump -p "$prefix/$libdir/libmolten-glass-music.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libmolten-glass-music.so.1 ] || bad "soname is '$soname'"
# Only the decoding interface and the host operations leave the shared
# library, which needs neither SDL2 nor the C library's pow.
extra=$(nm -D --defined-only "$prefix/$libdir/libmolten-glass-music.so" | awk '{print $3}' |
        grep -vxE 'mgm_[a-z0-9_]+|StartMusic|StopMusic|PauseMusic|ResumeMusic|SetMusicVolume|JumpToOrder|GetMusic[A-Za-z]+' || true)
[ -z "$extra" ] || bad "the shared library exports more than the player: $extra"
if nm -D --undefined-only "$prefix/$libdir/libmolten-glass-music.so" | grep -qE ' (pow|exp|exp2|sin|cos|SDL_[A-Za-z]+)(@|$)'; then
  bad "the shared library takes pow, exp, sin, cos or SDL from outside"
fi
for program in molten-glass molten-glass-capture xm-render xm-play xm-info; do
  if [ -e "$prefix/share/man/man1/$program.1" ]; then
    # Every long option of --help is in the man page.
    for option in $("$prefix/bin/$program" --help 2>/dev/null | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
      grep -qF -- "${option//-/\\-}" "$prefix/share/man/man1/$program.1" ||
        grep -qF -- "$option" "$prefix/share/man/man1/$program.1" || bad "$program.1 lacks $option"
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

step "pkg-config, shared library"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$scratch/pc-shared" "$src/play_second.c" $(pkg-config --cflags --libs molten-glass-music) &&
  play pc-shared "$scratch/pc-shared" LD_LIBRARY_PATH="$prefix/$libdir" || bad "pkg-config shared build"

step "pkg-config --static"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$scratch/pc-static" "$src/play_second.c" $(pkg-config --cflags molten-glass-music) \
   $(pkg-config --static --libs molten-glass-music | sed 's/-lmolten-glass-music/-l:libmolten-glass-music.a/') &&
  play pc-static "$scratch/pc-static" || bad "pkg-config static build"
if ldd "$scratch/pc-static" 2>/dev/null | grep -q molten-glass-music; then bad "static build needs the shared library"; fi

# A program that only decodes: the same bytes as xm-render at 48000 Hz, and
# no SDL2 to link or to run, shared or static.
decode() {  # decode NAME PROGRAM [env...]
  local name=$1 program=$2
  shift 2
  if env "$@" "$program" "$module" "$scratch/$name.raw" >"$scratch/$name.txt" 2>&1; then
    echo "   $name: $(cat "$scratch/$name.txt")"
    tail -c +45 "$scratch/xm-render.wav" | cmp -s - "$scratch/$name.raw" || bad "$name: not the bytes xm-render writes"
  else
    cat "$scratch/$name.txt"; bad "$name"
  fi
  if ldd "$program" 2>/dev/null | grep -qi sdl; then bad "$name links SDL2"; fi
}
"$prefix/bin/xm-render" -q "$module" "$scratch/xm-render.wav" || bad "xm-render"
step "pkg-config, decoding only, shared library"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$scratch/decode-shared" "$src/decode.c" \
   $(pkg-config --cflags --libs molten-glass-music) -lm &&
  decode decode-shared "$scratch/decode-shared" LD_LIBRARY_PATH="$prefix/$libdir" || bad "decode shared build"
step "pkg-config --static, decoding only"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$scratch/decode-static" "$src/decode.c" $(pkg-config --cflags molten-glass-music) \
   $(pkg-config --static --libs molten-glass-music | sed 's/-lmolten-glass-music/-l:libmolten-glass-music.a/') -lm &&
  decode decode-static "$scratch/decode-static" || bad "decode static build"

step "find_package(MoltenGlassMusic)"
if cmake -S "$src" -B "$scratch/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cmake.log" 2>&1 &&
   cmake --build "$scratch/cmake-build" >>"$scratch/cmake.log" 2>&1; then
  play cmake "$scratch/cmake-build/play_second" LD_LIBRARY_PATH="$prefix/$libdir"
else
  cat "$scratch/cmake.log"; bad "find_package build"
fi

if [ -n "$dist" ]; then
  version=$(sed -nE 's/^project\(MoltenGlassCathedral VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
  deb=$(ls "$dist"/*.deb | head -n 1)
  step "the Debian package $(basename "$deb") in a scratch root"
  dpkg-deb -x "$deb" "$scratch/root" || bad "dpkg-deb -x"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "package version $(dpkg-deb -f "$deb" Version), project $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "   Depends: $depends"
  for lib in libsdl2 liblz4; do [[ $depends == *$lib* ]] || bad "no dependency on $lib"; done  # the programs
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

  # The wheel installed as pip installs it, alone: its own copy of the library.
  wheel=$(ls "$dist"/molten_glass_music-*.whl 2>/dev/null | head -n 1)
  if [ -z "$wheel" ]; then bad "no Python wheel"
  else
    step "the Python wheel $(basename "$wheel")"
    /usr/bin/python3 -m pip install -q --no-index --no-deps --target "$scratch/site" "$wheel" 2>"$scratch/pip.log" ||
      { cat "$scratch/pip.log"; bad "pip install of the wheel"; }
    where=$(cd "$scratch" && env -u MOLTEN_GLASS_MUSIC_LIBRARY PYTHONPATH="$scratch/site" \
            /usr/bin/python3 -c 'import molten_glass_music as m; print(m.library_path())') || bad "import from the wheel"
    [[ $where == "$scratch/site/"* ]] || bad "the wheel's package loads '$where', not its own library"
    (cd "$scratch" && env -u MOLTEN_GLASS_MUSIC_LIBRARY MG_INSTALLED_PACKAGE=1 PYTHONPATH="$scratch/site" \
       MG_XM_RENDER="$prefix/bin/xm-render" /usr/bin/python3 "$OLDPWD/python/tests/test_song.py") \
       >"$scratch/wheel.log" 2>&1 || { cat "$scratch/wheel.log"; bad "the Python tests against the wheel"; }
    tail -n 1 "$scratch/wheel.log" | sed 's/^/   /'
  fi
fi
[ $fail -eq 0 ] && echo "install: passed"
exit $fail
