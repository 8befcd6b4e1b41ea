#!/usr/bin/env bash
# Makes the app's short sounds (assets/sound/*.wav) and the recorded voice used by the
# microphone tests (tests/data/audio/voice.wav) with sox and espeak-ng. Their output is
# committed, so a build never needs these tools; run this only to change a sound.
# All files: mono, 16-bit, 22050 Hz, no dither (the same bytes on every run).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make-sounds: $tool is not installed (apt-get install sox espeak-ng)"; exit 1; }
done

out=assets/sound
mkdir -p "$out" tests/data/audio
fmt=(-r 22050 -c 1 -b 16 -e signed-integer)

# The button click: a 25 ms tick, a short high sine burst that fades at once.
sox -R -D -n "${fmt[@]}" "$out/click.wav" synth 0.025 sine 2200 fade q 0.001 0.025 0.02 vol 0.6
# The squeak: a rising chirp with a fast wobble.
sox -R -D -n "${fmt[@]}" "$out/squeak.wav" synth 0.35 sine 1400-3200 tremolo 28 60 fade q 0.01 0.35 0.08 vol 0.7
# Board sounds: a soft bell and a plucked string.
sox -R -D -n "${fmt[@]}" "$out/bell.wav" synth 0.8 sine 880 sine 1320 remix - fade q 0.005 0.8 0.7 vol 0.5
sox -R -D -n "${fmt[@]}" "$out/pluck.wav" synth 0.6 pluck A3 fade q 0.002 0.6 0.5 vol 0.8
# A short voice for the microphone tests.
tmp=$(mktemp --suffix=.wav)
trap 'rm -f "$tmp"' EXIT
espeak-ng -v en -s 150 -w "$tmp" "Hello, this is a voice scan."
sox -R -D "$tmp" "${fmt[@]}" tests/data/audio/voice.wav norm -3
ls -l "$out"/*.wav tests/data/audio/voice.wav
