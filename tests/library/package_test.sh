#!/bin/sh
# The installed package: cmake --install BUILD into a scratch prefix, a
# project built against it alone (find_package), and its C and C++ programs
# print the same answers as the C program of the build tree.
set -eu
build=$1 consumer=$2 work=$3
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in include/ddsolve.h include/ddsolve/engine/engine.h lib/cmake/ddsolve/ddsolveConfig.cmake; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
good='N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98'
other='W:K7.QJ95.AK6.A953 AQ62.A43.Q4.KJ72 JT9854.K7.T8.QT4 3.T862.J97532.86'
bad='N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T9'
expected=$("$build/tests/solve_deal" "$good" "$bad" "$other")
# The installed programs find the library through their run path, as users' do.
from_c=$("$work/consumer/solve_deal_c" "$good" "$bad" "$other")
from_cpp=$("$work/consumer/solve_deals_cpp" "$good" "$bad" "$other")
ldd "$work/consumer/solve_deal_c" | grep -q "$work/prefix/lib/libddsolve.so" ||
  { echo "the C program does not use the installed library"; exit 1; }
[ "$(echo "$expected" | wc -l)" = 3 ] || { echo "unexpected output: $expected"; exit 1; }
[ "$from_c" = "$expected" ] || { printf 'C:\n%s\nexpected:\n%s\n' "$from_c" "$expected"; exit 1; }
[ "$from_cpp" = "$expected" ] || { printf 'C++:\n%s\nexpected:\n%s\n' "$from_cpp" "$expected"; exit 1; }
[ "$("$work/consumer/solve_deals_cpp" --deal)" = "$("$build/ddsolve" deal --count 1)" ] ||
  { echo "the C++ program's deal is not ddsolve deal's"; exit 1; }
echo "package ok"
