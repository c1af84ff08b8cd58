// Bit writer, length-limited prefix codes and table definitions of the member compressor.
#include <algorithm>
#include <cstring>

#include "packer/packer_internal.h"

namespace packer {

template <typename Base, size_t kCount>
static int SlotOf(const Base (&base)[kCount], uint32_t value) {
  return int(std::upper_bound(base, base + kCount, value) - base) - 1;
}
int LengthSlot(uint32_t value) { return SlotOf(lengthBase, value); }
int DistanceSlot(uint32_t value) { return SlotOf(distBase, value); }
int ShortDistanceSlot(uint32_t value) { return SlotOf(shortDistBase, value); }

int TokenExtraBitsA(const Token& t) {
  if (t.sym >= kSymbolMatchFirst) return lengthBits[t.sym - kSymbolMatchFirst];
  if (t.sym >= kSymbolShortFirst && t.sym < kSymbolNewTables)
    return shortDistBits[t.sym - kSymbolShortFirst];
  return 0;
}

int TokenExtraBitsB(const Token& t) {
  if (t.sub == kNoSub) return 0;
  if (t.sym >= kSymbolMatchFirst) return distBits[t.sub];
  return lengthBits[t.sub];
}

// ---- Bit writer ----

void BitWriter::Put(uint32_t value, int bits) {
  if (bits == 0) return;
  acc = (acc << bits) | (value & ((1u << bits) - 1));
  accBits += bits;
  while (accBits >= 8) {
    accBits -= 8;
    bytes.push_back((unsigned char)(acc >> accBits));
  }
  acc &= (1u << accBits) - 1;
}

std::vector<unsigned char> BitWriter::Finish() {
  if (accBits > 0) Put(0, 8 - accBits);
  return std::move(bytes);
}

// ---- Prefix codes ----

// Package-merge: lists of items (leaves and packages of two cheaper items) are merged level by
// level; the 2n-2 cheapest items of the last list give each leaf its length as the number of
// times it occurs in them.
void BuildCodeLengths(const uint32_t* freq, int count, uint8_t* lengths) {
  std::memset(lengths, 0, count);
  std::vector<int> used;
  for (int i = 0; i < count; i++)
    if (freq[i] > 0) used.push_back(i);
  if (used.size() < 2) {
    int a = used.empty() ? 0 : used[0];
    int b = a == 0 ? 1 : 0;
    lengths[a] = 1;
    lengths[b] = 1;
    return;
  }
  std::stable_sort(used.begin(), used.end(), [&](int x, int y) { return freq[x] < freq[y]; });
  struct Node {
    uint64_t weight;
    int left, right;  // children for packages, -1 for leaves
    int symbol;
  };
  std::vector<Node> nodes;
  nodes.reserve(used.size() * (kMaxCodeLength + 1) * 2);
  std::vector<int> leaves;
  for (int s : used) {
    leaves.push_back(int(nodes.size()));
    nodes.push_back({freq[s], -1, -1, s});
  }
  std::vector<int> list = leaves, next;
  for (int level = 1; level < kMaxCodeLength; level++) {
    next.clear();
    size_t li = 0, pi = 0;
    std::vector<int> packages;
    for (size_t k = 0; k + 1 < list.size(); k += 2) {
      packages.push_back(int(nodes.size()));
      nodes.push_back(
          {nodes[list[k]].weight + nodes[list[k + 1]].weight, list[k], list[k + 1], -1});
    }
    while (li < leaves.size() || pi < packages.size()) {
      if (pi >= packages.size() ||
          (li < leaves.size() && nodes[leaves[li]].weight <= nodes[packages[pi]].weight))
        next.push_back(leaves[li++]);
      else
        next.push_back(packages[pi++]);
    }
    list.swap(next);
  }
  std::vector<int> stack;
  size_t take = 2 * used.size() - 2;
  for (size_t k = 0; k < take; k++) {
    stack.push_back(list[k]);
    while (!stack.empty()) {
      const Node& n = nodes[stack.back()];
      stack.pop_back();
      if (n.symbol >= 0) {
        lengths[n.symbol]++;
      } else {
        stack.push_back(n.left);
        stack.push_back(n.right);
      }
    }
  }
}

void BuildCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int lengthCount[kMaxCodeLength + 1] = {};
  for (int i = 0; i < count; i++) lengthCount[lengths[i]]++;
  lengthCount[0] = 0;
  uint32_t next[kMaxCodeLength + 2] = {};
  uint32_t code = 0;
  for (int b = 1; b <= kMaxCodeLength; b++) {
    code = (code + lengthCount[b - 1]) << 1;
    next[b] = code;
  }
  for (int i = 0; i < count; i++) codes[i] = lengths[i] ? uint16_t(next[lengths[i]]++) : 0;
}

// ---- Table definitions ----
//
// A definition is: 1 bit audio, 1 bit "keep the previous lengths as base", for audio 2 bits
// channels - 1, nineteen 4-bit lengths of the code-length code, then the lengths as symbols
// 0..15 (difference to the base, modulo 16), 16 (repeat the previous length 3..6 times, 2 extra
// bits), 17 (3..10 zeros, 3 bits) or 18 (11..138 zeros, 7 bits).

