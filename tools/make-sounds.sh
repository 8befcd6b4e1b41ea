#!/usr/bin/env bash
# Makes the app's sounds (assets/sound/*.ogg, the Russian phrase clips in assets/sound/ru/) and the
# recorded voice used by the microphone tests (tests/data/audio/voice.wav) with sox, Festival's
# voices and espeak-ng, from animal, instrument and household recordings shipped by Debian's
# tuxpaint-stamps-default and tuxpaint-data (GPL-2+, see assets/sound/SOURCES.md). The output is committed, so a build never
# needs these tools; run this only to change a sound (QUILL_SETUP_ASSETS=1 tools/setup.sh installs
# them).
# All files: mono, 22050 Hz, no dither (the same bytes on every run). The app's clips are trimmed
# of silence, faded in and out (no click at either end), cut to at most 2.8 s and brought to one
# loudness (RMS -16 dBFS, measured above 80 Hz) with their peaks held below -1 dBFS, then stored
# as Ogg Vorbis (quality 3, about 45 kbit/s: a sixth of the 16-bit WAV's bytes) with a fixed
# stream serial. The microphone tests' voice stays a 16-bit WAV, as a capture is.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in sox espeak-ng text2wave oggenc; do
  command -v "$tool" >/dev/null || { echo "make-sounds: $tool is not installed (apt-get install sox libsox-fmt-all espeak-ng festival vorbis-tools)"; exit 1; }
done
stamps=/usr/share/tuxpaint/stamps
effects=/usr/share/tuxpaint/sounds
for dir in "$stamps" "$effects"; do
  [[ -d $dir ]] || { echo "make-sounds: $dir is missing (apt-get install tuxpaint-stamps-default tuxpaint-data)"; exit 1; }
done
for voice in us/cmu_us_slt_arctic_hts russian/msu_ru_nsh_clunits; do
  [[ -d /usr/share/festival/voices/$voice ]] ||
    { echo "make-sounds: Festival's voice $voice is missing (apt-get install festvox-us-slt-hts festvox-ru)"; exit 1; }
done

out=assets/sound
mkdir -p "$out" "$out/ru" tests/data/audio
fmt=(-r 22050 -c 1 -b 16 -e signed-integer)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

target_rms=-16   # dBFS
peak_limit=-1.2  # dBFS, a little under the -1 dBFS ceiling

# stat NAME FILE: one figure of `sox -n stats` ("RMS lev dB", "Pk lev dB", "Length s"); the RMS
# is measured above 80 Hz, where loudness is heard, the peak and length on the file as it is.
stat() {
  local filter=()
  [[ $1 == RMS* ]] && filter=(highpass 80)
  sox "$2" -n "${filter[@]}" stats 2>&1 | awk -v key="$1" 'index($0, key) == 1 { print $NF }'
}

# ends OGG: the decoded first and last sample and the peak, as magnitudes.
ends() {
  sox "$1" -t dat - | awk '!/^;/ { v = $2 < 0 ? -$2 : $2; if (n++ == 0) first = v; last = v; if (v > peak) peak = v }
    END { print first, last, peak }'
}

