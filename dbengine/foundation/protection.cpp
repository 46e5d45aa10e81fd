#include "dbengine/foundation/protection.h"

#include <array>

#include "dbengine/foundation/string_format.h"
#include "platform/classes/file_stream.h"
#include "platform/classes/stream.h"
#include "platform/rtl/filehandle.h"
#include "platform/rtl/strings.h"

namespace {

TProtectionProgress& Progress() {
  static TProtectionProgress progress;
  return progress;
}

void Report(Int64 position, Int64 size) {
  if (Progress()) Progress()(position, size);
}

constexpr Integer kStreamChunk = 4096;

}  // namespace

void SetProtectionProgress(TProtectionProgress progress) { Progress() = std::move(progress); }

TProtection::TProtection(std::shared_ptr<TProtection> chain) : chain_(std::move(chain)) {}

void TProtection::BeginProcess(TPAction action) {
  if (chain_) chain_->BeginProcess(action);
}

void TProtection::EndProcess(TPAction action) {
  if (chain_) chain_->EndProcess(action);
}

void TProtection::ProcessBlock(void* data, Integer size, TPAction action) {
  if (chain_) chain_->ProcessBlock(data, size, action);
}

void TProtection::SetChainedProtection(std::shared_ptr<TProtection> value) {
  for (const TProtection* p = value.get(); p != nullptr; p = p->chain_.get())
    if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
  chain_ = std::move(value);
}

Integer TProtection::ProcessBuffer(void* buffer, Integer size, TPAction action) {
  BeginProcess(action);
  ProcessBlock(buffer, size, action);
  EndProcess(action);
  return size;
}

void TProtection::ProcessStream(TStream& source, TStream* destination, TPAction action, Int64 maxSize) {
  if (maxSize < 0) {
    source.SetPosition(0);
    maxSize = source.GetSize();
  }
  const Int64 total = maxSize;
  std::array<Byte, kStreamChunk> chunk;
  BeginProcess(action);
  Report(0, total);
  Int64 done = 0;
  while (maxSize > 0) {
    const Integer want = static_cast<Integer>(std::min<Int64>(maxSize, kStreamChunk));
    const Integer got = source.Read(chunk.data(), want);
    if (got <= 0) break;
    ProcessBlock(chunk.data(), got, action);
    if (destination != nullptr) {
      destination->WriteBuffer(chunk.data(), got);
    } else {
      source.Seek(-Int64{got}, soCurrent);
      source.WriteBuffer(chunk.data(), got);
    }
    maxSize -= got;
    done += got;
    Report(done, total);
  }
  EndProcess(action);
  Report(0, 0);
}

void TProtection::ProcessFile(const AnsiString& sourceFile, const AnsiString& destFile, TPAction action) {
  if (destFile.empty() || SameText(sourceFile, destFile)) {
    TFileStream file(sourceFile, fmOpenReadWrite);
    ProcessStream(file, nullptr, action);
    return;
  }
  TFileStream source(sourceFile, fmOpenRead);
  TFileStream dest(destFile, fmCreate);
  ProcessStream(source, &dest, action);
  dest.SetSize(dest.GetPosition());
}

AnsiString TProtection::ProcessString(const AnsiString& text, TPAction action, Integer formatId) {
  const TStringFormat& format = StringFormatById(formatId);
  AnsiString data = action == paDecode ? format.StrTo(text) : text;
  ProcessBuffer(data.data(), static_cast<Integer>(data.size()), action);
  return action == paDecode ? data : format.ToStr(data);
}
