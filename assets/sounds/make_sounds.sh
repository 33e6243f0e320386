#!/usr/bin/env bash
# Makes the game's six sounds with sox: bash make_sounds.sh OUTDIR
#
#   catch.wav     a short bright pop when an egg lands in the basket
#   break.wav     a wet crack when an egg hits the ground
#   fanfare.wav   a cheerful farmyard hoedown that loops under the opening scene
#   storm.wav     a rolling thunderclap for the opening scene's lightning
#   complete.wav  a happy jingle when a level is won
#   failed.wav    a sad falling phrase when a level is lost
#
# The game plays catch, break and the fanfare at twice their recorded rate,
# so those three are made as they should sound at 44100 Hz and then written
# out labelled 22050 Hz: an octave lower and twice as long, which the double
# rate undoes exactly. The others are written at 22050 Hz as they sound.
#
# Every file is mono 16-bit PCM, normalised to -1 dBFS. Noise and plucks use
# sox's repeatable seed (-R) and nothing is dithered (-D), so every run
# writes the same bytes.
set -euo pipefail

out=${1:?usage: make_sounds.sh OUTDIR}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

SOX=(sox -R -D -V1)
HI=44100   # rate of the sounds made as heard, then relabelled
LO=22050
FLOAT=(-e floating-point -b 32 -c 1)

# gen RATE FILE EFFECTS...: synthesise from nothing into a float file.
gen() {
    local rate=$1 file=$2
    shift 2
    "${SOX[@]}" -r "$rate" -n "${FLOAT[@]}" "$file" "$@"
}

# finish IN OUT RATE: normalise to 16-bit PCM, the samples taken at RATE.
# A heard-rate file finished at $LO plays back right at double rate.
finish() {
    "${SOX[@]}" "$1" -t raw "$tmp/finish.raw"
    "${SOX[@]}" -t raw -r "$3" "${FLOAT[@]}" "$tmp/finish.raw" \
        -e signed-integer -b 16 -c 1 "$2" gain -n -1
}

