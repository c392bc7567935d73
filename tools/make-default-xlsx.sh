#!/usr/bin/env bash
# Regenerates the blank workbook shipped as the asset excel/default.xlsx from our own model
# (one empty sheet "Sheet1", default sizes, A4 portrait page setup, default font 宋体 11).
# Usage: tools/make-default-xlsx.sh   (builds tolvane-cli in build/ when needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOLVANE_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target tolvane-cli --parallel 2
"$build/tolvane-cli" blank-workbook "$root/assets/excel/default.xlsx"
echo "wrote assets/excel/default.xlsx"
