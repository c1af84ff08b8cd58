// Member compressor: blocks, the choice between LZ and audio coding, table changes, solid state.
//
// A member is cut into 64 KB blocks. Each block is coded every way on trial (the LZ parse, and
// the audio predictor with 1, 2, 3 and 4 channels) and priced in bits with the code lengths its
// own counts give. A block then either joins the pending segment (the run of blocks that will
// share one set of tables) when that costs less than a switch with a new definition, or closes
// it. Segments are written when closed, so each definition is built from the counts of all the
// blocks it serves.
#include "packer/packer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

#include "packer/packer_internal.h"

namespace packer {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
// A segment is closed at this size so that its tokens stay a bounded amount of memory.
constexpr size_t kMaxSegmentBytes = 2 * 1024 * 1024;
// Zero bytes after the last symbol. Some readers fetch input bytes ahead of their bit cursor
// (unar fails on audio blocks whose stream ends in the byte of the last symbol); two bytes keep
// them fed and stay below the five bytes past the cursor at which a reader of the 2.0 method
// looks for a trailing table definition.
constexpr size_t kTailPadding = 2;

// ---- Audio predictor (the reader's, run forwards to find the delta for each byte) ----

struct AudioState {
  AudioChannel ch[4];
  int crossDelta;
  int channel;  // the reader's channel of the next audio byte
};

// The delta that makes the reader produce `target`, with the reader's state update.
uint8_t EncodeAudioByte(AudioState* s, uint8_t target) {
  AudioChannel& v = s->ch[s->channel];
  int predicted = PredictAudio(v, s->crossDelta);
  uint8_t delta = uint8_t((predicted - target) & 0xFF);
  CorrectAudio(v, s->crossDelta, predicted, delta);
  return delta;
}

// ---- Segments ----

struct Segment {
  bool audio = false;
  int channels = 1;
  bool locked = false;        // goes on with the tables already in force: no switch, no definition
  size_t bytes = 0;           // member bytes covered
  std::vector<Token> tokens;  // LZ
  std::vector<uint8_t> deltas;  // audio
  int firstChannel = 0;         // audio: the reader's channel of the first delta
  uint32_t counts[kMaxTableSize] = {};
  uint64_t extraBits = 0;
  TableSet tables;    // built from counts (or the tables in force when locked)
  uint64_t bits = 0;  // definition (fresh) + symbols + extras, for open segments

  bool SameKind(const Segment& o) const {
    return audio == o.audio && (!audio || channels == o.channels);
  }
};

int TableSizeOf(const Segment& s) { return s.audio ? s.channels * kAudioSymbols : kLzTableSize; }

// Code lengths for the segment's counts. The switch symbols always get a code, so that the
// stream can change tables at any point, including at the start of the next solid member.
void BuildTables(const uint32_t* counts, bool audio, int channels, TableSet* t) {
  t->audio = audio;
  t->channels = audio ? channels : 1;
  t->size = audio ? channels * kAudioSymbols : kLzTableSize;
  uint32_t c[kMaxTableSize];
  std::memcpy(c, counts, sizeof(uint32_t) * t->size);
  if (audio) {
    for (int k = 0; k < channels; k++) {
      uint32_t* cc = c + k * kAudioSymbols;
      cc[kAudioNewTables] = std::max<uint32_t>(cc[kAudioNewTables], 1);
      BuildCodeLengths(cc, kAudioSymbols, t->lengths + k * kAudioSymbols);
    }
  } else {
    c[kSymbolNewTables] = std::max<uint32_t>(c[kSymbolNewTables], 1);
    BuildCodeLengths(c, kLiteralSymbols, t->lengths);
    BuildCodeLengths(c + kLiteralSymbols, kDistanceSymbols, t->lengths + kLiteralSymbols);
    BuildCodeLengths(c + kLiteralSymbols + kDistanceSymbols, kRepeatSymbols,
                     t->lengths + kLiteralSymbols + kDistanceSymbols);
  }
  BuildCodes(t->lengths, kLiteralSymbols, t->codes);
  if (audio) {
    for (int k = 0; k < channels; k++)
      BuildCodes(t->lengths + k * kAudioSymbols, kAudioSymbols, t->codes + k * kAudioSymbols);
  } else {
    BuildCodes(t->lengths + kLiteralSymbols, kDistanceSymbols, t->codes + kLiteralSymbols);
    BuildCodes(t->lengths + kLiteralSymbols + kDistanceSymbols, kRepeatSymbols,
               t->codes + kLiteralSymbols + kDistanceSymbols);
  }
}

uint64_t SymbolBits(const uint32_t* counts, const TableSet& t, int size) {
  uint64_t bits = 0;
  for (int i = 0; i < size; i++) bits += uint64_t(counts[i]) * t.lengths[i];
  return bits;
}

// Whether every symbol counted has a code in t.
bool Fits(const uint32_t* counts, const TableSet& t, int size) {
  for (int i = 0; i < size; i++)
    if (counts[i] && !t.lengths[i]) return false;
  return true;
}

const PrevLengths kFreshBase;

void PriceOpen(Segment* s) {
  BuildTables(s->counts, s->audio, s->channels, &s->tables);
  int size = TableSizeOf(*s);
  s->bits = TableDefinitionBits(s->tables, kFreshBase) + SymbolBits(s->counts, s->tables, size) +
            s->extraBits;
}

// Bits of the switch symbol out of a segment's tables.
uint32_t SwitchBits(const Segment& s) {
  return s.audio ? s.tables.lengths[kAudioNewTables] : s.tables.lengths[kSymbolNewTables];
}

}  // namespace
}  // namespace packer

