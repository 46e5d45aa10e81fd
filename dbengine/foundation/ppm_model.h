// The PPM model: prediction by partial matching up to a maximum order, with binary
// contexts, secondary escape estimation, information inheritance for new contexts and a
// restart from scratch when the heap is used up. Encoder and decoder drive the same model
// with the same symbols, so both sides hold the same statistics at every step.
//
// Records in the heap (offsets, see ppm_suballoc.h):
//   state   (6 bytes):  symbol, frequency, successor offset (low and high 16-bit halves);
//                       the successor is a context, an empty context standing for contexts
//                       not built yet, or 0
//   context (12 bytes): number of states (u16), sum of frequencies and escape (u16),
//                       offset of the state array (u32), offset of the suffix (u32, 0 for the
//                       order-0 context); a context with one state keeps it in place of the
//                       sum and the array offset (bytes 2..7), and the record changes
//                       between the two views by byte copies only, so that no compiler
//                       assumption about distinct types can reorder the change
//   empty context:      number of states 0; bytes 2..7 record, once the next byte is coded,
//                       that byte and the successor given to it (the following position),
//                       so that the contexts it stands for can be built from it when coding
//                       reaches them
//
// The model starts, and starts again, as if the input were preceded by zero bytes: besides
// the order-0 context with every byte value, one context of zeros per order 1 .. maximum-1,
// each holding only 0 and each the successor of 0 one order below, up to an empty context
// at the maximum order; the first byte is coded in the context of zeros just below it.
// A restart is thus more than an order-0 model with all 256 symbols: variant G, whose coded
// bytes stored data must match, builds the chain of zero contexts above that root too
// (checked by the restart vectors in tests/data/ppmd-g).
#pragma once

#include <cstdint>

#include "dbengine/foundation/ppm_range_coder.h"
#include "dbengine/foundation/ppm_suballoc.h"

namespace ppm {

inline constexpr int kMinOrder = 2;
inline constexpr int kMaxOrder = 16;

class Model {
 public:
  // REQUIRES: heap started; kMinOrder <= maxOrder <= kMaxOrder.
  Model(SubAllocator& heap, int maxOrder);
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Codes one byte (0..255), or the end-of-data marker (-1).
  void EncodeSymbol(RangeEncoder& rc, int symbol);
  // Decodes one byte (0..255); -1 for the end-of-data marker, -2 for input that the encoder
  // cannot have produced.
  int DecodeSymbol(RangeDecoder& rc);
  // How often the model started again from scratch because its heap was used up.
  int Restarts() const { return restarts_; }

 private:
  struct State {
    std::uint8_t Symbol;
    std::uint8_t Freq;
    std::uint16_t SuccessorLow;
    std::uint16_t SuccessorHigh;
  };
  struct Context {
    std::uint16_t NumStats;
    std::uint16_t SummFreq;
    std::uint32_t Stats;
    std::uint32_t Suffix;
  };
  // An adaptive escape estimate: Summ >> Shift is the escape frequency it predicts.
  struct See {
    std::uint16_t Summ;
    std::uint8_t Shift;
    std::uint8_t Count;
  };
  static_assert(sizeof(State) == 6 && sizeof(Context) == kUnitSize);

  static std::uint32_t Successor(const State* s) { return s->SuccessorLow | (std::uint32_t{s->SuccessorHigh} << 16); }
  static void SetSuccessor(State* s, std::uint32_t v) {
    s->SuccessorLow = static_cast<std::uint16_t>(v);
    s->SuccessorHigh = static_cast<std::uint16_t>(v >> 16);
  }
  Context* Ctx(std::uint32_t offset) const { return heap_.Ptr<Context>(offset); }
  State* Stats(const Context* c) const { return heap_.Ptr<State>(c->Stats); }
  static State* OneState(Context* c) { return reinterpret_cast<State*>(&c->SummFreq); }
  std::uint32_t Ref(const void* p) const { return heap_.Offset(p); }

  void Restart();
  Context* CreateSuccessors(bool skip, std::uint32_t upBranch);
  Context* NewEmptyContext();
  State* FindState(Context* c, unsigned symbol);
  void UpdateModel();
  void Rescale();
  void NextContext();
  void Update1();
  void Update1First();
  void Update2();
  void UpdateBin();
  std::uint16_t& BinProb();
  See* MakeEscFreq(unsigned numMasked, std::uint32_t& escFreq);
  static void UpdateSee(See* see);

  void NewMask() {
    if (++escCount_ == 0) {
      for (auto& m : charMask_) m = 0;
      escCount_ = 1;
    }
  }
  bool Masked(unsigned symbol) const { return charMask_[symbol] == escCount_; }
  void Mask(unsigned symbol) { charMask_[symbol] = escCount_; }

  SubAllocator& heap_;
  const int maxOrder_;
  Context* minContext_ = nullptr;  // the context coding the current symbol
  Context* medContext_ = nullptr;  // the longest built context of the current position
  Context* pending_ = nullptr;     // the empty context above it, none at the maximum order
  State* foundState_ = nullptr;    // the state of the last coded symbol
  int orderFall_ = 0;              // how far the current context lies below the maximum order
  unsigned initEsc_ = 0;           // escape estimate for contexts leaving the binary kind
  unsigned prevSuccess_ = 0;       // 1 when the last symbol was the most probable one
  std::uint32_t escCount_ = 0;     // generation of charMask_ for the current symbol
  std::uint32_t charMask_[256]{};  // symbols excluded by the contexts escaped from
  See see_[43][8]{};
  See dummySee_{};                 // for the order-0 context with all 256 symbols
  std::uint16_t binSumm_[128][16]{};
  int restarts_ = -1;              // Restart calls after the first
};

}  // namespace ppm
