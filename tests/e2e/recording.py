"""The game's sound output, recorded: ALSA's file plugin, set up in a home folder
of the test's own, takes what the game plays (through Allegro's ALSA driver) and
writes it to a WAV file, 16-bit stereo at 44100 Hz, with no sound card at all.

    rec = recording.Recorder()
    with harness.start(env=rec.env) as game:
        at = rec.mark()               # where the recording stands now
        ...
        rec.check_centred(at, rec.mark(), "the opening scene")
        rec.check_unclipped(at, rec.mark(), "the opening scene")

The null device behind the plugin takes sound as fast as the mixer makes it,
so the recording runs ahead of the clock; marks taken as the game moves on
still split it into what each screen played.
"""

import array
import math
import os
import shutil
import tempfile

from harness import check

HEADER = 44       # the file plugin's WAV header
FRAME = 4         # two 16-bit channels
BLOCK = 2048      # frames a loudness is measured over
FULL_SCALE = 32767


class Recorder:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="ovalon-sound-")
        self.path = os.path.join(self.home, "played.wav")
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('''pcm.!default {
    type plug
    slave { pcm "record"; format S16_LE; channels 2; rate 44100 }
}
pcm.record {
    type file
    slave.pcm "null"
    file "%s"
    format "wav"
}
''' % self.path)
        self.env = {"HOME": self.home}

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def mark(self):
        """The frame the recording has reached."""
        size = os.path.getsize(self.path) if os.path.exists(self.path) else HEADER
        return max(0, size - HEADER) // FRAME

    def frames(self, start, end):
        """The samples of frames start..end-1, left and right interleaved."""
        samples = array.array("h")
        with open(self.path, "rb") as f:
            f.seek(HEADER + start * FRAME)
            data = f.read((end - start) * FRAME)
        samples.frombytes(data[:len(data) // FRAME * FRAME])
        return samples

    def check_centred(self, start, end, what):
        """Every loud stretch of frames start..end sounds alike from both
        speakers, and there is sound at all."""
        s = self.frames(start, end)
        loud = 0
        for b in range(0, len(s) // 2 - BLOCK + 1, BLOCK):
            left = s[2 * b:2 * (b + BLOCK):2]
            right = s[2 * b + 1:2 * (b + BLOCK):2]
            l = math.sqrt(sum(v * v for v in left) / BLOCK)
            r = math.sqrt(sum(v * v for v in right) / BLOCK)
            if max(l, r) < 30:  # about -60 dBFS: silence
                continue
            loud += 1
            check(min(l, r) > 0 and abs(20 * math.log10(l / r)) < 1.0,
                  "%s: left %.0f and right %.0f (RMS) at frame %d" % (what, l, r, start + b))
        check(loud > 0, "%s played nothing (frames %d..%d)" % (what, start, end))
        return loud

    def check_unclipped(self, start, end, what):
        s = self.frames(start, end)
        check(len(s) > 0, "%s: nothing recorded" % what)
        clipped = sum(1 for v in s if v >= FULL_SCALE or v <= -FULL_SCALE)
        check(clipped == 0, "%s: %d samples at full scale (peak %d)"
              % (what, clipped, max(max(s), -min(s))))
        return max(max(s), -min(s))
