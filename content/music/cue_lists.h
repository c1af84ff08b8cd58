// The positions the soundtrack must put a hit on, gathered from the scenes'
// own tables (scenes/sceneN_data.h), so that a retimed cue moves the music
// with it. Each list is in time order.
#pragma once

#include <algorithm>
#include <vector>

#include "scenes/show_data.h"

namespace cues {

// The cuts of a run of spans that follow each other: every span's start,
// then the end of the last one.
template <typename Span, int N>
std::vector<int> SpanCuts(const Span (&spans)[N]) {
  std::vector<int> cuts;
  for (const Span& s : spans) cuts.push_back(s.from);
  cuts.push_back(spans[N - 1].below);
  return cuts;
}

// Scene 1: changes of the five-step title sequence.
inline std::vector<int> Scene1TitleCues() { return SpanCuts(kBombaSpans); }

// Scene 1: the phrases, each cut with a black blink.
inline std::vector<int> Scene1PhraseCues() { return SpanCuts(kPresSpans); }

// Scene 2: black blinks, most with a jump of the model.
inline std::vector<int> Scene2BlinkCues() {
  return std::vector<int>(std::begin(kBlinkStarts), std::end(kBlinkStarts));
}

// Scene 4: beat windows (model beats and strip flashes).
inline std::vector<int> Scene4BeatCues() {
  std::vector<int> cues;
  for (const Scene4Beat& b : kBeats) cues.push_back(b.start);
  return cues;
}

// Scene 4: layers that appear (pictures, crawl, tiled wipe) apart from those
// that come on a beat.
inline std::vector<int> Scene4LayerCues() {
  return {kQFrom, kOblomFrom, kQBelow, kTearsFrom, kCrawlFrom, kWipeFrom};
}

// Scene 5: the big moments: the credits, the greetings' entrance, the
// caption and the blackout.
inline std::vector<int> Scene5BigCues() {
  std::vector<int> cues;
  for (const Scene5Credit& c : kCredits) cues.push_back(c.above);
  cues.push_back(kGreetsAbove);
  cues.push_back(kCaptionFrom);
  cues.push_back(kBlackoutFrom);
  std::sort(cues.begin(), cues.end());
  return cues;
}

// Scene 5: the big moments and every size change of the greetings pulse.
inline std::vector<int> Scene5Cues() {
  std::vector<int> cues = Scene5BigCues();
  for (int cut : SpanCuts(kGreetsPulses)) cues.push_back(cut);
  std::sort(cues.begin(), cues.end());
  return cues;
}

}  // namespace cues
