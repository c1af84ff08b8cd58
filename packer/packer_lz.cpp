// Match finder and LZ parse of the member compressor.
//
// The finder runs ahead of the parse over a whole block: it inserts every position into the
// hash chains and keeps, per position, up to four matches of increasing length (each the
// nearest of its length), plus the nearest two-byte repeat for the short-distance codes. The
// parse then prices every way to code the next bytes (literal, previous match again, one of
// the four recent distances, short distance, long match) with the current code lengths and
// takes the one that saves most over literals, looking one byte ahead before committing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "packer/packer_internal.h"

namespace packer {

LevelParams ParamsForLevel(int level) {
  // Levels 1..5 parse lazily, 6..9 take the cheapest path. Measured on generated text,
  // pictures and model files (2.9 MB): level 5 lazy 1,074,295 bytes; the cheapest path with the
  // same search 4.9% smaller at 2.5 times the time, with a third of the search (level 6) 2.6%
  // smaller at 1.4 times. A second lazy pass priced with the first pass's counts lost (0.4%
  // larger, 30% slower): the counts of the blocks before price better.
  static const LevelParams kLevels[10] = {
      {4, 16, false, false},   // 0: unused (clamped to 1)
      {4, 16, false, false},   // 1
      {8, 24, false, false},   // 2
      {12, 32, true, false},   // 3
      {24, 64, true, false},   // 4
      {48, 128, true, false},  // 5
      {16, 64, true, true},    // 6
      {32, 96, true, true},    // 7
      {48, 128, true, true},   // 8
      {128, 258, true, true},  // 9
  };

  return kLevels[std::clamp(level, 1, 9)];
}

// ---- Prices ----

void DefaultLzPrices(LzPrices* prices) {
  for (int s = 0; s < kLzTableSize; s++) {
    int bits = 8;
    if (s >= kSymbolRepeatLast && s < kSymbolRecentFirst)
      bits = 7;
    else if (s >= kSymbolRecentFirst && s < kSymbolShortFirst)
      bits = 8;
    else if (s >= kSymbolShortFirst && s < kLiteralSymbols)
      bits = 9;
    else if (s >= kLiteralSymbols && s < kLiteralSymbols + kDistanceSymbols)
      bits = 5;
    else if (s >= kLiteralSymbols + kDistanceSymbols)
      bits = 4;
    prices->symbol[s] = uint16_t(bits * 16);
  }
}

// -log2 of the symbol's share of its alphabet, with half a count for symbols not seen.
void LzPricesFromCounts(const uint32_t* counts, LzPrices* prices) {
  const int starts[4] = {0, kLiteralSymbols, kLiteralSymbols + kDistanceSymbols, kLzTableSize};
  for (int a = 0; a < 3; a++) {
    double total = 0;
    for (int s = starts[a]; s < starts[a + 1]; s++) total += counts[s] + 0.5;
    for (int s = starts[a]; s < starts[a + 1]; s++) {
      double bits = std::log2(total / (counts[s] + 0.5));
      prices->symbol[s] = uint16_t(std::min(16.0 * std::max(bits, 1.0), 16.0 * 18));
    }
  }
}

// ---- Match finder ----

static inline uint32_t Hash3(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - 16);
}
static inline uint32_t Hash4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - 18);
}

void MatchFinder::Reset(const uint8_t* b, size_t n, const LevelParams& p) {
  buf = b;
  size = n;
  params = p;
  inserted = 0;
  head.assign(size_t(1) << kHashBits, -1);
  head3.assign(size_t(1) << kHash3Bits, -1);
  chain.assign(kWindowSize, 0);
  lastPair.assign(65536, -1);
}

void MatchFinder::Insert(size_t pos) {
  if (pos + 3 < size) {
    uint32_t h = Hash4(buf + pos);
    int64_t prev = head[h];
    size_t dist = prev < 0 ? 0 : pos - size_t(prev);
    chain[pos & (kWindowSize - 1)] = dist > kMaxDistance ? 0 : uint32_t(dist);
    head[h] = int64_t(pos);
  }
  if (pos + 2 < size) head3[Hash3(buf + pos)] = int64_t(pos);
}

static inline int MatchLength(const uint8_t* a, const uint8_t* b, int maxLen) {
  int n = 0;
  while (n + 8 <= maxLen) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < maxLen && a[n] == b[n]) n++;
  return n;
}

