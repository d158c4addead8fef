#!/bin/sh
# Regenerates the cross-check corpus with ffmpeg (Debian package ffmpeg). The
# committed files are what the tests read; another ffmpeg (or libx264) version
# may produce other bytes, so only rerun this to add or deliberately replace a
# movie. Every movie is tiny: a few frames of 32x24 to 80x60 (DV's 720x480
# excepted) from the built-in test sources, audio at low rates.
set -eu
cd "$(dirname "$0")"
ff="ffmpeg -hide_banner -loglevel error -y"
exact="-fflags +bitexact -flags:v +bitexact -flags:a +bitexact"

# Cinepak 80x60 at 12.5 fps for two seconds, a keyframe every 5 frames; MS ADPCM
# mono at 11025 Hz.
$ff -f lavfi -i testsrc=size=80x60:rate=12.5:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=11025:duration=2 \
    -c:v cinepak -g 5 -c:a adpcm_ms -ac 1 $exact cinepak_adpcm_ms.avi

# Microsoft Video 1 80x60 at 15 fps, one second, keyframe every 8 frames (its
# encoder takes the interval from -keyint_min); 8-bit mono PCM at 8000 Hz, noise
# from a fixed seed.
$ff -f lavfi -i smptebars=size=80x60:rate=15:duration=1 \
    -f lavfi -i anoisesrc=sample_rate=8000:duration=1:amplitude=0.3:seed=7 \
    -c:v msvideo1 -g 8 -keyint_min 8 -c:a pcm_u8 -ac 1 $exact msvideo1_u8.avi

# Motion JPEG 80x60 at 10 fps, one second (every frame a keyframe); 16-bit
# stereo PCM at 11025 Hz.
$ff -f lavfi -i testsrc2=size=80x60:rate=10:duration=1 \
    -f lavfi -i sine=frequency=550:sample_rate=11025:duration=1 \
    -c:v mjpeg -q:v 8 -c:a pcm_s16le -ac 2 $exact mjpeg_s16.avi

# MPEG-4 part 2 with B-frames (two between references, a keyframe every 12) at
# 30000/1001 fps, 64x48, two seconds; MP3 stereo at 22050 Hz (MPEG-2 layer III,
# 576 samples a frame). As in rgb555_mp3_8khz.avi below, the MP3 encoder's delay
# leaves an empty index entry after the first frame.
$ff -f lavfi -i testsrc=size=64x48:rate=30000/1001:duration=2 \
    -f lavfi -i sine=frequency=660:sample_rate=22050:duration=2 \
    -c:v mpeg4 -g 12 -bf 2 -c:a libmp3lame -b:a 32k -ac 2 $exact mpeg4_bframes_mp3.avi

# H.264 (libx264) 64x48 at 12.5 fps, two seconds, with B-frames (up to two), a
# keyframe at most every 10 frames; IMA ADPCM mono at 22050 Hz.
$ff -f lavfi -i testsrc2=size=64x48:rate=12.5:duration=2 \
    -f lavfi -i sine=frequency=770:sample_rate=22050:duration=2 \
    -c:v libx264 -preset veryfast -bf 2 -g 10 -keyint_min 10 -pix_fmt yuv420p \
    -c:a adpcm_ima_wav -ac 1 $exact h264_ima_adpcm.avi

# HuffYUV 64x48 (4:2:2) at 5 fps, one second; A-law mono at 8000 Hz.
$ff -f lavfi -i smptebars=size=64x48:rate=5:duration=1 \
    -f lavfi -i sine=frequency=300:sample_rate=8000:duration=1 \
    -c:v huffyuv -pix_fmt yuv422p -c:a pcm_alaw -ac 1 $exact huffyuv_alaw.avi

# ZMBV 64x48 (8-bit palettized) at 10 fps, two seconds, keyframe every 10
# frames (from -keyint_min, as for Microsoft Video 1); mu-law mono at 8000 Hz.
$ff -f lavfi -i testsrc=size=64x48:rate=10:duration=2 \
    -f lavfi -i sine=frequency=350:sample_rate=8000:duration=2 \
    -c:v zmbv -pix_fmt pal8 -g 10 -keyint_min 10 -c:a pcm_mulaw -ac 1 $exact zmbv_mulaw.avi

