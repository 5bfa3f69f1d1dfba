#!/usr/bin/env bash
# Builds the host's Windows sources with mingw-w64 (posix threads: the default lacks std::thread)
# into quendral.exe against the stub engine, warnings as errors.
set -euo pipefail
src=$1   # the repository's src/
out=$2   # output folder
win=$src/host/windows
mkdir -p "$out"
cxx=(x86_64-w64-mingw32-g++-posix -std=c++20 -municode -mwindows -static -Wall -Wextra -Wpedantic -Werror
     -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -I "$win" -I "$src/host")

x86_64-w64-mingw32-windres -I "$win" -i "$win/quendral.rc" -o "$out/quendral_res.o"
pids=()
objects=("$out/quendral_res.o")
for source in "$win"/*.cpp "$src/host/hand_over.cpp" "$(dirname "$0")/stub_engine.cpp"; do
  object=$out/$(basename "$source" .cpp).o
  objects+=("$object")
  "${cxx[@]}" -c "$source" -o "$object" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
"${cxx[@]}" "${objects[@]}" -luser32 -lgdi32 -ldwmapi -ladvapi32 -lole32 -lshell32 -o "$out/quendral.exe"
echo "built $out/quendral.exe"