void MatchFinder::BeginBlock(size_t from, size_t to) {
  blockFrom = from;
  blockTo = to;
  size_t n = to - from;
  cands.resize(n * kMaxCandidates);
  candCount.assign(n, 0xFF);
  shortDist.assign(n, 0);
  // Two-byte repeats for every position (the history's pairs go in first).
  size_t pairFrom = from > 256 ? from - 256 : 0;
  for (size_t pos = pairFrom; pos + 1 < to; pos++) {
    uint32_t pair = uint32_t(buf[pos]) << 8 | buf[pos + 1];
    if (pos >= from && pos + 2 <= to) {
      int64_t prev = lastPair[pair];
      if (prev >= 0 && pos - size_t(prev) <= 256) shortDist[pos - from] = uint16_t(pos - prev);
    }
    lastPair[pair] = int64_t(pos);
  }
}

void MatchFinder::EndBlock() {
  while (inserted < blockTo) Insert(inserted++);
}

// The newest position with the same first three bytes gives a three-byte match; then the
// chain of equal 4-byte hashes is followed from its newest position. A longer match at a
// farther distance is kept beside the shorter nearer ones, since the nearer can code cheaper.
// Past a good length the search goes on only a quarter as deep. (Chains of 3-byte hashes were
// twice as slow on pictures and binary files, for three-byte matches that rarely pay.)
int MatchFinder::Search(size_t pos, Candidate* out) {
  int maxLen = int(std::min<size_t>(kMaxMatch, blockTo - pos));
  if (maxLen < 3 || pos + 2 >= size) return 0;
  int found = 0, bestLen = 2;
  const uint8_t* b = buf + pos;
  int64_t near3 = head3[Hash3(b)];
  if (near3 >= 0 && pos - size_t(near3) <= kMaxDistance) {
    int len = MatchLength(buf + near3, b, maxLen);
    if (len >= 3) {
      out[found++] = Candidate{uint16_t(len), uint32_t(pos - near3)};
      bestLen = len;
      if (len >= params.niceLength || len == maxLen) return found;
    }
  }
  if (maxLen < 4 || pos + 3 >= size) return found;
  int64_t cand = head[Hash4(b)];
  int depth = params.chainDepth;
  while (cand >= 0 && depth-- > 0) {
    size_t dist = pos - size_t(cand);
    if (dist > kMaxDistance) break;
    const uint8_t* a = buf + cand;
    if (a[bestLen] == b[bestLen] && a[0] == b[0] && a[1] == b[1]) {
      int len = MatchLength(a, b, maxLen);
      if (len > bestLen) {
        bestLen = len;
        if (found == kMaxCandidates) {
          std::memmove(out, out + 1, sizeof(Candidate) * (kMaxCandidates - 1));
          found--;
        }
        out[found++] = Candidate{uint16_t(len), uint32_t(dist)};
        if (len >= params.niceLength || len == maxLen) break;
        if (len >= 32 && depth > params.chainDepth / 4) depth = params.chainDepth / 4;
      }
    }
    uint32_t link = chain[size_t(cand) & (kWindowSize - 1)];
    if (link == 0) break;
    cand -= link;
  }
  return found;
}

const MatchFinder::Candidate* MatchFinder::CandidatesAt(size_t pos, int* count) {
  size_t i = pos - blockFrom;
  Candidate* out = &cands[i * kMaxCandidates];
  if (candCount[i] == 0xFF) {
    while (inserted < pos) Insert(inserted++);
    candCount[i] = inserted == pos ? uint8_t(Search(pos, out)) : 0;
  }
  *count = candCount[i];
  return out;
}

uint32_t MatchFinder::ShortDistanceAt(size_t pos) const { return shortDist[pos - blockFrom]; }

// ---- Parse ----

namespace {

// Extra length the reader adds for far distances, for long matches and recent distances.
inline int LongBonus(uint32_t d) { return static_cast<int>(LongMatchExtra(d)); }
inline int RecentBonus(uint32_t d) { return static_cast<int>(RepeatMatchExtra(d)); }

struct Choice {
  int length = 0;  // 0: literal
  int saving = 0;  // 1/16 bit saved against literals
  Token token{};
};

struct ParseContext {
  const uint8_t* buf;
  size_t to;
  MatchFinder* finder;
  const LzPrices* prices;
  const std::vector<uint32_t>* literalSum;  // prefix sums of literal prices over the block
  size_t from;

