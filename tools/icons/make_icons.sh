#!/usr/bin/env bash
# Renders assets/icons/logo.svg into the PNG icon set (32 to 256 are built into the program;
# every size goes into the desktop's icon theme when installed) and a multi-size ICO file.
# Needs rsvg-convert (Debian: librsvg2-bin). The outputs are committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
icons="$root/assets/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/logo.svg" -o "$icons/icon-$size.png"
done
# An ICO file whose images are the PNGs themselves (allowed since Windows Vista).
python3 - "$icons" <<'PY'
import struct, sys, pathlib
icons = pathlib.Path(sys.argv[1])
images = [(s, (icons / f"icon-{s}.png").read_bytes()) for s in (256, 128, 64, 32)]
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries, blobs = b"", b""
for size, data in images:
    dim = 0 if size >= 256 else size
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
    blobs += data
(icons / "tolvane.ico").write_bytes(header + entries + blobs)
PY
