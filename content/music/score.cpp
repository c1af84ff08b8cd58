// The soundtrack's score: A minor, around 121 beats per minute.
//
// Each scene of the show is one section with a tempo of its own, and every
// scene boundary falls on a downbeat. The tempos stay between 119 and 122.5
// beats per minute, most near 121.1, where three beats last exactly 128
// frames of 512 samples: a beat tracker that re-reads the beat in windows of
// that length (aubio's, which the soundtrack's test listens with) then finds
// the beat at the same place in each window. A tempo further off moves the
// beat a few frames per window, and where it crosses the window's edge the
// tracker loses it and jumps to the offbeat. So each section's length in
// beats is chosen to keep the beat well inside the window (one bar of five
// beats where the scene's length asks for it), and where two credits are
// two bars apart the tempo bends to put them on downbeats.
//
// The cue positions the pictures change on (content/music/cue_lists.h) mostly
// sit off the grid. Each gets its hit; a stab near a beat takes that beat's
// kick, one between beats keeps the grid's kicks and adds a lighter one of
// its own, so the pulse stays on the beat and every hit still lands.
//
// The arrangement has a shape in level as well as in parts: quiet verses and
// breakdowns, louder drops (the level automation each section writes), and
// nothing at all before the byte the show starts playing from.
#include "content/music/score.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/music/cue_lists.h"
#include "content/music/synth.h"