  uint32_t LiteralCost(size_t pos, int len) const {
    return (*literalSum)[pos - from + len] - (*literalSum)[pos - from];
  }
  uint32_t Price(int sym) const { return prices->symbol[sym]; }
};

void Consider(const ParseContext& cx, size_t pos, int length, uint32_t cost, const Token& t,
              Choice* best) {
  int saving = int(cx.LiteralCost(pos, length)) - int(cost);
  if (saving > best->saving) {
    best->length = length;
    best->saving = saving;
    best->token = t;
  }
}

void ConsiderLong(const ParseContext& cx, size_t pos, int length, uint32_t dist, Choice* best) {
  int bonus = LongBonus(dist);
  length = std::min(length, 258 + bonus);
  if (length < 3 + bonus) return;
  int ls = LengthSlot(length - bonus - 3);
  int ds = DistanceSlot(dist - 1);
  Token t{uint16_t(kSymbolMatchFirst + ls), uint8_t(ds),
          uint8_t(length - bonus - 3 - lengthBase[ls]), uint16_t(dist - 1 - distBase[ds])};
  uint32_t cost =
      cx.Price(t.sym) + 16 * lengthBits[ls] + cx.Price(kLiteralSymbols + ds) + 16 * distBits[ds];
  Consider(cx, pos, length, cost, t, best);
}

Choice BestAt(const ParseContext& cx, size_t pos, const MatchHistory& h) {
  Choice best;
  const uint8_t* b = cx.buf + pos;
  int room = int(std::min<size_t>(kMaxMatch, cx.to - pos));
  if (room < 2) return best;
  size_t avail = std::min<size_t>(pos, kMaxDistance);

  // The previous match again: one symbol, exactly its length and distance.
  if (h.lastLength >= 2 && h.lastDistance > 0 && h.lastDistance <= avail &&
      int(h.lastLength) <= room &&
      MatchLength(b - h.lastDistance, b, h.lastLength) == int(h.lastLength)) {
    Token t{kSymbolRepeatLast, kNoSub, 0, 0};
    Consider(cx, pos, h.lastLength, cx.Price(kSymbolRepeatLast), t, &best);
  }
  // The four latest distances, any length from 2 up (plus the far-distance bonus).
  for (int k = 1; k <= 4; k++) {
    uint32_t d = h.Recent(k);
    if (d == 0 || d > avail) continue;
    int bonus = RecentBonus(d);
    int maxLen = std::min(room, 257 + bonus);
    int len = MatchLength(b - d, b, maxLen);
    if (len < 2 + bonus) continue;
    int ls = LengthSlot(len - bonus - 2);
    Token t{uint16_t(kSymbolRepeatLast + k), uint8_t(ls), 0,
            uint16_t(len - bonus - 2 - lengthBase[ls])};
    uint32_t cost =
        cx.Price(t.sym) + cx.Price(kLiteralSymbols + kDistanceSymbols + ls) + 16 * lengthBits[ls];
    Consider(cx, pos, len, cost, t, &best);
  }
  // Two bytes at a short distance.
  uint32_t sd = cx.finder->ShortDistanceAt(pos);
  if (sd > 0 && sd <= avail) {
    int ss = ShortDistanceSlot(sd - 1);
    Token t{uint16_t(kSymbolShortFirst + ss), kNoSub, uint8_t(sd - 1 - shortDistBase[ss]), 0};
    Consider(cx, pos, 2, cx.Price(t.sym) + 16 * shortDistBits[ss], t, &best);
  }
  // Long matches; a shorter length at the same distance can fit a cheaper length slot, but
  // the saving grows with the length, so only the full lengths are tried.
  int count;
  const MatchFinder::Candidate* c = cx.finder->CandidatesAt(pos, &count);
  for (int k = 0; k < count; k++) {
    if (c[k].distance > avail) continue;
    ConsiderLong(cx, pos, std::min<int>(c[k].length, room), c[k].distance, &best);
  }
  return best;
}

uint32_t TokenDistance(const Token& t, size_t, const MatchHistory& h) {
  if (t.sym == kSymbolRepeatLast) return h.lastDistance;
  if (t.sym < kSymbolShortFirst) return h.Recent(t.sym - kSymbolRepeatLast);
  if (t.sym < kSymbolNewTables) return shortDistBase[t.sym - kSymbolShortFirst] + 1 + t.extraA;
  return distBase[t.sub] + 1 + t.extraB;
}

void Count(const Token& t, LzBlock* out) {
  out->counts[t.sym]++;
  if (t.sub != kNoSub) {
    int base = t.sym >= kSymbolMatchFirst ? kLiteralSymbols : kLiteralSymbols + kDistanceSymbols;
    out->counts[base + t.sub]++;
  }
  out->extraBits += TokenExtraBitsA(t) + TokenExtraBitsB(t);
}

}  // namespace

