// File faults for durability tests: a process that dies at an exact file call, and a disk
// that fills up. Both are hooks of the storage engine's file calls (file_faults.h).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbengine/storage/file_faults.h"

// Exit status of a process that a TKillAtCall stopped.
inline constexpr int kKilledStatus = 86;

// Stops the process at its call number `at` (from 1) as a kill would: at once, no
// destructor runs and nothing more is written. With tear, a write met there writes half
// its bytes first and the process dies at the next call or at Finish.
class TKillAtCall final : public TABSFileFaults {
 public:
  explicit TKillAtCall(Integer at, bool tear = false) : at_(at), tear_(tear) {}
  bool Allow(TABSFileCall& call) override {
    if (dying_ || ++calls_ < at_) {
      if (dying_) _exit(kKilledStatus);
      return true;
    }
    if (call.Operation == TABSFileOperation::Write && tear_ && call.Count > 1) {
      call.Count /= 2;
      dying_ = true;
      return true;
    }
    _exit(kKilledStatus);
  }
  // Dies now when a torn write is waiting for its kill.
  void Finish() const {
    if (dying_) _exit(kKilledStatus);
  }
  Integer Calls() const { return calls_; }

 private:
  Integer at_;
  bool tear_;
  Integer calls_ = 0;
  bool dying_ = false;
};

// A disk with Free bytes left, in 4 KB blocks, as a real one behaves: a write takes blocks
// only where its file has none yet (past its end or in a hole left by growing it with a
// size change), a size change that shrinks a file and a removal give blocks back, and
// rewriting bytes the file holds costs nothing. A write that does not fit writes what fits
// and fails with a full disk. Files met for the first time count with the blocks they hold.
class TFullDisk final : public TABSFileFaults {
 public:
  static constexpr Int64 kBlock = 4096;
  explicit TFullDisk(Int64 freeBytes) : Free(freeBytes) {}
  bool Allow(TABSFileCall& call) override {
    const std::string name = *call.FileName;
    switch (call.Operation) {
      case TABSFileOperation::Write: {
        std::set<Int64>& blocks = Blocks(name);
        Int64 at = call.Position;
        if (at < 0) {  // at the end of a file written in sequence
          struct stat st {};
          at = ::stat(name.c_str(), &st) == 0 ? st.st_size : 0;
        }
        for (Int64 b = at / kBlock; b * kBlock < at + call.Count; ++b) {
          if (blocks.count(b)) continue;
          if (Free < kBlock) {
            call.Count = static_cast<Integer>(std::max<Int64>(b * kBlock - at, 0));
            ++Refused;
            return true;
          }
          Free -= kBlock;
          blocks.insert(b);
        }
        return true;
      }
      case TABSFileOperation::Resize: {
        std::set<Int64>& blocks = Blocks(name);
        const Int64 keep = (call.Position + kBlock - 1) / kBlock;
        for (auto it = blocks.lower_bound(keep); it != blocks.end();) {
          Free += kBlock;
          it = blocks.erase(it);
        }
        return true;
      }
      case TABSFileOperation::Create:
        Drop(name);
        blocks_[name];
        return true;
      case TABSFileOperation::Remove:
        Drop(name);
        return true;
      case TABSFileOperation::Rename: {
        std::set<Int64> moved = Blocks(name);
        blocks_.erase(name);
        Drop(*call.NewName);
        blocks_[*call.NewName] = std::move(moved);
        return true;
      }
      default:
        return true;
    }
  }
  Int64 Free;           // bytes left on the disk
  Integer Refused = 0;  // writes cut short

 private:
  std::set<Int64>& Blocks(const std::string& name) {
    auto it = blocks_.find(name);
    if (it != blocks_.end()) return it->second;
    std::set<Int64>& blocks = blocks_[name];
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return blocks;
    off_t data = 0;
    while ((data = ::lseek(fd, data, SEEK_DATA)) >= 0) {
      const off_t hole = ::lseek(fd, data, SEEK_HOLE);
      for (Int64 b = data / kBlock; b * kBlock < hole; ++b) blocks.insert(b);
      data = hole;
    }
    ::close(fd);
    return blocks;
  }
  void Drop(const std::string& name) {
    auto it = blocks_.find(name);
    if (it == blocks_.end()) return;
    Free += static_cast<Int64>(it->second.size()) * kBlock;
    blocks_.erase(it);
  }
  std::map<std::string, std::set<Int64>> blocks_;  // blocks each file holds
};

// Records the file calls as "operation name", the name without its folder.
class TFileCallLog final : public TABSFileFaults {
 public:
  bool Allow(TABSFileCall& call) override {
    static const char* operations[] = {"write", "resize", "flush", "create", "rename", "remove", "sync"};
    const std::string name = *call.FileName;
    calls.push_back(std::string(operations[static_cast<int>(call.Operation)]) + " " + name.substr(name.rfind('/') + 1));
    return true;
  }
  // The index of the first call from `from` on, or calls.size().
  std::size_t Find(const std::string& call, std::size_t from = 0) const {
    for (std::size_t i = from; i < calls.size(); ++i)
      if (calls[i] == call) return i;
    return calls.size();
  }
  std::vector<std::string> calls;
};

// Installs a hook for the scope.
class TInstalledFaults {
 public:
  explicit TInstalledFaults(TABSFileFaults* faults) { InstallFileFaults(faults); }
  ~TInstalledFaults() { InstallFileFaults(nullptr); }
  TInstalledFaults(const TInstalledFaults&) = delete;
  TInstalledFaults& operator=(const TInstalledFaults&) = delete;
};