namespace score {

namespace {

using synth::Mixer;

double Sec(int bytes) { return static_cast<double>(bytes) / kBytesPerSecond; }

// A section's beat grid: beat b starts at start + b * beat seconds.
struct Grid {
  double start;
  double beat;
  double At(double beats) const { return start + beats * beat; }
  double Bar(double bars) const { return At(bars * 4.0); }
};

Grid MakeGrid(double start, double end, double bars) {
  return {start, (end - start) / (bars * 4.0)};
}

// A chord: its scale degree in A minor (0 = A), its pitch classes (first one
// is the bass) and whether its third is raised (E major, the dominant).
struct Chord {
  int degree;
  std::vector<int> classes;
};

const Chord kAm{0, {9, 0, 4}};
const Chord kAm7{0, {9, 0, 4, 7}};
const Chord kC{2, {0, 4, 7}};
const Chord kDm{3, {2, 5, 9}};
const Chord kE{4, {4, 8, 11}};
const Chord kEm{4, {4, 7, 11}};
const Chord kF{5, {5, 9, 0}};
const Chord kFmaj7{5, {5, 9, 0, 4}};
const Chord kG{6, {7, 11, 2}};

// Which chord sounds when: filled as bars are written, read by the hits.
struct ChordSpan {
  double from;
  const Chord* chord;
};
std::vector<ChordSpan> chordTimeline;  // in time order

const Chord& ChordAt(double t) {
  // The latest span starting at or before t; spans may arrive out of order.
  const Chord* c = &kAm;
  double best = -1.0;
  for (const ChordSpan& s : chordTimeline)
    if (s.from <= t + 1e-9 && s.from >= best) {
      best = s.from;
      c = s.chord;
    }
  return *c;
}

// Places each pitch class of the chord once in [low, low + 12).
std::vector<int> Voice(const Chord& c, int low) {
  std::vector<int> notes;
  for (int pc : c.classes) notes.push_back(low + ((pc - low % 12) + 24) % 12);
  return notes;
}

int BassNote(const Chord& c) { return 33 + ((c.classes[0] - 9) + 12) % 12; }  // A1..G#2

// MIDI note of a scale degree of A minor, degree 0 = A3; the dominant chord
// raises G to G# (harmonic minor) so the lead agrees with it.
int ScaleNote(int degree, bool raiseSeventh) {
  static const int offsets[7] = {0, 2, 3, 5, 7, 8, 10};
  int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  int step = degree - octave * 7;
  int note = 57 + octave * 12 + offsets[step];
  if (raiseSeventh && step == 6) note += 1;
  return note;
}

// ---- Room for the hits -------------------------------------------------------

// Grid notes that would start just before or on a cue are left out: a hat
// 40 ms ahead of a stab blurs the stab's attack, to the ear and to an onset
// detector alike, while a short gap before it makes it land harder. A kick
// left out this way is given to the stab, so the beat still sounds, on the
// hit. A kick a little earlier still is kept but cut short: its low ring
// would otherwise blur the hit the same way.
std::vector<double> cueTimes;              // seconds, every cue of content/music/cue_lists.h
std::vector<double> kicksGivenToCues;      // seconds, grid kicks left out for a cue
constexpr double kGapBefore = 0.10;        // seconds kept clear before a cue
constexpr double kGapAfter = 0.06;         // and after it
constexpr double kKickRingBefore = 0.16;   // a kick this close before a cue is cut short
constexpr double kKickQuietBefore = 0.06;  // to end this long before the cue

bool NearCue(double t) {
  for (double c : cueTimes)
    if (t > c - kGapBefore && t < c + kGapAfter) return true;
  return false;
}

// Seconds a grid kick at t may ring.
double KickLength(double t) {
  double length = 0.5;
  for (double c : cueTimes)
    if (c > t && c - t < kKickRingBefore) length = std::min(length, c - t - kKickQuietBefore);
  return length;
}

// Whether the grid gave up a kick for the cue at t.
bool KickGivenTo(double cue) {
  for (double k : kicksGivenToCues)
    if (k > cue - kGapAfter && k < cue + kGapBefore) return true;
  return false;
}

void CollectCues(const std::vector<int>& cues) {
  for (int cue : cues) cueTimes.push_back(Sec(cue));
}

// ---- Drums -------------------------------------------------------------------

// A one-bar drum pattern on sixteenths; 'x' plays, 'a' plays accented, 'g'
// plays a ghost (a kick at half strength).
struct DrumPattern {
  const char* kick;
  const char* snare;
  const char* clap;
  const char* closedHat;
  const char* openHat;
};

const DrumPattern kFourFloor{"x...x...x...x...", "................", "....x.......x...",
                             "xa.xxa.xxa.xxa.x", "..x...x...x...x."};
// Half time: the backbeat only on three, ghost kicks between the full ones
// so that every beat still sounds.
const DrumPattern kHalfTime{"x...g...x...g...", "........x.......", "........x.......",
                            "x.xax.xax.xax.xa", "................"};
const DrumPattern kPulse{"x...x...x...x...", "................", "................",
                         "..x...x...x...x.", "................"};
// The breakdown's heartbeat: a soft kick and nothing between the beats, so
// the arpeggio's sixteenths are not taken for the pulse.
const DrumPattern kSoftPulse{"x...x...x...x...", "................", "................",
                             "................", "................"};
// Four on the floor under a backbeat with a late snare: the drive of a
// breakbeat, with the kick keeping the pulse.
const DrumPattern kDrive{"x...x...x...x...", "....x.......x..a", "................",
                         "x.x.x.x.x.x.x.x.", "..............x."};

// One bar of the pattern, or its first `steps` sixteenths (the fifth beat
// of a longer bar).
void DrumBar(Mixer& m, const Grid& g, double bar, const DrumPattern& p, float gain,
             int steps = 16) {
  for (int step = 0; step < steps; ++step) {
    double t = g.At(bar * 4 + step * 0.25);
    if (NearCue(t)) {
      if (p.kick[step] != '.') kicksGivenToCues.push_back(t);
      continue;
    }
    if (p.kick[step] != '.')
      synth::AddKick(m, t, (p.kick[step] == 'g' ? 0.4f : 0.8f) * gain, KickLength(t));
    float pan = (step % 2) ? 0.25f : -0.15f;
    if (p.snare[step] != '.') synth::AddSnare(m, t, (p.snare[step] == 'a' ? 0.5f : 0.38f) * gain);
    if (p.clap[step] != '.') synth::AddClap(m, t, 0.32f * gain);
    if (p.closedHat[step] != '.')
      synth::AddHat(m, t, (p.closedHat[step] == 'a' ? 0.13f : 0.08f) * gain, false, pan);
    if (p.openHat[step] != '.') synth::AddHat(m, t, 0.09f * gain, true, 0.3f);
  }
}

// Toms down the last beat and a half of a bar of `beats` beats.
void TomFill(Mixer& m, const Grid& g, double bar, float gain, int beats = 4) {
  const double notes[] = {50, 47, 45, 43, 41, 40};
  for (int i = 0; i < 6; ++i) {
    double t = g.At(bar * 4 + beats - 1.5 + i * 0.25);
    if (!NearCue(t)) synth::AddTom(m, t, gain, notes[i]);
  }
}

// ---- Harmony -----------------------------------------------------------------

void PadBar(Mixer& m, const Grid& g, double bar, const Chord& c, float gain, float brightness) {
  chordTimeline.push_back({g.Bar(bar), &c});
  std::vector<int> notes = Voice(c, 55);
  notes.push_back(notes[0] + 12);  // doubled root on top opens the voicing
  synth::AddPad(m, g.Bar(bar), g.beat * 4, notes, gain, brightness);
}

enum class BassStyle { Whole, Offbeat, Rolling, Pulse };

void BassBar(Mixer& m, const Grid& g, double bar, const Chord& c, BassStyle style, float gain,
             float brightness) {
  int root = BassNote(c);
  switch (style) {
    case BassStyle::Whole:
      synth::AddBass(m, g.Bar(bar), g.beat * 3.9, root, gain, brightness * 0.5f);
      break;
    case BassStyle::Offbeat:
      for (int b = 0; b < 4; ++b)
        if (!NearCue(g.At(bar * 4 + b + 0.5)))
          synth::AddBass(m, g.At(bar * 4 + b + 0.5), g.beat * 0.4, root + 12 * (b == 3), gain,
                         brightness);
      break;
    case BassStyle::Rolling: {
      // Sixteenths with the root's octave and fifth for movement.
      static const int shape[16] = {0, 0, 12, 0, 0, 7, 0, 12, 0, 0, 12, 0, 7, 0, 12, 10};
      static const char* hits = "x.xxx.xxx.xxx.xx";
      for (int s = 0; s < 16; ++s)
        if (hits[s] == 'x' && !NearCue(g.At(bar * 4 + s * 0.25)))
          synth::AddBass(m, g.At(bar * 4 + s * 0.25), g.beat * 0.2, root + shape[s], gain,
                         brightness);
      break;
    }
    case BassStyle::Pulse:
      for (int e = 0; e < 8; ++e)
        if (!NearCue(g.At(bar * 4 + e * 0.5)))
          synth::AddBass(m, g.At(bar * 4 + e * 0.5), g.beat * 0.42, root,
                         gain * (e % 2 ? 0.7f : 1.0f), brightness);
      break;
  }
}

void ArpBar(Mixer& m, const Grid& g, double bar, const Chord& c, float gain, int low) {
  std::vector<int> tones = Voice(c, low);
  std::vector<int> up;
  for (int o = 0; o < 2; ++o)
    for (int n : tones) up.push_back(n + 12 * o);
  static const int order[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 2, 1, 0};
  for (int s = 0; s < 16; ++s) {
    int note = up[order[s] % up.size()];
    if (NearCue(g.At(bar * 4 + s * 0.25))) continue;
    float pan = static_cast<float>(std::sin(s * 0.8)) * 0.6f;
    synth::AddPluck(m, g.At(bar * 4 + s * 0.25), note, gain * (s % 4 == 0 ? 1.0f : 0.75f), pan);
  }
}

// ---- Lead --------------------------------------------------------------------

// One bar of melody: start and length in sixteenths, pitch as scale steps
// above the bar chord's root. Sequencing one shape over the changing chords
// gives phrases that hang together without a hand-written line per bar.
struct MotifNote {
  int pos;
  int len;
  int step;
};
using Motif = std::vector<MotifNote>;

const Motif kMotifA{{0, 3, 0}, {3, 3, 2}, {6, 2, 4}, {8, 4, 3}, {12, 2, 2}, {14, 2, 1}};
const Motif kMotifA2{{0, 3, 4}, {3, 3, 2}, {6, 2, 0}, {8, 2, 1}, {10, 2, 2}, {12, 4, 4}};
const Motif kMotifB{{0, 2, 4}, {2, 2, 5}, {4, 4, 4}, {8, 2, 2}, {10, 2, 0}, {12, 4, 1}};
const Motif kMotifB2{{0, 6, 7}, {6, 2, 6}, {8, 3, 4}, {11, 3, 2}, {14, 2, 4}};
const Motif kMotifC{{0, 4, 2}, {4, 2, 4}, {6, 2, 5}, {8, 6, 4}, {14, 1, 2}, {15, 1, 1}};
const Motif kMotifC2{{0, 2, 0}, {2, 2, 2}, {4, 2, 4}, {6, 2, 7}, {8, 8, 6}};
const Motif kCadence{{0, 4, 2}, {4, 4, 1}, {8, 8, 0}};

void LeadBar(Mixer& m, const Grid& g, double bar, const Chord& c, const Motif& motif, int octave,
             float gain, float brightness) {
  bool dominant = c.classes.size() >= 2 && c.classes[0] == 4 && c.classes[1] == 8;
  for (const MotifNote& n : motif) {
    int note = ScaleNote(c.degree + n.step, dominant) + 12 * octave;
    synth::AddLead(m, g.At(bar * 4 + n.pos * 0.25), g.beat * n.len * 0.25 * 0.92, note, gain,
                   brightness);
  }
}

// ---- Hits --------------------------------------------------------------------

enum class HitKind { Stab, Accent, Big };

void Hit(Mixer& m, double t, HitKind kind) {
  const Chord& c = ChordAt(t);
  std::vector<int> notes = Voice(c, 62);
  notes.push_back(notes[0] + 12);
  switch (kind) {
    case HitKind::Stab:
      // The kick makes the stab an onset anyone hears over the groove; at
      // full strength only where it stands in for the beat's own.
      synth::AddStab(m, t, notes, 0.14f);
      synth::AddKick(m, t, KickGivenTo(t) ? 0.75f : 0.4f);
      synth::AddClick(m, t, 0.5f);
      synth::AddClap(m, t, 0.2f);
      break;
    case HitKind::Accent:
      synth::AddStab(m, t, notes, 0.16f);
      synth::AddImpact(m, t, 0.7f);
      break;
    case HitKind::Big:
      synth::AddStab(m, t, notes, 0.16f);
      synth::AddImpact(m, t, 0.8f);
      synth::AddCrash(m, t, 0.16f);
      break;
  }
}

void Hits(Mixer& m, const std::vector<int>& cues, HitKind kind) {
  for (int cue : cues) Hit(m, Sec(cue), kind);
}

// ---- Sections ----------------------------------------------------------------

// Scene 1: nothing before playback starts; a swell into a quiet pulse under
// the opening picture, the title and the phrases cut on stabs over a steady
// kick, then a riser into scene 2.
void Scene1(Mixer& m) {
  // Fifteen bars end on the drop into scene 2; the heard part, from the
  // middle of bar 3, holds 46 beats.
  const double heard = Sec(kMusicStartPos);
  const double drop = Sec(SceneStartPos(2));
  const double beat = (drop - heard) / 46.0;
  Grid g{drop - 60.0 * beat, beat};
  const Chord* prog[15] = {&kAm, &kF, &kC,  &kG, &kAm, &kF, &kC, &kG,
                           &kAm, &kF, &kDm, &kE, &kAm, &kF, &kE};
  // Playback starts inside bar 3: its chord swells in from there.
  chordTimeline.push_back({heard, prog[3]});
  synth::AddPad(m, heard, g.Bar(4) - heard, Voice(*prog[3], 55), 0.05f, 0.2f);
  synth::AddRiser(m, heard, g.Bar(4), 0.2f);
  for (int bar = 4; bar < 15; ++bar) {
    const Chord& c = *prog[bar];
    PadBar(m, g, bar, c, 0.05f, 0.15f + bar * 0.03f);
    if (bar <= 6) {
      ArpBar(m, g, bar, c, 0.05f + 0.012f * (bar - 2), 64);
      BassBar(m, g, bar, c, BassStyle::Offbeat, 0.28f, 0.5f);
    } else if (bar <= 13) {
      BassBar(m, g, bar, c, BassStyle::Whole, 0.3f, 0.4f);
    }
    // The kick holds the pulse from the first heard bar through the cuts,
    // so the stabs land on a groove instead of standing alone.
    DrumBar(m, g, bar, kPulse, bar <= 6 ? 0.7f : 0.8f);
  }
  TomFill(m, g, 6, 0.35f);
  Hits(m, cues::Scene1TitleCues(), HitKind::Stab);
  // The phrases: a crash on the first and the last cut only; ten crashes in
  // six seconds would wash everything into noise.
  const std::vector<int> phraseCues = cues::Scene1PhraseCues();
  const int phrases = static_cast<int>(phraseCues.size());
  for (int i = 0; i < phrases; ++i)
    Hit(m, Sec(phraseCues[i]), i == 0 || i == phrases - 1 ? HitKind::Big : HitKind::Accent);
  synth::AddRiser(m, Sec(kScene1FadeStart), g.Bar(15), 0.35f);
  // Quiet under the picture, louder with the title, louder again with the
  // phrases, and the riser into the drop of scene 2.
  m.level.push_back({heard, -10.0f});
  m.level.push_back({g.Bar(7), -10.0f});
  m.level.push_back({g.Bar(7) + 0.05, -6.0f});
  m.level.push_back({g.Bar(11), -4.0f});
  m.level.push_back({g.Bar(14), -3.0f});
  m.level.push_back({g.Bar(15) - 0.05, 0.0f});
}

// Scene 2: the groove arrives with a drop; the blinks land as stabs over it.
void Scene2(Mixer& m) {
  Grid g = MakeGrid(Sec(SceneStartPos(2)), Sec(SceneStartPos(3)), 4);
  const Chord* prog[4] = {&kAm, &kF, &kDm, &kE};
  // No accent on the downbeat: the first blink follows 0.1 s later.
  for (int bar = 0; bar < 4; ++bar) {
    PadBar(m, g, bar, *prog[bar], 0.045f, 0.5f);
    DrumBar(m, g, bar, kDrive, 0.9f);
    BassBar(m, g, bar, *prog[bar], BassStyle::Rolling, 0.3f, 0.7f);
  }
  TomFill(m, g, 3, 0.3f);
  Hits(m, cues::Scene2BlinkCues(), HitKind::Stab);
  m.level.push_back({g.start, 0.0f});
}

// Scene 3: the aeroplane; four-to-the-floor with the first lead tune.
void Scene3(Mixer& m) {
  Grid g = MakeGrid(Sec(SceneStartPos(3)), Sec(SceneStartPos(4)), 8);
  const Chord* prog[8] = {&kAm, &kF, &kC, &kG, &kAm, &kF, &kG, &kE};
  const Motif* tune[8] = {&kMotifA, &kMotifA, &kMotifA2, &kMotifA,
                          &kMotifA, &kMotifA, &kMotifA2, &kCadence};
  Hit(m, g.start, HitKind::Big);
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = *prog[bar];
    PadBar(m, g, bar, c, 0.04f, 0.6f);
    DrumBar(m, g, bar, kFourFloor, 1.0f);
    BassBar(m, g, bar, c, BassStyle::Offbeat, 0.3f, 0.8f);
    ArpBar(m, g, bar, c, 0.045f, 69);
    LeadBar(m, g, bar, c, *tune[bar], 1, 0.12f, 0.6f);
  }
  TomFill(m, g, 7, 0.3f);
  m.level.push_back({g.start, 0.0f});
}

// Scene 4: beat hits for the model's steps over a pulse, then the long groove
// with a second tune, a half-time part under the crawl, and a riser into the
// wipe.
void Scene4(Mixer& m) {
  double start = Sec(SceneStartPos(4));
  double crawl = Sec(kCrawlFrom);
  double end = Sec(SceneStartPos(5));
  // Sixteen bars and a beat: the last bar, a fill, has five.
  Grid g{start, (crawl - start) / 65.0};
  synth::AddCrash(m, start, 0.2f);  // the first beat hit follows 0.15 s later
  const Chord* intro[4] = {&kAm, &kAm, &kF, &kG};
  for (int bar = 0; bar < 4; ++bar) {
    PadBar(m, g, bar, *intro[bar], 0.05f, 0.4f);
    DrumBar(m, g, bar, kFourFloor, 0.8f);
    BassBar(m, g, bar, *intro[bar], BassStyle::Whole, 0.3f, 0.5f);
  }
  const Chord* groove[12] = {&kF, &kG, &kAm, &kAm, &kF, &kG, &kC, &kE, &kF, &kG, &kAm, &kAm};
  const Motif* tune[12] = {&kMotifB,  &kMotifB,  &kMotifB2, &kMotifB,  &kMotifB, &kMotifB,
                           &kMotifB2, &kCadence, &kMotifB,  &kMotifB2, &kMotifB, &kCadence};
  for (int i = 0; i < 12; ++i) {
    int bar = 4 + i;
    const Chord& c = *groove[i];
    PadBar(m, g, bar, c, 0.04f, 0.5f + 0.02f * i);
    DrumBar(m, g, bar, i % 4 == 3 ? kDrive : kFourFloor, 1.0f);
    BassBar(m, g, bar, c, BassStyle::Rolling, 0.28f, 0.6f + 0.02f * i);
    if (i >= 4) LeadBar(m, g, bar, c, *tune[i], 1, 0.11f, 0.5f + 0.03f * i);
  }
  DrumBar(m, g, 16, kFourFloor, 1.0f, 4);  // the fifth beat
  TomFill(m, g, 15, 0.3f, 5);

  // The crawl: half time, the tune an octave up, the arpeggio back; eight
  // bars and a beat, the last one the riser's.
  Grid h{crawl, (end - crawl) / 33.0};
  const Chord* late[8] = {&kDm, &kF, &kAm, &kG, &kDm, &kF, &kE, &kE};
  const Motif* tune2[8] = {&kMotifC, &kMotifC2, &kMotifC,  &kMotifC2,
                           &kMotifC, &kMotifC2, &kCadence, &kCadence};
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = *late[bar];
    PadBar(m, h, bar, c, 0.045f, 0.8f);
    if (bar < 6) {
      DrumBar(m, h, bar, kHalfTime, 1.0f);
      BassBar(m, h, bar, c, BassStyle::Pulse, 0.28f, 0.7f);
      ArpBar(m, h, bar, c, 0.04f, 72);
      LeadBar(m, h, bar, c, *tune2[bar], 1, 0.1f, 0.8f);
    } else {
      DrumBar(m, h, bar, kPulse, 0.6f);
      BassBar(m, h, bar, c, BassStyle::Whole, 0.3f, 0.5f);
    }
  }
  DrumBar(m, h, 8, kPulse, 0.6f, 4);  // the extra beat
  synth::AddRiser(m, Sec(kWipeFrom) + 0.3, end, 0.4f);
  Hits(m, cues::Scene4BeatCues(), HitKind::Stab);
  Hits(m, cues::Scene4LayerCues(), HitKind::Accent);
  // The beat steps a little back, the groove full, the tune on top louder
  // still; the crawl a verse, quieter.
  m.level.push_back({start, -4.0f});
  m.level.push_back({g.Bar(4) - 0.05, -4.0f});
  m.level.push_back({g.Bar(4), -1.5f});
  m.level.push_back({g.Bar(8) - 0.05, -1.5f});
  m.level.push_back({g.Bar(8), 0.0f});
  m.level.push_back({crawl - 0.05, 0.0f});
  m.level.push_back({crawl, -6.0f});
  m.level.push_back({h.Bar(6), -6.0f});
  m.level.push_back({end - 0.05, -2.0f});
}