struct LengthOp {
  uint8_t sym;
  uint8_t run;
};

static const int kRunExtraBits[3] = {2, 3, 7};

// Cheapest sequence of ops for the lengths over `base` under the given op costs (bits; 0 means
// the op has no code). Returns the total cost.
static uint32_t PlanLengthOps(const TableSet& set, const uint8_t* base, const uint8_t* cost,
                              std::vector<LengthOp>* ops) {
  const int n = set.size;
  const uint8_t* len = set.lengths;
  const uint32_t kInf = 0x7FFFFFFF;
  std::vector<uint32_t> best(n + 1, kInf);
  std::vector<LengthOp> choice(n + 1);
  best[n] = 0;
  for (int i = n - 1; i >= 0; i--) {
    uint8_t d = uint8_t((len[i] - base[i]) & 15);
    if (cost[d] && best[i + 1] != kInf) {
      best[i] = cost[d] + best[i + 1];
      choice[i] = {d, 1};
    }
    if (len[i] == 0) {
      int z = 0;
      while (i + z < n && len[i + z] == 0 && z < 138) z++;
      for (int r = 3; r <= z; r++) {
        int sym = r <= 10 ? 17 : 18;
        if (!cost[sym] || best[i + r] == kInf) continue;
        uint32_t c = cost[sym] + kRunExtraBits[sym - 16] + best[i + r];
        if (c < best[i]) {
          best[i] = c;
          choice[i] = {uint8_t(sym), uint8_t(r)};
        }
      }
    }
    if (i > 0 && cost[16]) {
      int r = 0;
      while (i + r < n && len[i + r] == len[i - 1] && r < 6) r++;
      for (int k = 3; k <= r; k++) {
        if (best[i + k] == kInf) continue;
        uint32_t c = cost[16] + kRunExtraBits[0] + best[i + k];
        if (c < best[i]) {
          best[i] = c;
          choice[i] = {16, uint8_t(k)};
        }
      }
    }
  }
  if (ops) {
    ops->clear();
    for (int i = 0; i < n; i += choice[i].run) ops->push_back(choice[i]);
  }
  return best[0];
}

struct DefinitionPlan {
  std::vector<LengthOp> ops;
  uint8_t codeLengths[kCodeLengthSymbols];
  uint32_t bits;
};

// Plans with uniform costs first, then twice more with the code those choices give.
static void PlanDefinition(const TableSet& set, const uint8_t* base, DefinitionPlan* plan) {
  uint8_t cost[kCodeLengthSymbols];
  std::memset(cost, 5, sizeof cost);
  for (int round = 0; round < 3; round++) {
    PlanLengthOps(set, base, cost, &plan->ops);
    uint32_t freq[kCodeLengthSymbols] = {};
    for (const LengthOp& op : plan->ops) freq[op.sym]++;
    BuildCodeLengths(freq, kCodeLengthSymbols, plan->codeLengths);
    std::memcpy(cost, plan->codeLengths, sizeof cost);
  }
  plan->bits = PlanLengthOps(set, base, cost, &plan->ops);
  plan->bits += 2 + (set.audio ? 2 : 0) + 4 * kCodeLengthSymbols;
}

static bool PlanBest(const TableSet& set, const PrevLengths& prev, DefinitionPlan* plan) {
  static const uint8_t kZeros[kMaxTableSize] = {};
  PlanDefinition(set, kZeros, plan);
  if (set.size > prev.known) return false;
  DefinitionPlan keep;
  PlanDefinition(set, prev.v, &keep);
  if (keep.bits >= plan->bits) return false;
  *plan = std::move(keep);
  return true;
}

uint32_t TableDefinitionBits(const TableSet& set, const PrevLengths& prev) {
  DefinitionPlan plan;
  PlanBest(set, prev, &plan);
  return plan.bits;
}

void WriteTableDefinition(const TableSet& set, PrevLengths* prev, BitWriter* out) {
  DefinitionPlan plan;
  bool keep = PlanBest(set, *prev, &plan);
  out->Put(set.audio ? 1 : 0, 1);
  out->Put(keep ? 1 : 0, 1);
  if (set.audio) out->Put(set.channels - 1, 2);
  for (int i = 0; i < kCodeLengthSymbols; i++) out->Put(plan.codeLengths[i], 4);
  uint16_t codes[kCodeLengthSymbols];
  BuildCodes(plan.codeLengths, kCodeLengthSymbols, codes);
  for (const LengthOp& op : plan.ops) {
    out->Put(codes[op.sym], plan.codeLengths[op.sym]);
    if (op.sym == 16) out->Put(op.run - 3, 2);
    if (op.sym == 17) out->Put(op.run - 3, 3);
    if (op.sym == 18) out->Put(op.run - 11, 7);
  }
  std::memcpy(prev->v, set.lengths, set.size);
  prev->known = set.size;
}

}  // namespace packer
