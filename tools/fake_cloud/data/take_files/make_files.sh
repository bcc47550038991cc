#!/bin/sh
# Makes the files behind the seeded takes of ../takes.json (small, so they are checked in). After a
# change, put the new checksums (printed last) into takes.json: the fake cloud refuses a seed whose
# checksums do not match its files.
set -eu
cd "$(dirname "$0")"
ff="ffmpeg -hide_banner -loglevel error -y"
exr() { $ff -f lavfi -i "$1" -frames:v "$3" -pix_fmt gbrpf32le -c:v exr -compression zip1 -start_number 0 "$2"; }

# Still take 7001.
$ff -f lavfi -i "testsrc2=size=54x96:rate=1" -frames:v 1 still_7001/backplate.png
$ff -f lavfi -i "color=c=white:size=54x96,drawbox=x=18:y=30:w=18:h=50:color=black:t=fill" -frames:v 1 still_7001/human_matte.png
exr "gradients=size=54x96:seed=1" still_7001/depth.exr 1
exr "gradients=size=54x96:seed=2" still_7001/human_depth.exr 1

# Video take 7002: one second at 30 frames a second.
$ff -f lavfi -i "testsrc2=size=64x36:rate=30" -t 1 -c:v libx264 -pix_fmt yuv420p -preset veryfast -g 30 -movflags +faststart video_7002/backplate.mp4
$ff -f lavfi -i "color=c=white:size=64x36:rate=30,drawbox=x=24:y=8:w=16:h=24:color=black:t=fill" -t 1 -c:v libx264 -pix_fmt yuv420p -preset veryfast -movflags +faststart video_7002/human_matte.mp4
$ff -f lavfi -i "sine=frequency=440:sample_rate=8000" -t 1 -c:a pcm_s16le -ac 1 video_7002/audio.wav
for kind in depth human_depth; do
  rm -rf "frames_$kind" && mkdir "frames_$kind"
  exr "gradients=size=16x9:rate=30:seed=$([ $kind = depth ] && echo 3 || echo 4)" "frames_$kind/frame_%06d.exr" 30
  rm -f "video_7002/$kind.zip"
  (cd "frames_$kind" && TZ=UTC touch -t 202601010000 frame_*.exr && zip -X -q -9 "../video_7002/$kind.zip" frame_*.exr)
  rm -rf "frames_$kind"
done

# Still take 7004 of the Blender scene: a backplate and frame data only.
$ff -f lavfi -i "testsrc=size=54x96:rate=1" -frames:v 1 still_7004/backplate.png

for f in */*; do
  printf '%s %s\n' "$(openssl md5 -binary "$f" | base64)" "$f"
done
