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
# Every file is mono 16-bit PCM, normalised to -1 dBFS, but for the opening
# scene's two, which play together: the fanfare peaks at -8 dBFS and the
# thunder at -6 dBFS, so that even where their peaks meet (the fanfare at
# its volume of 250 of 255) the mix stays at -1 dBFS or below. Noise and plucks use
# sox's repeatable seed (-R) and nothing is dithered (-D), so every run
# writes the same bytes.
set -euo pipefail
shopt -s inherit_errexit

out=${1:?usage: make_sounds.sh OUTDIR}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

SOX=(sox -R -D -V1)
HI=44100   # rate of the sounds made as heard, then relabelled
LO=22050
FLOAT=(-e floating-point -b 32 -c 1)

# gen RATE FILE EFFECTS...: synthesise from nothing into a float file.
# synth writes at full scale and sox clips between effects, so every synth
# here is followed by "gain -12" to leave the filters and mixes room.
gen() {
    local rate=$1 file=$2
    shift 2
    "${SOX[@]}" -r "$rate" -n "${FLOAT[@]}" "$file" "$@"
}

# fx IN OUT EFFECTS...
fx() {
    local in=$1 o=$2
    shift 2
    "${SOX[@]}" "$in" "${FLOAT[@]}" "$o" "$@"
}

# finish IN OUT RATE [PEAK]: normalise to 16-bit PCM peaking at PEAK dBFS
# (-1 by default), the samples taken at RATE. A heard-rate file finished at
# $LO plays back right at double rate.
finish() {
    "${SOX[@]}" "$1" -t raw "$tmp/finish.raw"
    "${SOX[@]}" -t raw -r "$3" "${FLOAT[@]}" "$tmp/finish.raw" \
        -e signed-integer -b 16 -c 1 "$2" gain -n "${4:--1}"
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
    "${SOX[@]}" -m "${args[@]}" "${FLOAT[@]}" "$o"
}

# samples FILE: its length in samples.
samples() {
    sox --i -s "$1"
}

# --- catch: a bubble-like pop rising in pitch, with a tick at its start.
gen $HI "$tmp/pop_tone.wav" synth 0.11 sine 620/1900 synth 0.11 sine mix 1240/3800 \
    gain -12 fade l 0.002 0.11 0.09
gen $HI "$tmp/pop_tick.wav" synth 0.006 whitenoise gain -12 highpass 3000 \
    fade l 0 0.006 0.005
mix "$tmp/catch.wav" "$tmp/pop_tone.wav" 1.0 "$tmp/pop_tick.wav" 0.45
finish "$tmp/catch.wav" "$out/catch.wav" $LO

# --- break: the shell cracking in three quick ticks, then a squelchy splat
# with a couple of low bubbles in it.
# sox -R seeds every noise the same, so each burst starts at its own offset
# into a longer noise to sound different from the others.
gen $HI "$tmp/tick1.wav" synth 0.5 whitenoise gain -12 trim 0.11 0.005 \
    highpass 2500 fade l 0 0.005 0.0045
gen $HI "$tmp/tick2.wav" synth 0.5 whitenoise gain -12 trim 0.23 0.004 \
    highpass 2000 fade l 0 0.004 0.0035 pad 0.006
gen $HI "$tmp/tick3.wav" synth 0.5 whitenoise gain -12 trim 0.37 0.006 \
    highpass 1600 fade l 0 0.006 0.005 pad 0.015
gen $HI "$tmp/splat.wav" synth 1 whitenoise gain -12 trim 0.5 0.22 \
    lowpass 1800 lowpass 1200 tremolo 31 65 fade l 0.004 0.22 0.2 pad 0.01
gen $HI "$tmp/bubble1.wav" synth 0.025 sine 380/950 gain -12 \
    fade h 0.003 0.025 0.012 pad 0.05
gen $HI "$tmp/bubble2.wav" synth 0.03 sine 300/700 gain -12 \
    fade h 0.003 0.03 0.015 pad 0.11
mix "$tmp/break.wav" "$tmp/tick1.wav" 1.0 "$tmp/tick2.wav" 0.8 \
    "$tmp/tick3.wav" 0.6 "$tmp/splat.wav" 1.6 \
    "$tmp/bubble1.wav" 0.35 "$tmp/bubble2.wav" 0.3
finish "$tmp/break.wav" "$out/break.wav" $LO

# --- storm: a sharp clap over a deep boom, then a handful of rumbles that
# swell and fade, each later one lower, softer and longer, rolling away into
# the distance.
gen $LO "$tmp/clap.wav" synth 0.35 whitenoise gain -12 highpass 150 lowpass 6000 \
    fade l 0 0.35 0.34
