"""Synthesises the game's sounds: card deals, drops and pick-ups, peg taps,
clicks, and the short tunes for a skunk and for the end of a game; and the ten
chimes, blips and buzzes of network play in "Common/MpSounds".

Every sound is RIFF/WAVE PCM, 16-bit, 44,100 Hz, mono. The game's are at most
1.5 s long, with 5 ms fades at both ends and their peak at about -3 dBFS; the
network's keep their given lengths, rise softly, ease to silence over their
last 20 ms and peak at about -6 dBFS. Each file has its own fixed seed, so that
every build makes the same bytes.
"""
import math
import os
import random
import struct
import wave

RATE = 44100
PEAK = 10 ** (-3 / 20.0)
FADE = 0.005
MAX_SECONDS = 1.5


# ---------------------------------------------------------------- building blocks

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def biquad(samples, kind, freq, q):
    """Second-order filter (lowpass, highpass or bandpass with 0 dB peak)."""
    w = 2 * math.pi * freq / RATE
    alpha = math.sin(w) / (2 * q)
    cos_w = math.cos(w)
    if kind == "low":
        b = [(1 - cos_w) / 2, 1 - cos_w, (1 - cos_w) / 2]
    elif kind == "high":
        b = [(1 + cos_w) / 2, -(1 + cos_w), (1 + cos_w) / 2]
    else:
        b = [alpha, 0.0, -alpha]
    a0 = 1 + alpha
    a1, a2 = -2 * cos_w, 1 - alpha
    b0, b1, b2 = b[0] / a0, b[1] / a0, b[2] / a0
    a1, a2 = a1 / a0, a2 / a0
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for x in samples:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        out.append(y)
        x2, x1 = x1, x
        y2, y1 = y1, y
    return out


def noise(rng, seconds):
    return [rng.uniform(-1.0, 1.0) for _ in range(int(seconds * RATE))]


def mix_into(target, source, start_seconds, gain=1.0):
    start = int(start_seconds * RATE)
    if len(target) < start + len(source):
        target.extend([0.0] * (start + len(source) - len(target)))
    for i, s in enumerate(source):
        target[start + i] += s * gain


def decay(samples, tau, attack=0.001):
    """A fast rise, then an exponential fall with time constant tau."""
    out = []
    for i, s in enumerate(samples):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t / tau) if attack > 0 else math.exp(-t / tau)
        out.append(s * env)
    return out


def swell(samples, peak_at):
    """Rises smoothly to full at peak_at (a fraction of the length), then falls to nothing."""
    n = len(samples)
    out = []
    for i, s in enumerate(samples):
        f = i / max(1, n - 1)
        if f < peak_at:
            env = math.sin(0.5 * math.pi * f / peak_at) ** 2
        else:
            env = math.cos(0.5 * math.pi * (f - peak_at) / (1 - peak_at)) ** 2
        out.append(s * env)
    return out


def partials(freq_gain_tau, seconds, attack=0.002):
    """A struck tone: sines at the given frequencies, each decaying on its own."""
    n = int(seconds * RATE)
    out = [0.0] * n
    for freq, gain, tau in freq_gain_tau:
        step = 2 * math.pi * freq / RATE
        for i in range(n):
            t = i / RATE
            out[i] += gain * math.sin(step * i) * math.exp(-t / tau) * min(1.0, t / attack)
    return out


# ---------------------------------------------------------------- the sounds

def card_snap(rng, centre, tau, body_freq, body_gain, seconds):
    """A card landing: a short crack of band-limited noise over a soft low knock of the table."""
    crack = decay(biquad(noise(rng, seconds), "band", centre, 0.9), tau)
    crack = biquad(crack, "low", 7000, 0.707)
    body = partials([(body_freq, body_gain, tau * 1.6)], seconds, attack=0.002)
    return [c + b for c, b in zip(crack, body)]


def card_slide(rng, low, high, seconds, peak_at):
    """A card sliding over cloth: a soft hiss that swells and fades."""
    hiss = biquad(biquad(noise(rng, seconds), "high", low, 0.707), "low", high, 0.707)
    return swell(hiss, peak_at)


