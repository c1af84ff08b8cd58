// Instruments and effects of the soundtrack synthesiser (see synth.h).
//
// Each instrument renders one note into the mixer buses with its own local
// oscillator and filter state, so notes never interact except by summing.
// Oscillators are band-limited with polyBLEP (the naive saw aliases audibly on
// high lead notes); filters are the trapezoidal state-variable kind, which
// stays stable under fast cutoff sweeps.
#include "content/music/synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCoefEvery = 16;  // filter coefficients are refreshed every 16 frames

// Per-instrument noise sources; seeded once so each render is identical.
Noise kickNoise(0x1234567u);   // click of the kick
// Each Next call advances this shared stream, so the noise in any hit depends on how many values
// earlier hits drew from the same source; a render repeats exactly only if the instruments are
// called in the same order.
Noise snareNoise(0x2345678u);  // body of snare and clap
Noise hatNoise(0x3456789u);    // hats and crash
Noise crashNoise(0x456789Au);  // second channel of the crash
Noise fxNoise(0x56789ABu);     // impacts and risers

// Converts seconds to a frame index by rounding to the nearest frame, so note starts and lengths
// land on whole frames rather than being truncated.
int Frame(double t) { return static_cast<int>(std::lround(t * kRate)); }

// Band-limited step correction for a phase in [0, 1) advancing by dt per frame.
double PolyBlep(double phase, double dt) {
  // Just after the wrap (phase below dt) x runs from 0 up to 1 and the correction rises from -1 to
  // 0; just before the wrap it climbs from 0 to +1. For example phase 0 gives -1, which turns the
  // saw's -1 into 0, matching the +1-1 computed just before the wrap.
  if (phase < dt) {
    double x = phase / dt;
    return x + x - x * x - 1.0;
  }
  if (phase > 1.0 - dt) {
    double x = (phase - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

struct Saw {
  double phase = 0.0;
  float Next(double hz) {
    double dt = hz / kRate;
    // The naive ramp runs from -1 to +1; subtracting the correction rounds off the drop at the
    // wrap.
    double v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return static_cast<float>(v);
  }
};

struct Pulse {  // square wave from two band-limited edges
  double phase = 0.0;
  float Next(double hz) {
    double dt = hz / kRate;
    double v = phase < 0.5 ? 1.0 : -1.0;
    // The rising edge sits at phase 0 and the falling edge at phase 0.5, so the second correction
    // is evaluated on the phase shifted by half a cycle and subtracted.
    v += PolyBlep(phase, dt);
    double shifted = phase + 0.5;
    if (shifted >= 1.0) shifted -= 1.0;
    v -= PolyBlep(shifted, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return static_cast<float>(v);
  }
};

struct Sine {
  double phase = 0.0;
  float Next(double hz) {
    float v = static_cast<float>(std::sin(2.0 * kPi * phase));
    phase += hz / kRate;
    if (phase >= 1.0) phase -= 1.0;
    return v;
  }
};

// Trapezoidal state-variable filter (lowpass, bandpass and highpass at once).
struct Svf {
  float ic1 = 0, ic2 = 0;
  float a1 = 0, a2 = 0, a3 = 0, k = 1;
  int countdown = 0;
  void Set(double cutoff, double q) {
    // The clamp keeps the tan argument below pi/2, which it reaches only at half the rate, so g
    // stays finite; k is the damping, the inverse of q.
    cutoff = std::clamp(cutoff, 20.0, kRate * 0.45);
    double g = std::tan(kPi * cutoff / kRate);
    k = static_cast<float>(1.0 / q);
    a1 = static_cast<float>(1.0 / (1.0 + g * (g + k)));
    a2 = static_cast<float>(g * a1);
    a3 = static_cast<float>(g * a2);
  }
  // Refreshes the coefficients only every kCoefEvery calls: tan() per frame
  // would dominate the render time for sweeps that change slowly anyway.
  void Sweep(double cutoff, double q) {
    // A fresh filter has countdown 0, so its first Sweep call always sets coefficients; callers
    // that only use Sweep never run with the zeroed defaults.
    if (countdown-- <= 0) {
      Set(cutoff, q);
      countdown = kCoefEvery - 1;
    }
  }
  // One step of the filter: ic1 and ic2 carry the two integrator states between frames, and the
  // high-pass output is the input minus the damped band and the low.
  void Run(float v0, float& lp, float& bp, float& hp) {
    float v3 = v0 - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = v0 - k * v1 - v2;
  }
  float Low(float v) {
    float l, b, h;
    Run(v, l, b, h);
    return l;
  }
  float Band(float v) {
    float l, b, h;
    Run(v, l, b, h);
    return b;
  }
  float High(float v) {
    float l, b, h;
    Run(v, l, b, h);
    return h;
  }
};

// Linear attack, flat sustain, linear release over the last `release` seconds.
float Envelope(double t, double dur, double attack, double release) {
  // Zero outside [0, dur). Example: attack 0.004 at t 0.002 gives 0.5; with dur 0.52 and release
  // 0.03, t 0.505 gives 0.5 from the release ramp. When the ramps overlap, the two factors
  // multiply.
  if (t < 0 || t >= dur) return 0.0f;
  double a = attack > 0 && t < attack ? t / attack : 1.0;
  double r = dur - t < release ? (dur - t) / release : 1.0;
  return static_cast<float>(a * r);
}

// Constant-power pan: -1 left, 0 centre, +1 right.
void PanGains(float pan, float& l, float& r) {
  // Pan maps to an angle from 0 to pi/2; the sqrt(2) factor gives unity gain on both sides at the
  // centre (cos and sin are 0.707), and a hard-panned side gets about 1.414.
  double angle = (pan + 1.0) * 0.25 * kPi;
  l = static_cast<float>(std::cos(angle) * std::sqrt(2.0));
  r = static_cast<float>(std::sin(angle) * std::sqrt(2.0));
}

void Emit(Mixer& m, int frame, float v, float pan, float reverbSend, float echoSend) {
  float gl, gr;
  PanGains(pan, gl, gr);
  m.dry.Add(frame, v * gl, v * gr);
  // Sends are scaled from the panned signal, so echoes and reverb keep the dry image; a zero send
  // never touches that bus.
  if (reverbSend > 0) m.reverb.Add(frame, v * gl * reverbSend, v * gr * reverbSend);
  if (echoSend > 0) m.echo.Add(frame, v * gl * echoSend, v * gr * echoSend);
}

}  // namespace

void Bus::Resize(int frames) {
  // assign overwrites as well as sizes, so a resized bus starts from silence.
  left.assign(frames, 0.0f);
  right.assign(frames, 0.0f);
}

// Equal temperament around note 69 at 440 Hz; for example note 57 gives 220 Hz.
double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

void AddKick(Mixer& m, double t, float gain, double length) {
  int start = Frame(t);
  // Length is capped at half a second; the pitch falls from 178 Hz toward 48 Hz and the amplitude
  // ramps in over the first 40 frames.
  int n = Frame(std::min(length, 0.5));
  const int fade = Frame(0.008);  // a cut kick ends without a click
  Sine body;
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    double hz = 48.0 + 130.0 * std::exp(-s * 28.0);
    float amp = static_cast<float>(std::exp(-s * 6.5)) * std::min(1.0f, i / 40.0f);
    float click = kickNoise.Next() * static_cast<float>(std::exp(-s * 350.0)) * 0.35f;
    float v = std::tanh(1.6f * body.Next(hz) * amp) + click;
    // Over the final fade frames the gain falls linearly to 1/fade, so a kick cut short by the
    // next one ends near zero.
    if (n - i < fade) v *= static_cast<float>(n - i) / fade;
    Emit(m, start + i, v * gain, 0.0f, 0.0f, 0.0f);
  }
}

void AddSnare(Mixer& m, double t, float gain) {
  int start = Frame(t);
  int n = Frame(0.35);
  Sine tone;
  Svf hp;
  hp.Set(1400.0, 0.7);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // The tone drops 30 Hz per second and decays much faster than the high-passed noise rattle.
    float body = tone.Next(190.0 - 30.0 * s) * static_cast<float>(std::exp(-s * 28.0)) * 0.55f;
    float rattle = hp.High(snareNoise.Next()) * static_cast<float>(std::exp(-s * 15.0));
    Emit(m, start + i, (body + rattle) * gain, 0.05f, 0.3f, 0.0f);
  }
}

void AddClap(Mixer& m, double t, float gain) {
  int start = Frame(t);
  int n = Frame(0.3);
  Svf bp;
  bp.Set(1300.0, 1.2);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // Three quick bursts then the tail: several hands, not one.
    double burst = std::fmod(s, 0.011);
    // fmod restarts a sharp decay every 11 ms, giving bursts at 0, 11 and 22 ms; from 33 ms on a
    // single slower tail takes over.
    float env = s < 0.033 ? static_cast<float>(std::exp(-burst * 300.0))
                          : static_cast<float>(std::exp(-(s - 0.033) * 18.0));
    float v = bp.Band(snareNoise.Next()) * env * 1.8f;
    Emit(m, start + i, v * gain, -0.1f, 0.35f, 0.0f);
  }
}