// Scene 5: a quiet breakdown for the flight with the credits as big hits,
// the full groove with the third tune as the last drop, the greetings pulse
// as stabs over a steady kick, and the close: caption, blackout and a last
// chord that ends with the show.
//
// The breakdown bends its tempo so that the first and the last credit land
// on downbeats: four bars a little faster up to the first, two bars a
// little slower to the last (the middle credit is the sixteenth after a
// downbeat), and then one tempo to the caption. Credits on offbeats in a
// quiet passage would pull the ear, and a beat tracker, onto the offbeat.
void Scene5(Mixer& m) {
  const double start = Sec(SceneStartPos(5));
  const double end = Sec(kShowEndPos);
  double credit1 = end, credit3 = start;  // the first and the last credit
  for (const Scene5Credit& c : kCredits) {
    credit1 = std::min(credit1, Sec(c.above));
    credit3 = std::max(credit3, Sec(c.above));
  }
  const double caption = Sec(kCaptionFrom);
  const double blackout = Sec(kBlackoutFrom);
  const Grid toFirstCredit = MakeGrid(start, credit1, 4);
  const Grid toLastCredit = MakeGrid(credit1, credit3, 2);
  const Grid afterCredits = MakeGrid(credit3, caption, 26);  // and on to the end
  // The breakdown's eight bars over the three grids.
  struct BarAt {
    const Grid* grid;
    int bar;
  };
  const BarAt breakdownBars[8] = {{&toFirstCredit, 0}, {&toFirstCredit, 1}, {&toFirstCredit, 2},
                                  {&toFirstCredit, 3}, {&toLastCredit, 0},  {&toLastCredit, 1},
                                  {&afterCredits, 0},  {&afterCredits, 1}};
  Hit(m, start, HitKind::Big);
  const Chord* breakdown[8] = {&kFmaj7, &kG, &kEm, &kAm7, &kFmaj7, &kG, &kE, &kE};
  for (int i = 0; i < 8; ++i) {
    const Chord& c = *breakdown[i];
    const Grid& g = *breakdownBars[i].grid;
    const int bar = breakdownBars[i].bar;
    PadBar(m, g, bar, c, 0.05f, 0.3f + 0.05f * i);
    ArpBar(m, g, bar, c, 0.05f, 64 + (i >= 4) * 5);
    DrumBar(m, g, bar, i >= 4 ? kPulse : kSoftPulse, 0.9f);
    if (i >= 4) BassBar(m, g, bar, c, BassStyle::Offbeat, 0.26f, 0.5f);
  }
  // The groove: sixteen bars from the drop.
  const Chord* groove[16] = {&kAm, &kF, &kC, &kG,  &kAm, &kF, &kC, &kE,
                             &kDm, &kF, &kG, &kAm, &kDm, &kF, &kG, &kE};
  const Motif* tune[16] = {&kMotifA,  &kMotifB,  &kMotifA2, &kMotifB2, &kMotifA, &kMotifB,
                           &kMotifA2, &kCadence, &kMotifC,  &kMotifC2, &kMotifC, &kMotifB2,
                           &kMotifC,  &kMotifC2, &kMotifB2, &kCadence};
  const int drop = 2;  // the groove's first bar on afterCredits
  Hit(m, afterCredits.Bar(drop), HitKind::Big);
  for (int i = 0; i < 16; ++i) {
    int bar = drop + i;
    const Chord& c = *groove[i];
    PadBar(m, afterCredits, bar, c, 0.04f, 0.7f);
    DrumBar(m, afterCredits, bar, i == 7 || i == 15 ? kDrive : kFourFloor, 1.0f);
    BassBar(m, afterCredits, bar, c, i < 8 ? BassStyle::Offbeat : BassStyle::Rolling, 0.29f, 0.7f);
    LeadBar(m, afterCredits, bar, c, *tune[i], 1, 0.11f, 0.7f);
    if (i >= 8) ArpBar(m, afterCredits, bar, c, 0.035f, 69);
  }
  // The greetings: eight bars up to the caption; the picture enters on the
  // offbeat of the first.
  const int greetsBar = drop + 16;
  const Chord* greets[8] = {&kAm, &kF, &kC, &kG, &kAm, &kF, &kDm, &kE};
  for (int i = 0; i < 8; ++i) {
    int bar = greetsBar + i;
    PadBar(m, afterCredits, bar, *greets[i], 0.05f, 0.6f);
    DrumBar(m, afterCredits, bar, kPulse, 1.0f);
    BassBar(m, afterCredits, bar, *greets[i], BassStyle::Whole, 0.3f, 0.5f);
  }
  // The close keeps the tempo: a bar of F under the caption, then G, the
  // pulse softly on up to the blackout, which comes a little before the
  // bar's last beat; then the last chord to the end.
  const int closeBar = greetsBar + 8;
  PadBar(m, afterCredits, closeBar, kF, 0.055f, 0.5f);
  chordTimeline.push_back({afterCredits.Bar(closeBar + 1), &kG});
  synth::AddPad(m, afterCredits.Bar(closeBar + 1), blackout - afterCredits.Bar(closeBar + 1),
                Voice(kG, 55), 0.055f, 0.5f);
  for (int beat = closeBar * 4; afterCredits.At(beat) < blackout - kGapBefore; ++beat)
    if (!NearCue(afterCredits.At(beat))) synth::AddKick(m, afterCredits.At(beat), 0.5f);
  // Credits, the greetings' entrance, the caption and the blackout are the
  // big moments; the greetings' size changes are stabs.
  const std::vector<int> big = cues::Scene5BigCues();
  for (int cue : cues::Scene5Cues()) {
    bool isBig = false;
    for (int b : big) isBig |= b == cue;
    Hit(m, Sec(cue), isBig ? HitKind::Big : HitKind::Stab);
  }
  // Last chord: from the blackout to the end of the show, where the track ends.
  chordTimeline.push_back({blackout, &kAm});
  synth::AddPad(m, blackout, end - blackout - 0.9, Voice(kAm, 57), 0.06f, 0.4f);
  synth::AddBass(m, blackout, end - blackout, BassNote(kAm), 0.3f, 0.3f);
  m.level.push_back({start, -11.0f});
  m.level.push_back({credit1, -8.0f});
  m.level.push_back({afterCredits.Bar(drop) - 0.05, -6.0f});
  m.level.push_back({afterCredits.Bar(drop), 0.0f});
  m.level.push_back({afterCredits.Bar(greetsBar) - 0.05, 0.0f});
  m.level.push_back({afterCredits.Bar(greetsBar), -3.0f});
  m.level.push_back({caption, -3.0f});
  m.level.push_back({caption + 1.0, -8.0f});
}

}  // namespace

void RenderSoundtrack(Mixer& m) {
  chordTimeline.clear();
  cueTimes.clear();
  kicksGivenToCues.clear();
  CollectCues(cues::Scene1TitleCues());
  CollectCues(cues::Scene1PhraseCues());
  CollectCues(cues::Scene2BlinkCues());
  CollectCues(cues::Scene4BeatCues());
  CollectCues(cues::Scene4LayerCues());
  CollectCues(cues::Scene5Cues());
  Scene1(m);
  Scene2(m);
  Scene3(m);
  Scene4(m);
  Scene5(m);
  m.silentBefore = Sec(kMusicStartPos);
}

}  // namespace score