def card_drop(variant):
    rng = random.Random(220 + variant)
    centre = [2200, 2600, 3000, 2400, 2800][variant]
    tau = [0.014, 0.018, 0.012, 0.020, 0.016][variant]
    seconds = [0.09, 0.11, 0.08, 0.12, 0.10][variant]
    body = [170, 150, 190, 140, 160][variant]
    return card_snap(rng, centre, tau, body, 0.1, seconds)


def card_pickup(variant):
    rng = random.Random(230 + variant)
    seconds = [0.12, 0.10, 0.14, 0.11, 0.13][variant]
    low = [1800, 2100, 1600, 2300, 1900][variant]
    peak = [0.35, 0.3, 0.4, 0.3, 0.35][variant]
    return card_slide(rng, low, 6500, seconds, peak)


def card_deal(variant):
    rng = random.Random(210 + variant)
    slide_seconds = [0.10, 0.12, 0.09, 0.13, 0.11][variant]
    slide = card_slide(rng, [1600, 1800, 2000, 1700, 1900][variant], 7500, slide_seconds, 0.6)
    snap = card_snap(rng, [2600, 2400, 2800, 2500, 2700][variant], 0.012, 160, 0.08, 0.07)
    sound = []
    mix_into(sound, slide, 0.0, 0.8)
    mix_into(sound, snap, slide_seconds * 0.85, 1.0)
    return sound


def peg_tap(variant):
    """A wooden peg pushed into its hole: a dry knock with a short woody ring."""
    rng = random.Random(250 + variant)
    base = [880.0, 740.0][variant]
    seconds = 0.13
    tone = partials([(base, 1.0, 0.030), (base * 2.57, 0.45, 0.014), (base * 4.1, 0.2, 0.008)], seconds)
    knock = decay(biquad(noise(rng, seconds), "band", base * 3, 1.2), 0.006)
    return [t + 0.5 * k for t, k in zip(tone, knock)]


def soft_click(variant):
    rng = random.Random(252 + variant)
    freq = [2000.0, 1500.0][variant]
    seconds = 0.06
    tone = partials([(freq, 1.0, 0.008), (freq * 1.5, 0.3, 0.005)], seconds)
    tick = decay(biquad(noise(rng, seconds), "band", freq * 2, 1.5), 0.004)
    return [t + 0.4 * k for t, k in zip(tone, tick)]


def note(freq, seconds, tau):
    """A soft mallet note: fundamental with quiet octave and twelfth."""
    tone = partials([(freq, 1.0, tau), (freq * 2, 0.25, tau * 0.5), (freq * 3, 0.08, tau * 0.3)], seconds,
                    attack=0.006)
    # A short release, so that a note cut off under the next one does not click.
    release = int(0.02 * RATE)
    n = len(tone)
    for i in range(min(release, n)):
        tone[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / release)
    return tone


def phrase(notes, step, last_seconds, tau, last_tau):
    sound = []
    for i, freq in enumerate(notes):
        last = i == len(notes) - 1
        length = last_seconds if last else step * 2.5
        mix_into(sound, note(freq, length, last_tau if last else tau), i * step, 1.0)
    return sound


def hz(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12.0)


def win_game():
    # C major rising to the octave, the top note left to ring.
    return phrase([hz(3), hz(7), hz(10), hz(15)], 0.12, 0.75, 0.18, 0.35)


def skunk_good():
    # A quicker, brighter rise in F major up to the tenth.
    return phrase([hz(8), hz(12), hz(15), hz(20), hz(24)], 0.08, 0.6, 0.12, 0.28)


def lose_game():
    # A minor falling slowly to its root, darker and longer.
    return phrase([hz(0), hz(-5), hz(-9), hz(-12)], 0.2, 0.8, 0.25, 0.4)


def skunk_bad():
    # D minor falling by its triad, shorter.
    return phrase([hz(5), hz(0), hz(-4), hz(-7)], 0.14, 0.6, 0.18, 0.3)