void AddHat(Mixer& m, double t, float gain, bool open, float pan) {
  int start = Frame(t);
  // An open hat decays at 9 per second over 0.45 s; a closed one at 55 per second over 0.09 s,
  // about 0.007 of its start level by the cut.
  double decay = open ? 9.0 : 55.0;
  int n = Frame(open ? 0.45 : 0.09);
  Svf hp;
  hp.Set(7500.0, 0.8);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    float v = hp.High(hatNoise.Next()) * static_cast<float>(std::exp(-s * decay));
    Emit(m, start + i, v * gain, pan, 0.08f, 0.0f);
  }
}

void AddClick(Mixer& m, double t, float gain) {
  int start = Frame(t);
  int n = Frame(0.012);
  Svf hp;
  hp.Set(2500.0, 0.7);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    float v = hp.High(hatNoise.Next()) * static_cast<float>(std::exp(-s * 600.0));
    Emit(m, start + i, v * gain, 0.0f, 0.05f, 0.0f);
  }
}

void AddCrash(Mixer& m, double t, float gain) {
  int start = Frame(t);
  int n = Frame(2.6);
  Svf hpL, hpR;
  hpL.Set(3500.0, 0.7);
  hpR.Set(3700.0, 0.7);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    float env = static_cast<float>(std::exp(-s * 2.0)) * std::min(1.0f, i / 30.0f);
    // The two channels take separate noise streams through slightly different high-passes for
    // width, and they are written straight to the buses with no pan law.
    float l = hpL.High(hatNoise.Next()) * env * gain;
    float r = hpR.High(crashNoise.Next()) * env * gain;
    m.dry.Add(start + i, l, r);
    m.reverb.Add(start + i, l * 0.3f, r * 0.3f);
  }
}

