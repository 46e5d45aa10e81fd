#include "dbengine/foundation/cipher.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "dbengine/foundation/hash_md4.h"
#include "platform/rtl/clock.h"

namespace {

constexpr Integer kKeyedFlag = 1;
constexpr Integer kPasswordFlag = 0;

// Fills an area so that the stores survive the optimiser even right before a free.
void Fill(std::vector<Byte>& area, Byte value) {
  volatile Byte* p = area.data();
  for (size_t i = 0; i < area.size(); ++i) p[i] = value;
}

// Sixteen bytes at a time as one vector: a block stored in two halves and then loaded
// whole by the cipher would stall the store forwarding at every block.
using Bytes16 = Byte __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void Xor(Byte* target, const Byte* with, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Bytes16 a, b;
    std::memcpy(&a, target + i, 16);
    std::memcpy(&b, with + i, 16);
    a ^= b;
    std::memcpy(target + i, &a, 16);
  }
  for (; i + 8 <= n; i += 8) {
    UInt64 a, b;
    std::memcpy(&a, target + i, 8);
    std::memcpy(&b, with + i, 8);
    a ^= b;
    std::memcpy(target + i, &a, 8);
  }
  for (; i < n; ++i) target[i] ^= with[i];
}

// Blocks decoded at a time in mode 0: enough for a wide parallel decryption, small enough
// for the stack.
constexpr size_t kDecodeRun = 4096;

}  // namespace

TCipher::TCipher(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain)
    : TProtection(std::move(chain)),
      hashClass_(&THash_RipeMD256::Class()),
      sizes_(sizes),
      buffer_(size_t(sizes.BlockSize)),
      vector_(size_t(sizes.BlockSize)),
      feedback_(size_t(sizes.BlockSize)) {
  // Wipe is virtual, but here only this class's part exists, which is what it must clear.
  TCipher::Wipe();
}

TCipher::~TCipher() { TCipher::Wipe(); }

void TCipher::Wipe() {
  flags_ = 0;
  // Three passes, each with its own pair of fill bytes; the vector keeps the last (0xFF).
  constexpr std::array<std::array<Byte, 2>, 3> passes = {{{0x55, 0xAA}, {0xAA, 0x55}, {0xFF, 0x00}}};
  for (const auto& pass : passes) {
    Fill(vector_, pass[0]);
    Fill(feedback_, pass[0]);
    Fill(buffer_, pass[1]);
  }
}

void TCipher::SetStateFlag(Integer index, bool value) {
  const Cardinal bit = Cardinal{1} << index;
  flags_ = value ? flags_ | bit : flags_ & ~bit;
}

void TCipher::SelectHashClass(const THashClass* hashClass) {
  if (hashClass == nullptr) hashClass = &THash_RipeMD256::Class();
  if (hashClass == hashClass_) return;
  hash_.reset();
  hashClass_ = hashClass;
}

THash& TCipher::GetHashObject() {
  if (!hash_) hash_ = hashClass_->Create();
  return *hash_;
}

void TCipher::SetupKey(const void* key, Integer length, const void* iv) {
  length = BeginKeySetup(length);
  BuildKeySchedule(static_cast<const Byte*>(key), length);
  FinishKeySetup(iv);
}

Integer TCipher::BeginKeySetup(Integer length) {
  SetStateFlag(kKeyedFlag, false);
  Wipe();
  return std::clamp(length, 0, sizes_.KeySize);
}

void TCipher::FinishKeySetup(const void* iv) {
  // iv may be the vector itself (the engine passes it so): then the wiped vector stays.
  if (iv != nullptr)
    std::memmove(vector_.data(), iv, vector_.size());
  else
    EncryptBlock(vector_.data());
  feedback_ = vector_;
  SetStateFlag(kKeyedFlag, true);
}

void TCipher::InitKeyFromPassword(const AnsiString& password, const void* iv) {
  THash& hash = GetHashObject();
  hash.Start();
  hash.Update(password.data(), static_cast<Integer>(password.size()));
  hash.Finish();
  const Integer digestSize = hash.GetDigestSize();
  SetupKey(hash.GetDigest(), std::min(digestSize, sizes_.KeySize), iv);
  // Overwrite the digest in the hash object with its own encryption.
  auto* digest = const_cast<Byte*>(hash.GetDigest());
  EncryptBuffer(digest, digest, digestSize);
  ResetChaining();
  SetStateFlag(kPasswordFlag, true);
}