using namespace packer;

struct PackerState {
  int level;
  bool solid;
  LevelParams params;
  bool started = false;          // a member was packed (solid: the next one continues)
  std::vector<uint8_t> history;  // the reader's window: the latest bytes, at most 1 MB

  // What the reader holds between members of a solid stream.
  MatchHistory matches;
  AudioState audio;         // the predictors as the blocks tried so far leave them
  int emitChannel = 0;      // the reader's audio channel at the end of what is written
  bool haveTables = false;  // a definition is in force
  TableSet tables;          // the tables in force
  PrevLengths prevLengths;  // the reader's base for length differences
  LzPrices lzPrices;        // prices from the latest LZ counts
  bool havePrices = false;

  // Per member.
  std::vector<uint8_t> buf;  // history followed by the member
  MatchFinder finder;
  BitWriter out;
};

namespace {

void ResetStream(PackerState* st) {
  st->history.clear();
  st->matches = MatchHistory();
  std::memset(&st->audio, 0, sizeof st->audio);
  st->emitChannel = 0;
  st->haveTables = false;
  st->prevLengths = PrevLengths();
  st->havePrices = false;
}

void EmitSymbol(PackerState* st, int index) {
  st->out.Put(st->tables.codes[index], st->tables.lengths[index]);
}

// Writes a closed segment: the switch out of the tables in force, the definition, the symbols.
void EmitSegment(PackerState* st, Segment* s) {
  if (!s->locked) {
    if (st->haveTables) {
      if (st->tables.audio)
        EmitSymbol(st, st->emitChannel * packer::kAudioSymbols + packer::kAudioNewTables);
      else
        EmitSymbol(st, kSymbolNewTables);
    }
    WriteTableDefinition(s->tables, &st->prevLengths, &st->out);
    st->tables = s->tables;
    st->haveTables = true;
    if (s->audio && st->emitChannel >= s->channels) st->emitChannel = 0;
  }
  if (s->audio) {
    assert(st->emitChannel == s->firstChannel);
    int channel = st->emitChannel;
    for (uint8_t d : s->deltas) {
      EmitSymbol(st, channel * packer::kAudioSymbols + d);
      channel = (channel + 1) % s->channels;
    }
    st->emitChannel = channel;
    return;
  }
  for (const Token& t : s->tokens) {
    EmitSymbol(st, t.sym);
    st->out.Put(t.extraA, TokenExtraBitsA(t));
    if (t.sub != kNoSub) {
      int base = t.sym >= kSymbolMatchFirst ? packer::kLiteralSymbols
                                            : packer::kLiteralSymbols + packer::kDistanceSymbols;
      EmitSymbol(st, base + t.sub);
    }
    st->out.Put(t.extraB, TokenExtraBitsB(t));
  }
  if (!s->tokens.empty()) {
    LzPricesFromCounts(s->counts, &st->lzPrices);
    st->havePrices = true;
  }
}

// The audio trial of one block with the given channel count, from the state in force.
struct AudioTrial {
  Segment seg;
  AudioState after;
};

void TryAudio(const PackerState& st, const uint8_t* data, size_t n, int channels,
              AudioTrial* trial) {
  AudioState a = st.audio;
  if (a.channel >= channels) a.channel = 0;
  Segment& s = trial->seg;
  s = Segment();
  s.audio = true;
  s.channels = channels;
  s.firstChannel = a.channel;
  s.bytes = n;
  s.deltas.resize(n);
  for (size_t i = 0; i < n; i++) {
    int c = a.channel;
    uint8_t d = EncodeAudioByte(&a, data[i]);
    s.deltas[i] = d;
    s.counts[c * packer::kAudioSymbols + d]++;
    a.channel = (c + 1) % channels;
  }
  PriceOpen(&s);
  trial->after = a;
}

// Audio trials cost four predictor runs over the block; a run over its first 8 KB per channel
// count estimates the coded size from the deltas' entropy. Channel counts whose estimate is
// not within reach of the LZ parse's bits are skipped, and so is all but the best two.
void AudioChannelsWorthTrying(const PackerState& st, const uint8_t* data, size_t n, uint64_t lzBits,
                              bool* tryChannels) {
  const size_t sample = std::min<size_t>(n, 8192);
  double estimate[4];
  for (int c = 1; c <= 4; c++) {
    AudioState a = st.audio;
    if (a.channel >= c) a.channel = 0;
    uint32_t counts[4][256] = {};
    for (size_t i = 0; i < sample; i++) {
      int ch = a.channel;
      counts[ch][EncodeAudioByte(&a, data[i])]++;
      a.channel = (ch + 1) % c;
    }
    double bits = 0;
    for (int k = 0; k < c; k++) {
      uint32_t total = 0;
      for (uint32_t v : counts[k]) total += v;
      for (uint32_t v : counts[k])
        if (v) bits += v * std::log2(double(total) / v);
    }
    estimate[c - 1] = std::max(bits, double(sample)) * double(n) / double(sample);
  }
  int order[4] = {0, 1, 2, 3};
  std::sort(order, order + 4, [&](int x, int y) { return estimate[x] < estimate[y]; });
  for (int k = 0; k < 4; k++)
    tryChannels[order[k]] = k < 2 && estimate[order[k]] < 1.1 * double(lzBits);
}

// Cost of adding `x` to `pending`, and whether it joins (rather than switching tables).
uint64_t JoinCost(const Segment& pending, const Segment& x, bool* joins) {
  uint64_t split = x.bits + SwitchBits(pending);
  *joins = false;
  if (!pending.SameKind(x) || pending.bytes + x.bytes > kMaxSegmentBytes) return split;
  int size = TableSizeOf(x);
  uint64_t join;
  if (pending.locked) {
    if (!Fits(x.counts, pending.tables, size)) return split;
    join = SymbolBits(x.counts, pending.tables, size) + x.extraBits;
  } else {
    Segment merged;
    merged.audio = x.audio;
    merged.channels = x.channels;
    for (int i = 0; i < size; i++) merged.counts[i] = pending.counts[i] + x.counts[i];
    merged.extraBits = pending.extraBits + x.extraBits;
    PriceOpen(&merged);
    join = merged.bits - std::min(merged.bits, pending.bits);
  }
  if (join <= split) {
    *joins = true;
    return join;
  }
  return split;
}

void Append(Segment* pending, Segment* x) {
  int size = TableSizeOf(*x);
  for (int i = 0; i < size; i++) pending->counts[i] += x->counts[i];
  pending->extraBits += x->extraBits;
  pending->bytes += x->bytes;
  pending->tokens.insert(pending->tokens.end(), x->tokens.begin(), x->tokens.end());
  pending->deltas.insert(pending->deltas.end(), x->deltas.begin(), x->deltas.end());
  if (!pending->locked) PriceOpen(pending);
}

// The segment standing for the tables in force at the start of a solid continuation.
void LockedSegment(const PackerState& st, Segment* s) {
  *s = Segment();
  s->locked = true;
  s->audio = st.tables.audio;
  s->channels = st.tables.channels;
  s->tables = st.tables;
  s->firstChannel = st.audio.channel;
}

void PackBlocks(PackerState* st, size_t start, size_t end) {
  const uint8_t* buf = st->buf.data();
  std::unique_ptr<Segment> pending;
  if (st->haveTables) {
    pending = std::make_unique<Segment>();
    LockedSegment(*st, pending.get());
  }
  LzBlock lz;
  auto lzSeg = std::make_unique<Segment>();
  AudioTrial trials[4];
  for (size_t from = start; from < end; from += kBlockSize) {
    size_t to = std::min(end, from + kBlockSize);
    st->finder.BeginBlock(from, to);

    // LZ trial: priced with the pending segment's counts, else the latest ones, else defaults.
    LzPrices prices;
    if (pending && !pending->audio && !pending->locked && !pending->tokens.empty())
      LzPricesFromCounts(pending->counts, &prices);
    else if (st->havePrices)
      prices = st->lzPrices;
    else
      DefaultLzPrices(&prices);
    ParseLzBlock(buf, from, to, st->finder, st->matches, prices, st->params, &lz);
    st->finder.EndBlock();
    Segment& l = *lzSeg;
    l = Segment();
    l.bytes = to - from;
    l.tokens = std::move(lz.tokens);
    std::memcpy(l.counts, lz.counts, sizeof lz.counts);
    l.extraBits = lz.extraBits;
    PriceOpen(&l);

    // Pick the cheapest way to add the block.
    Segment* best = &l;
    bool bestJoins = false;
    uint64_t bestCost = pending ? JoinCost(*pending, l, &bestJoins) : l.bits;
    bool tryChannels[4];
    AudioChannelsWorthTrying(*st, buf + from, to - from, l.bits, tryChannels);
    for (int c = 1; c <= 4; c++) {
      if (!tryChannels[c - 1]) continue;
      TryAudio(*st, buf + from, to - from, c, &trials[c - 1]);
      bool joins = false;
      Segment& a = trials[c - 1].seg;
      uint64_t cost = pending ? JoinCost(*pending, a, &joins) : a.bits;
      if (cost < bestCost) {
        bestCost = cost;
        best = &a;
        bestJoins = joins;
      }
    }
    if (best->audio) {
      st->audio = trials[best->channels - 1].after;
    } else {
      st->matches = lz.history;
    }
    if (pending && bestJoins) {
      Append(pending.get(), best);
    } else {
      if (pending) EmitSegment(st, pending.get());
      pending = std::make_unique<Segment>(std::move(*best));
    }
  }
  if (!pending && !st->haveTables) {
    // An empty member starting afresh: the reader reads one definition all the same.
    pending = std::make_unique<Segment>();
    PriceOpen(pending.get());
  }
  if (pending) EmitSegment(st, pending.get());
}

}  // namespace