void AddTom(Mixer& m, double t, float gain, double note) {
  int start = Frame(t);
  int n = Frame(0.4);
  Sine body;
  double base = MidiToHz(note);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // The pitch starts at 1.6 times the note and settles within a few tens of milliseconds.
    double hz = base * (1.0 + 0.6 * std::exp(-s * 25.0));
    float v = body.Next(hz) * static_cast<float>(std::exp(-s * 9.0));
    // Pan follows pitch: note 45 is centred and each semitone moves 0.05, so note 50 sits at 0.25.
    // The value is not clamped.
    Emit(m, start + i, v * gain, static_cast<float>((note - 45) * 0.05), 0.25f, 0.0f);
  }
}

void AddBass(Mixer& m, double t, double dur, int note, float gain, float brightness) {
  int start = Frame(t);
  int n = Frame(dur + 0.02);
  double hz = MidiToHz(note);
  Saw saw;
  Sine sub;
  Svf lp;
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // The cutoff starts at 160 plus 1600 times brightness and decays to 160 Hz; the sub sine
    // bypasses the filter so the low end stays steady.
    double cutoff = 160.0 + brightness * 1600.0 * std::exp(-s * 7.0);
    lp.Sweep(cutoff, 1.6);
    float v = lp.Low(saw.Next(hz) * 0.7f) + sub.Next(hz) * 0.55f;
    v *= Envelope(s, dur + 0.02, 0.004, 0.03);
    Emit(m, start + i, std::tanh(v * 1.3f) * gain, 0.0f, 0.0f, 0.0f);
  }
}

