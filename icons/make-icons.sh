#!/usr/bin/env bash
# Renders icon.svg into the committed icon files: icon.png (512 x 512),
# icon.ico (one 256 x 256 PNG entry) and icon.icns (one 512 x 512 'ic09' PNG).
# Needs rsvg-convert (Debian: librsvg2-bin) and python3.
set -euo pipefail
cd "$(dirname "$0")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The background colour flattens every pixel to full opacity.
rsvg-convert --width 512 --height 512 --background-color '#fbfaf4' icon.svg -o icon.png
rsvg-convert --width 256 --height 256 --background-color '#fbfaf4' icon.svg -o "$tmp/icon-256.png"

python3 - "$tmp/icon-256.png" <<'PY'
import struct, sys

with open(sys.argv[1], "rb") as f:
    png256 = f.read()
with open("icon.png", "rb") as f:
    png512 = f.read()

# ICO: header, one directory entry (a size byte of 0 means 256), then the PNG.
entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png256), 6 + 16)
with open("icon.ico", "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, 1) + entry + png256)

# ICNS: big-endian 'icns' header and one 'ic09' (512 x 512 PNG) element.
chunk = b"ic09" + struct.pack(">I", 8 + len(png512)) + png512
with open("icon.icns", "wb") as f:
    f.write(b"icns" + struct.pack(">I", 8 + len(chunk)) + chunk)
PY