# ---------------------------------------------------------------- network play

def tone(freqs, seconds, attack, tau):
    """Sines of one envelope: a raised-cosine attack, then an exponential fall."""
    n = int(round(seconds * RATE))
    rise = max(1, int(attack * RATE))
    out = [0.0] * n
    for freq, gain in freqs:
        step = 2 * math.pi * freq / RATE
        for i in range(n):
            out[i] += gain * math.sin(step * i)
    # A short release, so that a tone cut off under the next one does not click.
    release = min(n, int(0.015 * RATE))
    for i in range(n):
        env = math.exp(-i / RATE / tau)
        if i < rise:
            env *= 0.5 - 0.5 * math.cos(math.pi * i / rise)
        if i >= n - release:
            env *= 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / release)
        out[i] *= env
    return out


def glide(f0, f1, seconds, harmonics):
    """A tone whose pitch slides from f0 to f1; harmonics are (number, gain) pairs."""
    n = int(round(seconds * RATE))
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / max(1, n - 1)
        phase += 2 * math.pi * f / RATE
        out[i] = sum(g * math.sin(k * phase) for k, g in harmonics)
    return out


def chime(freq, seconds):
    """A small bell: the note, a soft octave and a quiet inharmonic shimmer."""
    return tone([(freq, 1.0), (freq * 2, 0.3), (freq * 2.76, 0.08)], seconds, 0.006, 0.16)


def blip(freq, seconds):
    return tone([(freq, 1.0), (freq * 2, 0.12)], seconds, 0.012, 0.045)


def buzz(freq, seconds):
    """A soft reedy buzz: the odd harmonics of a square wave, gently rolled off."""
    return glide(freq, freq, seconds, [(k, 1.0 / (k * k ** 0.5)) for k in range(1, 16, 2)])


def mp_login():
    sound = []
    mix_into(sound, chime(660.0, 0.38), 0.0)
    mix_into(sound, chime(880.0, 0.28), 0.12)
    return sound


def mp_logout():
    sound = []
    mix_into(sound, chime(880.0, 0.38), 0.0)
    mix_into(sound, chime(660.0, 0.28), 0.12)
    return sound


def mp_player_online():
    return blip(1200.0, 0.15)


def mp_player_offline():
    return blip(500.0, 0.15)


def mp_incoming_request():
    sound = []
    for start in (0.0, 0.25):
        mix_into(sound, tone([(1000.0, 1.0), (2000.0, 0.2), (3000.0, 0.05)], 0.45, 0.004, 0.09), start)
    return sound


def mp_connect_ok():
    # C and E an octave above middle C's octave, struck together and left to ring.
    return tone([(hz(15), 1.0), (hz(19), 0.85), (hz(27), 0.2), (hz(31), 0.15)], 0.4, 0.004, 0.12)


def mp_connect_fail():
    sound = buzz(180.0, 0.35)
    return [s * min(1.0, i / (0.015 * RATE)) * math.exp(-i / RATE / 0.25) for i, s in enumerate(sound)]


def mp_start_game():
    sound = []
    for i, freq in enumerate((hz(3), hz(7), hz(10))):
        last = i == 2
        mix_into(sound, tone([(freq, 1.0), (freq * 2, 0.25), (freq * 3, 0.06)], 0.8 - i * 0.15 if last else 0.3,
                             0.006, 0.25 if last else 0.12), i * 0.15)
    return sound


def mp_force_logout():
    sound = glide(300.0, 150.0, 0.5, [(k, 1.0 / (k * k ** 0.5)) for k in range(1, 16, 2)])
    return [s * min(1.0, i / (0.015 * RATE)) * math.exp(-i / RATE / 0.35) for i, s in enumerate(sound)]


def mp_chat():
    rng = random.Random(290)
    seconds = 0.08
    knock = tone([(1800.0, 1.0), (2900.0, 0.35)], seconds, 0.003, 0.012)
    tick = decay(biquad(noise(rng, seconds), "band", 3500, 1.5), 0.006, attack=0.003)
    return [k + 0.5 * t for k, t in zip(knock, tick)]


