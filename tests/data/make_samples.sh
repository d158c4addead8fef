#!/bin/sh
# Regenerates the sample movies with ffmpeg (Debian package ffmpeg). The committed
# files are what the tests expect; a different ffmpeg version may produce other
# bytes, so only rerun this to add or deliberately replace a sample.
set -eu
cd "$(dirname "$0")"
ff="ffmpeg -hide_banner -loglevel error -y"
exact="-fflags +bitexact -flags:v +bitexact -flags:a +bitexact"

# The bundled sample: Cinepak 160x120 at 15 fps for two seconds, keyframe every
# 10 frames, with 8-bit mono PCM at 11025 Hz.
$ff -f lavfi -i testsrc=size=160x120:rate=15:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=11025:duration=2 \
    -c:v cinepak -g 10 -c:a pcm_u8 -ac 1 $exact sample.avi

# Uncompressed 24-bit RGB, 32x24, five frames, no audio.
$ff -f lavfi -i testsrc=size=32x24:rate=5:duration=1 \
    -c:v rawvideo -pix_fmt bgr24 $exact rgb24.avi

# MPEG-4 part 2 with delta frames and MP3 audio (one block per chunk).
$ff -f lavfi -i testsrc=size=64x48:rate=25:duration=3 \
    -f lavfi -i sine=frequency=660:sample_rate=44100:duration=3 \
    -c:v mpeg4 -g 12 -c:a libmp3lame -b:a 64k -ac 1 $exact mpeg4_mp3.avi

# Audio only: 16-bit stereo PCM at 22050 Hz, one second.
$ff -f lavfi -i sine=frequency=330:sample_rate=22050:duration=1 \
    -c:a pcm_s16le -ac 2 $exact audio_only.avi

# INFO items: a title in Windows-1252 (é and curly quotes, not UTF-8), an artist
# in UTF-8, a comment and a timecode (ISMP); tiny palettized video, no audio.
$ff -f lavfi -i testsrc=size=32x24:rate=10:duration=0.5 \
    -c:v rawvideo -pix_fmt pal8 \
    -metadata title="$(printf 'Caf\351 \223quoted\224')" -metadata artist='Zoë' \
    -metadata comment='two words' -metadata timecode=01:02:03:04 $exact info_tags.avi
