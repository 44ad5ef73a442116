#!/usr/bin/env python3
"""Writes the card feedback sounds (src/audio/sounds/*.wav): short tone sequences made
here, 16-bit mono at 22050 Hz. Run again after changing a sequence."""
import math
import os
import struct
import wave

RATE = 22050
FADE = 0.008  # seconds of fade at both ends of a tone, so that no tone clicks

# (frequency in Hz, or 0 for a pause; seconds)
SOUNDS = {
    # Rising and bright: food to hand out.
    "card_queued.wav": [(880, 0.08), (0, 0.02), (1320, 0.12)],
    # One middle tone: the diner has nothing ordered.
    "card_no_order.wav": [(660, 0.22)],
    # Low and repeated: the card gets nothing.
    "card_refused.wav": [(330, 0.13), (0, 0.05), (330, 0.13), (0, 0.05), (247, 0.2)],
}


def tone(frequency, seconds):
    count = int(RATE * seconds)
    fade = int(RATE * FADE)
    samples = []
    for i in range(count):
        if frequency == 0:
            samples.append(0)
            continue
        envelope = min(1.0, i / fade, (count - 1 - i) / fade) if fade else 1.0
        value = math.sin(2 * math.pi * frequency * i / RATE)
        # A little third harmonic makes a small loudspeaker carry the tone better.
        value += 0.25 * math.sin(2 * math.pi * 3 * frequency * i / RATE)
        samples.append(int(0.45 * 32767 * envelope * value / 1.25))
    return samples


def main():
    folder = os.path.join(os.path.dirname(__file__), "..", "src", "audio", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, steps in SOUNDS.items():
        samples = []
        for frequency, seconds in steps:
            samples += tone(frequency, seconds)
        with wave.open(os.path.join(folder, name), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