# Length in seconds of each, which the file keeps exactly.
MP_SOUNDS = [("MpLogin.wav", mp_login, 0.4), ("MpLogout.wav", mp_logout, 0.4),
             ("MpPlOnline.wav", mp_player_online, 0.15), ("MpPlOffline.wav", mp_player_offline, 0.15),
             ("MpIncomingReq.wav", mp_incoming_request, 0.7), ("MpConnectOk.wav", mp_connect_ok, 0.4),
             ("MpConnectFail.wav", mp_connect_fail, 0.35), ("MpStartGame.wav", mp_start_game, 0.8),
             ("MpForceLogout.wav", mp_force_logout, 0.5), ("MpChat.wav", mp_chat, 0.08)]
MP_PEAK = 10 ** (-6 / 20.0)
MP_FADE_OUT = 0.02


def finish_network(samples, seconds):
    """Pads or cuts to the length, eases the last 20 ms to silence and scales the peak to -6 dBFS."""
    n = int(round(seconds * RATE))
    samples = (samples + [0.0] * n)[:n]
    fade = int(MP_FADE_OUT * RATE)
    for i in range(min(fade, n)):
        samples[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade)
    peak = max(abs(s) for s in samples)
    if peak <= 0:
        raise SystemExit("make_sounds: a sound came out silent")
    scale = MP_PEAK * 32767 / peak
    return [max(-32768, min(32767, int(round(s * scale)))) for s in samples]


# ---------------------------------------------------------------- writing

SOUNDS = [("0210.dat", lambda: card_deal(0)), ("0211.dat", lambda: card_deal(1)),
          ("0212.dat", lambda: card_deal(2)), ("0213.dat", lambda: card_deal(3)),
          ("0214.dat", lambda: card_deal(4)),
          ("0220.dat", lambda: card_drop(0)), ("0221.dat", lambda: card_drop(1)),
          ("0222.dat", lambda: card_drop(2)), ("0223.dat", lambda: card_drop(3)),
          ("0224.dat", lambda: card_drop(4)),
          ("0230.dat", lambda: card_pickup(0)), ("0231.dat", lambda: card_pickup(1)),
          ("0232.dat", lambda: card_pickup(2)), ("0233.dat", lambda: card_pickup(3)),
          ("0234.dat", lambda: card_pickup(4)),
          ("0250.dat", lambda: peg_tap(0)), ("0251.dat", lambda: peg_tap(1)),
          ("0252.dat", lambda: soft_click(0)), ("0253.dat", lambda: soft_click(1)),
          ("0254.dat", skunk_good), ("0255.dat", skunk_bad),
          ("0256.dat", win_game), ("0257.dat", lose_game)]


def finish(samples):
    """Cuts to the longest allowed, fades both ends, and scales the peak to -3 dBFS."""
    samples = samples[:int(MAX_SECONDS * RATE)]
    fade = int(FADE * RATE)
    n = len(samples)
    for i in range(min(fade, n)):
        g = 0.5 - 0.5 * math.cos(math.pi * i / fade)
        samples[i] *= g
        samples[n - 1 - i] *= g
    peak = max(abs(s) for s in samples)
    if peak <= 0:
        raise SystemExit("make_sounds: a sound came out silent")
    scale = PEAK * 32767 / peak
    return [max(-32768, min(32767, int(round(s * scale)))) for s in samples]


def write_wav(path, samples):
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))
    os.replace(tmp, path)


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    script_time = os.path.getmtime(os.path.abspath(__file__))
    for name, build in SOUNDS:
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getmtime(path) >= script_time:
            continue
        write_wav(path, finish(build()))
    folder = os.path.join(out_dir, "Common", "MpSounds")
    os.makedirs(folder, exist_ok=True)
    for name, build, seconds in MP_SOUNDS:
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getmtime(path) >= script_time:
            continue
        write_wav(path, finish_network(build(), seconds))


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else ".")
