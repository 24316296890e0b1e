#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the installed files,
# then builds and runs the host of consumer/ against them as the README
# says: with pkg-config (kesvo: the shared library, found at run time
# through LD_LIBRARY_PATH or a run-time path; kesvo-static: the static one
# with the C++ runtime and threads) and
# with find_package(Kesvo) (Kesvo::engine and Kesvo::engine_static). Last,
# configures a project that adds the engine with add_subdirectory().
#   check_install.sh BUILD_DIR VERSION LIBDIR C_COMPILER [FLAGS]
# FLAGS are added to every compile and link (the sanitizers of the build).
set -euo pipefail
build=$1 version=$2 libdir=$3 cc=$4 flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

# The installed files, links shown with their targets.
expected=$(LC_ALL=C sort <<EOF_FILES
bin/kesvo
include/kesvo_engine.h
$libdir/cmake/Kesvo/KesvoConfig.cmake
$libdir/cmake/Kesvo/KesvoConfigVersion.cmake
$libdir/cmake/Kesvo/KesvoTargets.cmake
$libdir/cmake/Kesvo/KesvoTargets-CONFIG.cmake
$libdir/libkesvo_engine.a
$libdir/libkesvo_engine.so -> libkesvo_engine.so.0
$libdir/libkesvo_engine.so.0 -> libkesvo_engine.so.$version
$libdir/libkesvo_engine.so.$version
$libdir/pkgconfig/kesvo-static.pc
$libdir/pkgconfig/kesvo.pc
share/kesvo/rule-pack.schema.json
EOF_FILES
)
installed=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' |
  while read -r f; do if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f"; fi; done |
  sed 's/KesvoTargets-[a-z]*\.cmake$/KesvoTargets-CONFIG.cmake/' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"

soname=$(objdump -p "$prefix/$libdir/libkesvo_engine.so.$version" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libkesvo_engine.so.0 ] || fail "soname: $soname"
# The tool carries the engine: it runs from the prefix with no library path.
[ "$(env -i "$prefix/bin/kesvo" --version)" = "kesvo $version" ] || fail "installed kesvo --version"
loaded=$(ldd "$prefix/bin/kesvo")
if grep -q -F libkesvo_engine <<<"$loaded"; then fail "the installed kesvo needs the shared library: $loaded"; fi

expected_out='{"ok":true,"value":{"a":1,"b":2}}
{"ok":false,"error":"unknown engine operation"}'
run() {  # run NAME: runs the consumer NAME and checks its output
  local out
  out=$("$@") || fail "$1 failed: $out"
  [ "$out" = "$expected_out" ] || fail "$1 printed: $out"
  echo "ok: $(basename "$1")"
}

# pkg-config
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion kesvo)" = "$version" ] || fail "pkg-config --modversion"
# Without a run-time path the host finds the library through LD_LIBRARY_PATH.
# shellcheck disable=SC2046,SC2086
"$cc" $flags "$here/consumer/consumer.c" $(pkg-config --cflags --libs kesvo) -o "$work/pc_plain"
LD_LIBRARY_PATH=$prefix/$libdir run "$work/pc_plain"
# shellcheck disable=SC2046,SC2086
"$cc" $flags "$here/consumer/consumer.c" $(pkg-config --cflags --libs kesvo) \
  -Wl,-rpath,"$prefix/$libdir" -o "$work/pc_shared"
# ldd's whole output is read before matching: "ldd | grep -q" fails at
# random under pipefail when grep exits on the first match and ldd is
# killed by SIGPIPE while still writing.
loaded=$(ldd "$work/pc_shared")
grep -q -F "libkesvo_engine.so.0 => $prefix/$libdir/libkesvo_engine.so.0" <<<"$loaded" ||
  fail "pc_shared does not load the installed library: $loaded"
run "$work/pc_shared"
# The static library: kesvo-static names it with the C++ runtime and threads.
[ "$(pkg-config --modversion kesvo-static)" = "$version" ] || fail "pkg-config --modversion kesvo-static"
# shellcheck disable=SC2046,SC2086
"$cc" $flags "$here/consumer/consumer.c" $(pkg-config --cflags --libs kesvo-static) -o "$work/pc_static"
loaded=$(ldd "$work/pc_static")
if grep -q -F libkesvo_engine <<<"$loaded"; then fail "pc_static loads the shared library"; fi
run "$work/pc_static"
# kesvo.pc's private libraries are the same C++ runtime and threads.
static_libs=$(pkg-config --libs kesvo-static)
for private in $(pkg-config --static --libs kesvo | tr ' ' '\n' | grep -v -x -e '-L.*' -e '-lkesvo_engine' -e ''); do
  case " $static_libs " in *" $private "*) ;; *) fail "pkg-config --static kesvo: $private is not in kesvo-static" ;; esac
done
case " $static_libs " in *" -lstdc++ "*|*" -lc++ "*) ;; *) fail "kesvo-static lacks the C++ runtime: $static_libs" ;; esac
case " $static_libs " in *" -pthread "*|*" -lpthread "*) ;; *) fail "kesvo-static lacks the thread library: $static_libs" ;; esac

# find_package(Kesvo)
cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DKESVO_WANTED_VERSION="$version" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure with find_package"; }
cmake --build "$work/cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build with find_package"; }
run "$work/cmake/consumer_shared"
run "$work/cmake/consumer_static"
# A version the package does not satisfy is refused.
if cmake -S "$here/consumer" -B "$work/cmake-v" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
     -DKESVO_WANTED_VERSION=1.0 >"$work/configure-v.log" 2>&1; then
  fail "find_package(Kesvo 1.0) accepted version $version"
fi

# add_subdirectory(): configured, and the commands of its build listed
# without running them (that would compile the engine a second time): a path
# taken from the wrong project or a missing target fails here, and each host
# must be linked with its library of the engine.
cmake -S "$here/subproject" -B "$work/subproject" -G Ninja -DKESVO_SOURCE_DIR="$here/../.." \
  >"$work/subproject.log" 2>&1 || { cat "$work/subproject.log"; fail "configure with add_subdirectory"; }
for pair in consumer_shared:libkesvo_engine.so consumer_static:libkesvo_engine.a; do
  target=${pair%%:*} library=${pair#*:}
  link=$(ninja -C "$work/subproject" -t commands "$target" | tail -n 1)
  case "$link" in
    *"-o $target "*"$library"*) ;;
    *) fail "add_subdirectory: $target is not linked with $library: $link" ;;
  esac
done
echo "ok: add_subdirectory"
echo "installed and consumed: $prefix"