gen $LO "$tmp/rip.wav" synth 2 whitenoise gain -12 trim 1.2 0.5 lowpass 2500 \
    tremolo 19 90 fade l 0.005 0.5 0.45 pad 0.02
gen $LO "$tmp/boom.wav" synth 3 brownnoise gain -12 trim 2.1 0.9 lowpass 120 \
    fade l 0.004 0.9 0.85
rolls=("$tmp/clap.wav" 1.4 "$tmp/rip.wav" 0.6 "$tmp/boom.wav" 1.0)
i=0
# start, length, swell, fade-out, volume, cut-off
for roll in "0.1 1.2 0.12 1.05 0.8 450" "0.5 1.4 0.3 1.1 0.75 330" \
            "1.1 1.6 0.35 1.25 0.65 260" "1.8 1.7 0.4 1.3 0.5 200" \
            "2.5 1.5 0.4 1.1 0.33 160"; do
    read -r at len swell fall vol cut <<<"$roll"
    gen $LO "$tmp/roll$i.wav" synth 12 brownnoise gain -12 trim $((i * 2)).3 "$len" \
        lowpass "$cut" lowpass "$cut" fade q "$swell" "$len" "$fall" pad "$at"
    rolls+=("$tmp/roll$i.wav" "$vol")
    i=$((i + 1))
done
mix "$tmp/storm_dry.wav" "${rolls[@]}"
# The room's tail rings on past the last rumble, then dies away to nothing.
fx "$tmp/storm_dry.wav" "$tmp/storm_wet.wav" pad 0 0.8 reverb 70 50 100
fx "$tmp/storm_wet.wav" "$tmp/storm.wav" fade t 0 "$(samples "$tmp/storm_wet.wav")s" 0.6
finish "$tmp/storm.wav" "$out/storm.wav" $LO -6

# note RATE SAMPLES NOTE: prints the file of one plucked note, starting and
# ending at zero so that notes join without clicks ("r" is a rest). Each
# note is made once and reused: with the fixed seed every take is the same.
note() {
    local rate=$1 len=$2 pitch=$3
    local file=$tmp/note_${rate}_${len}_$pitch.wav
    if [[ ! -e $file ]]; then
        if [[ $pitch == r ]]; then
            gen "$rate" "$file" trim 0 "${len}s"
        else
            gen "$rate" "$file" synth "${len}s" pluck "$pitch" gain -12 \
                fade h 60s "${len}s" 400s
        fi
    fi
    echo "$file"
}

# voice RATE OUT UNIT NOTE:UNITS...: a line of notes, each UNITS*UNIT samples.
voice() {
    local rate=$1 o=$2 unit=$3
    shift 3
    local files=() n
    for n in "$@"; do
        files+=("$(note "$rate" $((unit * ${n#*:})) "${n%%:*}")")
    done
    "${SOX[@]}" "${files[@]}" "${FLOAT[@]}" "$o"
}

# --- complete: a bright rising arpeggio and a ringing major chord with a
# bell on top (plucked at 44100 Hz, which sox's plucks need, then resampled).
step=$((HI * 12 / 100))
voice $HI "$tmp/jingle_top.wav" $step G4:1 C5:1 E5:1 G5:1 E5:1 G5:1 C6:10
voice $HI "$tmp/jingle_mid.wav" $step r:6 E5:10
voice $HI "$tmp/jingle_low.wav" $step C4:2 G4:2 r:2 C4:10
gen $HI "$tmp/bell.wav" synth 1.2 sine C7 synth 1.2 sine mix G7 gain -18 \
    fade l 0.003 1.2 1.17 pad 0.72
mix "$tmp/complete_dry.wav" "$tmp/jingle_top.wav" 1.0 "$tmp/jingle_mid.wav" 0.6 \
    "$tmp/jingle_low.wav" 0.7 "$tmp/bell.wav" 0.5
fx "$tmp/complete_dry.wav" "$tmp/complete_wet.wav" \
    fade t 0 "$(samples "$tmp/complete_dry.wav")s" 0.8 pad 0 0.4 reverb 40 rate $LO
fx "$tmp/complete_wet.wav" "$tmp/complete.wav" \
    fade t 0 "$(samples "$tmp/complete_wet.wav")s" 0.4
finish "$tmp/complete.wav" "$out/complete.wav" $LO

# --- failed: a muted horn sliding down four notes, the last one wobbling.
# Two slightly detuned saws make it a little brassy.
horn() {
    gen $LO "$1" synth "$2" sawtooth "$3" synth "$2" sawtooth mix "$4" gain -12 \
        lowpass 900 fade t 0.04 "$2" 0.12
}
horn "$tmp/h1.wav" 0.42 233:228 234.5:229.5
horn "$tmp/h2.wav" 0.42 220:215 221.5:216.5
horn "$tmp/h3.wav" 0.42 207.6:203 209:204.5
gen $LO "$tmp/h4.wav" synth 1.5 sawtooth G3 synth 1.5 sawtooth mix 197 gain -12 \
    lowpass 900 tremolo 5 40 fade t 0.04 1.5 0.9
