// The engine's streams: TABSStream (block copies with progress), TABSMemoryStream (a buffer
// of the engine memory manager), TABSFileStream (a temporary file deleted with its handle),
// TABSTemporaryStream (memory first, a temporary file past 1 MB), and the checked read,
// write and position routines whose failures carry the caller's error code.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/stream.h"

class TABSStream : public TStream {
 public:
  // Chunk size of the block copies; 0 makes them fail (10418 / 10419).
  Integer BlockSize = 102400;
  // Called by the block copies with the share done so far, 0 to 100 (not rounded).
  std::function<void(TObject* sender, Double percent)> OnProgress;
  // False when created; the access layer's BLOB streams set it when written.
  bool Modified = false;

  // Copies the whole of this stream to dest at dest's current position; both positions are
  // restored afterwards. Short reads raise 10146, short writes 10147 (positions then stay).
  void SaveToStream(TStream& dest);
  // Replaces this stream's contents with count bytes of source from startPosition; both
  // positions are restored afterwards. Short reads raise 10148, short writes 10149.
  void LoadFromStream(TStream& source, Int64 startPosition, Int64 count);
  // The whole of source.
  void LoadFromStream(TStream& source);

 protected:
  void DoProgress(Double percent);
};

// A growable buffer from the engine memory manager; holds less than 2 GB. Positions below 0
// read and write nothing; a write that would take the size past 2^31 - 1 writes nothing.
class TABSMemoryStream : public TABSStream {
 public:
  // Takes over buffer (a block of MemoryManager; size = capacity = its recorded size), or,
  // without one, allocates capacity bytes when capacity > 0 (size 0).
  explicit TABSMemoryStream(void* buffer = nullptr, Integer capacity = 0);
  ~TABSMemoryStream() override;

  Integer Read(void* buffer, Integer count) override;
  // Writing beyond the end grows the stream; the gap is undefined.
  Integer Write(const void* buffer, Integer count) override;
  // The position is not clamped: reading past the end yields 0 bytes.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return size_; }
  // newSize <= 0 releases the buffer. Growth reallocates to twice the size; shrinking keeps
  // the buffer. A size above 2^31 - 1 raises EStreamError.
  void SetSize(Int64 newSize) override;

  void* GetMemory() { return buffer_; }
  Integer GetCapacity() const { return capacity_; }

 private:
  void* buffer_ = nullptr;  // block of MemoryManager, or nullptr
  Integer size_ = 0;        // bytes of data
  Integer capacity_ = 0;    // data bytes of buffer_
  Int64 position_ = 0;      // may lie beyond size_ or below 0 after a seek
};

// A file created anew for reading and writing, private to this stream and removed from the
// file system at once, so that it disappears with the handle (also after a crash).
class TABSFileStream : public TABSStream {
 public:
  // Creates (replaces) fileName; failure raises 10104 "Cannot create file. FileName = %s".
  explicit TABSFileStream(const AnsiString& fileName);
  ~TABSFileStream() override;

  // Read and write failures count as 0 bytes. Short writes that continue one another are
  // gathered and reach the file together (before any read, resize or write elsewhere): a
  // failure to write them then shows as the failure of that later call.
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  // A position below 0 is refused (-1, the position stays); beyond the end is allowed.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return size_; }
  // Sets the end of file; the position stays, or moves to newSize if it lay beyond.
  // A system failure raises EOSError.
  void SetSize(Int64 newSize) override;

  const AnsiString& GetFileName() const { return fileName_; }

 private:
  // The file is ours alone (unlinked at once), so its position and size are kept here and
  // reads and writes go to explicit offsets, short appends gathered: a stream that appends a
  // small value per row (a result table's BLOB values) then costs a system call per many
  // rows, not four or five per row.
  int handle_ = -1;      // file descriptor
  AnsiString fileName_;  // the name it was created under
  Int64 position_ = 0;   // where the next read or write goes
  Int64 size_ = 0;       // the file's length, gathered bytes included
  std::vector<Byte> pending_;  // gathered writes, not yet in the file
  Int64 pendingAt_ = 0;        // where pending_ belongs in the file
  Int64 reserved_ = 0;         // the file's length on disk: room a gathered write cannot miss

  bool Reserve(Int64 end);

  // Writes pending_ to the file; false when not all of it could be written (size_ then
  // ends after the bytes that were).
  bool Flush();
};

// Memory first; the write that would take it past SpillThreshold bytes moves it, contents and
// position kept, to a TABSFileStream on a fresh temporary file, for good. With memoryOnly it
// never moves.
class TABSTemporaryStream : public TABSStream {
 public:
  explicit TABSTemporaryStream(bool memoryOnly);
  ~TABSTemporaryStream() override;

  Integer Read(void* buffer, Integer count) override;
  // A failure while moving to the file reaches the caller; the memory stream then stays.
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override;
  void SetSize(Int64 newSize) override;

  bool GetMemoryOnly() const { return memoryOnly_; }
  bool IsInMemory() const { return memory_ != nullptr; }
  // The temporary file's name; empty while in memory.
  const AnsiString& GetFileName() const { return fileName_; }

  Integer SpillThreshold = 1048576;

 private:
  TABSStream& Current();

  bool memoryOnly_;                          // fixed at creation
  std::unique_ptr<TABSMemoryStream> memory_;  // current until the move
  std::unique_ptr<TABSFileStream> file_;      // current after the move
  AnsiString fileName_;                      // the temporary file's name after the move
};

// Writes count bytes at the current position; a short write raises errorCode with
// "Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d".
void WriteBufferChecked(const void* buffer, Integer count, TStream& stream, Integer errorCode);
// Reads count bytes from the current position; a short read raises errorCode with
// "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d".
void ReadBufferChecked(void* buffer, Integer count, TStream& stream, Integer errorCode);
// Sets the position; if the stream does not land there, raises errorCode with
// "Cannot set stream position to %d. Position = %d, Size = %d".
void SetPositionChecked(TStream& stream, Integer errorCode, Int64 position);

// A new, unique, empty file in the temporary folder ($TMPDIR or /tmp) named "ABS" + 6
// characters + ".tmp". Raises EOSError when it cannot be created.
AnsiString CreateTempFileName();