void AddPad(Mixer& m, double t, double dur, const std::vector<int>& notes, float gain,
            float brightness) {
  const double release = 0.9;
  int start = Frame(t);
  int n = Frame(dur + release);
  // Each chord note is rendered in a separate full pass over the same frames, summing into the
  // buses, so cost grows with the chord size.
  for (size_t k = 0; k < notes.size(); ++k) {
    double hz = MidiToHz(notes[k]);
    Saw a, b, c;
    // Start the three detuned voices at different phases so chords do not
    // begin with an identical click on every note.
    a.phase = 0.13 * (k + 1);
    b.phase = 0.41 + 0.07 * k;
    c.phase = 0.77 - 0.05 * k;
    Svf lpL, lpR;
    // Notes spread evenly from -0.6 to +0.6 (three notes give -0.6, 0, 0.6), and the value is
    // halved again before the gains are computed.
    float pan = notes.size() > 1 ? -0.6f + 1.2f * k / (notes.size() - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
      double s = static_cast<double>(i) / kRate;
      // The wobble runs on absolute time t + s, so its phase carries on across consecutive chords
      // instead of restarting with each; the offset per note keeps the voices from moving
      // together.
      double wobble = 0.5 + 0.5 * std::sin(2.0 * kPi * (0.23 * (t + s) + 0.17 * k));
      double cutoff = 400.0 + brightness * (900.0 + 900.0 * wobble);
      lpL.Sweep(cutoff, 0.8);
      lpR.Sweep(cutoff * 1.07, 0.8);
      // The voices are detuned by about 0.46% each way; the flat one feeds the left filter, the
      // sharp one the right, and the centre voice feeds both.
      float va = a.Next(hz * 0.9954);
      float vb = b.Next(hz * 1.0046);
      float vc = c.Next(hz);
      float env = Envelope(s, dur + release, 0.35, release);
      float l = lpL.Low(va + vc * 0.6f) * env * gain;
      float r = lpR.Low(vb + vc * 0.6f) * env * gain;
      float gl, gr;
      PanGains(pan * 0.5f, gl, gr);
      m.dry.Add(start + i, l * gl, r * gr);
      m.reverb.Add(start + i, l * gl * 0.5f, r * gr * 0.5f);
    }
  }
}

void AddLead(Mixer& m, double t, double dur, int note, float gain, float brightness) {
  int start = Frame(t);
  int n = Frame(dur + 0.08);
  Saw saw;
  Pulse pulse;
  Svf lp;
  double hz = MidiToHz(note);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // Vibrato waits 0.18 s, then fades in over 0.25 s to a depth of 0.12 semitones at 5.5 Hz.
    double vib = s > 0.18
                     ? 0.12 * std::sin(2.0 * kPi * 5.5 * (s - 0.18)) * std::min(1.0, (s - 0.18) * 4)
                     : 0.0;
    double f = hz * std::pow(2.0, vib / 12.0);
    double cutoff = 900.0 + brightness * (2500.0 + 3000.0 * std::exp(-s * 6.0));
    lp.Sweep(cutoff, 1.1);
    float v = lp.Low(saw.Next(f) * 0.6f + pulse.Next(f * 1.003) * 0.4f);
    v *= Envelope(s, dur + 0.08, 0.006, 0.08);
    Emit(m, start + i, v * gain, 0.1f, 0.2f, 0.35f);
  }
}

