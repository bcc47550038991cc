# Writes the fake cloud's render videos into OUT: video.mp4 and an HLS rendition (hls/master.m3u8,
# hls/playlist.m3u8 and its segments) of three seconds of SMPTE colour bars, 320x180 at 25 fps,
# one-second segments. Run with -DFFMPEG=<ffmpeg> -DOUT=<folder>.
set(pattern "smptebars=size=320x180:rate=25")
set(encode -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -threads 1 -bitexact -map_metadata -1)
file(REMOVE_RECURSE ${OUT}/hls)
file(MAKE_DIRECTORY ${OUT}/hls)
execute_process(
  COMMAND ${FFMPEG} -hide_banner -loglevel error -nostdin -y -f lavfi -i ${pattern} -t 3 ${encode}
          -movflags +faststart ${OUT}/video.mp4
  RESULT_VARIABLE mp4_status)
execute_process(
  COMMAND ${FFMPEG} -hide_banner -loglevel error -nostdin -y -f lavfi -i ${pattern} -t 3 ${encode}
          -f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename ${OUT}/hls/segment%03d.ts
          ${OUT}/hls/playlist.m3u8
  RESULT_VARIABLE hls_status)
if(NOT mp4_status EQUAL 0 OR NOT hls_status EQUAL 0)
  message(FATAL_ERROR "ffmpeg could not make the render videos (${mp4_status}, ${hls_status})")
endif()
# The master playlist names the one rendition by a relative address, as the service's do.
file(WRITE ${OUT}/hls/master.m3u8
     "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=320x180,CODECS=\"avc1.42c00d\"\nplaylist.m3u8\n")
