// THash: a message digest as a protection object. Used directly it digests data between
// Start and Finish; used through the protection protocol it codes by action: paCalc adds the
// data to the digest, paScramble and paWipe replace each digest-sized chunk by the chunk's
// own digest, paEncode and paDecode xor each chunk with the digest of the previous one
// (starting from the current digest), which the same run undoes.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/protection.h"

class THash;

// A hash class: what the cipher's key set-up needs to know of it without an object.
struct THashClass {
  const char* Name;                         // "THash_RipeMD256"
  Integer DigestSize;                       // bytes
  std::shared_ptr<THash> (*Create)();       // a new object of the class
};

class THash : public TProtection {
 public:
  void BeginProcess(TPAction action) override;
  void EndProcess(TPAction action) override;
  void ProcessBlock(void* data, Integer size, TPAction action) override;

  // Begins a new digest.
  virtual void Start() {}
  // Adds size bytes of data.
  virtual void Update(const void* /*data*/, Integer /*size*/) {}
  // Completes the digest; GetDigest then holds it until the next Start.
  virtual void Finish() {}
  // GetDigestSize() bytes.
  virtual const Byte* GetDigest() const { return nullptr; }
  virtual Integer GetDigestSize() const { return 0; }
  virtual const THashClass& GetClass() const = 0;

 private:
  std::vector<Byte> chainDigest_;  // paEncode/paDecode: the digest the next chunk is xored with
};