# mix OUT FILE VOLUME [FILE VOLUME...]
mix() {
    local o=$1
    shift
    local args=()
    while (($#)); do
        args+=(-v "$2" "$1")
        shift 2
    done
    if ((${#args[@]} == 2)); then
        "${SOX[@]}" "${args[@]}" "${FLOAT[@]}" "$o"
    else
        "${SOX[@]}" -m "${args[@]}" "${FLOAT[@]}" "$o"
    fi
}

# --- catch: a bubble-like pop rising in pitch, with a tick at its start.
gen $HI "$tmp/pop_tone.wav" synth 0.11 sine 620/1900 synth 0.11 sine mix 1240/3800 \
    fade l 0.002 0.11 0.09
gen $HI "$tmp/pop_tick.wav" synth 0.006 whitenoise highpass 3000 fade l 0 0.006 0.005
mix "$tmp/catch.wav" "$tmp/pop_tone.wav" 0.8 "$tmp/pop_tick.wav" 0.35
finish "$tmp/catch.wav" "$out/catch.wav" $LO

# --- break: the shell's crack, then the wet splat and a drip falling away.
gen $HI "$tmp/crack.wav" synth 0.03 whitenoise highpass 1800 fade l 0 0.03 0.028
gen $HI "$tmp/crunch.wav" synth 0.06 whitenoise bandpass 2500 1500h \
    tremolo 90 90 fade l 0 0.06 0.055 pad 0.008
gen $HI "$tmp/splat.wav" synth 0.3 brownnoise lowpass 1400 tremolo 23 70 \
    fade l 0.006 0.3 0.27 pad 0.012
gen $HI "$tmp/drip.wav" synth 0.07 sine 1100/260 fade l 0.002 0.07 0.05 pad 0.05
mix "$tmp/break.wav" "$tmp/crack.wav" 0.9 "$tmp/crunch.wav" 0.6 \
    "$tmp/splat.wav" 1.0 "$tmp/drip.wav" 0.45
finish "$tmp/break.wav" "$out/break.wav" $LO

# --- storm: a sharp clap, then rumbles that roll away into the distance.
gen $LO "$tmp/clap.wav" synth 0.25 whitenoise lowpass 4000 fade l 0 0.25 0.24
gen $LO "$tmp/roll1.wav" synth 3.8 brownnoise lowpass 320 lowpass 320 \
    tremolo 2.3 60 fade l 0.02 3.8 3.3
gen $LO "$tmp/roll2.wav" synth 3.0 brownnoise lowpass 180 tremolo 1.3 70 \
    fade q 0.4 3.0 2.2 pad 0.7
gen $LO "$tmp/crackle.wav" synth 0.9 whitenoise lowpass 1500 tremolo 17 90 \
    fade l 0.01 0.9 0.8 pad 0.05
mix "$tmp/storm_dry.wav" "$tmp/clap.wav" 0.7 "$tmp/roll1.wav" 1.0 \
    "$tmp/roll2.wav" 0.9 "$tmp/crackle.wav" 0.35
"${SOX[@]}" "$tmp/storm_dry.wav" "${FLOAT[@]}" "$tmp/storm.wav" reverb 60 50 100
finish "$tmp/storm.wav" "$out/storm.wav" $LO

# note RATE FILE SAMPLES NOTE [SYNTH ARGS]: one plucked note, ending at zero.
note() {
    local rate=$1 file=$2 len=$3 pitch=$4
    shift 4
    if [[ $pitch == r ]]; then
        gen "$rate" "$file" trim 0 "${len}s"
    else
        gen "$rate" "$file" synth "${len}s" pluck "$pitch" "$@" \
            fade h 0 "${len}s" 400s
    fi
}

# voice RATE OUT UNIT NOTE:UNITS...: a line of notes, each UNITS*UNIT samples.
voice() {
    local rate=$1 o=$2 unit=$3
    shift 3
    local files=() i=0 n
    for n in "$@"; do
        note "$rate" "$tmp/v$i.wav" $((unit * ${n#*:})) "${n%%:*}"
        files+=("$tmp/v$i.wav")
        i=$((i + 1))
    done
    "${SOX[@]}" "${files[@]}" "${FLOAT[@]}" "$o"
    rm -f "${files[@]}"
}

# --- complete: a bright rising arpeggio and a ringing major chord (plucked
# at 44100 Hz, sox's plucks want it, then resampled).
step=$((HI * 12 / 100))
voice $HI "$tmp/jingle_top.wav" $step G4:1 C5:1 E5:1 G5:1 E5:1 G5:1 C6:10
voice $HI "$tmp/jingle_mid.wav" $step r:6 E5:10
voice $HI "$tmp/jingle_low.wav" $step C4:2 G4:2 r:2 C4:10
mix "$tmp/complete_dry.wav" "$tmp/jingle_top.wav" 1.0 "$tmp/jingle_mid.wav" 0.6 \
    "$tmp/jingle_low.wav" 0.7
"${SOX[@]}" "$tmp/complete_dry.wav" "${FLOAT[@]}" "$tmp/complete.wav" reverb 40 rate $LO
finish "$tmp/complete.wav" "$out/complete.wav" $LO

# --- failed: a muted horn sliding down four notes, the last one wobbling.
horn() {
    gen $LO "$1" synth "$2" sawtooth "$3" synth "$2" sawtooth mix "$4" \
        lowpass 900 fade t 0.04 "$2" 0.12
}
horn "$tmp/h1.wav" 0.42 233:228 234.5:229.5
horn "$tmp/h2.wav" 0.42 220:215 221.5:216.5
horn "$tmp/h3.wav" 0.42 207.6:203 209:204.5
gen $LO "$tmp/h4.wav" synth 1.5 sawtooth G3 synth 1.5 sawtooth mix 197 \
    lowpass 900 tremolo 5 40 fade t 0.04 1.5 0.9
"${SOX[@]}" "$tmp/h1.wav" "$tmp/h2.wav" "$tmp/h3.wav" "$tmp/h4.wav" \
    "${FLOAT[@]}" "$tmp/failed_dry.wav"
"${SOX[@]}" "$tmp/failed_dry.wav" "${FLOAT[@]}" "$tmp/failed.wav" reverb 30
finish "$tmp/failed.wav" "$out/failed.wav" $LO

# --- fanfare: eight bars of hoedown at 140 beats a minute, made as heard.
# An eighth note is exactly 9450 samples at 44100 Hz, so the tune is a whole
# number of beats long and loops on the beat.
eighth=9450
voice $HI "$tmp/melody.wav" $eighth \
    C5:1 C5:1 E5:1 G5:1 A5:2 G5:2 \
    A5:1 A5:1 G5:1 F5:1 E5:2 C5:2 \
    B4:1 B4:1 D5:1 G5:1 F5:2 D5:2 \
    E5:1 D5:1 C5:1 D5:1 E5:2 D5:2 \
    C5:1 C5:1 E5:1 G5:1 A5:2 G5:2 \
    A5:1 C6:1 A5:1 F5:1 G5:2 E5:2 \
    D5:1 E5:1 F5:1 D5:1 B4:1 D5:1 G5:2 \
    C5:2 E5:2 C5:1 G4:1 A4:1 B4:1
# Oom-pah: the root on the beat, a chord off it.
voice $HI "$tmp/bass.wav" $eighth \
    C3:2 r:2 G2:2 r:2  F2:2 r:2 C3:2 r:2  G2:2 r:2 D3:2 r:2  C3:2 r:2 G2:2 r:2 \
    C3:2 r:2 G2:2 r:2  F2:2 r:2 C3:2 r:2  G2:2 r:2 D3:2 r:2  C3:2 r:2 G2:2 r:2
chord_line() {
    local out_file=$1
    shift
    voice $HI "$out_file" $eighth "$@"
}
chord_line "$tmp/ch1.wav" \
    r:2 E4:2 r:2 E4:2  r:2 F4:2 r:2 E4:2  r:2 D4:2 r:2 D4:2  r:2 E4:2 r:2 D4:2 \
    r:2 E4:2 r:2 E4:2  r:2 F4:2 r:2 E4:2  r:2 D4:2 r:2 D4:2  r:2 E4:2 r:2 D4:2
chord_line "$tmp/ch2.wav" \
    r:2 G4:2 r:2 G4:2  r:2 A4:2 r:2 G4:2  r:2 G4:2 r:2 G4:2  r:2 G4:2 r:2 G4:2 \
    r:2 G4:2 r:2 G4:2  r:2 A4:2 r:2 G4:2  r:2 G4:2 r:2 G4:2  r:2 G4:2 r:2 G4:2
chord_line "$tmp/ch3.wav" \
    r:2 C5:2 r:2 C5:2  r:2 C5:2 r:2 C5:2  r:2 B4:2 r:2 B4:2  r:2 C5:2 r:2 B4:2 \
    r:2 C5:2 r:2 C5:2  r:2 C5:2 r:2 C5:2  r:2 B4:2 r:2 B4:2  r:2 C5:2 r:2 B4:2
mix "$tmp/tune.wav" "$tmp/melody.wav" 1.0 "$tmp/bass.wav" 0.8 \
    "$tmp/ch1.wav" 0.3 "$tmp/ch2.wav" 0.3 "$tmp/ch3.wav" 0.3
# The room is added over three copies and the middle one kept, so the echo
# of the tune's end carries over the loop point instead of stopping there.
len=$(sox --i -s "$tmp/tune.wav")
"${SOX[@]}" "$tmp/tune.wav" "$tmp/tune.wav" "$tmp/tune.wav" "${FLOAT[@]}" \
    "$tmp/fanfare.wav" reverb 25 50 40 trim "${len}s" "${len}s"
finish "$tmp/fanfare.wav" "$out/fanfare.wav" $LO
