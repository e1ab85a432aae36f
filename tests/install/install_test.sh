#!/usr/bin/env bash
# tests/install/install_test.sh BUILD [DIST]: installs the Release build
# BUILD into a scratch prefix and builds an outside C program against the
# installed player twice (pkg-config, shared and static; find_package) and
# plays a module with each; with DIST (the output of scripts/package), also
# checks the three Debian packages (contents, dependencies, hardening,
# lintian without errors), unpacks them into a scratch root and uses their
# programs and library, and checks the Windows zips: the intro (under
# 100 KiB, the very exe the Windows checks ran) and the tools; and runs the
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
# Only mgm_* names leave the shared library (the decoding interface and the
# host operations, mgm_player_*), each with the symbol version MGM_1; it
# needs neither SDL2 nor the C library's pow.
so=$prefix/$libdir/libmolten-glass-music.so
extra=$(nm -D --defined-only "$so" | awk '{print $3}' | grep -vxE 'mgm_[a-z0-9_]+(@@MGM_1)?|MGM_1' || true)
[ -z "$extra" ] || bad "the shared library exports more than mgm_* names: $extra"
unversioned=$(objdump -T "$so" | awk '$0 !~ /\*UND\*/ && / D[FO] / && $0 !~ / MGM_1 / {print $NF}' || true)
[ -z "$unversioned" ] || bad "exported without the symbol version MGM_1: $unversioned"
versions=$(readelf -V "$so")
grep -A3 'Version definition section' <<<"$versions" | grep -q 'Name: MGM_1' ||
  bad "readelf -V shows no version definition MGM_1"
echo "   $(nm -D --defined-only "$so" | grep -c ' T mgm_') calls exported, all mgm_*@@MGM_1"
if nm -D --undefined-only "$so" | grep -qE ' (pow|exp|exp2|sin|cos|floor|fmod|SDL_[A-Za-z]+)(@|$)'; then
  bad "the shared library takes pow, exp, sin, cos, floor, fmod or SDL from outside"
fi
# The static library defines no global name but the mgm_* calls: no libm
# function, no platform helper, no host operation under its short name.
archive=$prefix/$libdir/libmolten-glass-music.a
extra=$(nm -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | grep -vxE 'mgm_[a-z0-9_]+' || true)
[ -z "$extra" ] || bad "the static library defines more than mgm_* names: $(echo $extra | c++filt)"
echo "   the static library defines $(nm -g --defined-only "$archive" | grep -c ' T mgm_') global names, all mgm_*"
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