"${SOX[@]}" "$tmp/h1.wav" "$tmp/h2.wav" "$tmp/h3.wav" "$tmp/h4.wav" \
    "${FLOAT[@]}" "$tmp/failed_dry.wav"
fx "$tmp/failed_dry.wav" "$tmp/failed_wet.wav" pad 0 0.3 reverb 30
fx "$tmp/failed_wet.wav" "$tmp/failed.wav" fade t 0 "$(samples "$tmp/failed_wet.wav")s" 0.3
finish "$tmp/failed.wav" "$out/failed.wav" $LO

# --- fanfare: eight bars of hoedown at 140 beats a minute, made as heard.
# An eighth note is exactly 9450 samples at 44100 Hz, so the tune is a whole
# number of beats long and loops on the beat.
eighth=9450
voice $HI "$tmp/melody_raw.wav" $eighth \
    C5:1 C5:1 E5:1 G5:1 A5:2 G5:2 \
    A5:1 A5:1 G5:1 F5:1 E5:2 C5:2 \
    B4:1 B4:1 D5:1 G5:1 F5:2 D5:2 \
    E5:1 D5:1 C5:1 D5:1 E5:2 D5:2 \
    C5:1 C5:1 E5:1 G5:1 A5:2 G5:2 \
    A5:1 C6:1 A5:1 F5:1 G5:2 E5:2 \
    D5:1 E5:1 F5:1 D5:1 B4:1 D5:1 G5:2 \
    C5:2 E5:2 C5:1 G4:1 A4:1 B4:1
fx "$tmp/melody_raw.wav" "$tmp/melody.wav" lowpass 6000
# Oom-pah: the root on the beat, a chord off it.
voice $HI "$tmp/bass_raw.wav" $eighth \
    C3:2 r:2 G2:2 r:2  F2:2 r:2 C3:2 r:2  G2:2 r:2 D3:2 r:2  C3:2 r:2 G2:2 r:2 \
    C3:2 r:2 G2:2 r:2  F2:2 r:2 C3:2 r:2  G2:2 r:2 D3:2 r:2  C3:2 r:2 G2:2 r:2
fx "$tmp/bass_raw.wav" "$tmp/bass.wav" lowpass 1500
chords=()
n=0
for line in \
    "E4 E4 F4 E4 D4 D4 E4 D4" \
    "G4 G4 A4 G4 G4 G4 G4 G4" \
    "C5 C5 C5 C5 B4 B4 C5 B4"; do
    notes=()
    for p in $line $line; do
        notes+=(r:2 "$p:2")
    done
    voice $HI "$tmp/chord_raw$n.wav" $eighth "${notes[@]}"
    fx "$tmp/chord_raw$n.wav" "$tmp/chord$n.wav" lowpass 3000
    chords+=("$tmp/chord$n.wav" 0.3)
    n=$((n + 1))
done
# A soft shaker on every off-beat eighth.
gen $HI "$tmp/shake.wav" synth 2205s whitenoise gain -12 highpass 6000 \
    fade l 130s 2205s 2000s pad 0 $((eighth - 2205))s
rest=$(note $HI $eighth r)
shakes=()
for ((k = 0; k < 32; k++)); do
    shakes+=("$rest" "$tmp/shake.wav")
done
"${SOX[@]}" "${shakes[@]}" "${FLOAT[@]}" "$tmp/shaker.wav"
mix "$tmp/tune.wav" "$tmp/melody.wav" 1.0 "$tmp/bass.wav" 0.8 "${chords[@]}" \
    "$tmp/shaker.wav" 0.25
# The room is added over three copies and the middle one kept, so the echo
# of the tune's end carries over the loop point instead of stopping there.
# The loop then starts at the first upward zero crossing of its downbeat.
len=$(samples "$tmp/tune.wav")
fx "$tmp/tune.wav" "$tmp/tune3.wav" repeat 2 reverb 25 50 40
zero=$(sox "$tmp/tune3.wav" -t dat - trim "${len}s" 2000s |
       awk '!/^;/ { if (!at && n && p < 0 && $2 >= 0) at = n; p = $2; n++ }
            END { print at + 0 }')
fx "$tmp/tune3.wav" "$tmp/fanfare.wav" trim "$((len + zero))s" "${len}s"
finish "$tmp/fanfare.wav" "$out/fanfare.wav" $LO -8
