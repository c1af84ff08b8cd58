// The show's timeline in numbers: where the soundtrack starts and ends, the
// scenes' spans, and the soundtrack's member name. Plain constants with no
// platform behind them, so that the content generators and the tests read
// the same values the show runs on.
//
// Every position is in bytes of decoded audio (44.1 kHz, stereo, 16-bit),
// the unit of the soundtrack's playback position that the scenes compare.
#pragma once

constexpr int kBytesPerSecond = 176400;  // 44,100 frames of 4 bytes
constexpr int kMusicStartPos = 1360000;  // the soundtrack starts at this byte
constexpr int kShowEndPos = 30259396;    // the show ends at this byte

// Scene spans: scene n is drawn while frameMusicPos < kSceneEnds[n - 1] (and not below
// the previous bound); scene 1 takes every smaller position, negative included.
constexpr int kSceneCount = 5;
constexpr int kSceneEnds[kSceneCount] = {5386500, 6807176, 9599312, 18126944, kShowEndPos};

// The first position of scene n (1-based) as the soundtrack sees it: byte 0
// for scene 1, the previous scene's end for the others.
constexpr int SceneStartPos(int scene) { return scene <= 1 ? 0 : kSceneEnds[scene - 2]; }

// The soundtrack's archive member, extracted whole into the music buffer.
inline constexpr char kSoundtrackMember[] = "xxx\\velmasto.mp3";
