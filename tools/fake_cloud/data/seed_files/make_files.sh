#!/bin/sh
# Makes the files behind the "storage:" addresses of the scene and asset seeds
# (../composables.json, composable_versions.json, composable_feed.json): small, so they are checked
# in. After a change, put the new checksums (printed last) where the seeds name them: the fake
# cloud refuses a seed whose checksums do not match its files.
set -eu
cd "$(dirname "$0")"
ff="ffmpeg -hide_banner -loglevel error -y"
# The sky of Harbour Light: a Radiance picture of a gradient, and its preview.
python3 - <<'PY'
# Flat RGBE scanlines: a sky brighter towards the top.
w, h = 64, 32
rows = []
for y in range(h):
    for x in range(w):
        rows.append(bytes([96 + x, 128 + y, 255 - 4 * y, 129]))
with open("harbour-sky.hdr", "wb") as f:
    f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (h, w) + b"".join(rows))
PY
$ff -f lavfi -i "gradients=size=64x32:seed=5" -frames:v 1 harbour-ldr.jpg
# Thumbnails and banners of the scenes and assets.
thumb() { $ff -f lavfi -i "$1" -frames:v 1 -q:v 5 "$2"; }
thumb "testsrc2=size=320x180:rate=1" harbour-thumb.jpg
thumb "color=c=0x3A2F1C:size=256x256,drawbox=x=96:y=48:w=64:h=160:color=0xE0B050:t=fill" lantern-thumb.jpg
thumb "color=c=0x3A2F1C:size=640x200,drawbox=x=280:y=20:w=80:h=160:color=0xE0B050:t=fill" lantern-banner.jpg
thumb "color=c=0x2E4A2A:size=256x256,drawbox=x=32:y=128:w=192:h=64:color=0x8FBF60:t=fill" garden-thumb.jpg
thumb "color=c=0x2E4A2A:size=640x200,drawbox=x=40:y=100:w=560:h=60:color=0x8FBF60:t=fill" garden-banner.jpg
thumb "color=c=0x88AACC:size=256x256,drawbox=x=96:y=40:w=64:h=176:color=0xDDEEFF:t=fill" vase-thumb.jpg
thumb "color=c=0x88AACC:size=640x200,drawbox=x=290:y=20:w=60:h=160:color=0xDDEEFF:t=fill" vase-banner.jpg

for f in *.hdr *.jpg; do
  printf '%s %s\n' "$(openssl md5 -binary "$f" | base64)" "$f"
done
