#!/usr/bin/env bash
# Packs the game datafile: make_dat.sh DAT OUT OBJECT... adds the objects in
# the order given (.bmp as 16-bit bitmaps, .wav as samples, anything else as
# binary data), uncompressed, and strips dates and file names, so the bytes
# never change; then seals it (seal_dat.py).
set -euo pipefail
dat=$1 out=$2
shift 2
rm -f "$out"
for f in "$@"; do
  case "$f" in
    *.bmp) "$dat" -a -c0 -n0 -s1 -bpp 16 -t BMP "$out" "$f" ;;
    *.wav) "$dat" -a -c0 -n0 -s1 -t SAMP "$out" "$f" ;;
    *) "$dat" -a -c0 -n0 -s1 -t DATA "$out" "$f" ;;
  esac >/dev/null
done
# dat reports some failures only on its output; check that every object went in.
[ "$("$dat" -l "$out" | grep -c '^- ')" -eq $# ] || { echo "make_dat: objects missing from $out" >&2; exit 1; }
python3 "$(dirname "$0")/seal_dat.py" "$out"
