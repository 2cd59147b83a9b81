#!/usr/bin/env bash
# Builds a Windows program with mingw-w64 and runs it under wine: its bench
# signature, then the Linux test suite's child-process tests (protocol,
# options, go/stop/ponder, refused positions, the book beside the program,
# bitbase libraries loaded from a folder) with the Windows engine in the
# place of the Linux one, its standard input and output pipes as a GUI's.
#
#   scripts/wine-tests.sh win32|win64 [LINUX_BUILD [WINDOWS_BUILD]]
#
# LINUX_BUILD is the Linux build folder that holds the tests (default
# build/; its tests are brought up to date here), WINDOWS_BUILD the folder
# of the Windows program (default build-win32/ or build-win64/). The wine
# prefix is $WINEPREFIX, by default build-wine/, made at the first run.
# VORMASK_JOBS sets the parallel jobs (default: the processors, at most 6).
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    win32) toolchain=cmake/mingw-i686.cmake cross=i686-w64-mingw32 format="PE32 executable (console) Intel 80386" ;;
    win64) toolchain=cmake/mingw-x86_64.cmake cross=x86_64-w64-mingw32 format="PE32+ executable (console) x86-64" ;;
    *)
        echo "usage: $0 win32|win64 [LINUX_BUILD [WINDOWS_BUILD]]" >&2
        exit 2
        ;;
esac
linux=${2:-build}
out=${3:-build-$1}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
jobs=${VORMASK_JOBS:-$jobs}

echo "-- $1: build"
cmake -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVORMASK_TESTS=OFF -DVORMASK_WERROR=ON \
    -DVORMASK_WINE_TESTS=ON >/dev/null
cmake --build "$out" -j "$jobs" >/dev/null
file "$out/vormask.exe" | grep -q "$format" || { file "$out/vormask.exe"; exit 1; }
# Statically linked: nothing beyond the system's own libraries.
for program in vormask.exe egbbdll.dll; do
    extra=$($cross-objdump -p "$out/$program" | awk '/DLL Name:/ { print $3 }' | grep -viE '^(kernel32|msvcrt)\.dll$' || true)
    [ -z "$extra" ] || { echo "$program needs $extra"; exit 1; }
done

export WINEPREFIX=${WINEPREFIX:-$PWD/build-wine} WINEDEBUG=-all
# No runtime installers: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "-- wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi

echo "-- $1: bench signature under wine"
signature=$(cat tests/data/bench-signature)
bench=$(wine "$out/vormask-tools.exe" bench | tr -d '\r')
echo "$bench" | grep -E '^(Nodes per second|Bench):'
echo "$bench" | grep -qx "Bench: $signature" || { echo "$1: bench differs from $signature"; exit 1; }

echo "-- $1: input check and clock under wine"
wine "$out/vormask-input-check.exe" | tr -d '\r'

echo "-- Linux tests in $linux"
[ -f "$linux/CMakeCache.txt" ] || cmake -B "$linux" >/dev/null
cmake --build "$linux" -j "$jobs" --target vormask_tests egbb_tests >/dev/null

echo "-- $1: child-process tests against the Windows engine"
# Left out, since wine runs the program in a process of its own under its
# launcher (start.exe), which is the test's child: the tests that read the
# child's memory or threads from /proc or set its processor affinity, and
# the one that caps its address space, which wine itself needs more of.
suites='Protocol|PositionProtocol|SearchProtocol|SearchProtocolClock|BookEngine|BitbaseEngine|EngineParamFile'
suites="$suites|Faults|Threads|ThreadsClock|EnginePlay"
left_out='Protocol\.HashTableIsInMemoryBeforeTheFirstSearch|Threads\.EngineStartsOneThreadPerProcessorItMayRunOn'
left_out="$left_out|Faults\.HashTableLargerThanTheAddressSpace"
# wine's 32-bit loader itself dies now and then as a program ends (status
# 139 at about one end in a hundred here, the program's output complete,
# the same for a program without an input thread): a test that fails is
# run again, up to three times.
VORMASK_TEST_LAUNCHER=wine \
    VORMASK_TEST_ENGINE="$(realpath "$out")/vormask.exe" \
    VORMASK_TEST_FAKE_EGBB_DIR="$(realpath "$out")/fake_egbb_" \
    VORMASK_TEST_EGBB_LIBRARY="$(realpath "$out")/egbbdll.dll" \
    ctest --test-dir "$linux" -R "(^|/)($suites)\." -E "^($left_out)\$" -j "$jobs" --repeat until-pass:3 --output-on-failure