# A program that only decodes: the same bytes as xm-render at 48000 Hz, and
# no SDL2 to link or to run, shared or static.
decode() {  # decode NAME PROGRAM [env...]
  local name=$1 program=$2
  shift 2
  if env "$@" "$program" "$module" "$scratch/$name.raw" >"$scratch/$name.txt" 2>&1; then
    echo "   $name: $(cat "$scratch/$name.txt")"
    sox "$scratch/xm-render.wav" -t raw - | cmp -s - "$scratch/$name.raw" || bad "$name: not the bytes xm-render writes"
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
# The library is quiet: a kernel choice it cannot run is ignored, the same
# bytes and not a word on standard error (the decode program itself writes
# its summary to standard output).
if env LD_LIBRARY_PATH="$prefix/$libdir" MG_MIX_KERNELS=neon "$scratch/decode-shared" "$module" "$scratch/quiet.raw" \
     >/dev/null 2>"$scratch/quiet.err"; then
  [ ! -s "$scratch/quiet.err" ] || bad "the library wrote to standard error: $(head -c 200 "$scratch/quiet.err")"
  cmp -s "$scratch/quiet.raw" "$scratch/decode-shared.raw" || bad "MG_MIX_KERNELS=neon changed the bytes"
else
  bad "decode with MG_MIX_KERNELS=neon"
fi
step "pkg-config --static, decoding only"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$scratch/decode-static" "$src/decode.c" $(pkg-config --cflags molten-glass-music) \
   $(pkg-config --static --libs molten-glass-music | sed 's/-lmolten-glass-music/-l:libmolten-glass-music.a/') -lm &&
  decode decode-static "$scratch/decode-static" || bad "decode static build"
# The program's floor and fabs are the C library's, not the player's own.
symbols=$(nm "$scratch/decode-static" 2>/dev/null)
grep -qE ' U floor(@|$)' <<<"$symbols" || bad "decode-static does not take floor from the C library"

# The installed headers as C99 and C++11 (compiled only): the player's
# header with its short names as macros, and without them.
step "the installed headers in C99 and C++11"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -c -o "$scratch/header-c99.o" tests/music/player_header_check_installed.c \
   $(pkg-config --cflags molten-glass-music) || bad "mgm.h and music/player.h in C99"
# shellcheck disable=SC2046
c++ -std=c++11 -Wall -Wextra -pedantic -Werror -c -o "$scratch/header-cpp11.o" tests/music/header_check_cpp11.cpp \
   $(pkg-config --cflags molten-glass-music) || bad "mgm.h and music/player.h in C++11"

# A C++11 program with its own CreateLock, StartThread, ReadFileAt,
# AllocatePages, pow, exp2, sin and floor links with either library, and
# each side calls its own.
step "a C++11 program with names of the player's internals, shared and static"
own() {  # own NAME LIBS...
  local name=$1
  shift
  # shellcheck disable=SC2046
  c++ -std=c++11 -Wall -Wextra -pedantic -Werror -fno-builtin -o "$scratch/$name" "$src/own_names.cpp" \
      $(pkg-config --cflags molten-glass-music) "$@" && decode "$name" "$scratch/$name" LD_LIBRARY_PATH="$prefix/$libdir"
}
# shellcheck disable=SC2046
own own-shared $(pkg-config --libs molten-glass-music) || bad "own names, shared library"
# shellcheck disable=SC2046
own own-static $(pkg-config --static --libs molten-glass-music | sed 's/-lmolten-glass-music/-l:libmolten-glass-music.a/') ||
  bad "own names, static library"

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
  arch=$(dpkg --print-architecture)
  lib=libmolten-glass-music1 dev=libmolten-glass-music-dev programs=molten-glass-cathedral
  root="$scratch/root"
  for package in $lib $dev $programs; do
    deb=$dist/${package}_${version}_$arch.deb
    step "the Debian package $(basename "$deb")"
    if [ ! -f "$deb" ]; then bad "no $deb"; continue; fi
    echo "   $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "$package: version $(dpkg-deb -f "$deb" Version), project $version"
    echo "   Depends: $(dpkg-deb -f "$deb" Depends)"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/$package.files"
    for f in /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz; do
      grep -qx "$f" "$scratch/$package.files" || bad "$package lacks $f"
    done
    dpkg-deb -x "$deb" "$root" || bad "dpkg-deb -x $deb"
  done
  # Every file `cmake --install` puts into a prefix is in one of the packages
  # (an install rule without a component would be left out of all three).
  if [ -d "$prefix" ]; then
    (cd "$prefix" && find . -type f -o -type l) | sed 's|^\./|/usr/|' | sort >"$scratch/installed.files"
    cat "$scratch/$lib.files" "$scratch/$dev.files" "$scratch/$programs.files" | sort -u >"$scratch/packaged.files"
    left=$(comm -23 "$scratch/installed.files" "$scratch/packaged.files")
    echo "   $(wc -l <"$scratch/installed.files") installed files, all in the packages: $([ -z "$left" ] && echo yes || echo no)"
    [ -z "$left" ] || bad "installed but in no package: $(echo $left)"
  fi
  has() { grep -qE "$2" "$scratch/$1.files" || bad "$1 lacks $2"; }
  lacks() { ! grep -E "$2" "$scratch/$1.files" || bad "$1 holds $2"; }
  depends() { [[ $(dpkg-deb -f "$dist/${1}_${version}_$arch.deb" Depends) == *"$2"* ]] || bad "$1 does not depend on $2"; }
  has $lib '/libmolten-glass-music\.so\.1$'
  lacks $lib '\.h$|\.a$|\.so$|/bin/'
  # The library loads SDL2 only to play (dlopen): no dependency of its own.
  dpkg-deb --ctrl-tarfile "$dist/${lib}_${version}_$arch.deb" | tar -xO ./triggers 2>/dev/null |
    grep -qx 'activate-noawait ldconfig' || bad "$lib activates no ldconfig trigger"
  # A program built against this version runs with it or any later 1.x.
  dpkg-deb --ctrl-tarfile "$dist/${lib}_${version}_$arch.deb" | tar -xO ./shlibs 2>/dev/null |
    grep -qx "libmolten-glass-music 1 $lib (>= $version)" || bad "$lib has no shlibs entry asking for >= $version"
  [[ $(dpkg-deb -f "$dist/${lib}_${version}_$arch.deb" Recommends) == *libsdl2* ]] || bad "$lib does not recommend SDL2"
  dpkg-deb -f "$dist/${lib}_${version}_$arch.deb" Description | grep -q 'decoding interface (mgm.h)' ||
    bad "$lib's description does not name the decoding interface"
  for f in '/include/molten-glass-music/music/player\.h$' '/libmolten-glass-music\.a$' '/libmolten-glass-music\.so$' \
           '/pkgconfig/molten-glass-music\.pc$' '/cmake/MoltenGlassMusic/MoltenGlassMusicConfig\.cmake$' \
           "^/usr/share/doc/$dev/mgm\.md$" '^/usr/share/man/man3/mgm\.3\.gz$' \
           "^/usr/share/doc/$dev/examples/render_wav\.c$" "^/usr/share/doc/$dev/examples/sdl_play\.c$" \
           "^/usr/share/doc/$dev/examples/pattern_print\.c$"; do
    has $dev "$f"
  done
  lacks $dev '\.so\.1|/bin/'
  # The library of the same version and pkg-config, nothing else.
  dev_depends=$(dpkg-deb -f "$dist/${dev}_${version}_$arch.deb" Depends)
  [ "$dev_depends" = "$lib (= $version), pkg-config" ] || bad "$dev depends on '$dev_depends'"
  for program in molten-glass molten-glass-capture xm-render xm-play xm-info; do
    has $programs "^/usr/bin/$program$"
    has $programs "^/usr/share/man/man1/$program\.1\.gz$"
  done
  lacks $programs '/lib/|/include/|\.1$'
  depends $programs liblz4
  depends $programs libsdl2

  step "hardening of the packaged binaries"
  for elf in "$root"/usr/bin/* "$root"/usr/lib/*/libmolten-glass-music.so.1.*; do
    name=${elf#"$root"}
    readelf -lW "$elf" | grep -q GNU_RELRO || bad "$name: no RELRO"
    readelf -dW "$elf" | grep -qE 'BIND_NOW|FLAGS.*NOW' || bad "$name: no BIND_NOW"
    symbols=$(readelf --dyn-syms -W "$elf")
    grep -q __stack_chk_fail <<<"$symbols" || bad "$name: no stack protector"
    # Fortified calls: in every program (the library calls none of them).
    case $name in /usr/bin/*) grep -qE '__[a-z]+_chk' <<<"$symbols" || bad "$name: not fortified";; esac
  done
  echo "   relro, bind-now, stack protector; fortified programs"

  step "lintian"
  if command -v lintian >/dev/null; then
    lintian --fail-on error --display-info --tag-display-limit 0 "$dist"/*.deb >"$scratch/lintian.txt" 2>&1 || bad "lintian reports errors"
    sed 's/^/   /' "$scratch/lintian.txt"
    # Not even a note about a man page (its whatis line, groff's warnings,
    # a program without one).
    if grep -qiE 'man(ual)?-?page|groff|whatis' "$scratch/lintian.txt"; then bad "lintian has notes on the man pages"; fi
  else
    bad "lintian is not installed (scripts/setup test)"
  fi

  step "the packages' programs and library from a scratch root"
  out=$("$root/usr/bin/xm-render" --version 2>&1) || bad "xm-render --version from the package"
  echo "   xm-render --version: $out"
  [[ $out == *"$version"* ]] || bad "xm-render --version does not say $version"
  # The packaged .pc file finds the packaged library wherever the root lies.
  rootpc=$(dirname "$(find "$root" -name molten-glass-music.pc | head -n 1)")
  # shellcheck disable=SC2046
  cc -Wall -Wextra -Werror -o "$scratch/deb-static" "$src/play_second.c" $(PKG_CONFIG_PATH="$rootpc" pkg-config --cflags molten-glass-music) \
     $(PKG_CONFIG_PATH="$rootpc" pkg-config --static --libs molten-glass-music | sed 's/-lmolten-glass-music/-l:libmolten-glass-music.a/') &&
    play deb-static "$scratch/deb-static" || bad "static build against the packaged library"
  (cd "$dist" && sha256sum -c --quiet SHA256SUMS) || bad "checksums"

  zip=$dist/molten-glass-cathedral-$version-windows.zip
  if [ -f "$zip" ]; then
    step "the Windows intro $(basename "$zip")"
    size=$(stat -c %s "$zip")
    echo "   $size bytes"
    [ "$size" -lt 102400 ] || bad "the intro's zip is $size bytes, not under 100 KiB"
    unzip -q "$zip" -d "$scratch/windows" || bad "unzip"
    listing=$(cd "$scratch/windows" && find . -type f | sed 's|^\./[^/]*/||' | sort | tr '\n' ' ')
    [ "$listing" = "molten-glass.exe molten-glass.txt screenshot.jpg " ] || bad "the intro's zip holds $listing"
    shipped=$(find "$scratch/windows" -name molten-glass.exe | head -n 1)
    if [ -z "$shipped" ]; then bad "no molten-glass.exe in the zip"
    elif ! cmp -s "$shipped" build-windows/molten-glass.exe; then bad "the zip's exe is not the checked one"
    else echo "   molten-glass.exe is the exe the Windows checks ran ($(stat -c %s "$shipped") bytes)"; fi
    text=$(find "$scratch/windows" -name molten-glass.txt | head -n 1)
    for words in "$version" "Escape" "MIT License" "Permission is hereby granted"; do
      grep -qF "$words" "$text" || bad "molten-glass.txt does not say \"$words\""
    done
    grep -q $'\r$' "$text" || bad "molten-glass.txt lacks Windows line ends"
    shot=$(find "$scratch/windows" -name screenshot.jpg | head -n 1)
    [ "$(identify -format '%m %wx%h' "$shot" 2>/dev/null)" = "JPEG 640x480" ] || bad "screenshot.jpg is no 640x480 JPEG"
  else
    bad "no $zip"
  fi
  zip=$dist/molten-glass-cathedral-$version-windows-tools.zip
  if [ -f "$zip" ]; then
    step "the Windows tools $(basename "$zip") ($(stat -c %s "$zip") bytes)"
    unzip -q "$zip" -d "$scratch/windows-tools" || bad "unzip"
    for f in README.md LICENSE NOTICES.txt xm-render.exe xm-info.exe molten-glass-capture.exe; do
      [ -n "$(find "$scratch/windows-tools" -name "$f")" ] || bad "the tools' zip lacks $f"
    done
    grep -q "Eric Biggers" "$(find "$scratch/windows-tools" -name NOTICES.txt)" || bad "the tools' notices lack libdeflate's"
  else
    bad "no $zip"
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
    # Tagged for the oldest glibc it runs on: the newest glibc symbol
    # version its library asks for.
    bundled=$scratch/site/molten_glass_music/libmolten-glass-music.so.1
    glibc=$(objdump -T "$bundled" | grep -oE 'GLIBC_[0-9]+\.[0-9]+' | sed 's/GLIBC_//' | sort -V | tail -n 1)
    tag=manylinux_${glibc%%.*}_${glibc#*.}_$(uname -m)
    [[ $(basename "$wheel") == *"-py3-none-$tag.whl" ]] || bad "the wheel $(basename "$wheel") is not tagged $tag"
    echo "   tagged $tag: its library asks for glibc $glibc at most"
    [ -f "$scratch/site/molten_glass_music/py.typed" ] || bad "the wheel has no py.typed"
    # The records of the installed mgm.h, for the package's ctypes records.
    # shellcheck disable=SC2046
    cc -std=c99 -pedantic -Wall -Wextra -Werror -o "$scratch/record-layout" tests/python/record_layout.c \
       $(pkg-config --cflags molten-glass-music) || bad "record_layout.c against the installed mgm.h"
    (cd "$scratch" && env -u MOLTEN_GLASS_MUSIC_LIBRARY MG_INSTALLED_PACKAGE=1 PYTHONPATH="$scratch/site" \
       MG_XM_RENDER="$prefix/bin/xm-render" MG_XM_INFO="$prefix/bin/xm-info" MG_RECORD_LAYOUT="$scratch/record-layout" \
       /usr/bin/python3 "$OLDPWD/python/tests/test_song.py") \
       >"$scratch/wheel.log" 2>&1 || { cat "$scratch/wheel.log"; bad "the Python tests against the wheel"; }
    tail -n 1 "$scratch/wheel.log" | sed 's/^/   /'
  fi
fi
[ $fail -eq 0 ] && echo "install: passed"
exit $fail