PackerState* CreatePackerState(int level, bool solid) {
  PackerState* st = new PackerState();
  st->level = std::clamp(level, 1, 9);
  st->solid = solid;
  st->params = ParamsForLevel(st->level);
  ResetStream(st);
  return st;
}

void FreePackerState(PackerState* state) { delete state; }

PackedMember PackMember(PackerState* st, const unsigned char* data, size_t size) {
  PackedMember result;
  result.solidContinuation = st->solid && st->started;
  if (!result.solidContinuation) ResetStream(st);
  st->started = true;

  st->buf.clear();
  st->buf.reserve(st->history.size() + size);
  st->buf.insert(st->buf.end(), st->history.begin(), st->history.end());
  if (size) st->buf.insert(st->buf.end(), data, data + size);
  size_t start = st->history.size();
  st->finder.Reset(st->buf.data(), st->buf.size(), st->params);
  st->out = BitWriter();

  PackBlocks(st, start, st->buf.size());
  result.bytes = st->out.Finish();
  if (!result.bytes.empty()) result.bytes.resize(result.bytes.size() + kTailPadding, 0);

  if (st->solid) {
    size_t keep = std::min<size_t>(st->buf.size(), kWindowSize);
    st->history.assign(st->buf.end() - keep, st->buf.end());
  }
  st->buf.clear();
  st->buf.shrink_to_fit();
  return result;
}
