#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing (as
# root, with apt-get). Sourced by the other scripts; scripts/browser.sh adds
# chromium, for the browser stage only. `kesvo_deps --bench`
# adds what only the benchmarks need (rapidjson-dev, the JSON peer they
# compare with).

# kesvo_install PKG...: installs those of the packages that are missing. A
# package that was removed but left its configuration behind counts as
# missing (dpkg -s alone would answer for it too).
kesvo_install() {
  local missing=()
  for pkg in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" = "install ok installed" ] || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    return 1
  fi
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update -q >/dev/null 2>&1 && apt-get install -y -q "${missing[@]}" >/dev/null; }
}

# kesvo_configure DIR [FLAGS...]: configures the build folder DIR with the
# settings every script shares (RelWithDebInfo, warnings as errors, tests
# on), so that scripts/example.sh and scripts/test.sh use one build of build/
# and each builds only what the other has not.
kesvo_configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESVO_WERROR=ON -DKESVO_TESTS=ON \
    "$@" >/dev/null
}

# python3 runs the example's presenter and the Python binding's tests;
# pkgconf and binutils the install test, python3-pip, -setuptools and -wheel
# its offline pip install of the binding.
kesvo_deps() {
  local wanted=(g++ cmake ninja-build libgtest-dev libbenchmark-dev libfast-float-dev python3 pkgconf binutils
    python3-pip python3-setuptools python3-wheel)
  [ "${1:-}" = "--bench" ] && wanted+=(rapidjson-dev)
  kesvo_install "${wanted[@]}"
}
