// Positions on the show's timeline that the soundtrack has to honour.
//
// Every value is a playback position in bytes of decoded audio (44.1 kHz,
// stereo, 16-bit: 176,400 bytes per second), the unit the scenes compare
// `frameMusicPos` with. The soundtrack generator puts an audible hit on each
// cue and changes section at each scene boundary; the content tests check the
// decoded MP3 against the same tables, so the two can never drift apart.
#pragma once

namespace content {

constexpr int kBytesPerSecond = 176400;  // 44,100 frames of 4 bytes
constexpr int kPlaybackStart = 1360000;  // the show starts playing here
constexpr int kShowEnd = 30259396;       // the show ends here

// First position of scenes 1 to 5, then the end of the show.
constexpr int kSceneStarts[] = {0, 5386500, 6807176, 9599312, 18126944, kShowEnd};

// Scene 1: changes of the five-step title sequence.
constexpr int kScene1TitleCues[] = {
    2591516, 2666036, 2789496, 2845880, 2933428, 3014828, 3134248, 3195128,
    3287704, 3367964, 3496040, 3543444, 3637216, 3718356, 3834748, 3894120};
// Scene 1: the phrases, each cut with a black blink.
constexpr int kScene1PhraseCues[] = {3988164, 4152088, 4211768, 4350172, 4510692,
                                     4558304, 4698580, 4870680, 4910152, 5090092};
// Scene 2: black blinks, most with a jump of the model.
constexpr int kScene2BlinkCues[] = {5404880, 5493100, 5566668, 5758560, 5877904,
                                    5920524, 6142580, 6245584, 6311288, 6353028};
// Scene 4: beat windows (model beats and strip flashes).
constexpr int kScene4BeatCues[] = {
    9626384,  9714160,  9790676,  9838048,  9890824,  9980896,  10070884, 10144028,
    10180136, 10242840, 10336292, 10425040, 10480404, 10537340, 10591136, 10684964,
    10777560, 10842388, 10890432, 10939556, 11046560, 16134948};
// Scene 4: layers that appear (pictures, crawl, tiled wipe).
constexpr int kScene4LayerCues[] = {11277560, 11777560, 12277560, 12453380, 15274352,
                                    17626944};
// Scene 5: credits, the greetings pulse, the caption and the blackout.
constexpr int kScene5Cues[] = {
    19514176, 19890936, 20225184, 26555488, 26664244, 26736388, 26796288, 26898956, 27005520,
    27083156, 27115804, 27193084, 27278576, 27366816, 27439944, 27471748, 27633708,
    27707816, 27790132, 27822672, 27888896, 27981728, 28075788, 28118916, 28208916,
    28324976, 28420280, 28462832, 28571348, 28690372, 28770352, 28855272, 28885420,
    28947908, 29310988, 29911772};

template <typename T, int N>
constexpr int CountOf(const T (&)[N]) { return N; }

}  // namespace content