void AddPluck(Mixer& m, double t, int note, float gain, float pan) {
  int start = Frame(t);
  int n = Frame(0.7);
  Saw saw;
  Svf lp;
  double hz = MidiToHz(note);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // The cutoff falls from 5300 Hz toward 300 Hz, which gives the pluck its bright attack that
    // quickly dulls.
    lp.Sweep(300.0 + 5000.0 * std::exp(-s * 14.0), 1.3);
    float v =
        lp.Low(saw.Next(hz)) * static_cast<float>(std::exp(-s * 6.0)) * std::min(1.0f, i / 20.0f);
    Emit(m, start + i, v * gain, pan, 0.15f, 0.3f);
  }
}

void AddStab(Mixer& m, double t, const std::vector<int>& notes, float gain) {
  int start = Frame(t);
  int n = Frame(0.6);
  for (size_t k = 0; k < notes.size(); ++k) {
    Saw a, b;
    // The two saws start half a cycle apart and are detuned by 0.4% each way, so their sum beats
    // rather than cancelling at the attack.
    b.phase = 0.5;
    Svf lp;
    double hz = MidiToHz(notes[k]);
    float pan = notes.size() > 1 ? -0.5f + 1.0f * k / (notes.size() - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
      double s = static_cast<double>(i) / kRate;
      lp.Sweep(500.0 + 7000.0 * std::exp(-s * 12.0), 1.0);
      float v = lp.Low(a.Next(hz * 0.996) + b.Next(hz * 1.004));
      v *= static_cast<float>(std::exp(-s * 6.0)) * std::min(1.0f, i / 8.0f);
      Emit(m, start + i, v * gain, pan, 0.35f, 0.1f);
    }
  }
}

void AddImpact(Mixer& m, double t, float gain) {
  int start = Frame(t);
  int n = Frame(0.9);
  Sine sub;
  Svf bp;
  bp.Set(2200.0, 0.6);
  for (int i = 0; i < n; ++i) {
    double s = static_cast<double>(i) / kRate;
    // The boom's pitch falls from 128 Hz toward 38 Hz while the band-passed noise burst dies out
    // within a fraction of a second.
    double hz = 38.0 + 90.0 * std::exp(-s * 18.0);
    float boom = sub.Next(hz) * static_cast<float>(std::exp(-s * 4.0)) * std::min(1.0f, i / 30.0f);
    float burst = bp.Band(fxNoise.Next()) * static_cast<float>(std::exp(-s * 28.0)) * 1.4f;
    Emit(m, start + i, std::tanh(boom * 1.4f + burst) * gain, 0.0f, 0.25f, 0.0f);
  }
}

void AddRiser(Mixer& m, double t0, double t1, float gain) {
  int start = Frame(t0);
  // If t1 is not after t0, n is at most zero and the loop adds nothing.
  int n = Frame(t1 - t0);
  Svf bp;
  Saw saw;
  for (int i = 0; i < n; ++i) {
    double x = static_cast<double>(i) / n;  // 0..1 over the rise
    // Over the rise the band centre climbs from 300 to 9000 Hz and the saw from 110 to 880 Hz,
    // while the level grows as x squared and the pan swings with sin(x * 12).
    bp.Sweep(300.0 * std::pow(30.0, x), 2.0);
    float noise = bp.Band(fxNoise.Next());
    float tone = saw.Next(110.0 * std::pow(8.0, x)) * 0.12f;
    float env = static_cast<float>(x * x);
    Emit(m, start + i, (noise + tone) * env * gain, static_cast<float>(std::sin(x * 12.0) * 0.4),
         0.4f, 0.0f);
  }
}

