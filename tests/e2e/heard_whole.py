#!/usr/bin/env python3
"""Checks that a recording of the sound server's output holds a lesson sound whole.

  heard_whole.py RECORDING SOUND
      RECORDING: raw s16le, 48 kHz, stereo, as parec writes it, holding one play of the sound.
      SOUND: the WAV file played, 16-bit, 48 kHz, stereo, so that the server passes its samples
      through unchanged.

The sound is found in the recording where the first of its audible 10 ms stretches lies unchanged,
and every sample of it, past a start that the monitor may record as silence (up to 20 ms, see
MISSED_START), compared with what was recorded at its place, 5 ms at a time: a
stretch lost in the output (silence where speech should be, or the rest of the sound played late)
leaves a difference as loud as the speech itself, where a whole play leaves the server's rounding
at most. Prints one line, which says too when every stretch missing was silenced in its place and
the rest of the sound came on time: what a sound server's output gives when its graph misses whole
periods, as it does when the machine stops running it for longer than a period. The exit status
is 1 when a stretch is missing.
"""

import array
import math
import sys
import wave

RATE = 48000
CHANNELS = 2
BLOCK = RATE * 5 // 1000
# Blocks of the sound quieter than this (-40 dBFS, where a lesson's speech is first heard) are left
# out: the quiet lead before a lesson's speech lies below it, and on PulseAudio a stream's first few
# milliseconds do not always reach the null sink's monitor.
AUDIBLE = 32768 * 10 ** (-40 / 20)
# Where the sound is audible, the difference must lie this far below it.
MATCH_DB = 30.0
# What a server's rounding may leave in a sample passed through.
ROUNDING = 2
# How much of a sound's start PulseAudio's null sink may play unseen by its monitor's recorder. The
# sink renders a little ahead of time, and a stream that starts makes it render that stretch again
# with the stream in it; the card is given the new stretch, but the recorder has already taken the
# old one, silence. So a stream's first milliseconds may be recorded as silence, the rest on time,
# for a bare client as for the program (pacat: 2 of 40 plays here lost 15-19 ms of the sound, 25
# others less). What the sink renders ahead is bounded by the rig recorder's latency, 20 ms.
MISSED_START = RATE * 20 // 1000


def frames_of(data):
    if sys.byteorder == 'big':
        data.byteswap()
    return data


def read_recording(path):
    data = array.array('h')
    with open(path, 'rb') as file:
        data.frombytes(file.read())
    return frames_of(data)


def read_sound(path):
    with wave.open(path, 'rb') as file:
        if (file.getnchannels(), file.getsampwidth(), file.getframerate()) != (CHANNELS, 2, RATE):
            raise SystemExit(f'{path}: not a 16-bit {RATE} Hz stereo WAV')
        data = array.array('h')
        data.frombytes(file.readframes(file.getnframes()))
    return frames_of(data)


def find_lag(recorded, sound):
    """The frame of the recording where the sound begins: where the earliest of its audible 10 ms
    stretches that the recording holds exactly lies, less its place in the sound. None when the
    recording holds none of them."""
    recorded_bytes = recorded.tobytes()
    width = RATE // 100 * CHANNELS
    for start in range(0, len(sound) - width + 1, width):
        chunk = sound[start:start + width]
        if max(abs(s) for s in chunk) < AUDIBLE * 3:
            continue
        found = recorded_bytes.find(chunk.tobytes())
        while found >= 0 and found % (2 * CHANNELS):
            found = recorded_bytes.find(chunk.tobytes(), found + 1)
        if found >= 0:
            return (found // 2 - start) // CHANNELS
    return None


def silenced_in_place(recorded, sound, offset, start, stop):
    """Whether every frame of the sound between start and stop was recorded at its place either as
    it is or as silence, and some as silence: the frames of a period the output missed."""
    zeros = 0
    for frame in range(start, stop, CHANNELS):
        got = recorded[frame + offset:frame + offset + CHANNELS]
        if not any(got):
            zeros += 1
        elif any(abs(g - s) > ROUNDING for g, s in zip(got, sound[frame:frame + CHANNELS])):
            return False
    return zeros > 0


def main(recording_path, sound_path):
    recorded = read_recording(recording_path)
    sound = read_sound(sound_path)
    if len(recorded) < len(sound) or not any(sound):
        print(f'the recording holds {len(recorded) // CHANNELS} frames, fewer than the sound\'s '
              f'{len(sound) // CHANNELS}')
        return 1
    lag = find_lag(recorded, sound)
    if lag is None:
        print('the recording holds no audible stretch of the sound as it is')
        return 1
    offset = lag * CHANNELS
    # The recording may begin inside the sound's quiet lead (a stream's first milliseconds do not
    # always reach the monitor, and the slice starts where the case marked it) or end inside its
    # quiet tail; nothing audible may lie outside it.
    first = max(0, -offset)
    end = min(len(sound), len(recorded) - offset)
    outside = max(map(abs, sound[:first]), default=0), max(map(abs, sound[end:]), default=0)
    if first >= end or max(outside) >= AUDIBLE:
        print('the recording does not hold the whole sound')
        return 1
    missed = first
    while missed < min(end, MISSED_START * CHANNELS) and not any(recorded[missed + offset:][:CHANNELS]):
        missed += CHANNELS
    lost = []
    silenced = True
    worst = math.inf
    width = BLOCK * CHANNELS
    for start in range(missed, end, width):
        stop = min(start + width, end)
        energy = sum(sound[i] ** 2 for i in range(start, stop))
        if math.sqrt(energy / (stop - start)) < AUDIBLE:
            continue
        diff = sum((recorded[i + offset] - sound[i]) ** 2 for i in range(start, stop))
        below = 10 * math.log10(energy / diff) if diff else math.inf
        worst = min(worst, below)
        if below < MATCH_DB:
            lost.append(f'{1000 * start / width * BLOCK / RATE:.0f} ms')
            silenced = silenced and silenced_in_place(recorded, sound, offset, start, stop)
    closeness = 'every sample as played' if worst == math.inf else f'every audible 5 ms within {worst:.1f} dB'
    if missed > first and max(map(abs, sound[first:missed])) >= AUDIBLE:
        closeness += f' after the first {1000 * missed / CHANNELS / RATE:.1f} ms, silent at the monitor'
    if not lost:
        print(f'{closeness}; whole')
        return 0
    how = '; each silenced in its place, the rest on time' if silenced else ''
    print(f'{closeness}; {len(lost)} stretches lost, from {", ".join(lost[:5])}{how}')
    return 1


if __name__ == '__main__':
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