# DV (NTSC, 720x480 at 30000/1001 fps, 120000-byte frames): three frames only;
# GSM (Microsoft variant) mono at 8000 Hz.
$ff -f lavfi -i smptebars=size=720x480:rate=30000/1001 \
    -f lavfi -i sine=frequency=400:sample_rate=8000 \
    -frames:v 3 -t 0.1 -c:v dvvideo -pix_fmt yuv411p -c:a libgsm_ms -ac 1 $exact dv_gsm.avi

# Uncompressed 24-bit RGB at half a frame per second: three frames, six seconds.
$ff -f lavfi -i testsrc=size=32x24:rate=0.5:duration=6 \
    -c:v rawvideo -pix_fmt bgr24 $exact rgb24_half_fps.avi

# 240 fps: MPEG-4 part 2 without B-frames, 32x24, half a second (120 frames), a
# keyframe every 60.
$ff -f lavfi -i testsrc=size=32x24:rate=240:duration=0.5 \
    -c:v mpeg4 -g 60 -bf 0 $exact mpeg4_240fps.avi

# Two audio streams: 16-bit mono PCM at 8000 Hz and IMA ADPCM stereo at
# 22050 Hz, beside Microsoft Video 1 32x24 at 10 fps for one second.
$ff -f lavfi -i testsrc=size=32x24:rate=10:duration=1 \
    -f lavfi -i sine=frequency=500:sample_rate=8000:duration=1 \
    -f lavfi -i sine=frequency=800:sample_rate=22050:duration=1 \
    -map 0:v -map 1:a -map 2:a -c:v msvideo1 -g 5 -keyint_min 5 \
    -c:a:0 pcm_s16le -ac:a:0 1 -c:a:1 adpcm_ima_wav -ac:a:1 2 $exact two_audio.avi

# An INFO list of six items, on Motion JPEG 32x24 at 5 fps for one second.
$ff -f lavfi -i testsrc2=size=32x24:rate=5:duration=1 \
    -c:v mjpeg -q:v 10 \
    -metadata title='Corpus title' -metadata artist='Corpus artist' \
    -metadata comment='A comment of several words' -metadata copyright='(c) 2024 nobody' \
    -metadata date=2024-05-06 -metadata genre=Test $exact info_list.avi

# Dropped frames: Motion JPEG 32x24 at 10 fps for two seconds with frames 3 to 5
# and 12 left out; the writer fills each gap with an index entry of length 0.
$ff -f lavfi -i testsrc2=size=32x24:rate=10:duration=2 \
    -vf "select='not(between(n\,3\,5)+eq(n\,12))'" -fps_mode passthrough \
    -c:v mjpeg -q:v 10 $exact mjpeg_dropped.avi

# Uncompressed 16-bit RGB (rgb555), 32x24 at 10 fps for one second; MP3 mono at
# 8000 Hz (MPEG-2.5 layer III, 576 samples a frame). The MP3 encoder's delay
# shifts the timeline, and the writer fills the gap after the first frame with
# two empty index entries.
$ff -f lavfi -i testsrc=size=32x24:rate=10:duration=1 \
    -f lavfi -i sine=frequency=450:sample_rate=8000:duration=1 \
    -c:v rawvideo -pix_fmt rgb555le -c:a libmp3lame -b:a 8k -ac 1 $exact rgb555_mp3_8khz.avi

# Uncompressed 32-bit RGB (bgra), 32x24 at 5 fps for one second; 24-bit PCM in
# four channels at 8000 Hz for half a second, which ffmpeg writes as
# WAVE_FORMAT_EXTENSIBLE (format tag 0xFFFE), as it does for any PCM of more
# than two channels or 16 bits.
$ff -f lavfi -i testsrc=size=32x24:rate=5:duration=1 \
    -f lavfi -i sine=frequency=250:sample_rate=8000:duration=0.5 \
    -c:v rawvideo -pix_fmt bgra -c:a pcm_s24le -ac 4 $exact bgra_pcm_extensible.avi
