#include "dbengine/foundation/ppm_codec.h"

#include <cstddef>
#include <cstdint>

#include "dbengine/foundation/ppm_model.h"
#include "dbengine/foundation/ppm_range_coder.h"
#include "dbengine/foundation/ppm_suballoc.h"

namespace {

constexpr std::uint32_t kVariantG = 'G' - 'A';
constexpr Integer kMaxMemoryMB = 256;
constexpr Integer kPpmHeaderSize = 4;

}  // namespace

// The model lives in this call's own objects: nothing of it survives the call, and the
// heap is released on every way out.
Integer PPMCompress(const void* inBuf, Integer inSize, void* outBuf, Integer outCapacity, Integer memory,
                    Integer maxOrder) {
  if (inSize < 0 || (inSize > 0 && !inBuf) || !outBuf || outCapacity < kPpmHeaderSize) return 0;
  if (memory < 1 || memory > kMaxMemoryMB || maxOrder < ppm::kMinOrder || maxOrder > ppm::kMaxOrder) return 0;
  auto* out = static_cast<std::uint8_t*>(outBuf);
  const std::uint32_t header = static_cast<std::uint32_t>(maxOrder - 1) | (static_cast<std::uint32_t>(memory - 1) << 4) |
                               (kVariantG << 12);
  for (int i = 0; i < kPpmHeaderSize; ++i) out[i] = static_cast<std::uint8_t>(header >> (8 * i));

  ppm::SubAllocator heap;
  if (!heap.Start(static_cast<unsigned>(memory))) return 0;
  ppm::Model model(heap, maxOrder);
  ppm::RangeEncoder rc(out + kPpmHeaderSize, static_cast<std::size_t>(outCapacity - kPpmHeaderSize));
  const auto* in = static_cast<const std::uint8_t*>(inBuf);
  for (Integer i = 0; i < inSize; ++i) {
    model.EncodeSymbol(rc, in[i]);
    if (rc.Failed()) return 0;  // stop as soon as the output overflows
  }
  model.EncodeSymbol(rc, -1);
  rc.Flush();
  if (rc.Failed()) return 0;
  return static_cast<Integer>(kPpmHeaderSize + rc.Size());
}

Integer PPMDecompress(const void* inBuf, Integer inSize, void* outBuf, Integer outCapacity) {
  if (!inBuf || inSize < kPpmHeaderSize || outCapacity < 0 || (outCapacity > 0 && !outBuf)) return 0;
  const auto* in = static_cast<const std::uint8_t*>(inBuf);
  std::uint32_t header = 0;
  for (int i = 0; i < kPpmHeaderSize; ++i) header |= std::uint32_t{in[i]} << (8 * i);
  if (header >> 12 != kVariantG) return 0;
  const int maxOrder = static_cast<int>(header & 15) + 1;
  const unsigned memory = ((header >> 4) & 0xFF) + 1;
  // The header could say order 1, but variant G models orders 2..16 (the modes write only
  // those): such a header comes from no coder of it and fails like another variant's.
  if (maxOrder < ppm::kMinOrder) return 0;

  ppm::SubAllocator heap;
  if (!heap.Start(memory)) return 0;
  ppm::Model model(heap, maxOrder);
  ppm::RangeDecoder rc(in + kPpmHeaderSize, static_cast<std::size_t>(inSize - kPpmHeaderSize));
  auto* out = static_cast<std::uint8_t*>(outBuf);
  Integer produced = 0;
  for (;;) {
    const int symbol = model.DecodeSymbol(rc);
    // A stream of the encoder never needs a byte beyond its end: reading one means the
    // input is truncated or damaged.
    if (rc.Overrun() || symbol == -2) return 0;
    if (symbol == -1) break;
    if (produced == outCapacity) return 0;
    out[produced++] = static_cast<std::uint8_t>(symbol);
  }
  return produced;
}
