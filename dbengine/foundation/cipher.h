// TCipher: a block cipher as a protection object, with the key set-up from a password
// through a hash, and the chaining of blocks over buffers of any length.
//
// Chaining mode 0, the one every stored page is coded in (E encrypts one block, F is the
// feedback, b the block size):
//   each whole block:        C = E(P xor F), then F = F xor C
//   a tail of m < b bytes:   K = E(F); out = in xor K[0..m); F = F xor K
// Decoding runs P = D(C) xor F, F = F xor C, and the same tail rule (E, not D). The output
// is as long as the input. The other modes: 1 chains each block to the previous ciphertext
// block (F = C), 2 and 3 are 8-bit cipher and output feedback, 4 codes each block alone,
// and 5, 6, 7 only update the feedback the way modes 1, 2 and 0 encode, as checksums,
// writing nothing. Modes 1 and 4 end in the tail rule of mode 0; in modes 5 and 7 a tail
// is xored into the feedback, which is then encrypted.
//
// The initial chaining value is what Wipe leaves in the vector: every byte 0xFF, whatever
// the cipher, the key or the password, so any object keyed alike decodes what another coded.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/hash.h"
#include "dbengine/foundation/protection.h"

class ECipherException : public Exception {
 public:
  ECipherException(Integer errorCode, AnsiString message) : Exception(std::move(message)), ErrorCode(errorCode) {}
  Integer ErrorCode;
};

struct TCipherSizes {
  Integer BlockSize;  // bytes per block
  Integer KeySize;    // the longest key the class uses, bytes
  Integer UserSize;   // the size of the class's key schedule, bytes
};

class TCipher : public TProtection {
 public:
  ~TCipher() override;

  void BeginProcess(TPAction action) override;
  void EndProcess(TPAction action) override;
  void ProcessBlock(void* data, Integer size, TPAction action) override;

  // Keys the cipher from password: the hash class's digest of the password's bytes, cut to
  // the key size, becomes the key; the digest is then encrypted in place (so it does not
  // stay readable in the hash object) and the chaining reset. iv as in SetupKey.
  void InitKeyFromPassword(const AnsiString& password, const void* iv);
  // Keys the cipher with raw key bytes (a negative length counts as 0, a longer key is cut
  // to the key size). iv, when given, is copied into the vector (BlockSize bytes); without
  // it the vector is encrypted once in place. Starts from a wiped state.
  virtual void SetupKey(const void* key, Integer length, const void* iv);

  // Codes size bytes of source into dest (the same buffer or not overlapping) in the
  // current mode, continuing the chaining of the previous call. Raises ECipherException 3
  // when no key is set up.
  void EncryptBuffer(const void* source, void* dest, Integer size);
  void DecryptBuffer(const void* source, void* dest, Integer size);
  // One block in place, no chaining. REQUIRES: a key set up.
  virtual void EncryptBlock(void* /*block*/) {}
  virtual void DecryptBlock(void* /*block*/) {}

  // Returns the feedback to the vector (the state right after the key set-up).
  virtual void ResetChaining();
  // Clears the state flags and overwrites vector, feedback, scratch buffer and key schedule.
  virtual void Wipe();

  // The hash class of the key set-up; nullptr selects THash_RipeMD256. A change of class
  // releases the hash object.
  void SelectHashClass(const THashClass* hashClass);
  const THashClass& GetHashClass() const { return *hashClass_; }
  // The hash object, created of the hash class when there is none.
  THash& GetHashObject();

  Byte GetMode() const { return mode_; }
  void SetMode(Byte value) { mode_ = value; }
  Integer GetBlockSize() const { return sizes_.BlockSize; }
  Integer GetKeySize() const { return sizes_.KeySize; }
  Integer GetUserSize() const { return sizes_.UserSize; }
  const Byte* GetVector() const { return vector_.data(); }
  const Byte* GetFeedback() const { return feedback_.data(); }
  // Bit 1: a key is set up; bit 0: the last key came from a password.
  bool GetStateFlag(Integer index) const { return (flags_ >> index) & 1; }
  virtual void SetStateFlag(Integer index, bool value);
  virtual const char* ClassName() const = 0;

 protected:
  TCipher(const TCipherSizes& sizes, std::shared_ptr<TProtection> chain);
  // The frame of every key set-up: BeginKeySetup clears the keyed flag, wipes and bounds the
  // key length; FinishKeySetup takes iv into the vector (or encrypts the vector in place
  // without one), starts the feedback from it and sets the keyed flag.
  Integer BeginKeySetup(Integer length);
  virtual void FinishKeySetup(const void* iv);
  // Builds the key schedule from length (0..KeySize) key bytes.
  virtual void BuildKeySchedule(const Byte* key, Integer length) = 0;
  // count whole blocks from in to out (the same buffer or not overlapping) with no
  // chaining; decrypted blocks are xored with the blocks of with when it is given. The
  // classes with a faster many-block path override these.
  virtual void EncryptBlocks(const Byte* in, Byte* out, size_t count);
  virtual void DecryptBlocks(const Byte* in, const Byte* with, Byte* out, size_t count);
  // out = E(in xor with), one block; in may be out.
  virtual void EncryptBlockXorInput(const Byte* in, const Byte* with, Byte* out);
  // Mode 0 over whole blocks of data in place, continuing from the running feedback (see
  // above). The classes with a faster chained path override these.
  virtual void EncodeMode0(Byte* data, size_t blocks);
  virtual void DecodeMode0(Byte* data, size_t blocks);
  // The running chaining value, BlockSize bytes.
  Byte* Feedback() { return feedback_.data(); }

 private:
  void CheckKeyed() const;
  void Code(const Byte* source, Byte* dest, size_t size, bool encrypt);
  void Tail(Byte* data, size_t size);
  void ByteFeedback(const Byte* in, Byte* out, size_t size, bool encrypt, bool output);
  void RandomFeedback();

  Byte mode_ = 0;                              // chaining mode 0..7
  std::shared_ptr<THash> hash_;                // the key set-up's hash object, made on demand
  const THashClass* hashClass_;                // the key set-up's hash class
  TCipherSizes sizes_;                         // of the class
  std::vector<Byte> buffer_;                   // scratch block
  std::vector<Byte> vector_;                   // the initial chaining value
  std::vector<Byte> feedback_;                 // the running chaining value
  Cardinal flags_ = 0;                         // state flags, see GetStateFlag
};

// A new cipher of class C keyed from password with the default hash class; an empty
// password leaves it without a key.
template <class C>
std::shared_ptr<C> CreateCipher(const AnsiString& password = "", std::shared_ptr<TProtection> chain = nullptr) {
  auto cipher = std::make_shared<C>(std::move(chain));
  if (!password.empty()) cipher->InitKeyFromPassword(password, nullptr);
  return cipher;
}