namespace {

// Freeverb-style room: parallel damped combs, then series allpasses.
struct Comb {
  std::vector<float> buf;
  int pos = 0;
  float store = 0;
  explicit Comb(int size) : buf(size, 0.0f) {}
  float Run(float in, float feedback, float damp) {
    float out = buf[pos];
    // store is a one-pole low-pass inside the feedback loop, so each pass round the comb loses
    // more highs.
    store = out * (1 - damp) + store * damp;
    buf[pos] = in + store * feedback;
    if (++pos == static_cast<int>(buf.size())) pos = 0;
    return out;
  }
};

struct Allpass {
  std::vector<float> buf;
  int pos = 0;
  explicit Allpass(int size) : buf(size, 0.0f) {}
  float Run(float in) {
    float b = buf[pos];
    float out = b - in;
    // Feedback of 0.5; the output is the delayed value minus the input.
    buf[pos] = in + b * 0.5f;
    if (++pos == static_cast<int>(buf.size())) pos = 0;
    return out;
  }
};

void ApplyRoom(const Bus& send, Bus& out) {
  // Classic tunings at 44.1 kHz; the right channel is offset for width.
  const int combSizes[] = {1116, 1188, 1277, 1356, 1422, 1491};
  const int allpassSizes[] = {556, 441, 341};
  const int spread = 23;
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<Comb> combs;
    // Each channel builds fresh delay lines, and the right one's are 23 frames longer so the two
    // tails decorrelate.
    for (int size : combSizes) combs.emplace_back(size + ch * spread);
    std::vector<Allpass> passes;
    for (int size : allpassSizes) passes.emplace_back(size + ch * spread);
    const std::vector<float>& in = ch == 0 ? send.left : send.right;
    std::vector<float>& dst = ch == 0 ? out.left : out.right;
    // Reads send.Frames() frames, so the output bus must be at least as long as the send bus; the
    // wet signal is added to what is already there.
    for (int i = 0; i < send.Frames(); ++i) {
      float x = in[i] * 0.12f;
      float acc = 0;
      for (Comb& c : combs) acc += c.Run(x, 0.84f, 0.25f);
      for (Allpass& a : passes) acc = a.Run(acc);
      dst[i] += acc;
    }
  }
}

void ApplyEcho(const Bus& send, Bus& out, double seconds) {
  // The delay is truncated to whole frames, and the position wraps only on equality with it, so
  // echoTime must give at least one frame.
  int delay = static_cast<int>(seconds * kRate);
  std::vector<float> lineL(delay, 0.0f), lineR(delay, 0.0f);
  float dampL = 0, dampR = 0;
  int pos = 0;
  for (int i = 0; i < send.Frames(); ++i) {
    float dl = lineL[pos], dr = lineR[pos];
    // Ping-pong: each channel feeds the other, darkened a little each pass.
    dampL = dampL * 0.4f + dr * 0.6f;
    dampR = dampR * 0.4f + dl * 0.6f;
    lineL[pos] = send.left[i] + dampL * 0.42f;
    // The left send enters its line at full level and the right at 0.3; each line's feedback comes
    // from the opposite channel's output.
    lineR[pos] = send.right[i] * 0.3f + dampR * 0.42f;
    out.left[i] += dl * 0.6f;
    out.right[i] += dr * 0.6f;
    if (++pos == delay) pos = 0;
  }
}

