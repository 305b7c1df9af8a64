# Installs the Debian packages the scripts need, once, on a fresh machine.
# Sourced by scripts/serve, scripts/test, scripts/test-web, scripts/test-serve,
# scripts/install-python and scripts/fuzz:
#
#   source "$root/scripts/lib/packages.sh"
#   need_web_packages            # or need_package / need_command for one more
#   install_needed_packages
#
# A new dependency goes into the need_*_packages group of the script that uses
# it; scripts/test asks for every group up front, so that the suites it runs in
# parallel never run apt-get at the same time.

needed_packages=()

# need_package PACKAGE CHECK...: PACKAGE is needed unless the command CHECK succeeds.
need_package() {
  local package=$1
  shift
  "$@" >/dev/null 2>&1 || needed_packages+=("$package")
}

# need_command COMMAND [PACKAGE]: the package (by default named like the command).
need_command() { need_package "${2:-$1}" command -v "$1"; }

# need_file PATH PACKAGE
need_file() { need_package "$2" test -e "$1"; }

# lighttpd lives in /usr/sbin, which is not on every user's PATH.
lighttpd_path() {
  command -v lighttpd || { [ -x /usr/sbin/lighttpd ] && echo /usr/sbin/lighttpd; }
}

# clang prints the bare name when it cannot find the libFuzzer runtime.
have_fuzzer_runtime() {
  command -v clang && [ -f "$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]
}

have_chromium() { [ -n "${CHROMIUM:-}" ] || command -v chromium; }

# Every build needs FastCGI: the responder links it statically.
need_build_packages() {
  need_command cmake
  need_command g++
  need_command make
  need_file /usr/include/fcgiapp.h libfcgi-dev
}

need_unit_test_packages() {
  need_build_packages
  need_command ninja ninja-build
  need_file /usr/include/gtest/gtest.h libgtest-dev
  need_command node nodejs
}

need_fuzz_packages() {
  need_build_packages
  need_command clang++ clang
  need_package libclang-rt-14-dev have_fuzzer_runtime
}

need_serve_packages() {
  need_build_packages
  need_package lighttpd lighttpd_path
}

# The served solver's tests build the solver only when SOLVER_CGI names none.
need_serve_test_packages() {
  need_package lighttpd lighttpd_path
  need_command node nodejs
  [ -n "${SOLVER_CGI:-}" ] || need_build_packages
}

need_web_packages() {
  need_serve_packages
  need_package chromium have_chromium
  need_command node nodejs
  need_command npm
}

# The engine built to WebAssembly for the page: Debian's emscripten, which
# needs Debian's acorn, and node and npm for the page's bundle.
need_wasm_packages() {
  need_command emcc emscripten
  need_file /usr/share/nodejs/acorn node-acorn
  need_command node nodejs
  need_command npm
}

# Debian's own python3 and its headers (python3-config answers only with them).
have_python_headers() { [ -x /usr/bin/python3-config ] && [ -x /usr/bin/python3 ]; }

# The Python module and its Dask runner, for Debian's /usr/bin/python3.
need_python_packages() {
  need_build_packages
  need_package python3-dev have_python_headers
  need_file /usr/include/pybind11/pybind11.h pybind11-dev
  need_package python3-dask /usr/bin/python3 -c "import dask"
  need_package python3-distributed /usr/bin/python3 -c "import distributed"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_needed_packages() {
  [ ${#needed_packages[@]} -gt 0 ] || return 0
  local unique
  unique=$(printf '%s\n' "${needed_packages[@]}" | sort -u | tr '\n' ' ')
  echo "installing $unique" >&2
  as_root apt-get update -qq
  # shellcheck disable=SC2086  # one word per package
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $unique
  needed_packages=()
}
