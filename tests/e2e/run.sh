#!/bin/sh
# One end-to-end check: run.sh QUILLMERE NAME.script OUTDIR [ASSETS]
# The app runs headless on a fresh data folder in OUTDIR, driven by NAME.script; the script's
# screenshots land in OUTDIR. Beside the script, optionally:
#   NAME.setup         lines of quillmere arguments run first on the same data folder
#                      ("prefs set item3 1"), as a person preparing the phone would
#   NAME.args          more options for the run ("--lang ru"); without --ads or --no-ads there,
#                      the ad network shows no interstitials (they would cover the screens)
#   NAME.after.script  a second run on the same data folder (what survives a restart)
#   NAME.prepare       shell lines run in OUTDIR before anything else, to put the disk in a
#                      state the app must cope with (a folder where it is to write a file)
# voice.wav (a recorded voice) and silence.wav are copied into OUTDIR for the microphone.
set -eu
bin=$1
script=$2
out=$3
assets=${4:-}
base=${script%.script}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out/data"
cd "$out"
# Pictures saved to the gallery go into the check's own folder, never into the user's.
XDG_PICTURES_DIR="$(pwd)/pictures"
export XDG_PICTURES_DIR

# A voice: a spoken sentence, as a microphone gives it (16-bit WAV, made by tools/make-sounds.sh);
# silence: 1.5 s of 16-bit mono zeros at 22050 Hz, one committed file for every runner of the checks.
cp "$here/../data/audio/voice.wav" voice.wav
cp "$here/../data/audio/silence.wav" silence.wav

# shellcheck disable=SC1090 # the check's own preparation
[ -f "$base.prepare" ] && . "$base.prepare"

set --
[ -n "$assets" ] && set -- --assets "$assets"
if [ -f "$base.setup" ]; then
    while IFS= read -r line; do
        case $line in '' | '#'*) continue ;; esac
        # shellcheck disable=SC2086 # the line is a list of arguments
        "$bin" "$@" --data-dir data $line
    done < "$base.setup"
fi
extra=
[ -f "$base.args" ] && extra=$(cat "$base.args")
case $extra in *--ads* | *--no-ads*) ;; *) extra="$extra --ads interstitial=nofill" ;; esac
# shellcheck disable=SC2086
"$bin" "$@" --headless --data-dir data --seed 1 $extra --script "$script"
if [ -f "$base.after.script" ]; then
    # shellcheck disable=SC2086
    "$bin" "$@" --headless --data-dir data --seed 2 $extra --script "$base.after.script"
fi