# encode WAV OGG: the app's stored form of a finished clip. Vorbis's noise can leave a step on
# the first or last sample (a click) or push a peak past -1 dBFS; then the clip is encoded again,
# faded in and out a little longer (5 to 12 ms) or a little lower.
encode() {
  local fades=(0 0.005 0.008 0.012) at=0 gain=0 first last peak
  for _ in 1 2 3 4 5 6 7 8; do
    local fade=()
    [[ ${fades[$at]} != 0 ]] && fade=(fade h "${fades[$at]}" -0 "${fades[$at]}")
    sox -R -D "$1" "$work/try.wav" gain "$gain" "${fade[@]}"
    oggenc -Q -q 3 -s 1 -o "$2" "$work/try.wav"
    read -r first last peak <<<"$(ends "$2")"
    if awk -v p="$peak" 'BEGIN { exit !(p > 0.87) }'; then
      gain=$(awk -v g="$gain" -v p="$peak" 'BEGIN { printf "%.2f", g + 20 * log(0.85 / p) / log(10) }')
    elif awk -v f="$first" -v l="$last" 'BEGIN { exit !(f >= 0.008 || l >= 0.008) }' && ((at < ${#fades[@]} - 1)); then
      at=$((at + 1))
    else
      break
    fi
  done
  awk -v f="$first" -v l="$last" -v p="$peak" 'BEGIN { exit !(f >= 0.008 || l >= 0.008 || p > 0.87) }' &&
    echo "make-sounds: $2 still has a step at an end or a peak past -1.2 dBFS ($first, $last, $peak)"
  return 0
}

# finish IN OUT [MAX_SECONDS [RMS_DBFS]]: the common treatment of every app clip.
finish() {
  local in=$1 dest=$2 max=${3:-2.8} target=${4:-$target_rms}
  local a="$work/a.wav" b="$work/b.wav"
  # Mono at the app's rate; silence under -42 dBFS cut from both ends.
  sox -R -D -v 0.5 "$in" "${fmt[@]}" "$a" remix - highpass 40 \
    silence 1 0.005 -42d reverse silence 1 0.005 -42d reverse
  local length fade_out=0.04
  length=$(stat "Length s" "$a")
  if awk -v l="$length" -v m="$max" 'BEGIN { exit !(l > m) }'; then
    sox -R -D "$a" "$b" trim 0 "$max"
    mv "$b" "$a"
    fade_out=0.35 # a cut sound dies away instead of stopping
  fi
  fade_out=$(awk -v f="$fade_out" -v l="$(stat "Length s" "$a")" 'BEGIN { printf "%.3f", (f < l * 0.4) ? f : l * 0.4 }')
  sox -R -D "$a" "$b" fade h 0.002 -0 "$fade_out"
  # Loudness: the gain to the target RMS, then a fast limiter, then a final peak check.
  local rms gain
  rms=$(stat "RMS lev dB" "$b")
  gain=$(awk -v r="$rms" -v t="$target" 'BEGIN { printf "%.2f", t - r }')
  if awk -v g="$gain" 'BEGIN { exit !(g <= 0) }'; then
    sox -R -D "$b" "$a" gain "$gain"
  else
    # Raise by the gain up to -4 dBFS, then bend over so that full scale comes out at -1.5 dBFS.
    local knee
    knee=$(awk -v g="$gain" 'BEGIN { printf "%.2f", -4 - g }')
    sox -R -D "$b" "$a" compand 0.0002,0.08 "6:-90,$(awk -v g="$gain" 'BEGIN { printf "%.2f", -90 + g }'),$knee,-4,0,-1.5" 0 -90 0.004
  fi
  local peak
  peak=$(stat "Pk lev dB" "$a")
  if awk -v p="$peak" -v l="$peak_limit" 'BEGIN { exit !(p > l) }'; then
    sox -R -D "$a" "$b" gain "$(awk -v p="$peak" -v l="$peak_limit" 'BEGIN { printf "%.2f", l - p }')"
    mv "$b" "$a"
  fi
  # The limiter's look-ahead shifts the start: fade both ends once more, a few ms each.
  sox -R -D "$a" "${fmt[@]}" "$work/final.wav" fade h 0.003 -0 0.01
  encode "$work/final.wav" "$dest"
}

synth() { sox -R -D -n "${fmt[@]}" "$@"; }

# ---- the gallery's clips (kept as they were) ----
# Board sounds of the gallery: a soft bell and a plucked string.
synth "$work/bell.wav" synth 0.8 sine 880 sine 1320 remix - fade q 0.005 0.8 0.7 vol 0.5
encode "$work/bell.wav" "$out/bell.ogg"
synth "$work/pluck.wav" synth 0.6 pluck A3 fade q 0.002 0.6 0.5 vol 0.8
encode "$work/pluck.wav" "$out/pluck.ogg"

# ---- the interface ----
# The button click: a soft "pop", a fast downward sweep with a breath of noise.
synth "$work/pop1.wav" synth 0.045 sine 1400-260 fade q 0.001 0.045 0.035
synth "$work/pop2.wav" synth 0.045 pinknoise fade q 0.0005 0.045 0.04 highpass 1500 vol 0.25
sox -R -D -m "$work/pop1.wav" "$work/pop2.wav" "$work/pop.wav"
finish "$work/pop.wav" "$out/click.ogg" 0.1 -22 # quieter than the clips it comes before

# ---- the squeak player ----
# The toggled squeak (loops): a rubber toy's "squee", a buzzy tone bent up and down through the
# rubber's resonance, with a fast flutter; the slider moves its pitch.
synth "$work/sq.wav" synth 0.45 sawtooth 1500 gain -14 bend +0,500,+0.12 +0.05,300,+0.1 +0.05,-400,+0.12 \
  bandpass 2300 1.5q tremolo 36 35 fade h 0.02 0.45 0.12
finish "$work/sq.wav" "$out/squeak.ogg" 0.9
# The effect clip: a squeezed toy, "squee-eek" up then down, about a second, with a puff of air.
synth "$work/fx_raw.wav" synth 1.0 sawtooth 1400 gain -14 bend +0,900,+0.35 +0.1,-250,+0.08 +0,-600,+0.3 \
  bandpass 2200 1.1q tremolo 38 45 fade h 0.02 1.0 0.2
sox -R -D "$effects/bubble.wav" "${fmt[@]}" "$work/fx_air.wav" remix - vol 0.2
sox -R -D -m "$work/fx_raw.wav" "$work/fx_air.wav" "$work/fx.wav"
finish "$work/fx.wav" "$out/squeak_fx.ogg" 1.4

# ---- the sound board ----
# Category 0, farm animals.
finish "$stamps/animals/mammals/dogs/dog.ogg" "$out/board_0_0.ogg"
finish "$stamps/seasonal/halloween/blackcat.ogg" "$out/board_0_1.ogg"
finish "$stamps/animals/mammals/bovines/cow.ogg" "$out/board_0_2.ogg"
finish "$stamps/animals/birds/duck.ogg" "$out/board_0_3.ogg"
finish "$stamps/animals/mammals/pig.ogg" "$out/board_0_4.ogg"
finish "$stamps/animals/birds/rooster.ogg" "$out/board_0_5.ogg"
# Category 1, music: drum, cymbal, violin, guitar, harp, bassoon.
finish "$stamps/hobbies/music/percussion/drum_tomtom_floor.ogg" "$out/board_1_0.ogg" 2.2
finish "$stamps/hobbies/music/percussion/cymbal_crash.ogg" "$out/board_1_1.ogg" 2.6
finish "$stamps/hobbies/music/string/violin.ogg" "$out/board_1_2.ogg"
# The guitar: a strummed E major chord, six plucked strings a few ms apart.
sox -R -D -n -r 22050 -c 6 -b 16 -e signed-integer "$work/strings.wav" synth 2.6 pluck E2 pluck B2 pluck E3 \
  pluck G#3 pluck B3 pluck E4 delay 0 0.018 0.036 0.054 0.072 0.09 fade q 0.002 2.6 1.6
sox -R -D "$work/strings.wav" "${fmt[@]}" "$work/guitar.wav" remix -
finish "$work/guitar.wav" "$out/board_1_3.ogg"
finish "$effects/harp.wav" "$out/board_1_4.ogg"
finish "$stamps/hobbies/music/wind/bassoon.ogg" "$out/board_1_5.ogg" 2.4
# Category 2, funny noises: whoopee cushion, spring, toilet, giggle, slide whistle, rubber duck,
# air horn, burp, scream.
# The whoopee cushion: a low, fluttering buzz that sags in pitch, with air in it.
synth "$work/fart1.wav" synth 0.95 sawtooth 105-62 synth 0.95 sine amod 19 70 gain -6 \
  lowpass 900 overdrive 8 gain -4 fade h 0.02 0.95 0.35
synth "$work/fart2.wav" synth 0.95 brownnoise lowpass 700 tremolo 23 80 fade h 0.01 0.95 0.4 vol 0.5
sox -R -D -m "$work/fart1.wav" "$work/fart2.wav" "$work/fart.wav"
finish "$work/fart.wav" "$out/board_2_0.ogg"
# The spring: a "boing", a twang bent up at once, then wobbling in pitch less and less as it rings.
wobble="+0,600,+0.05"
for depth in 460 420 380 340 300 260 220 180 140 100; do
  wobble+=" +0,-$depth,+0.045 +0,$depth,+0.045"
done
# shellcheck disable=SC2086 # the bends are separate words
synth "$work/boing.wav" synth 1.1 triangle 220 gain -12 bend -f 80 -o 32 $wobble fade q 0.003 1.1 0.9 overdrive 4
finish "$work/boing.wav" "$out/board_2_1.ogg"
finish "$stamps/household/toilet.ogg" "$out/board_2_2.ogg"
finish "$effects/giggle.wav" "$out/board_2_3.ogg"
# The slide whistle: up, down and up again, with breath noise.
synth "$work/sw_a.wav" synth 0.35 sine 700-1900 fade h 0.03 0.35 0.01
synth "$work/sw_b.wav" synth 0.35 sine 1900-600 fade h 0.01 0.35 0.01
synth "$work/sw_c.wav" synth 0.45 sine 600-2300 fade h 0.01 0.45 0.12
sox -R -D "$work/sw_a.wav" "$work/sw_b.wav" "$work/sw_c.wav" "$work/sw_tone.wav" tremolo 6 20
synth "$work/sw_air.wav" synth 1.15 pinknoise highpass 1500 fade h 0.03 1.15 0.12 vol 0.08
sox -R -D -m "$work/sw_tone.wav" "$work/sw_air.wav" "$work/sw.wav"
finish "$work/sw.wav" "$out/board_2_4.ogg"
finish "$stamps/household/rubberduck.ogg" "$out/board_2_5.ogg"
# The classic prank trio that follows them: air horn, burp, scream.
# The air horn: a short blast and a long one, four brass reeds (a B flat triad, two of them beating
# against each other) driven hard through the horn's bell, each blast bending up into tune.
horn() { # LENGTH OUT
  sox -R -D -n -r 22050 -c 4 -b 16 -e signed-integer "$work/reeds.wav" synth "$1" sawtooth 466 sawtooth 470 \
    sawtooth 587 sawtooth 698
  sox -R -D "$work/reeds.wav" "${fmt[@]}" "$2" remix - gain -8 bend -f 40 -o 16 +0,60,+0.04 overdrive 12 \
    bandpass 1400 0.8q tremolo 5.5 8 fade h 0.01 "$1" 0.06
}
horn 0.5 "$work/horn_a.wav"
horn 1.2 "$work/horn_b.wav"
synth "$work/horn_gap.wav" trim 0 0.09
sox -R -D "$work/horn_a.wav" "$work/horn_gap.wav" "$work/horn_b.wav" "$work/horn.wav"
finish "$work/horn.wav" "$out/board_2_6.ogg"
# The burp: a low, rattling voice (92 Hz sagging to 64 Hz, its pulses uneven) in an "uh" vowel,
# with a gurgle of air under it.
synth "$work/burp_v.wav" synth 0.85 sawtooth 92-64 synth 0.85 sine amod 27 80 gain -6 bandpass 500 1.2q \
  overdrive 10 gain -6 lowpass 1400 fade h 0.03 0.85 0.25
synth "$work/burp_a.wav" synth 0.85 brownnoise synth 0.85 sine amod 31 100 lowpass 600 fade h 0.03 0.85 0.3 vol 0.4
sox -R -D -m "$work/burp_v.wav" "$work/burp_a.wav" "$work/burp.wav"
finish "$work/burp.wav" "$out/board_2_7.ogg"
# The scream: a high "aaah!" that leaps up, wavers and falls away, its voice hoarse (overdriven)
# with the vowel's two resonances (1.1 and 2.7 kHz) and a hiss of breath.
scream_voice="synth 1.6 sawtooth 820 gain -10 bend +0,500,+0.15 +0.5,-200,+0.5 +0.1,-700,+0.3 tremolo 7 25"
# shellcheck disable=SC2086 # the effects are separate words
synth "$work/scream_a.wav" $scream_voice overdrive 6 bandpass 1100 2q fade h 0.04 1.6 0.4
# shellcheck disable=SC2086
synth "$work/scream_b.wav" $scream_voice bandpass 2700 3q fade h 0.04 1.6 0.4
synth "$work/scream_c.wav" synth 1.6 pinknoise highpass 2000 fade h 0.05 1.6 0.4 vol 0.06
sox -R -D -m "$work/scream_a.wav" "$work/scream_b.wav" "$work/scream_c.wav" "$work/scream.wav"
finish "$work/scream.wav" "$out/board_2_8.ogg"
# Category 4, wild animals.
finish "$stamps/animals/mammals/cats/lion.ogg" "$out/board_4_0.ogg"
finish "$stamps/animals/mammals/elephant.ogg" "$out/board_4_1.ogg"
finish "$stamps/animals/mammals/apes/chimp.ogg" "$out/board_4_2.ogg"
finish "$stamps/animals/birds/owl.ogg" "$out/board_4_3.ogg"
finish "$stamps/animals/amphibians/frog.ogg" "$out/board_4_4.ogg"
finish "$stamps/animals/mammals/bears/bear.ogg" "$out/board_4_5.ogg" 2.6

# ---- the voice scan's results: whose voice is yours? ----
finish "$stamps/animals/mammals/bovines/goat.ogg" "$out/result_0.ogg"
finish "$stamps/animals/mammals/bovines/sheep.ogg" "$out/result_1.ogg"
finish "$stamps/animals/mammals/equines/donkey.ogg" "$out/result_2.ogg"
finish "$stamps/animals/birds/turkey.ogg" "$out/result_3.ogg"
finish "$stamps/animals/mammals/aquatic/sea_lion.ogg" "$out/result_4.ogg"
finish "$stamps/animals/mammals/equines/horse.ogg" "$out/result_5.ogg"

# ---- category 3, phrases: the same six lines in English and Russian, spoken by people's voices ----
# Festival's statistical voice of a recorded American woman (cmu_us_slt_arctic_hts) speaks the
# English lines and its unit-selection voice built from a recorded Russian man's speech
# (msu_ru_nsh_clunits, UTF-8 text) the Russian ones: both keep the speakers' own timbre and a
# smooth pitch line, where espeak-ng's formant voices buzz and jump (assets/sound/SOURCES.md has
# the comparison). The button labels (enPhrase / ruPhrase of category 3) are these texts, in this
# order. The English voice speaks briskly, as it reads: each line is slowed to a speaking rate
# that fits it (hts_engine's -r; "Boring..." drawls).
en_phrases=("Oh no!" "Ta-da!" "Nice try!" "I'm hungry!" "Boring..." "Oops, sorry!")
ru_phrases=("О нет!" "Та-дам!" "Хорошая попытка!" "Я голоден!" "Скукота..." "Ой, простите!")
en_rates=(0.7 0.8 0.85 0.8 0.55 0.85)
for i in 0 1 2 3 4 5; do
  printf '%s\n' "${en_phrases[$i]}" | text2wave -eval '(voice_cmu_us_slt_arctic_hts)' \
    -eval "(set! hts_engine_params (append hts_engine_params '((\"-r\" ${en_rates[$i]}))))" -o "$work/en.wav"
  finish "$work/en.wav" "$out/phrase_$i.ogg"
  printf '%s\n' "${ru_phrases[$i]}" | text2wave -eval '(voice_msu_ru_nsh_clunits)' -o "$work/ru.wav"
  finish "$work/ru.wav" "$out/ru/phrase_$i.ogg"
done

# ---- a short voice for the microphone tests ----
espeak-ng -v en -s 150 -w "$work/voice.wav" "Hello, this is a voice scan."
sox -R -D "$work/voice.wav" "${fmt[@]}" tests/data/audio/voice.wav norm -3

rm -f "$out"/*.wav "$out"/ru/*.wav # the WAV clips of earlier versions
for f in "$out"/*.ogg "$out"/ru/*.ogg; do
  printf '%-28s %5.2f s  RMS %6.1f dB  peak %5.1f dB\n' "$f" "$(stat "Length s" "$f")" \
    "$(stat "RMS lev dB" "$f")" "$(stat "Pk lev dB" "$f")"
done
