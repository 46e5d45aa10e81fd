#include "platform/classes/stream.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

Integer TStream::Seek(Integer offset, Word origin) {
  const Int64 pos = Seek(Int64{offset}, static_cast<TSeekOrigin>(origin));
  if (pos > std::numeric_limits<Integer>::max()) throw ERangeError(rtlmsg::SRangeError);
  return static_cast<Integer>(pos);
}

void TStream::ReadBuffer(void* buffer, Integer count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(rtlmsg::SReadError);
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(rtlmsg::SWriteError);
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  constexpr Int64 kChunk = 61440;
  std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kChunk)));
  Int64 done = 0;
  while (done < count) {
    const auto n = static_cast<Integer>(std::min(count - done, kChunk));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    done += n;
  }
  return done;
}

Int64 TStream::GetSize() {
  const Int64 pos = Seek(Int64{0}, soCurrent);
  const Int64 size = Seek(Int64{0}, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}