// The automation's level at t, as a linear gain.
float LevelAt(const std::vector<LevelPoint>& level, double t) {
  // Levels are interpolated in dB between points, which must be in time order, and held at the end
  // values outside them. Example: points (0 s, -6 dB) and (10 s, 0 dB) give -3 dB at 5 s, a gain
  // of about 0.708. With no points the gain is 1.
  if (level.empty()) return 1.0f;
  double db = level.front().db;
  if (t >= level.back().t) {
    db = level.back().db;
  } else {
    for (size_t i = 1; i < level.size(); ++i)
      if (t < level[i].t) {
        const LevelPoint &a = level[i - 1], &b = level[i];
        double x = t <= a.t ? 0.0 : (t - a.t) / (b.t - a.t);
        db = a.db + (b.db - a.db) * x;
        break;
      }
  }
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

void RideLevel(Mixer& m) {
  Bus& b = m.dry;
  for (int i = 0; i < b.Frames(); ++i) {
    // The automation is looked up for every frame with a scan through the points, so the cost is
    // frames times points.
    float g = LevelAt(m.level, static_cast<double>(i) / kRate);
    b.left[i] *= g;
    b.right[i] *= g;
  }
  // Digital silence, not merely quiet: the encoder spends its smallest frames
  // on it, and nobody hears the part before playback starts.
  int silent = std::min(b.Frames(), Frame(m.silentBefore));
  std::fill(b.left.begin(), b.left.begin() + silent, 0.0f);
  std::fill(b.right.begin(), b.right.begin() + silent, 0.0f);
}

}  // namespace

void MixDown(Mixer& m, float peak) {
  // Reverb and echo are summed into the dry bus before the level ride, so the automation and
  // silence also apply to the effect tails.
  ApplyRoom(m.reverb, m.dry);
  ApplyEcho(m.echo, m.dry, m.echoTime);
  RideLevel(m);
  Bus& b = m.dry;
  // Gain so that loud passages sit near full scale; the rare transient above
  // it goes through a soft knee instead of being clipped.
  std::vector<float> mags;
  mags.reserve(b.Frames() / 16 + 1);
  // Every 16th frame is sampled and q picks the 99.9th percentile. For example 1,000,000 frames
  // give 62,500 samples and q = 62,437; the gain puts that level at 0.85.
  for (int i = 0; i < b.Frames(); i += 16)
    mags.push_back(std::max(std::fabs(b.left[i]), std::fabs(b.right[i])));
  size_t q = mags.size() * 999 / 1000;
  std::nth_element(mags.begin(), mags.begin() + q, mags.end());
  float gain = mags[q] > 0 ? 0.85f / mags[q] : 1.0f;
  const float knee = 0.8f;
  // Below 0.8 the signal passes unchanged; above it tanh bends it toward 1.0, so 0.9 becomes about
  // 0.892.
  auto limit = [knee](float x) {
    float a = std::fabs(x);
    if (a <= knee) return x;
    float y = knee + (1 - knee) * std::tanh((a - knee) / (1 - knee));
    return x < 0 ? -y : y;
  };
  float top = 0;
  for (int i = 0; i < b.Frames(); ++i) {
    b.left[i] = limit(b.left[i] * gain);
    b.right[i] = limit(b.right[i] * gain);
    top = std::max(top, std::max(std::fabs(b.left[i]), std::fabs(b.right[i])));
  }
  // A final uniform scale makes the loudest sample exactly peak; a silent mix keeps a scale of 1.
  float scale = top > 0 ? peak / top : 1.0f;
  for (int i = 0; i < b.Frames(); ++i) {
    b.left[i] *= scale;
    b.right[i] *= scale;
  }
}

std::vector<int16_t> ToPcm16(const Bus& bus) {
  // The output is interleaved left then right, two values per frame.
  std::vector<int16_t> pcm(static_cast<size_t>(bus.Frames()) * 2);
  auto conv = [](float x) {
    // Scaling by 32767 keeps the range symmetric, so -1 maps to -32767 and never to -32768.
    long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
    return static_cast<int16_t>(v);
  };
  for (int i = 0; i < bus.Frames(); ++i) {
    pcm[2 * i] = conv(bus.left[i]);
    pcm[2 * i + 1] = conv(bus.right[i]);
  }
  return pcm;
}

}  // namespace synth