void TCipher::ResetChaining() {
  if (feedback_ == vector_) return;
  buffer_ = feedback_;
  feedback_ = vector_;
}

void TCipher::CheckKeyed() const {
  if (!GetStateFlag(kKeyedFlag))
    throw ECipherException(3, AnsiString(ClassName()) + " is not initialized call Init() or InitKey() before.");
}

void TCipher::EncryptBuffer(const void* source, void* dest, Integer size) {
  CheckKeyed();
  if (size > 0) Code(static_cast<const Byte*>(source), static_cast<Byte*>(dest), size_t(size), true);
}

void TCipher::DecryptBuffer(const void* source, void* dest, Integer size) {
  CheckKeyed();
  if (size > 0) Code(static_cast<const Byte*>(source), static_cast<Byte*>(dest), size_t(size), false);
}

void TCipher::EncryptBlocks(const Byte* in, Byte* out, size_t count) {
  const size_t b = size_t(sizes_.BlockSize);
  if (in != out) std::memcpy(out, in, count * b);
  for (size_t i = 0; i < count; ++i) EncryptBlock(out + i * b);
}

void TCipher::EncryptBlockXorInput(const Byte* in, const Byte* with, Byte* out) {
  const size_t b = size_t(sizes_.BlockSize);
  if (in != out) std::memcpy(out, in, b);
  Xor(out, with, b);
  EncryptBlock(out);
}

void TCipher::DecryptBlocks(const Byte* in, const Byte* with, Byte* out, size_t count) {
  const size_t b = size_t(sizes_.BlockSize);
  if (in != out) std::memcpy(out, in, count * b);
  for (size_t i = 0; i < count; ++i) {
    DecryptBlock(out + i * b);
    if (with != nullptr) Xor(out + i * b, with + i * b, b);
  }
}

void TCipher::Tail(Byte* data, size_t size) {
  std::memcpy(buffer_.data(), feedback_.data(), buffer_.size());
  EncryptBlock(buffer_.data());
  Xor(data, buffer_.data(), size);
  Xor(feedback_.data(), buffer_.data(), feedback_.size());
}

namespace {

// Gathers the feedback before each of n cipher blocks into feedbacks and leaves f at the
// feedback after them. B, the block size, is a constant so the copies compile to moves.
template <size_t B>
void GatherFeedbacks(Byte* f, const Byte* data, Byte* feedbacks, size_t n) {
  // The running feedback stays in registers, as B / 8 words.
  constexpr size_t W = B / 8;
  UInt64 w[W];
  std::memcpy(w, f, B);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(feedbacks + i * B, w, B);
    for (size_t k = 0; k < W; ++k) {
      UInt64 c;
      std::memcpy(&c, data + i * B + 8 * k, 8);
      w[k] ^= c;
    }
  }
  std::memcpy(f, w, B);
}

void GatherFeedbacks(Byte* f, const Byte* data, Byte* feedbacks, size_t n, size_t b) {
  switch (b) {
    case 8: return GatherFeedbacks<8>(f, data, feedbacks, n);
    case 16: return GatherFeedbacks<16>(f, data, feedbacks, n);
    case 24: return GatherFeedbacks<24>(f, data, feedbacks, n);
    default:
      for (size_t i = 0; i < n; ++i) {
        std::memcpy(feedbacks + i * b, f, b);
        Xor(f, data + i * b, b);
      }
  }
}

}  // namespace

void TCipher::EncodeMode0(Byte* data, size_t blocks) {
  const size_t b = feedback_.size();
  for (size_t i = 0; i < blocks; ++i, data += b) {
    EncryptBlockXorInput(data, feedback_.data(), data);
    Xor(feedback_.data(), data, b);
  }
}

void TCipher::DecodeMode0(Byte* data, size_t blocks) {
  // Every plain block is D(C) xor the feedback before it, and the feedbacks depend only on
  // the cipher blocks: gather them first, then decrypt a whole run at once.
  const size_t b = feedback_.size();
  std::array<Byte, kDecodeRun> feedbacks;
  const size_t perRun = std::max<size_t>(1, kDecodeRun / b);
  std::vector<Byte> wide;  // for a block wider than a run, which no class has
  Byte* gathered = b <= kDecodeRun ? feedbacks.data() : (wide.resize(b), wide.data());
  while (blocks > 0) {
    const size_t n = std::min(blocks, perRun);
    GatherFeedbacks(feedback_.data(), data, gathered, n, b);
    DecryptBlocks(data, gathered, data, n);
    data += n * b;
    blocks -= n;
  }
}

