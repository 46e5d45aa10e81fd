// TProtection: the base of the cipher and hash classes. A protection object codes data by
// action, either in one buffer or streamed through ProcessBlock between BeginProcess and
// EndProcess, and may hand the data on to a chained protection object. Streams, files and
// strings are coded on top of that protocol. Protection objects are shared by counted
// reference (std::shared_ptr): a chain holds its chained object, a cipher its hash object.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

class TStream;

// The coding actions; a cipher decrypts on paDecode and encrypts on every other action.
enum TPAction : Byte {
  paEncode = 0,
  paDecode = 1,
  paScramble = 2,  // like paEncode; a hash replaces each digest-sized chunk by its digest
  paCalc = 3,      // a cipher keeps its chaining across runs; a hash adds the data
  paWipe = 4,      // a cipher starts from random feedback; a hash digests like paScramble
};
using TPActions = Byte;  // bit (1 << action) per action
inline constexpr TPActions paAll = 0x1F;

class EProtection : public Exception {
 public:
  using Exception::Exception;
};

// Progress of stream coding: called before the first chunk, after each chunk and, at the
// end, with (0, 0). Empty by default; one process-wide callback.
using TProtectionProgress = std::function<void(Int64 position, Int64 size)>;
void SetProtectionProgress(TProtectionProgress progress);

class TProtection {
 public:
  explicit TProtection(std::shared_ptr<TProtection> chain = nullptr);
  virtual ~TProtection() = default;
  TProtection(const TProtection&) = delete;
  TProtection& operator=(const TProtection&) = delete;

  // Starts a run; the chained object starts after this one.
  virtual void BeginProcess(TPAction action);
  // Ends a run; the chained object ends before this one.
  virtual void EndProcess(TPAction action);
  // Codes size bytes in place. The chained object sees the data after this object's step
  // when decoding and before it otherwise, so a chain decodes in the reverse order.
  virtual void ProcessBlock(void* data, Integer size, TPAction action);

  // Codes maxSize bytes of source from its current position (a negative maxSize: the whole
  // source from its start) in chunks of 4096 bytes, writing them to destination, or back
  // into source when destination is null.
  virtual void ProcessStream(TStream& source, TStream* destination, TPAction action, Int64 maxSize = -1);
  // Codes a file in place when destFile is empty or names sourceFile (any letter case),
  // otherwise into a new destFile.
  virtual void ProcessFile(const AnsiString& sourceFile, const AnsiString& destFile, TPAction action);
  // Codes text: on paDecode the text is read in the string format formatId first and the
  // decoded bytes come back as they are; on other actions the coded bytes come back in
  // formatId. Raises EStringFormat for an unknown id or text not valid in the format.
  virtual AnsiString ProcessString(const AnsiString& text, TPAction action, Integer formatId);
  // BeginProcess, ProcessBlock, EndProcess over one buffer; returns size.
  virtual Integer ProcessBuffer(void* buffer, Integer size, TPAction action);

  const std::shared_ptr<TProtection>& GetChainedProtection() const { return chain_; }
  // Raises EProtection when value's chain leads back to this object; the old chain stays.
  void SetChainedProtection(std::shared_ptr<TProtection> value);
  TPActions GetActions() const { return actions_; }
  void SetActions(TPActions value) { actions_ = value & paAll; }

 protected:
  bool HasAction(TPAction action) const { return (actions_ >> action) & 1; }

 private:
  std::shared_ptr<TProtection> chain_;  // the chained protection object, or none
  TPActions actions_ = paAll;           // the actions this object codes on
};
