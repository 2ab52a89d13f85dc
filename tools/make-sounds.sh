#!/usr/bin/env bash
# Makes the game's sound effects in data/sounds/ by synthesis, so that anyone can change a
# parameter here and rebuild them with tools/make-sounds.sh (needs sox). The files are committed.
set -euo pipefail
cd "$(dirname "$0")/../data/sounds"
command -v sox >/dev/null || { echo "make-sounds: needs sox (apt-get install sox)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Mono 16 bit at 22050 Hz: small files, plenty for effects. -R: the same noise on every run, so
# a rebuild changes only what a parameter changed.
sx() { sox -R -q "$@"; }
tone() { local out=$1; shift; echo "make-sounds: $out"; sx -n -r 22050 -c 1 -b 16 "$out" "$@"; }
part() { local out=$1; shift; sx -n -r 22050 -c 1 -b 16 "$tmp/$out" "$@"; }
# Every synthesised part leaves headroom (gain -6) before its filters, which would clip otherwise.

# The sling's rubber stretching: a rising, slightly rough tone.
part a.wav synth 0.45 sawtooth 110-260 gain -6 lowpass 1400 tremolo 38 25
part b.wav synth 0.45 brownnoise gain -6 lowpass 900
echo "make-sounds: draw.wav"
sx -m -v 0.7 "$tmp/a.wav" -v 0.25 "$tmp/b.wav" draw.wav fade q 0.05 0.45 0.08 gain -n -6

# Holding at full draw: the rubber trembling under tension.
tone hold.wav synth 0.7 sawtooth 262 gain -6 lowpass 900 tremolo 14 70 fade q 0.08 0.7 0.15 gain -n -12

# The release: a snap, then a short whoosh of the stone leaving.
part a.wav synth 0.06 square 95 gain -6 fade q 0 0.06 0.05
part b.wav synth 0.3 pinknoise gain -6 highpass 700 lowpass 4000 fade q 0.01 0.3 0.25
echo "make-sounds: release.wav"
sx "$tmp/a.wav" "$tmp/b.wav" release.wav gain -n -4

# A stone hitting an insect: a soft, low thump.
part a.wav synth 0.16 sine 150-55 gain -6 fade q 0 0.16 0.14
part b.wav synth 0.16 brownnoise gain -6 lowpass 600 fade q 0 0.16 0.15
echo "make-sounds: hit.wav"
sx -m "$tmp/a.wav" -v 0.6 "$tmp/b.wav" hit.wav gain -n -3

# A headshot: the thump with a bright ping on top.
part a.wav synth 0.4 sine 1320 gain -6 fade q 0 0.4 0.38
echo "make-sounds: headshot.wav"
sx -m -v 0.9 hit.wav -v 0.45 "$tmp/a.wav" headshot.wav gain -n -3

# An insect dying: a high, falling squeak with a wobble.
tone squeak.wav synth 0.28 sine 3400-2100 gain -6 tremolo 30 40 fade q 0.01 0.28 0.12 gain -n -8

# A corpse landing: a dull, short thud.
tone thud.wav synth 0.14 brownnoise gain -6 lowpass 300 fade q 0 0.14 0.12 gain -n -4

# A stone meeting the floor or a wall: a short, dry knock with a little grit.
part a.wav synth 0.07 sine 420-180 gain -6 fade q 0 0.07 0.06
part b.wav synth 0.07 whitenoise gain -6 highpass 1500 lowpass 5000 fade q 0 0.07 0.06
echo "make-sounds: knock.wav"
sx -m "$tmp/a.wav" -v 0.35 "$tmp/b.wav" knock.wav gain -n -8

# The hold's best window opening: a bright, short tick.
tone tick.wav synth 0.05 sine 1760 gain -6 fade q 0 0.05 0.045 gain -n -12

# A prop pushed: a hollow wooden knock.
tone push.wav synth 0.18 pluck 160 gain -6 lowpass 1800 fade q 0 0.18 0.15 gain -n -4

# Glass shattering: a bright burst of noise and a few falling tinkles.
part a.wav synth 0.7 whitenoise gain -6 highpass 2500 fade q 0 0.7 0.62
part b.wav synth 0.09 sine 4200 gain -6 fade q 0 0.09 0.08 pad 0 0.05
part c.wav synth 0.07 sine 5300 gain -6 fade q 0 0.07 0.06 pad 0 0.12
part d.wav synth 0.10 sine 3700 gain -6 fade q 0 0.10 0.09
sx "$tmp/b.wav" "$tmp/c.wav" "$tmp/d.wav" "$tmp/e.wav"
echo "make-sounds: shatter.wav"
sx -m -v 0.7 "$tmp/a.wav" -v 0.5 "$tmp/e.wav" shatter.wav gain -n -4

# A blast: a deep roar that rolls off.
part a.wav synth 1.4 brownnoise gain -6 lowpass 420 fade q 0 1.4 1.3
part b.wav synth 0.25 sine 70-35 gain -6 fade q 0 0.25 0.22
echo "make-sounds: explosion.wav"
sx -m "$tmp/a.wav" "$tmp/b.wav" explosion.wav reverb 40 gain -n -2

# A door swinging open: a slow creak.
tone door.wav synth 0.9 sawtooth 75-105 gain -6 lowpass 1100 tremolo 22 60 fade q 0.05 0.9 0.3 gain -n -8

# An interface button: a short, soft click.
tone click.wav synth 0.035 square 1400 gain -6 lowpass 3000 fade q 0 0.035 0.03 gain -n -10

# A won level: a rising major arpeggio.
tone win.wav synth 0.14 pluck C5 : synth 0.14 pluck E5 : synth 0.14 pluck G5 : synth 0.5 pluck C6 \
  fade q 0 0.5 0.4 gain -n -5

# A failed level: a falling minor figure.
tone fail.wav synth 0.22 pluck G4 : synth 0.22 pluck Eb4 : synth 0.6 pluck C4 fade q 0 0.6 0.5 gain -n -5

# The ambient loop: a quiet, slowly breathing room tone. Its two ends fade to the same low
# level, so that it repeats without a seam.
tone ambient.wav synth 6 pinknoise gain -6 lowpass 500 tremolo 0.5 30 fade h 0.5 6 0.5 gain -n -26