void TCipher::ByteFeedback(const Byte* in, Byte* out, size_t size, bool encrypt, bool output) {
  // Modes 2 (cipher feedback) and 3 (output feedback), eight bits at a time: the first byte
  // of E(F) codes one byte, and F shifts left by a byte taking the cipher byte (mode 2) or
  // the key byte (mode 3).
  const size_t b = feedback_.size();
  for (size_t i = 0; i < size; ++i) {
    std::memcpy(buffer_.data(), feedback_.data(), b);
    EncryptBlock(buffer_.data());
    const Byte key = buffer_[0];
    const Byte coded = in[i] ^ key;
    const Byte shiftIn = mode_ == 3 ? key : encrypt ? coded : in[i];
    std::memmove(feedback_.data(), feedback_.data() + 1, b - 1);
    feedback_[b - 1] = shiftIn;
    if (output) out[i] = coded;
  }
}

void TCipher::Code(const Byte* source, Byte* dest, size_t size, bool encrypt) {
  const size_t b = feedback_.size();
  const size_t blocks = size / b;
  const size_t tail = size % b;
  if (mode_ >= 5 && mode_ <= 7) {
    // Checksums: the feedback follows the data, which stays where it is.
    if (mode_ == 6) return ByteFeedback(source, nullptr, size, true, false);
    std::vector<Byte> block(b);
    for (size_t i = 0; i < blocks; ++i) {
      std::memcpy(block.data(), source + i * b, b);
      if (mode_ == 5) {
        Xor(feedback_.data(), block.data(), b);
        EncryptBlock(feedback_.data());
      } else {
        EncodeMode0(block.data(), 1);
      }
    }
    // A tail enters the sum itself: xored into the feedback, which is then encrypted.
    if (tail > 0) {
      Xor(feedback_.data(), source + blocks * b, tail);
      EncryptBlock(feedback_.data());
    }
    return;
  }
  if (source != dest) std::memmove(dest, source, size);
  switch (mode_) {
    case 1:
      for (size_t i = 0; i < blocks; ++i) {
        Byte* p = dest + i * b;
        if (encrypt) {
          Xor(p, feedback_.data(), b);
          EncryptBlock(p);
          std::memcpy(feedback_.data(), p, b);
        } else {
          std::memcpy(buffer_.data(), p, b);
          DecryptBlock(p);
          Xor(p, feedback_.data(), b);
          std::memcpy(feedback_.data(), buffer_.data(), b);
        }
      }
      break;
    case 2:
    case 3: return ByteFeedback(dest, dest, size, encrypt, true);
    case 4:
      if (encrypt)
        EncryptBlocks(dest, dest, blocks);
      else
        DecryptBlocks(dest, nullptr, dest, blocks);
      break;
    default:
      if (encrypt)
        EncodeMode0(dest, blocks);
      else
        DecodeMode0(dest, blocks);
      break;
  }
  if (tail > 0) Tail(dest + blocks * b, tail);
}

void TCipher::RandomFeedback() {
  const SystemTime t = CurrentClock().LocalTime();
  Cardinal state = (((Cardinal{t.Hour} * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Milliseconds) ^
                   static_cast<Cardinal>(CurrentClock().PerformanceCounter());
  for (Byte& byte : feedback_) {
    state = (state ^ byte) * 134775813u + 1;
    byte = static_cast<Byte>(state >> 24);
  }
}

void TCipher::BeginProcess(TPAction action) {
  // A run of a cipher without a key is refused whatever the action, also one outside the
  // action set that would pass the data through unchanged.
  CheckKeyed();
  if (HasAction(action)) {
    if (action == paWipe)
      RandomFeedback();
    else if (action != paCalc)
      ResetChaining();
  }
  TProtection::BeginProcess(action);
}

void TCipher::EndProcess(TPAction action) {
  TProtection::EndProcess(action);
  if (HasAction(action)) {
    if (action == paWipe)
      RandomFeedback();
    else if (action != paCalc)
      ResetChaining();
  }
}

void TCipher::ProcessBlock(void* data, Integer size, TPAction action) {
  if (action != paDecode) TProtection::ProcessBlock(data, size, action);
  if (HasAction(action)) {
    if (action == paDecode)
      DecryptBuffer(data, data, size);
    else
      EncryptBuffer(data, data, size);
  }
  if (action == paDecode) TProtection::ProcessBlock(data, size, action);
}
