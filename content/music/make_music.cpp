// make_music: renders the show's soundtrack and encodes it as an MP3.
//
//   make_music OUTDIR [--wav OUT.wav]
//
// The MP3 goes to OUTDIR under the soundtrack's member name (a backslash in
// it becomes a folder), and OUTDIR/music.list receives its "member=path"
// line, like the lists of the other generators.
//
// The MP3 is constant bit rate with a LAME info frame, which carries the
// encoder delay and padding: a gapless decoder (libmpg123 honours it) then
// yields exactly the rendered samples, so byte position 0 of the decoded audio
// is the first rendered sample and every cue lands where the score put it.
// Exit status 0 on success, 1 on any failure (with one line on stderr).
#include <lame/lame.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/music/score.h"
#include "content/music/synth.h"
#include "timeline/show.h"

namespace {

constexpr double kTrackSeconds = 175.0;  // the show ends at 171.5 s; the rest rings out
constexpr int kBitRate = 128;            // kbit/s: 175 s fit in 2.8 MB, under the 3 MB buffer
constexpr int kEncodeChunk = 8192;       // frames handed to the encoder per call

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void PutLe(std::vector<unsigned char>& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> MakeWav(const std::vector<int16_t>& pcm) {
  std::vector<unsigned char> out;
  unsigned dataSize = static_cast<unsigned>(pcm.size() * 2);
  const char* riff = "RIFF";
  out.insert(out.end(), riff, riff + 4);
  PutLe(out, 36 + dataSize, 4);
  const char* wavefmt = "WAVEfmt ";
  out.insert(out.end(), wavefmt, wavefmt + 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 2, 2);  // channels
  PutLe(out, synth::kRate, 4);
  PutLe(out, synth::kRate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  const char* data = "data";
  out.insert(out.end(), data, data + 4);
  PutLe(out, dataSize, 4);
  for (int16_t s : pcm) PutLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

// Encodes interleaved stereo PCM; returns an empty vector on failure.
std::vector<unsigned char> EncodeMp3(const std::vector<int16_t>& pcm) {
  std::vector<unsigned char> out;
  lame_t lame = lame_init();
  if (!lame) return out;
  lame_set_in_samplerate(lame, synth::kRate);
  lame_set_out_samplerate(lame, synth::kRate);
  lame_set_num_channels(lame, 2);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, kBitRate);
  lame_set_quality(lame, 2);
  lame_set_bWriteVbrTag(lame, 1);  // the info frame with delay and padding
  lame_set_write_id3tag_automatic(lame, 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return out;
  }
  int frames = static_cast<int>(pcm.size() / 2);
  std::vector<unsigned char> chunk(kEncodeChunk * 5 / 4 + 7200);
  for (int pos = 0; pos < frames; pos += kEncodeChunk) {
    int n = std::min(kEncodeChunk, frames - pos);
    int got = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data() + 2 * pos), n,
                                             chunk.data(), static_cast<int>(chunk.size()));
    if (got < 0) {
      lame_close(lame);
      return {};
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  int got = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
  if (got < 0) {
    lame_close(lame);
    return {};
  }
  out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  // The encoder reserved the first frame for the info tag; fill it in now
  // that the totals are known.
  unsigned char tag[2880];
  size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
  lame_close(lame);
  if (tagSize == 0 || tagSize > out.size()) return {};
  std::memcpy(out.data(), tag, tagSize);
  return out;
}

bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// OUTDIR/member with the member's folders made; empty when a folder cannot be.
std::string MemberPath(const std::string& outDir, std::string member) {
  std::replace(member.begin(), member.end(), '\\', '/');
  std::string path = outDir;
  if (!MakeDir(path)) return "";
  for (size_t slash = member.find('/'); slash != std::string::npos; slash = member.find('/', slash + 1))
    if (!MakeDir(path + "/" + member.substr(0, slash))) return "";
  return path + "/" + member;
}

void Usage() { std::fprintf(stderr, "usage: make_music OUTDIR [--wav OUT.wav]\n"); }

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, wavPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc)
      wavPath = argv[++i];
    else if (outDir.empty() && argv[i][0] != '-')
      outDir = argv[i];
    else {
      Usage();
      return 1;
    }
  }
  if (outDir.empty()) {
    Usage();
    return 1;
  }
  const std::string mp3Path = MemberPath(outDir, kSoundtrackMember);
  if (mp3Path.empty()) {
    std::fprintf(stderr, "make_music: cannot create the folders of %s in %s\n", kSoundtrackMember,
                 outDir.c_str());
    return 1;
  }
  synth::Mixer mixer;
  int frames = static_cast<int>(kTrackSeconds * synth::kRate);
  mixer.dry.Resize(frames);
  mixer.reverb.Resize(frames);
  mixer.echo.Resize(frames);
  mixer.echoTime = 0.375;
  score::RenderSoundtrack(mixer);
  synth::MixDown(mixer, 0.89f);  // -1 dBFS leaves room for the encoder's overshoot
  std::vector<int16_t> pcm = synth::ToPcm16(mixer.dry);
  if (!wavPath.empty() && !WriteFile(wavPath, MakeWav(pcm))) {
    std::fprintf(stderr, "make_music: cannot write %s\n", wavPath.c_str());
    return 1;
  }
  std::vector<unsigned char> mp3 = EncodeMp3(pcm);
  if (mp3.empty()) {
    std::fprintf(stderr, "make_music: MP3 encoding failed\n");
    return 1;
  }
  if (!WriteFile(mp3Path, mp3)) {
    std::fprintf(stderr, "make_music: cannot write %s\n", mp3Path.c_str());
    return 1;
  }
  const std::string line = std::string(kSoundtrackMember) + "=" + mp3Path + "\n";
  const std::string listPath = outDir + "/music.list";
  if (!WriteFile(listPath, std::vector<unsigned char>(line.begin(), line.end()))) {
    std::fprintf(stderr, "make_music: cannot write %s\n", listPath.c_str());
    return 1;
  }
  return 0;
}