// ---- Optimal parse ----
//
// Forward over the block: every position reached keeps its cheapest cost so far, the step that
// reached it and the reader's match history on that cheapest path (recent-distance codes are
// only valid against that history). From each position every way on is priced: a literal, the
// previous match again, the recent distances and the long matches at every length up to the
// longest, and the short-distance pair. A match of the nice length or more is taken as it is
// and the positions inside it are not expanded, which keeps long runs linear.

namespace {

struct Node {
  uint32_t cost;
  uint32_t prev;  // position (in the block) the step came from
  Token token;
  MatchHistory history;
};

constexpr uint32_t kUnreached = 0xFFFFFFFF;

struct Relaxer {
  std::vector<Node>* nodes;
  size_t i;
  uint32_t base;
  const MatchHistory* history;
  void Step(size_t j, uint32_t cost, const Token& t, uint32_t length, uint32_t distance) {
    Node& n = (*nodes)[j];
    uint32_t c = base + cost;
    if (c >= n.cost) return;
    n.cost = c;
    n.prev = uint32_t(i);
    n.token = t;
    n.history = *history;
    if (length > 1) n.history.Push(length, distance);
  }
};

}  // namespace

static void ParseOptimal(const uint8_t* buf, size_t from, size_t to, MatchFinder& finder,
                         const MatchHistory& history, const LzPrices& prices,
                         const LevelParams& params, LzBlock* out) {
  const size_t n = to - from;
  std::vector<Node> nodes(n + 1);
  for (Node& node : nodes) node.cost = kUnreached;
  nodes[0].cost = 0;
  nodes[0].history = history;
  auto price = [&](int sym) { return uint32_t(prices.symbol[sym]); };
  size_t skipUntil = 0;
  for (size_t i = 0; i < n; i++) {
    if (nodes[i].cost == kUnreached) continue;
    size_t pos = from + i;
    const MatchHistory h = nodes[i].history;
    Relaxer r{&nodes, i, nodes[i].cost, &h};
    const uint8_t* b = buf + pos;
    int room = int(std::min<size_t>(kMaxMatch, n - i));
    size_t avail = std::min<size_t>(pos, kMaxDistance);
    if (i < skipUntil) continue;  // inside a nice match
    int count = 0;
    const MatchFinder::Candidate* c = finder.CandidatesAt(pos, &count);

    // A match of the nice length ends the choice: it is taken whole, coded at its own distance
    // or at a recent one, and the positions inside it are not expanded.
    bool nice =
        count > 0 && c[count - 1].length >= params.niceLength && c[count - 1].distance <= avail;
    if (!nice) r.Step(i + 1, price(b[0]), Token{b[0], kNoSub, 0, 0}, 1, 0);
    if (room < 2) continue;

    if (h.lastLength >= 2 && h.lastDistance > 0 && h.lastDistance <= avail &&
        int(h.lastLength) <= room &&
        MatchLength(b - h.lastDistance, b, h.lastLength) == int(h.lastLength))
      r.Step(i + h.lastLength, price(kSymbolRepeatLast), Token{kSymbolRepeatLast, kNoSub, 0, 0},
             h.lastLength, h.lastDistance);

    for (int k = 1; k <= 4; k++) {
      uint32_t d = h.Recent(k);
      if (d == 0 || d > avail) continue;
      int bonus = RecentBonus(d);
      int len = MatchLength(b - d, b, std::min(room, 257 + bonus));
      uint32_t sym = price(kSymbolRepeatLast + k);
      for (int l = nice ? len : 2 + bonus; l <= len && l >= 2 + bonus; l++) {
        int ls = LengthSlot(l - bonus - 2);
        Token t{uint16_t(kSymbolRepeatLast + k), uint8_t(ls), 0,
                uint16_t(l - bonus - 2 - lengthBase[ls])};
        r.Step(i + l, sym + price(kLiteralSymbols + kDistanceSymbols + ls) + 16 * lengthBits[ls], t,
               l, d);
      }
    }

    if (nice) {
      uint32_t d = c[count - 1].distance;
      int bonus = LongBonus(d);
      int len = std::min<int>({c[count - 1].length, room, 258 + bonus});
      int ls = LengthSlot(len - bonus - 3), ds = DistanceSlot(d - 1);
      Token t{uint16_t(kSymbolMatchFirst + ls), uint8_t(ds),
              uint8_t(len - bonus - 3 - lengthBase[ls]), uint16_t(d - 1 - distBase[ds])};
      r.Step(i + len,
             price(t.sym) + 16 * lengthBits[ls] + price(kLiteralSymbols + ds) + 16 * distBits[ds],
             t, len, d);
      skipUntil = i + len;
      continue;
    }

    uint32_t sd = finder.ShortDistanceAt(pos);
    if (sd > 0 && sd <= avail) {
      int ss = ShortDistanceSlot(sd - 1);
      Token t{uint16_t(kSymbolShortFirst + ss), kNoSub, uint8_t(sd - 1 - shortDistBase[ss]), 0};
      r.Step(i + 2, price(t.sym) + 16 * shortDistBits[ss], t, 2, sd);
    }

    int shorter = 2;
    for (int k = 0; k < count; k++) {
      uint32_t d = c[k].distance;
      if (d > avail) continue;
      int bonus = LongBonus(d);
      int maxLen = std::min<int>({c[k].length, room, 258 + bonus});
      int ds = DistanceSlot(d - 1);
      uint32_t distCost = price(kLiteralSymbols + ds) + 16 * distBits[ds];
      for (int l = std::max(shorter + 1, 3 + bonus); l <= maxLen; l++) {
        int ls = LengthSlot(l - bonus - 3);
        Token t{uint16_t(kSymbolMatchFirst + ls), uint8_t(ds),
                uint8_t(l - bonus - 3 - lengthBase[ls]), uint16_t(d - 1 - distBase[ds])};
        r.Step(i + l, price(t.sym) + 16 * lengthBits[ls] + distCost, t, l, d);
      }
      shorter = std::max(shorter, maxLen);
    }
  }
  std::vector<uint32_t> path;
  for (size_t j = n; j > 0; j = nodes[j].prev) path.push_back(uint32_t(j));
  for (size_t k = path.size(); k-- > 0;) {
    const Token& t = nodes[path[k]].token;
    out->tokens.push_back(t);
    Count(t, out);
  }
  out->history = nodes[n].history;
}

