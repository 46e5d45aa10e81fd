// Crash images: what a power loss may leave of the files a writer changed in one folder.
// TCrashRecorder records the engine's file calls (writes with their bytes, size changes,
// flushes, creations, renames, removals, folder syncs). The image of a power loss after the
// first `cut` calls holds, for each file, every change made before that file's last flush,
// and every creation, rename and removal made before the folder's last sync; of the later
// ones it keeps none, all, only the very last call, or a random subset in which a write
// may also be torn into its 512-byte sectors.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/storage/file_faults.h"

class TCrashRecorder final : public TABSFileFaults {
 public:
  static constexpr Int64 kSector = 512;
  enum class TKeep { Durable, All, Last, Random };
  using TImage = std::map<std::string, std::vector<Byte>>;  // file name (no folder) -> bytes

  // The files now in folder are on the disk, whole.
  explicit TCrashRecorder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    for (dirent* e; dir && (e = readdir(dir));) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::ifstream in(folder + "/" + name, std::ios::binary);
      const int inode = NewInode(std::vector<Byte>(std::istreambuf_iterator<char>(in), {}));
      base_[name] = live_[name] = inode;
    }
    if (dir) closedir(dir);
  }

  bool Allow(TABSFileCall& call) override {
    const std::string name = Base(*call.FileName);
    TOp op;
    op.kind = call.Operation;
    op.file = name;
    switch (call.Operation) {
      case TABSFileOperation::Write: {
        op.inode = InodeOf(name);
        op.position = call.Position < 0 ? size_[static_cast<std::size_t>(op.inode)] : call.Position;
        const auto* bytes = static_cast<const Byte*>(call.Data);
        op.data.assign(bytes, bytes + call.Count);
        Int64& size = size_[static_cast<std::size_t>(op.inode)];
        size = std::max(size, op.position + call.Count);
        break;
      }
      case TABSFileOperation::Resize:
        op.inode = InodeOf(name);
        op.position = size_[static_cast<std::size_t>(op.inode)] = call.Position;
        break;
      case TABSFileOperation::Flush:
        op.inode = InodeOf(name);
        break;
      case TABSFileOperation::Create:
        if (live_.count(name)) {  // an existing file opened anew is cut to nothing
          op.kind = TABSFileOperation::Resize;
          op.inode = live_[name];
          op.position = size_[static_cast<std::size_t>(op.inode)] = 0;
        } else {
          op.inode = live_[name] = NewInode({});
          op.name = name;
        }
        break;
      case TABSFileOperation::Rename:
        op.name = name;
        op.newName = Base(*call.NewName);
        op.inode = InodeOf(name);
        live_.erase(name);
        live_[op.newName] = op.inode;
        break;
      case TABSFileOperation::Remove:
        op.name = name;
        live_.erase(name);
        break;
      case TABSFileOperation::SyncFolder:
        break;
    }
    ops_.push_back(std::move(op));
    return true;
  }

  // Calls recorded so far.
  std::size_t Count() const { return ops_.size(); }
  // Of them, those of one kind on the file named so (no folder).
  std::size_t Count(TABSFileOperation kind, const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(ops_.begin(), ops_.end(), [&](const TOp& op) { return op.kind == kind && op.file == name; }));
  }

  // The files after a power loss that followed the first cut calls. REQUIRES: cut never
  // goes down from one call to the next (what is durable is carried forward).
  TImage Image(std::size_t cut, TKeep keep, std::mt19937& random) const {
    AdvanceDurable(cut);
    std::vector<std::vector<Byte>> contents = durableContents_;
    std::map<std::string, int> names = durableNames_;
    // Calls before the earliest one not yet durable are all in the copies above.
    std::size_t from = durableDir_ < dirOps_.size() ? dirOps_[durableDir_] : cut;
    for (std::size_t f = 0; f < fileOps_.size(); ++f)
      if (durableFile_[f] < fileOps_[f].size()) from = std::min(from, fileOps_[f][durableFile_[f]]);
    for (std::size_t i = from; i < cut; ++i) {
      const TOp& op = ops_[i];
      const bool onFolder = op.kind == TABSFileOperation::Create || op.kind == TABSFileOperation::Rename ||
                            op.kind == TABSFileOperation::Remove;
      const bool onFile = op.kind == TABSFileOperation::Write || op.kind == TABSFileOperation::Resize;
      if ((!onFolder && !onFile) || (onFolder ? i < lastSync_ : i < lastFlush_[static_cast<std::size_t>(op.inode)]))
        continue;  // durable, so already applied
      const bool torn = keep == TKeep::Random && op.kind == TABSFileOperation::Write && Coin(random);
      const bool applied = keep == TKeep::All || (keep == TKeep::Last && i + 1 == cut) ||
                           (keep == TKeep::Random && !torn && Coin(random));
      if (onFolder) {
        if (applied) ApplyToFolder(op, names);
      } else if (torn) {
        for (Int64 at = op.position; at < op.position + static_cast<Int64>(op.data.size());) {
          const Int64 next = std::min(op.position + static_cast<Int64>(op.data.size()), (at / kSector + 1) * kSector);
          if (Coin(random)) WriteBytes(op, at, next, contents[static_cast<std::size_t>(op.inode)]);
          at = next;
        }
      } else if (applied) {
        ApplyToFile(op, contents[static_cast<std::size_t>(op.inode)]);
      }
    }
    TImage image;
    for (const auto& [name, inode] : names) image[name] = std::move(contents[static_cast<std::size_t>(inode)]);
    return image;
  }

  // A hash of an image's names and bytes, to tell images apart.
  static std::size_t Hash(const TImage& image) {
    std::size_t h = 0;
    for (const auto& [name, bytes] : image) {
      h = h * 1000003 ^ std::hash<std::string_view>()(name);
      h = h * 1000003 ^
          std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return h;
  }

  // Writes an image's files into folder (which holds nothing else).
  static void Write(const TImage& image, const std::string& folder) {
    for (const auto& [name, bytes] : image) {
      std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }

 private:
  struct TOp {
    TABSFileOperation kind = TABSFileOperation::Write;
    int inode = -1;          // the file written, sized, flushed, created or renamed
    std::string file;        // the name the call gave (the folder's for SyncFolder)
    std::string name;        // Create, Rename, Remove: the name
    std::string newName;     // Rename: the new name
    Int64 position = 0;      // Write: where; Resize: the new size
    std::vector<Byte> data;  // Write: the bytes
  };
  static std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  static void WriteBytes(const TOp& op, Int64 from, Int64 to, std::vector<Byte>& bytes) {
    if (static_cast<Int64>(bytes.size()) < to) bytes.resize(static_cast<std::size_t>(to));
    std::copy(op.data.begin() + (from - op.position), op.data.begin() + (to - op.position), bytes.begin() + from);
  }
  static void ApplyToFile(const TOp& op, std::vector<Byte>& bytes) {
    if (op.kind == TABSFileOperation::Resize)
      bytes.resize(static_cast<std::size_t>(op.position));
    else
      WriteBytes(op, op.position, op.position + static_cast<Int64>(op.data.size()), bytes);
  }
  static void ApplyToFolder(const TOp& op, std::map<std::string, int>& names) {
    if (op.kind == TABSFileOperation::Create) {
      names[op.name] = op.inode;
    } else if (op.kind == TABSFileOperation::Remove) {
      names.erase(op.name);
    } else if (names.count(op.name) && names[op.name] == op.inode) {  // a rename of a file that is there
      names.erase(op.name);
      names[op.newName] = op.inode;
    }
  }
  // Brings the durable copies up to cut: per file the calls before its last flush, in the
  // folder the calls before its last sync (each a prefix of that file's or folder's calls).
  void AdvanceDurable(std::size_t cut) const {
    if (durableContents_.size() < contents_.size()) {
      for (std::size_t f = durableContents_.size(); f < contents_.size(); ++f) durableContents_.push_back(contents_[f]);
      lastFlush_.resize(contents_.size(), 0);
      durableFile_.resize(contents_.size(), 0);
      fileOps_.assign(contents_.size(), {});
      dirOps_.clear();
      for (std::size_t i = 0; i < ops_.size(); ++i) {
        const TOp& op = ops_[i];
        if (op.kind == TABSFileOperation::Write || op.kind == TABSFileOperation::Resize)
          fileOps_[static_cast<std::size_t>(op.inode)].push_back(i);
        else if (op.kind == TABSFileOperation::Create || op.kind == TABSFileOperation::Rename ||
                 op.kind == TABSFileOperation::Remove)
          dirOps_.push_back(i);
      }
      durableNames_ = base_;
    }
    for (; scanned_ < cut; ++scanned_) {
      const TOp& op = ops_[scanned_];
      if (op.kind == TABSFileOperation::Flush) lastFlush_[static_cast<std::size_t>(op.inode)] = scanned_ + 1;
      if (op.kind == TABSFileOperation::SyncFolder) lastSync_ = scanned_ + 1;
    }
    for (std::size_t f = 0; f < fileOps_.size(); ++f)
      for (; durableFile_[f] < fileOps_[f].size() && fileOps_[f][durableFile_[f]] < lastFlush_[f]; ++durableFile_[f])
        ApplyToFile(ops_[fileOps_[f][durableFile_[f]]], durableContents_[f]);
    for (; durableDir_ < dirOps_.size() && dirOps_[durableDir_] < lastSync_; ++durableDir_)
      ApplyToFolder(ops_[dirOps_[durableDir_]], durableNames_);
  }
  static bool Coin(std::mt19937& random) { return (random() & 1) != 0; }
  int NewInode(std::vector<Byte> bytes) {
    size_.push_back(static_cast<Int64>(bytes.size()));
    contents_.push_back(std::move(bytes));
    return static_cast<int>(contents_.size() - 1);
  }
  // A file the engine reached under a name this recorder has not seen is one of its own
  // (a journal opened by name): it starts empty.
  int InodeOf(const std::string& name) {
    const auto it = live_.find(name);
    if (it != live_.end()) return it->second;
    return live_[name] = NewInode({});
  }

  std::vector<TOp> ops_;                      // the calls in order
  std::vector<std::vector<Byte>> contents_;   // per file: its bytes when recording began
  std::vector<Int64> size_;                   // per file: its size as the calls left it
  std::map<std::string, int> base_;           // the folder when recording began
  std::map<std::string, int> live_;           // the folder as the calls left it
  // What Image has found durable so far (recording has ended by the first Image).
  mutable std::vector<std::vector<Byte>> durableContents_;  // per file: its durable bytes
  mutable std::map<std::string, int> durableNames_;         // the durable folder
  mutable std::vector<std::vector<std::size_t>> fileOps_;   // per file: its writes and size changes
  mutable std::vector<std::size_t> dirOps_;                 // creations, renames, removals
  mutable std::vector<std::size_t> durableFile_;            // per file: how many of fileOps_ are applied
  mutable std::size_t durableDir_ = 0;                      // how many of dirOps_ are applied
  mutable std::vector<std::size_t> lastFlush_;              // per file: 1 + its last flush before the cut
  mutable std::size_t lastSync_ = 0;                        // 1 + the folder's last sync before the cut
  mutable std::size_t scanned_ = 0;                         // calls looked at for flushes and syncs
};
