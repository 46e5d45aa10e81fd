#include "dbengine/foundation/ppm_model.h"

#include <array>
#include <cstring>
#include <utility>

namespace ppm {
namespace {

constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kTotBits = kIntBits + kPeriodBits;
constexpr unsigned kInterval = 1u << kIntBits;
constexpr unsigned kBinScale = 1u << kTotBits;
constexpr unsigned kMaxFreq = 124;

constexpr std::uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545, 0x63D1, 0x5D9D,
                                           0x64A1, 0x5ABC, 0x6632, 0x6051, 0x68F6, 0x549B, 0x6BCA, 0x3AB0};
constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

struct Tables {
  // Row of the escape estimates by the number of symbols not excluded, minus 1: one row
  // each for 1..4, then two, four and eight counts to a row (rows 0..42).
  std::array<std::uint8_t, 256> ns2Indx{};
  // Column part of a binary context by the suffix's number of states, minus 1.
  std::array<std::uint8_t, 256> ns2BSIndx{};

  constexpr Tables() {
    unsigned i = 0, row = 0;
    for (; i < 4; ++i) ns2Indx[i] = static_cast<std::uint8_t>(row++);
    for (unsigned step : {2u, 4u, 8u})
      for (const unsigned end = step == 2 ? 12 : step == 4 ? 44 : 256; i < end; ++row)
        for (unsigned k = 0; k < step && i < end; ++k) ns2Indx[i++] = static_cast<std::uint8_t>(row);
    for (i = 0; i < 256; ++i) ns2BSIndx[i] = static_cast<std::uint8_t>(i < 6 ? 2 * i : i < 50 ? 12 : 14);
  }
};

constexpr Tables kTables;

// The mean that a binary probability moves by after each symbol.
constexpr unsigned GetMean(unsigned summ) { return (summ + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

}  // namespace

Model::Model(SubAllocator& heap, int maxOrder) : heap_(heap), maxOrder_(maxOrder) { Restart(); }

void Model::Restart() {
  ++restarts_;
  heap_.Restart();
  prevSuccess_ = 0;

  Context* root = Ctx(heap_.AllocContext());
  root->Suffix = 0;
  root->NumStats = 256;
  root->SummFreq = 256 + 1;
  root->Stats = heap_.AllocUnits(SubAllocator::U2I(256 / 2));
  State* s = Stats(root);
  for (unsigned i = 0; i < 256; ++i) {
    s[i].Symbol = static_cast<std::uint8_t>(i);
    s[i].Freq = 1;
    SetSuccessor(&s[i], 0);
  }
  foundState_ = s;
  // The contexts of zeros; the heap holds far more than these few units.
  Context* c = root;
  for (int order = 1; order < maxOrder_; ++order) {
    Context* c1 = Ctx(heap_.AllocContext());
    c1->NumStats = 1;
    const State zero{0, 1, 0, 0};
    std::memcpy(OneState(c1), &zero, sizeof(State));
    c1->Suffix = Ref(c);
    SetSuccessor(s, Ref(c1));
    c = c1;
    s = OneState(c1);
  }
  pending_ = NewEmptyContext();
  SetSuccessor(s, Ref(pending_));
  minContext_ = medContext_ = c;
  orderFall_ = 1;

  for (unsigned i = 0; i < 128; ++i)
    for (unsigned k = 0; k < 16; ++k) binSumm_[i][k] = static_cast<std::uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
  for (unsigned i = 0; i < 43; ++i)
    for (auto& see : see_[i]) see = See{static_cast<std::uint16_t>((4 * i + 10) << 3), 3, 3};
  dummySee_ = See{0, kPeriodBits, 64};
}

Model::Context* Model::NewEmptyContext() {
  const std::uint32_t offset = heap_.AllocContext();
  if (!offset) return nullptr;
  Context* c = Ctx(offset);
  c->NumStats = 0;
  return c;
}

// Builds the contexts that the empty context upBranch stands for: one above each state on
// the way from minContext_ down to the first suffix whose state for the found symbol leads
// elsewhere (a built context). Each new context holds the one byte that upBranch recorded,
// with a frequency inherited from the context below. At the maximum order the empty
// context itself becomes the new context.
Model::Context* Model::CreateSuccessors(bool skip, std::uint32_t upBranch) {
  Context* c = minContext_;
  State* ps[kMaxOrder + 1];
  unsigned numPs = 0;
  if (!skip) ps[numPs++] = foundState_;
  while (c->Suffix) {
    if (numPs == kMaxOrder + 1) return nullptr;  // deeper than any order: a broken chain
    c = Ctx(c->Suffix);
    State* s = FindState(c, foundState_->Symbol);
    if (!s) return nullptr;
    const std::uint32_t successor = Successor(s);
    if (successor != upBranch) {
      c = Ctx(successor);
      if (numPs == 0) return c;
      break;
    }
    ps[numPs++] = s;
  }
  if (numPs == 0 || c->NumStats == 0) return nullptr;

  Context* empty = Ctx(upBranch);
  State up;
  std::memcpy(&up, OneState(empty), sizeof(State));
  if (c->NumStats == 1) {
    up.Freq = OneState(c)->Freq;
  } else {
    const State* s = FindState(c, up.Symbol);
    if (!s) return nullptr;
    const unsigned cf = s->Freq - 1u;
    const unsigned s0 = c->SummFreq - c->NumStats - cf;
    unsigned f;
    if (2 * cf <= s0)
      f = 5 * cf > s0;
    else
      f = s0 ? (2 * cf + 3 * s0 - 1) / (2 * s0) : kMaxFreq / 4;
    up.Freq = static_cast<std::uint8_t>(1 + f);
  }

  do {
    const std::uint32_t offset = numPs == 1 && orderFall_ == 0 ? upBranch : heap_.AllocContext();
    if (!offset) return nullptr;
    Context* c1 = Ctx(offset);
    c1->NumStats = 1;
    std::memcpy(OneState(c1), &up, sizeof(State));
    c1->Suffix = Ref(c);
    SetSuccessor(ps[--numPs], Ref(c1));
    c = c1;
  } while (numPs != 0);
  return c;
}

// The state of symbol in c; nullptr when c lacks it, which a consistent model never sees.
Model::State* Model::FindState(Context* c, unsigned symbol) {
  if (c->NumStats == 1) {
    State* s = OneState(c);
    return s->Symbol == symbol ? s : nullptr;
  }
  State* s = Stats(c);
  for (unsigned i = c->NumStats; i != 0; --i, ++s)
    if (s->Symbol == symbol) return s;
  return nullptr;
}

void Model::UpdateModel() {
  const unsigned fSymbol = foundState_->Symbol;
  const unsigned fFreq = foundState_->Freq;
  std::uint32_t fSuccessor = Successor(foundState_);

  // The symbol gains in the suffix too, so that short contexts learn from long ones.
  if (fFreq < kMaxFreq / 4 && minContext_->Suffix) {
    Context* c = Ctx(minContext_->Suffix);
    if (c->NumStats == 1) {
      State* s = OneState(c);
      if (s->Freq < 32) ++s->Freq;
    } else {
      State* s = Stats(c);
      if (s->Symbol != fSymbol) {
        do ++s;
        while (s->Symbol != fSymbol);
        if (s[0].Freq >= s[-1].Freq) {
          std::swap(s[0], s[-1]);
          --s;
        }
      }
      if (s->Freq < 108) {
        s->Freq += 2;
        c->SummFreq += 2;
      }
    }
  }

  if (orderFall_ == 0) {
    // Found at the maximum order without escape, and the next context is not built yet.
    Context* next = fSuccessor ? CreateSuccessors(true, fSuccessor) : nullptr;
    if (!next) return Restart();
    SetSuccessor(foundState_, Ref(next));
    minContext_ = medContext_ = next;
    return;
  }

  // The successor of the new states: a new empty context for the next position while the
  // next context lies below the maximum order, else the found state's own successor. Only
  // states of the order-0 context lack a successor; the next symbol is then coded there
  // again, so the order does not rise. The empty context of this position records the byte
  // and the successor first, as the contexts built below may be the ones it stands for.
  const bool hadSuccessor = fSuccessor != 0;
  if (hadSuccessor) --orderFall_;
  std::uint32_t successor = fSuccessor;
  Context* empty = nullptr;
  if (!hadSuccessor || orderFall_ != 0) {
    empty = NewEmptyContext();
    if (!empty) return Restart();
    successor = Ref(empty);
  }
  if (pending_) {
    OneState(pending_)->Symbol = static_cast<std::uint8_t>(fSymbol);
    SetSuccessor(OneState(pending_), successor);
  }
  if (hadSuccessor) {
    if (Ctx(fSuccessor)->NumStats == 0) {
      Context* cs = CreateSuccessors(false, fSuccessor);
      if (!cs) return Restart();
      fSuccessor = Ref(cs);
    }
  } else {
    SetSuccessor(foundState_, successor);
    fSuccessor = Ref(minContext_);
  }

  const unsigned ns = minContext_->NumStats;
  const unsigned s0 = minContext_->SummFreq - ns - (fFreq - 1);
  for (Context* c = medContext_; c != minContext_; c = Ctx(c->Suffix)) {
    const unsigned ns1 = c->NumStats;
    if (ns1 != 1) {
      if ((ns1 & 1) == 0) {
        const std::uint32_t stats = heap_.ExpandUnits(c->Stats, ns1 >> 1);
        if (!stats) return Restart();
        c->Stats = stats;
      }
      c->SummFreq = static_cast<std::uint16_t>(c->SummFreq + (2 * ns1 < ns) +
                                               2 * ((4 * ns1 <= ns) & (c->SummFreq <= 8 * ns1)));
    } else {
      const std::uint32_t stats = heap_.AllocUnits(0);
      if (!stats) return Restart();
      State* s = heap_.Ptr<State>(stats);
      std::memcpy(s, OneState(c), sizeof(State));
      c->Stats = stats;
      if (s->Freq < kMaxFreq / 4 - 1)
        s->Freq = static_cast<std::uint8_t>(s->Freq * 2);
      else
        s->Freq = kMaxFreq - 4;
      c->SummFreq = static_cast<std::uint16_t>(s->Freq + initEsc_ + (ns > 3));
    }
    std::uint32_t cf = 2 * fFreq * (c->SummFreq + 6u);
    const std::uint32_t sf = s0 + c->SummFreq;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      c->SummFreq += 3;
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      c->SummFreq = static_cast<std::uint16_t>(c->SummFreq + cf);
    }
    State* s = Stats(c) + ns1;
    SetSuccessor(s, successor);
    s->Symbol = static_cast<std::uint8_t>(fSymbol);
    s->Freq = static_cast<std::uint8_t>(cf);
    c->NumStats = static_cast<std::uint16_t>(ns1 + 1);
  }
  pending_ = empty;
  minContext_ = medContext_ = Ctx(fSuccessor);
}

// Halves the frequencies of minContext_ (keeping them sorted, found state first) and drops
// the states that fall to zero.
void Model::Rescale() {
  State* stats = Stats(minContext_);
  State* s = foundState_;
  {
    const State tmp = *s;
    for (; s != stats; --s) s[0] = s[-1];
    *s = tmp;
  }
  unsigned escFreq = minContext_->SummFreq - s->Freq;
  s->Freq += 4;
  const unsigned adder = orderFall_ != 0;
  s->Freq = static_cast<std::uint8_t>((s->Freq + adder) >> 1);
  unsigned sumFreq = s->Freq;

  unsigned i = minContext_->NumStats - 1u;
  do {
    escFreq -= (++s)->Freq;
    s->Freq = static_cast<std::uint8_t>((s->Freq + adder) >> 1);
    sumFreq += s->Freq;
    if (s[0].Freq > s[-1].Freq) {
      State* s1 = s;
      const State tmp = *s1;
      do s1[0] = s1[-1];
      while (--s1 != stats && tmp.Freq > s1[-1].Freq);
      *s1 = tmp;
    }
  } while (--i);

  if (s->Freq == 0) {
    const unsigned numStats = minContext_->NumStats;
    do ++i;
    while ((--s)->Freq == 0);
    escFreq += i;
    minContext_->NumStats = static_cast<std::uint16_t>(numStats - i);
    if (minContext_->NumStats == 1) {
      State tmp = *stats;
      do {
        tmp.Freq = static_cast<std::uint8_t>(tmp.Freq - (tmp.Freq >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      heap_.FreeUnits(minContext_->Stats, (numStats + 1) >> 1);
      foundState_ = OneState(minContext_);
      std::memcpy(foundState_, &tmp, sizeof(State));
      return;
    }
    const unsigned n0 = (numStats + 1) >> 1, n1 = (minContext_->NumStats + 1u) >> 1;
    if (n0 != n1) minContext_->Stats = heap_.ShrinkUnits(minContext_->Stats, n0, n1);
  }
  minContext_->SummFreq = static_cast<std::uint16_t>(sumFreq + escFreq - (escFreq >> 1));
  foundState_ = Stats(minContext_);
}

void Model::NextContext() {
  const std::uint32_t successor = Successor(foundState_);
  if (orderFall_ == 0 && successor && Ctx(successor)->NumStats != 0)
    minContext_ = medContext_ = Ctx(successor);
  else
    UpdateModel();
}

// The first state of a multi-state context was coded.
void Model::Update1First() {
  prevSuccess_ = 2u * foundState_->Freq > minContext_->SummFreq;
  minContext_->SummFreq += 4;
  if ((foundState_->Freq += 4) > kMaxFreq) Rescale();
  NextContext();
}

// Another state of a multi-state context was coded, without escape.
void Model::Update1() {
  State* s = foundState_;
  s->Freq += 4;
  minContext_->SummFreq += 4;
  if (s[0].Freq > s[-1].Freq) {
    std::swap(s[0], s[-1]);
    foundState_ = --s;
    if (s->Freq > kMaxFreq) Rescale();
  }
  NextContext();
}

// A state was coded after one or more escapes.
void Model::Update2() {
  foundState_->Freq += 4;
  minContext_->SummFreq += 4;
  if (foundState_->Freq > kMaxFreq) Rescale();
  UpdateModel();
}

void Model::UpdateBin() {
  foundState_->Freq = static_cast<std::uint8_t>(foundState_->Freq + (foundState_->Freq < 128));
  prevSuccess_ = 1;
  NextContext();
}

std::uint16_t& Model::BinProb() {
  const State* rs = OneState(minContext_);
  return binSumm_[rs->Freq - 1][prevSuccess_ + kTables.ns2BSIndx[Ctx(minContext_->Suffix)->NumStats - 1u]];
}

Model::See* Model::MakeEscFreq(unsigned numMasked, std::uint32_t& escFreq) {
  const unsigned numStats = minContext_->NumStats;
  if (numStats == 256) {
    escFreq = 1;
    return &dummySee_;
  }
  const unsigned nonMasked = numStats - numMasked;
  const int suffixStats = Ctx(minContext_->Suffix)->NumStats;
  See* see = see_[kTables.ns2Indx[nonMasked - 1]] + (static_cast<int>(nonMasked) < suffixStats - static_cast<int>(numStats)) +
             2 * (minContext_->SummFreq < 11 * numStats) + 4 * (numMasked > nonMasked);
  const unsigned r = see->Summ >> see->Shift;
  see->Summ = static_cast<std::uint16_t>(see->Summ - r);
  // Only the estimate's low 10 bits count: coded streams depend on exactly this value.
  escFreq = r & 0x3FF;
  escFreq += escFreq == 0;
  return see;
}

void Model::UpdateSee(See* see) {
  if (see->Shift < kPeriodBits && --see->Count == 0) {
    see->Summ = static_cast<std::uint16_t>(see->Summ * 2);
    see->Count = static_cast<std::uint8_t>(3 << see->Shift++);
  }
}

void Model::EncodeSymbol(RangeEncoder& rc, int symbol) {
  NewMask();
  if (minContext_->NumStats != 1) {
    State* s = Stats(minContext_);
    if (s->Symbol == symbol) {
      rc.Encode(0, s->Freq, minContext_->SummFreq);
      foundState_ = s;
      return Update1First();
    }
    prevSuccess_ = 0;
    std::uint32_t sum = s->Freq;
    unsigned i = minContext_->NumStats - 1u;
    do {
      if ((++s)->Symbol == symbol) {
        rc.Encode(sum, s->Freq, minContext_->SummFreq);
        foundState_ = s;
        return Update1();
      }
      sum += s->Freq;
    } while (--i);
    for (State* m = Stats(minContext_); m <= s; ++m) Mask(m->Symbol);
    rc.Encode(sum, minContext_->SummFreq - sum, minContext_->SummFreq);
  } else {
    std::uint16_t& prob = BinProb();
    State* s = OneState(minContext_);
    if (s->Symbol == symbol) {
      rc.EncodeShift(0, prob, kTotBits);
      prob = static_cast<std::uint16_t>(prob + kInterval - GetMean(prob));
      foundState_ = s;
      return UpdateBin();
    }
    rc.EncodeShift(prob, kBinScale - prob, kTotBits);
    prob = static_cast<std::uint16_t>(prob - GetMean(prob));
    initEsc_ = kExpEscape[prob >> 10];
    Mask(s->Symbol);
    prevSuccess_ = 0;
  }
  for (;;) {
    const unsigned numMasked = minContext_->NumStats;
    do {
      ++orderFall_;
      if (!minContext_->Suffix) return;  // the end-of-data marker: escaped below order 0
      minContext_ = Ctx(minContext_->Suffix);
    } while (minContext_->NumStats == numMasked);

    std::uint32_t escFreq;
    See* see = MakeEscFreq(numMasked, escFreq);
    State* s = Stats(minContext_);
    std::uint32_t sum = 0;
    State* found = nullptr;
    std::uint32_t low = 0;
    for (unsigned i = minContext_->NumStats; i != 0; --i, ++s) {
      if (Masked(s->Symbol)) continue;
      if (s->Symbol == symbol) {
        found = s;
        low = sum;
      }
      sum += s->Freq;
      Mask(s->Symbol);
    }
    if (found) {
      rc.Encode(low, found->Freq, sum + escFreq);
      UpdateSee(see);
      foundState_ = found;
      return Update2();
    }
    rc.Encode(sum, escFreq, sum + escFreq);
    see->Summ = static_cast<std::uint16_t>(see->Summ + sum + escFreq);
  }
}

int Model::DecodeSymbol(RangeDecoder& rc) {
  NewMask();
  if (minContext_->NumStats != 1) {
    State* s = Stats(minContext_);
    const unsigned summFreq = minContext_->SummFreq;
    const std::uint32_t count = rc.GetThreshold(summFreq);
    if (count >= summFreq) return -2;
    std::uint32_t hiCnt = s->Freq;
    if (count < hiCnt) {
      rc.Decode(0, s->Freq);
      foundState_ = s;
      const int symbol = s->Symbol;
      Update1First();
      return symbol;
    }
    prevSuccess_ = 0;
    unsigned i = minContext_->NumStats - 1u;
    do {
      if ((hiCnt += (++s)->Freq) > count) {
        rc.Decode(hiCnt - s->Freq, s->Freq);
        foundState_ = s;
        const int symbol = s->Symbol;
        Update1();
        return symbol;
      }
    } while (--i);
    if (hiCnt > summFreq) return -2;
    rc.Decode(hiCnt, summFreq - hiCnt);
    for (State* m = Stats(minContext_); m <= s; ++m) Mask(m->Symbol);
  } else {
    std::uint16_t& prob = BinProb();
    const std::uint32_t count = rc.GetThresholdShift(kTotBits);
    if (count >= kBinScale) return -2;
    State* s = OneState(minContext_);
    if (count < prob) {
      rc.Decode(0, prob);
      prob = static_cast<std::uint16_t>(prob + kInterval - GetMean(prob));
      foundState_ = s;
      const int symbol = s->Symbol;
      UpdateBin();
      return symbol;
    }
    rc.Decode(prob, kBinScale - prob);
    prob = static_cast<std::uint16_t>(prob - GetMean(prob));
    initEsc_ = kExpEscape[prob >> 10];
    Mask(s->Symbol);
    prevSuccess_ = 0;
  }
  State* ps[256];
  for (;;) {
    const unsigned numMasked = minContext_->NumStats;
    do {
      ++orderFall_;
      if (!minContext_->Suffix) return -1;
      minContext_ = Ctx(minContext_->Suffix);
    } while (minContext_->NumStats == numMasked);

    // Every state not excluded, in order, as the encoder sums them.
    unsigned num = 0;
    std::uint32_t hiCnt = 0;
    State* s = Stats(minContext_);
    for (unsigned i = minContext_->NumStats; i != 0; --i, ++s)
      if (!Masked(s->Symbol)) {
        hiCnt += s->Freq;
        ps[num++] = s;
      }
    std::uint32_t freqSum;
    See* see = MakeEscFreq(numMasked, freqSum);
    freqSum += hiCnt;
    const std::uint32_t count = rc.GetThreshold(freqSum);
    if (count >= freqSum) return -2;
    if (count < hiCnt) {
      State** pps = ps;
      for (hiCnt = 0; (hiCnt += (*pps)->Freq) <= count; ++pps) {
      }
      s = *pps;
      rc.Decode(hiCnt - s->Freq, s->Freq);
      UpdateSee(see);
      foundState_ = s;
      const int symbol = s->Symbol;
      Update2();
      return symbol;
    }
    rc.Decode(hiCnt, freqSum - hiCnt);
    see->Summ = static_cast<std::uint16_t>(see->Summ + freqSum);
    for (unsigned k = 0; k < num; ++k) Mask(ps[k]->Symbol);
  }
}

}  // namespace ppm
