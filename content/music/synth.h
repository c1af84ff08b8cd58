// A small deterministic synthesiser for the show's soundtrack.
//
// Voices are rendered one note at a time straight into float buses (no
// real-time constraints: the whole track is made at build time), so every
// instrument is a plain procedure "add this note at this time". Noise comes
// from seeded xorshift generators and nothing reads the clock, so the same
// score always renders to the same samples.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

constexpr int kRate = 44100;  // frames per second

// One stereo bus of float samples, nominal range -1..1.
struct Bus {
  std::vector<float> left;
  std::vector<float> right;
  void Resize(int frames);
  int Frames() const { return static_cast<int>(left.size()); }
  // Adds one sample, dropping samples outside the bus (notes near the end).
  void Add(int frame, float l, float r) {
    if (frame >= 0 && frame < Frames()) {
      left[frame] += l;
      right[frame] += r;
    }
  }
};

// A point of the mix's level automation: at `t` seconds the whole mix plays
// `db` decibels from full; between points the level moves in a straight line
// in decibels, before the first and after the last it holds.
struct LevelPoint {
  double t;
  float db;
};

// The buses the score writes into; effects mix them down in MixDown.
struct Mixer {
  Bus dry;                        // direct sound
  Bus reverb;                     // send to the room
  Bus echo;                       // send to the stereo delay
  double echoTime = 0.375;        // seconds between repeats
  std::vector<LevelPoint> level;  // in time order; empty: the mix as it stands
  double silentBefore = 0.0;      // seconds: everything before is cut to digital silence
};

// Deterministic noise: xorshift32, one per voice kind.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
  float Next() {  // uniform in [-1, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
};

double MidiToHz(double note);

// Drums. t is in seconds, gain is linear.
void AddKick(Mixer& m, double t, float gain, double length = 0.5);  // length: cut short
void AddSnare(Mixer& m, double t, float gain);
void AddClap(Mixer& m, double t, float gain);
void AddHat(Mixer& m, double t, float gain, bool open, float pan);
void AddCrash(Mixer& m, double t, float gain);
void AddClick(Mixer& m, double t, float gain);  // a few milliseconds of bright noise
void AddTom(Mixer& m, double t, float gain, double note);

// Tonal voices. note is a MIDI note number, dur in seconds.
void AddBass(Mixer& m, double t, double dur, int note, float gain, float brightness);
void AddPad(Mixer& m, double t, double dur, const std::vector<int>& notes, float gain,
            float brightness);
void AddLead(Mixer& m, double t, double dur, int note, float gain, float brightness);
void AddPluck(Mixer& m, double t, int note, float gain, float pan);
void AddStab(Mixer& m, double t, const std::vector<int>& notes, float gain);
void AddImpact(Mixer& m, double t, float gain);  // hit accent: sub drop and noise burst
void AddRiser(Mixer& m, double t0, double t1, float gain);

// Applies the room and the delay, sums everything into dry, rides the level
// automation, cuts the silent start and normalises the result to the given
// peak (linear, e.g. 0.89 for -1 dBFS).
void MixDown(Mixer& m, float peak);

// Interleaved 16-bit PCM of a bus.
std::vector<int16_t> ToPcm16(const Bus& bus);

}  // namespace synth
