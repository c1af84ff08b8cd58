// Generated test data for the packer's tests and benchmark: the kinds of member an archive of
// the show holds (pictures, model files, a soundtrack) and the extremes (text, random bytes).
// Everything is deterministic for a given seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using CorpusBytes = std::vector<unsigned char>;

CorpusBytes GenerateText(size_t size, uint32_t seed);    // English-like prose
CorpusBytes GenerateRandom(size_t size, uint32_t seed);  // incompressible
// Uncompressed TGA (type 2, bottom-up) of 24 or 32 bits per pixel: gradients, discs and
// stripes with a little noise, like rendered artwork.
CorpusBytes GenerateTga(int width, int height, int bitsPerPixel, uint32_t seed);
// A 3DS-like chunk file: meshes (float vertices, 16-bit faces, mapping coordinates),
// materials and keyframe tracks, about `meshes` * 20 KB.
CorpusBytes Generate3dsLike(int meshes, uint32_t seed);
// 16-bit stereo PCM WAV at 44.1 kHz: a few tones with vibrato and a little noise.
CorpusBytes GenerateWav(double seconds, uint32_t seed);