void ParseLzBlock(const uint8_t* buf, size_t from, size_t to, MatchFinder& finder,
                  const MatchHistory& history, const LzPrices& prices, const LevelParams& params,
                  LzBlock* out) {
  out->tokens.clear();
  std::memset(out->counts, 0, sizeof out->counts);
  out->extraBits = 0;
  if (params.optimal) {
    ParseOptimal(buf, from, to, finder, history, prices, params, out);
    return;
  }
  std::vector<uint32_t> literalSum(to - from + 1);
  literalSum[0] = 0;
  for (size_t i = from; i < to; i++)
    literalSum[i - from + 1] = literalSum[i - from] + prices.symbol[buf[i]];
  ParseContext cx{buf, to, &finder, &prices, &literalSum, from};
  MatchHistory h = history;
  size_t pos = from;
  Choice cur = BestAt(cx, pos, h);
  while (pos < to) {
    if (cur.length == 0) {
      Token t{buf[pos], kNoSub, 0, 0};
      out->tokens.push_back(t);
      Count(t, out);
      pos++;
      if (pos < to) cur = BestAt(cx, pos, h);
      continue;
    }
    // One byte of look-ahead: a literal now and a better match next wins over this match.
    if (params.lazy && cur.length < params.niceLength && pos + 1 < to) {
      Choice next = BestAt(cx, pos + 1, h);
      if (next.saving > cur.saving + 16) {
        Token t{buf[pos], kNoSub, 0, 0};
        out->tokens.push_back(t);
        Count(t, out);
        pos++;
        cur = next;
        continue;
      }
    }
    h.Push(cur.length, TokenDistance(cur.token, pos, h));
    out->tokens.push_back(cur.token);
    Count(cur.token, out);
    pos += cur.length;
    if (pos < to) cur = BestAt(cx, pos, h);
  }
  out->history = h;
}

}  // namespace packer
