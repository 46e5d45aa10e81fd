#include "app/export_task.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "app/app_settings.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/output_set.h"
#include "app/short_copy.h"
#include "app/text_file.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"
#include "platform/ui/window/dialog_service.h"

// ---- Options -------------------------------------------------------------------------------

namespace {
const char* const kSection = "Export";
}  // namespace

const char* const ExportOrderNames[3] = {"随机", "升序", "降序"};

std::vector<AnsiString> ExportTemplates(const AnsiString& kindWord) {
  return {kindWord, kindWord + ",名称", kindWord + ",名称,联系人"};
}

void TExportOptions::Load(TAppSettings& ini, const AnsiString& kindWord) {
  const TExportOptions d;
  Format = ini.ReadString(kSection, kindWord + "Format", d.Format);
  if (Format.empty()) Format = ExportTemplates(kindWord)[1];
  Divide = ini.ReadBool(kSection, "Divide", d.Divide);
  DivideValue = ini.ReadInteger(kSection, "DivideValue", d.DivideValue);
  InsertEmail = ini.ReadBool(kSection, "InsertEmail", d.InsertEmail);
  TestMum = ini.ReadInteger(kSection, "TestMum", d.TestMum);
  TestEmail = ini.ReadString(kSection, "TestEmail", d.TestEmail);
  Filter = ini.ReadBool(kSection, "Filter", d.Filter);
  DelDouble = ini.ReadBool(kSection, "DelDouble", d.DelDouble);
  ValueSort = ini.ReadBool(kSection, "ValueSort", d.ValueSort);
  ValueSortKind = ini.ReadInteger(kSection, "ValueSortKind", d.ValueSortKind);
}

void TExportOptions::Save(TAppSettings& ini, const AnsiString& kindWord) const {
  ini.WriteString(kSection, kindWord + "Format", Format);
  ini.WriteBool(kSection, "Divide", Divide);
  ini.WriteInteger(kSection, "DivideValue", DivideValue);
  ini.WriteBool(kSection, "InsertEmail", InsertEmail);
  ini.WriteInteger(kSection, "TestMum", TestMum);
  ini.WriteString(kSection, "TestEmail", TestEmail);
  ini.WriteBool(kSection, "Filter", Filter);
  ini.WriteBool(kSection, "DelDouble", DelDouble);
  ini.WriteBool(kSection, "ValueSort", ValueSort);
  ini.WriteInteger(kSection, "ValueSortKind", ValueSortKind);
}

// ---- The line template ---------------------------------------------------------------------

TLineTemplate::TLineTemplate(std::string_view text, std::string_view kindWord) {
  pieces_.push_back({-1, AnsiString(text)});
  const std::string_view words[3] = {kindWord, "名称", "联系人"};
  // Each placeholder in turn cuts the literal pieces left by the ones before, found the way
  // ReplaceAllText finds them (upper-cased copies, whole characters). Only the template's own
  // text is searched: replacing word after word in the growing line would rewrite a value
  // that holds a later placeholder (an address "名称@x.cn" would come out as the name) and
  // could match a word across a value and the text beside it.
  for (int field = 0; field < 3; ++field) {
    if (words[field].empty()) continue;
    const AnsiString pattern = AnsiUpperCase(words[field]);
    std::vector<Piece> cut;
    for (Piece& piece : pieces_) {
      if (piece.Field >= 0) {
        cut.push_back(std::move(piece));
        continue;
      }
      const AnsiString upper = AnsiUpperCase(piece.Text);
      size_t from = 0;
      for (;;) {
        const size_t at = AnsiFind(upper, pattern, from);
        if (at == std::string_view::npos) break;
        if (at > from) cut.push_back({-1, piece.Text.substr(from, at - from)});
        cut.push_back({field, {}});
        from = at + pattern.size();
      }
      if (from < piece.Text.size()) cut.push_back({-1, piece.Text.substr(from)});
    }
    pieces_.swap(cut);
  }
  for (const Piece& piece : pieces_) {
    if (piece.Field >= 0) {
      ++uses_[piece.Field];
    } else {
      literalSize_ += piece.Text.size();
    }
  }
}

void TLineTemplate::Apply(std::string_view address, std::string_view name, std::string_view contact,
                          std::string& out) const {
  for (const Piece& piece : pieces_) {
    switch (piece.Field) {
      case 0: out.append(address); break;
      case 1: out.append(name); break;
      case 2: out.append(contact); break;
      default: out.append(piece.Text); break;
    }
  }
}

size_t TLineTemplate::Size(std::string_view address, std::string_view name, std::string_view contact) const {
  return Size(TCachedAddress{address, {}}, name, contact);
}

size_t TLineTemplate::Size(const TCachedAddress& address, std::string_view name, std::string_view contact) const {
  return literalSize_ + uses_[0] * address.Size() + uses_[1] * name.size() + uses_[2] * contact.size();
}

void TLineTemplate::Write(std::string_view address, std::string_view name, std::string_view contact,
                          char* out) const {
  Write(TCachedAddress{address, {}}, name, contact, out);
}

void TLineTemplate::Write(const TCachedAddress& address, std::string_view name, std::string_view contact,
                          char* out) const {
  for (const Piece& piece : pieces_) {
    if (piece.Field == 0) {
      CopyShort(out, address.Head.data(), address.Head.size());
      out += address.Head.size();
      CopyShort(out, address.Tail.data(), address.Tail.size());
      out += address.Tail.size();
      continue;
    }
    const std::string_view text = piece.Field == 1 ? name : piece.Field == 2 ? contact : std::string_view(piece.Text);
    CopyShort(out, text.data(), text.size());
    out += text.size();
  }
}

bool TLineTemplate::Uses(int field) const { return uses_[field] > 0; }

// ---- Orders --------------------------------------------------------------------------------

namespace {

template <typename T>
void Shuffle(std::vector<T>& order) {
  // Each step picks one of the entries not yet placed, every one equally likely.
  const size_t n = order.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t j = i + static_cast<size_t>(static_cast<Cardinal>(Random(static_cast<Integer>(n - i))));
    std::swap(order[i], order[j]);
  }
}

}  // namespace

void ShuffleOrder(std::vector<Cardinal>& order) { Shuffle(order); }
void ShuffleOrder(std::vector<UInt64>& order) { Shuffle(order); }

namespace {

// One text to order: the first 10.5 bytes of its sort key as big-endian numbers above a
// 44-bit locator (the text's index, or its packed place in an arena), so that most
// comparisons are two integer comparisons; equal prefixes are settled by whole keys. The
// locator grows in input order, which keeps equal texts in that order.
//
// Keeping every whole key (about 2.5 times the text) would take more memory than the texts
// themselves; 16 bytes a text, and whole keys only for runs of equal prefixes, keep the
// peak low.
struct SortEntry {
  UInt64 High;  // key bytes 0..7
  UInt64 Low;   // key bits 64..83 << 44 | locator
};

constexpr UInt64 kLocatorMask = (UInt64{1} << 44) - 1;

bool EntryLess(const SortEntry& a, const SortEntry& b) {
  if (a.High != b.High) return a.High < b.High;
  return a.Low < b.Low;
}

// bytes [from, from + count) of key as a big-endian number, zero-padded.
UInt64 BigEndian(const std::string& key, size_t from, size_t count) {
  UInt64 v = 0;
  for (size_t i = from; i < from + count; ++i) v = (v << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return v;
}

// The first bytes of a text whose sort key gives an entry; longer texts are cut (at a
// character boundary), so that a huge text costs no huge key.
constexpr size_t kKeyPrefix = 64;
// Primary weights a cut text's key must hold beyond the entry's 11 bytes, so that the last
// character's weights (which the cut may have changed) lie beyond them.
constexpr size_t kPrimaryNeeded = 16;
// The sort key's separator between its primary and secondary weights.
constexpr char kLevelSeparator = '\x01';

// The longest start of text of at most limit bytes that ends on a character boundary.
std::string_view CharPrefix(std::string_view text, size_t limit) {
  size_t at = 0;
  while (at < text.size() && at + CharSizeAt(text, at) <= limit) at += CharSizeAt(text, at);
  return text.substr(0, at);
}

// The entry of text at locator; key is scratch space. Its 11 key bytes are those of the
// whole text's key: a cut text yields them from its primary weights, and the cut is made
// longer while those are too few (ignorable characters carry none).
SortEntry MakeEntry(std::string_view text, UInt64 locator, std::string& key) {
  for (size_t limit = kKeyPrefix;; limit *= 4) {
    key.clear();
    if (text.size() <= limit) {
      AppendAnsiSortKey(text, true, key);
      break;
    }
    AppendAnsiSortKey(CharPrefix(text, limit), true, key);
    const size_t primary = std::min(key.find(kLevelSeparator), key.size());
    if (primary >= kPrimaryNeeded) {
      key.resize(primary);
      break;
    }
  }
  return SortEntry{BigEndian(key, 0, 8), ((BigEndian(key, 8, 3) >> 4) << 44) | locator};
}

// The entry of text at locator from its order prefix (AnsiOrderPrefix): the same order as
// MakeEntry's, at a fraction of the cost; false when the prefix cannot be made.
bool MakePrefixEntry(std::string_view text, UInt64 locator, SortEntry& entry) {
  TOrderPrefix prefix;
  if (!AnsiOrderPrefix(text, prefix)) return false;
  entry = SortEntry{prefix.High, (UInt64{prefix.Low} << 44) | locator};
  return true;
}

// Texts up to this size are compared by whole sort keys when their entries tie; longer
// ones by the locale comparison itself, which needs no key of their size.
constexpr size_t kWholeKeyLimit = 4096;

// Threads that wait between the jobs of one sort or export, so that its many fan-outs
// start no thread each: a thread's start and end map, clear and unmap its stack, each a
// costly call on a virtual machine. Worker 0 of a job is the caller; the pool's threads are
// workers 1 to Size() - 1.
class TWorkerPool {
 public:
  explicit TWorkerPool(unsigned size) {
    for (unsigned w = 1; w < size; ++w) threads_.emplace_back([this, w] { Serve(w); });
  }
  ~TWorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  unsigned Size() const { return static_cast<unsigned>(threads_.size()) + 1; }

  // Runs fn(worker) for worker = 0..count-1 (count at most Size()) and waits for all.
  void Run(unsigned count, const std::function<void(unsigned)>& fn) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &fn;
      jobCount_ = count;
      pending_ = count - 1;
      ++generation_;
    }
    if (count > 1) wake_.notify_all();
    // The job must not end while a worker still runs it, whatever the caller's part does.
    const auto wait = [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return pending_ == 0; });
    };
    try {
      fn(0);
    } catch (...) {
      wait();
      throw;
    }
    wait();
  }

 private:
  void Serve(unsigned w) {
    UInt64 seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (w >= jobCount_) continue;
      const std::function<void(unsigned)>* job = job_;
      lock.unlock();
      (*job)(w);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;  // guards the job and the counts below
  std::condition_variable wake_, done_;
  const std::function<void(unsigned)>* job_ = nullptr;
  unsigned jobCount_ = 0;  // workers of the job
  unsigned pending_ = 0;   // the pool's workers yet to finish it
  UInt64 generation_ = 0;  // jobs given
  bool stop_ = false;
};

// Runs fn(worker) for worker = 0..count-1: on pool when it has as many workers, else on
// count - 1 new threads and the calling one.
template <typename Fn>
void RunWorkers(unsigned count, Fn fn, TWorkerPool* pool = nullptr) {
  if (pool != nullptr && count <= pool->Size()) {
    pool->Run(count, std::function<void(unsigned)>(std::ref(fn)));
    return;
  }
  std::vector<std::thread> threads;
  for (unsigned w = 1; w < count; ++w) threads.emplace_back(fn, w);
  fn(0u);
  for (std::thread& t : threads) t.join();
}

// The workers for n texts: threads (0: as the machine has), fewer for few texts. Making the
// keys is most of the work, and is shared among them.
unsigned SortWorkers(size_t n, unsigned threads) {
  constexpr size_t kMinPerWorker = 16384;
  const unsigned workers = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<size_t>(std::min<size_t>(workers, n / kMinPerWorker), 1, 64));
}

// The fewest entries a sort deals into buckets sorted side by side.
constexpr size_t kBucketSortLines = 32768;

// Sorts entries by EntryLess. With several workers and many entries, a pass first deals
// them into buckets by their top 16 bits, in place (each entry swapped into its bucket's
// next place until the one that belongs there comes), and the buckets are sorted side by
// side. EntryLess is a total order, so the result is the one a single sort gives.
void SortByPrefix(std::vector<SortEntry>& entries, unsigned workers, TWorkerPool* pool) {
  const size_t n = entries.size();
  if (workers <= 1 || n < kBucketSortLines) {
    std::sort(entries.begin(), entries.end(), EntryLess);
    return;
  }
  constexpr size_t kBuckets = 65536;
  // Counts fit 32 bits: a sort of more entries than that is beyond the memory of any list.
  std::vector<Cardinal> starts(kBuckets + 1, 0);
  for (const SortEntry& e : entries) ++starts[(e.High >> 48) + 1];
  for (size_t b = 0; b < kBuckets; ++b) starts[b + 1] += starts[b];
  std::vector<Cardinal> next(starts.begin(), starts.end() - 1);
  for (size_t b = 0; b < kBuckets; ++b) {
    while (next[b] < starts[b + 1]) {
      SortEntry e = entries[next[b]];
      for (size_t t; (t = e.High >> 48) != b;) std::swap(e, entries[next[t]++]);
      entries[next[b]++] = e;
    }
  }
  std::atomic<size_t> nextBucket{0};
  RunWorkers(workers, [&](unsigned) {
    for (size_t b; (b = nextBucket.fetch_add(1)) < kBuckets;) {
      if (starts[b + 1] - starts[b] > 1) {
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                  entries.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]), EntryLess);
      }
    }
  }, pool);
}

// Orders entries by their texts' AnsiCompareText, equal texts by locator; text(locator,
// buffer) gives the text of an entry, which it may make in buffer; the workers are pool's
// when there is one.
template <typename Text>
void SortEntries(std::vector<SortEntry>& entries, Text text, unsigned workers, TWorkerPool* pool = nullptr) {
  SortByPrefix(entries, workers, pool);

  // Runs of equal prefixes: ordered again by their whole keys.
  const size_t n = entries.size();
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && entries[j].High == entries[i].High && (entries[j].Low >> 44) == (entries[i].Low >> 44)) ++j;
    if (j - i > 1) runs.emplace_back(i, j);
    i = j;
  }
  std::atomic<size_t> nextRun{0};
  struct Keyed {
    std::string Key;  // the whole sort key; empty for a text beyond kWholeKeyLimit
    bool HasKey;      // Key holds the sort key
    UInt64 Locator;   // the entry's locator
  };
  // Threads only for many runs: a few are settled sooner than threads are started (and, on
  // a busy machine, waited for).
  constexpr size_t kRunsPerWorker = 64;
  const unsigned runWorkers = static_cast<unsigned>(std::clamp<size_t>(runs.size() / kRunsPerWorker, 1, workers));
  RunWorkers(runWorkers, [&](unsigned) {
    std::vector<Keyed> keyed;
    std::string one, other;
    for (size_t r; (r = nextRun.fetch_add(1)) < runs.size();) {
      keyed.clear();
      for (size_t i = runs[r].first; i < runs[r].second; ++i) {
        const UInt64 locator = entries[i].Low & kLocatorMask;
        const std::string_view t = text(locator, one);
        const bool small = t.size() <= kWholeKeyLimit;
        keyed.push_back({small ? AnsiSortKey(t, true) : std::string(), small, locator});
      }
      std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int c = a.HasKey && b.HasKey ? a.Key.compare(b.Key)
                                           : AnsiCompareText(text(a.Locator, one), text(b.Locator, other));
        return c != 0 ? c < 0 : a.Locator < b.Locator;
      });
      for (size_t i = runs[r].first; i < runs[r].second; ++i) {
        entries[i].Low = (entries[i].Low & ~kLocatorMask) | keyed[i - runs[r].first].Locator;
      }
    }
  }, pool);
}

}  // namespace

std::vector<Cardinal> SortOrderText(const std::vector<std::string_view>& texts, unsigned threads) {
  const size_t n = texts.size();
  const unsigned workers = SortWorkers(n, threads);
  std::vector<SortEntry> entries(n);
  std::atomic<bool> byKeys{false};
  RunWorkers(workers, [&](unsigned w) {
    for (size_t i = n * w / workers; i < n * (w + 1) / workers && !byKeys; ++i) {
      if (!MakePrefixEntry(texts[i], i, entries[i])) byKeys = true;
    }
  });
  if (byKeys) {
    RunWorkers(workers, [&](unsigned w) {
      std::string key;
      for (size_t i = n * w / workers; i < n * (w + 1) / workers; ++i) entries[i] = MakeEntry(texts[i], i, key);
    });
  }
  SortEntries(entries, [&texts](UInt64 i, std::string&) { return texts[i]; }, workers);
  std::vector<Cardinal> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<Cardinal>(entries[i].Low & kLocatorMask);
  return order;
}

size_t ExportOneGroupLines = size_t{1} << 18;
size_t ExportGroupLines = size_t{1} << 18;

// ---- The output ----------------------------------------------------------------------------

// The output files of one export (TfmExpEmail.WriteLine): written into a set that is put in
// place when the whole export has succeeded.
class TExpToEmail::Output {
 public:
  Output(const TExportOptions& options, const AnsiString& outputPath) : options_(options), outputPath_(outputPath) {}

  void WriteLine(std::string_view text) {
    if (options_.Divide) {
      if (written_ % options_.DivideValue == 0) writer_ = &files_.Begin(SplitName(written_ / options_.DivideValue));
    } else if (written_ == 0) {
      writer_ = &files_.Begin(outputPath_);
    }
    // The edit keeps the interval within 50..5000, but the settings file may hold any value:
    // an interval of 0 inserts no test address rather than failing the export, and a
    // negative one counts as its size.
    if (options_.InsertEmail && options_.TestMum != 0 && written_ > 0 && written_ % options_.TestMum == 0) {
      writer_->WriteLine(options_.TestEmail);
    }
    writer_->WriteLine(text);
    ++written_;
  }

  void Commit() { files_.Commit(); }

 private:
  // The name of split file k: the name before its first point, "_k.TXT", in the output's
  // directory. A point in a directory name is no extension: cutting the whole path there
  // would put the files outside the folder the user chose ("/home/u/.lists/out.txt" would
  // give "/home/u/_0.TXT").
  AnsiString SplitName(Integer k) const {
    return ExtractFilePath(outputPath_) + TextBefore(ExtractFileName(outputPath_), ".") + "_" + IntToStr(k) + ".TXT";
  }

  const TExportOptions& options_;      // the export's options
  AnsiString outputPath_;              // the chosen output file
  TOutputSet files_;                   // the files written
  TTextFileWriter* writer_ = nullptr;  // the file being written, in files_
  Integer written_ = 0;                // entries written (test addresses not counted)
};

// ---- TExpToEmail ---------------------------------------------------------------------------

// The save dialog here has no read-only box, never changes the process's directory and
// keeps no recent-documents list, so those options have nothing to ask for.
AnsiString AskOutputFile(const AnsiString& initialDir) {
  FileDialogRequest request;
  request.Title = "选择导出文件";
  request.Filter = "文本文件(*.txt)|*.txt";
  request.InitialDir = initialDir;
  request.FileName = "Zentrel过滤" + DateToStr(Date()) + ".txt";
  request.DefaultExt = "txt";
  request.OverwritePrompt = true;
  AnsiString fileName;
  if (!CurrentDialogService().SaveFileDialog(request, fileName)) return {};
  return fileName;
}

TExpToEmail::TExpToEmail(TExportOptionsSource readOptions, std::vector<AnsiString> inputFiles, TDupCache* dupCache,
                         TFilters* filters, const AnsiString& kindWord)
    : TPlayProgress("导出邮址..."),
      readOptions_(std::move(readOptions)),
      inputFiles_(std::move(inputFiles)),
      dupCache_(dupCache),
      filters_(filters),
      kindWord_(kindWord) {}

TExpToEmail::~TExpToEmail() = default;

bool TExpToEmail::Prepare() {
  outputPath_ = AskOutputFile(filters_ != nullptr ? filters_->GetHistoryPath() : AnsiString());
  options_ = readOptions_();
  template_ = std::make_unique<TLineTemplate>(options_.Format, kindWord_);
  if (outputPath_.empty()) return false;
  Int64 blocks = 0;
  for (const AnsiString& file : inputFiles_) {
    const Int64 size = GetListFileSize(file);
    if (size > 0) blocks += (size + TTextFileReader::kBlockSize - 1) / TTextFileReader::kBlockSize;
  }
  blockTotal_ = static_cast<Integer>(std::min<Int64>(blocks, 0x7FFFFFFF));
  return !inputFiles_.empty();
}

namespace {

// A field trimmed once more: the splitter trims before it strips the quotes, so a quoted
// value may still carry blanks inside them.
std::string_view TrimField(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// An accepted entry as the export keeps it: a 6-byte word, the name's length in 7-bit groups
// (lowest first, the top bit set when another follows; only when the contact is kept), the
// name, and the contact. The word
// is either where the duplicate cache keeps the address (a user-space address, below 2^47)
// or, with kInlineAddress set, the address's length, the address then following the word.
constexpr size_t kWordSize = 6;
constexpr UInt64 kInlineAddress = UInt64{1} << 47;

size_t LengthSize(size_t n) {
  size_t size = 1;
  for (; n > 0x7F; n >>= 7) ++size;
  return size;
}

char* PutLength(char* p, size_t n) {
  for (; n > 0x7F; n >>= 7) *p++ = static_cast<char>((n & 0x7F) | 0x80);
  *p++ = static_cast<char>(n);
  return p;
}

struct TEntryParts {
  TCachedAddress Address;
  std::string_view Name, Contact;
};

// The parts of entry, whose address may be kept by cache; withContact: the entry keeps a
// contact (and its name's length).
TEntryParts ReadEntry(std::string_view entry, const TDupCache* cache, bool withContact) {
  TEntryParts parts;
  UInt64 word = 0;
  std::memcpy(&word, entry.data(), kWordSize);
  const char* p = entry.data() + kWordSize;
  if ((word & kInlineAddress) != 0) {
    parts.Address.Head = std::string_view(p, static_cast<size_t>(word & 0xFFFFFFFFu));
    p += parts.Address.Head.size();
  } else {
    parts.Address = cache->Address(reinterpret_cast<const char*>(static_cast<uintptr_t>(word)));
  }
  const char* const end = entry.data() + entry.size();
  if (!withContact) {
    parts.Name = std::string_view(p, static_cast<size_t>(end - p));
    return parts;
  }
  size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    length |= static_cast<size_t>(b & 0x7F) << shift;
    if (b < 0x80) break;
  }
  parts.Name = std::string_view(p, length);
  p += length;
  parts.Contact = std::string_view(p, static_cast<size_t>(entry.data() + entry.size() - p));
  return parts;
}

// Asks the processor for the address of an entry whose address the duplicate cache keeps.
void PrefetchAddress(std::string_view entry) {
  UInt64 word = 0;
  std::memcpy(&word, entry.data(), kWordSize);
  if ((word & kInlineAddress) == 0) __builtin_prefetch(reinterpret_cast<const char*>(static_cast<uintptr_t>(word)));
}

}  // namespace

void TExpToEmail::KeepEntry(const TEntryFields& f, const char* place) {
  const std::string_view name = template_->Uses(1) ? f.Name : std::string_view();
  const std::string_view contact = template_->Uses(2) ? f.Contact : std::string_view();
  const auto at = static_cast<UInt64>(reinterpret_cast<uintptr_t>(place));
  const bool inlined = place == nullptr || at >= kInlineAddress;
  const std::string_view address = inlined && template_->Uses(0) ? f.Address : std::string_view();
  const UInt64 word = inlined ? kInlineAddress | address.size() : at;
  const bool withContact = template_->Uses(2);
  const size_t size =
      kWordSize + address.size() + (withContact ? LengthSize(name.size()) : 0) + name.size() + contact.size();
  lines_.AddFilled(size, [&](char* p) {
    std::memcpy(p, &word, kWordSize);
    p += kWordSize;
    CopyShort(p, address.data(), address.size());
    p += address.size();
    if (withContact) p = PutLength(p, name.size());
    CopyShort(p, name.data(), name.size());
    CopyShort(p + name.size(), contact.data(), contact.size());
  });
}

std::string_view TExpToEmail::FormatEntry(std::string_view entry, std::string& buffer) const {
  const TEntryParts parts = ReadEntry(entry, dupCache_, template_->Uses(2));
  const size_t size = template_->Size(parts.Address, parts.Name, parts.Contact);
  if (buffer.size() < size) buffer.resize(std::max(size, 2 * buffer.size()));
  template_->Write(parts.Address, parts.Name, parts.Contact, buffer.data());
  return std::string_view(buffer.data(), size);
}

size_t TExpToEmail::AppendEntry(std::string_view entry, std::string& out, size_t used) const {
  const TEntryParts parts = ReadEntry(entry, dupCache_, template_->Uses(2));
  const size_t size = template_->Size(parts.Address, parts.Name, parts.Contact);
  if (out.size() - used < size) out.resize(std::max(used + size, 2 * out.size()));
  template_->Write(parts.Address, parts.Name, parts.Contact, out.data() + used);
  return used + size;
}

// ---- Reading ahead -------------------------------------------------------------------------

// A run of lines read and taken apart ahead of their turn: the lines' bytes, into which the
// views point; per line, the bytes of the file consumed after it; per entry (a line with an
// address), in line order, its line and trimmed fields, and its duplicate-cache hash and key
// (empty for an ASCII address). Nothing here depends on the options that may change
// between steps: they apply when the entries are taken (AcceptEntries).
struct TExpToEmail::TParsedLines {
  std::unique_ptr<char[]> Bytes;
  size_t Capacity = 0;  // bytes allocated at Bytes
  std::vector<Int64> Ends;
  std::vector<Cardinal> Lines;
  std::vector<std::string_view> Addresses, Names, Contacts, Keys;
  std::vector<Cardinal> Hashes;
  std::string KeyText;           // the keys, back to back
  std::vector<size_t> KeyEnds;   // where each entry's key ends in KeyText
};

// Reads a list file and takes its lines apart on a thread of its own, a few runs ahead of
// the export, which is left to filter them, hold them against the duplicate cache and keep
// them, in order: on a machine of more than one core the reading then costs the export
// little more than its share of the cache. Runs are made one at a time, in order, by that
// thread or, when none is ready, by the export itself. On one core the runs are made when
// asked for.
//
// expect, when given, is told once, before the second run is made, how many entries the
// file holds as the first run foretells them (its entries per byte over the whole file); on
// the reading thread when there is one, so that what it prepares costs the export nothing.
class TExpToEmail::TLineSource {
 public:
  TLineSource(TTextFileReader& reader, Integer wantedFields, std::function<void(size_t)> expect = {})
      : reader_(reader),
        wantedFields_(wantedFields),
        threaded_(std::thread::hardware_concurrency() > 1),
        expect_(std::move(expect)) {
    if (!threaded_) return;
    // Every run, and the reader's buffer (which the first read makes), is allocated here: a
    // thread's allocations come from an allocator arena of its own, whose freed memory would
    // stay with the process after the reading rather than go back to the system.
    for (size_t r = 0; r < kAhead + 2; ++r) {
      auto run = std::make_unique<TParsedLines>();
      run->Ends.reserve(kRunLines);
      run->Lines.reserve(kRunLines);
      for (auto* views : {&run->Addresses, &run->Names, &run->Contacts, &run->Keys}) views->reserve(kRunLines);
      run->Hashes.reserve(kRunLines);
      run->KeyEnds.reserve(kRunLines);
      run->Capacity = kRunLines * kRunLineBytes;
      run->Bytes = std::make_unique_for_overwrite<char[]>(run->Capacity);
      spare_.push_back(std::move(run));
    }
    std::unique_ptr<TParsedLines> first = TakeSpare();
    if (!Fill(*first)) {
      done_ = true;
      return;
    }
    const size_t expected = Expected(*first);
    ready_.push_back(std::move(first));
    thread_ = std::thread([this, expected] {
      Tell(expected);
      Produce();
    });
  }
  ~TLineSource() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TLineSource(const TLineSource&) = delete;
  TLineSource& operator=(const TLineSource&) = delete;

  // The next run, null after the last one; raises what reading the file raised, in its turn.
  std::unique_ptr<TParsedLines> Next() {
    if (!threaded_) {
      std::unique_ptr<TParsedLines> run = spare_.empty() ? std::make_unique<TParsedLines>() : TakeSpare();
      if (!Fill(*run)) return nullptr;
      if (expect_) Tell(Expected(*run));
      return run;
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ready_.empty()) {
          std::unique_ptr<TParsedLines> run = std::move(ready_.front());
          ready_.pop_front();
          changed_.notify_all();
          return run;
        }
        if (done_) {
          if (error_) std::rethrow_exception(error_);
          return nullptr;
        }
      }
      // None is ready: the run is made here rather than waited for, as the reading thread
      // may be one the system has put aside; unless that thread is making it, which is then
      // waited for.
      const std::lock_guard<std::mutex> reading(reading_);
      std::unique_ptr<TParsedLines> run;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ready_.empty() || done_) continue;
        if (!spare_.empty()) run = TakeSpare();
      }
      if (run == nullptr) run = std::make_unique<TParsedLines>();
      MakeRun(std::move(run));
    }
  }
  // Gives back a run that Next gave, whose room the next runs reuse.
  void Recycle(std::unique_ptr<TParsedLines> run) {
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(run));
  }

 private:
  // Lines of a run, and runs made ahead: few, so that they add little to the export's memory.
  static constexpr size_t kRunLines = 2048;
  static constexpr size_t kAhead = 2;
  // The bytes a run holds at first per line, enough for the lines of most lists.
  static constexpr size_t kRunLineBytes = 64;

  // The entries of the file, foretold from its first run. REQUIRES: reading_ held, or no
  // reading thread.
  size_t Expected(const TParsedLines& first) const {
    const Int64 consumed = first.Ends.empty() ? 0 : first.Ends.back();
    if (consumed <= 0) return first.Lines.size();
    return static_cast<size_t>(static_cast<double>(first.Lines.size()) * static_cast<double>(reader_.Size()) /
                               static_cast<double>(consumed));
  }

  // Tells expect_ (once) the file's entries. What it prepares is no more than a hint: should
  // that fail, the export goes on without it.
  void Tell(size_t entries) {
    const std::function<void(size_t)> expect = std::exchange(expect_, nullptr);
    if (!expect) return;
    try {
      expect(entries);
    } catch (...) {
    }
  }

  std::unique_ptr<TParsedLines> TakeSpare() {
    std::unique_ptr<TParsedLines> run = std::move(spare_.back());
    spare_.pop_back();
    return run;
  }

  void Produce() {
    for (;;) {
      std::unique_ptr<TParsedLines> run;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || done_ || ready_.size() < kAhead; });
        if (stop_ || done_) return;
        if (!spare_.empty()) run = TakeSpare();
      }
      if (run == nullptr) run = std::make_unique<TParsedLines>();
      const std::lock_guard<std::mutex> reading(reading_);
      if (!MakeRun(std::move(run))) return;
    }
  }

  // Fills run with the next lines and makes it the last of the ready runs; or, at the end of
  // the file or when reading fails, marks the end (and keeps the failure for Next). False
  // when no run is to follow. REQUIRES: reading_ held.
  bool MakeRun(std::unique_ptr<TParsedLines> run) {
    bool more = false;
    std::exception_ptr error;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_) {
        spare_.push_back(std::move(run));
        return false;
      }
    }
    try {
      more = Fill(*run);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (more) {
      ready_.push_back(std::move(run));
    } else {
      spare_.push_back(std::move(run));
      error_ = error;
      done_ = true;
    }
    changed_.notify_all();
    return more;
  }

  // Reads the next lines into run and takes them apart; false at the end of the file.
  bool Fill(TParsedLines& run) {
    if (!reader_.ReadLines(lines_, INT64_MAX, kRunLines, &run.Ends)) return false;
    // The lines lie back to back in the reader's buffer, which the next read reuses.
    const char* const from = lines_.front().data();
    const size_t size = static_cast<size_t>(lines_.back().data() + lines_.back().size() - from);
    if (run.Capacity < size) {
      run.Capacity = std::max(size, 2 * run.Capacity);
      run.Bytes = std::make_unique_for_overwrite<char[]>(run.Capacity);
    }
    std::memcpy(run.Bytes.get(), from, size);
    const char* const to = run.Bytes.get();
    run.Lines.clear();
    run.Addresses.clear();
    run.Names.clear();
    run.Contacts.clear();
    run.Hashes.clear();
    run.KeyText.clear();
    run.KeyEnds.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
      const std::string_view line(to + (lines_[i].data() - from), lines_[i].size());
      const TLineFields fields = SplitLineFields(line, wantedFields_);
      const std::string_view address = TrimField(fields.Field[0]);
      if (address.empty()) continue;
      run.Lines.push_back(static_cast<Cardinal>(i));
      run.Addresses.push_back(address);
      run.Names.push_back(TrimField(fields.Field[1]));
      run.Contacts.push_back(TrimField(fields.Field[2]));
      run.Hashes.push_back(TDupCache::Hash(address, run.KeyText));
      run.KeyEnds.push_back(run.KeyText.size());
    }
    run.Keys.clear();
    for (size_t i = 0, start = 0; i < run.KeyEnds.size(); start = run.KeyEnds[i++]) {
      run.Keys.emplace_back(run.KeyText.data() + start, run.KeyEnds[i] - start);
    }
    return true;
  }

  std::mutex reading_;                   // held while a run is made, by either thread
  TTextFileReader& reader_;              // read under reading_
  const Integer wantedFields_;
  std::vector<std::string_view> lines_;  // the lines of the run being made, under reading_
  const bool threaded_;                  // runs are made on a thread of their own
  std::function<void(size_t)> expect_;   // to be told the file's entries; null once told
  std::thread thread_;                   // that thread, once started
  std::mutex mutex_;                     // guards the members below
  std::condition_variable changed_;      // a run made or taken, or the end
  std::deque<std::unique_ptr<TParsedLines>> ready_;  // runs made, in order
  std::vector<std::unique_ptr<TParsedLines>> spare_;  // runs given back
  std::exception_ptr error_;             // what reading raised
  bool done_ = false;                    // the thread has made its last run
  bool stop_ = false;                    // the thread is to end
};

Integer TExpToEmail::AcceptEntries(const TParsedLines& run, size_t first, size_t last) {
  const bool filter = options_.Filter && filters_ != nullptr;
  const bool dedupe = options_.DelDouble && dupCache_ != nullptr;
  std::span<const std::string_view> addresses(run.Addresses.data() + first, last - first);
  std::span<const std::string_view> keys(run.Keys.data() + first, last - first);
  std::span<const Cardinal> hashes(run.Hashes.data() + first, last - first);
  if (filter) {
    picked_.clear();
    addresses_.clear();
    keys_.clear();
    hashes_.clear();
    for (size_t i = first; i < last; ++i) {
      if (filters_->IsRejected(run.Addresses[i], run.Names[i])) continue;
      picked_.push_back(i);
      addresses_.push_back(run.Addresses[i]);
      keys_.push_back(run.Keys[i]);
      hashes_.push_back(run.Hashes[i]);
    }
    addresses = addresses_;
    keys = keys_;
    hashes = hashes_;
  }
  // The cache takes the batch's keys at once, in line order.
  if (dedupe) dupCache_->AddKeys(addresses, keys, hashes, places_);
  Integer accepted = 0;
  for (size_t k = 0; k < addresses.size(); ++k) {
    if (dedupe && places_[k] == nullptr) continue;
    const size_t i = filter ? picked_[k] : first + k;
    KeepEntry({run.Addresses[i], run.Names[i], run.Contacts[i]}, dedupe ? places_[k] : nullptr);
    ++accepted;
  }
  return accepted;
}

void TExpToEmail::Execute() {
  // A failed export writes nothing, so the addresses it added must not keep a retry from
  // writing them; a cancelled one keeps what it wrote.
  const Integer cached = dupCache_ != nullptr ? dupCache_->Count() : 0;
  try {
    ReadAndWrite();
  } catch (...) {
    if (dupCache_ != nullptr) dupCache_->RollBack(cached);
    throw;
  }
}

// Splitting into files of no lines can make no file at all: the first entry fails as its
// file number would be divided by 0, before any file is made, and the reading's additions
// to the duplicate cache are taken back with the rest of the failed export. A negative
// value (the edit takes a sign) splits by its size and numbers the files with the sign.
void TExpToEmail::CheckLinesPerFile() const {
  if (options_.Divide && options_.DivideValue == 0) throw EDivByZero(rtlmsg::SDivByZero);
}

void TExpToEmail::ReadAndWrite() {
  Step(0, "准备导出邮址...");
  options_ = readOptions_();
  // The tables the order's prefixes are made from take a while to make at their first
  // use, when every worker of the sort would wait for them: an ordered export has them made
  // beside the reading, which takes one thread, before its memory has grown.
  struct Joined {
    std::thread Thread;
    ~Joined() {
      if (Thread.joinable()) Thread.join();
    }
  } prefixTables;
  // What their making freed goes back to the system at once, not at the end of the reading,
  // when the accepted entries take the most memory.
  if (options_.ValueSort && options_.ValueSortKind != eoRandom) {
    prefixTables.Thread = std::thread([] {
      PrepareOrderPrefixes();
      malloc_trim(0);
    });
  }
  SetTotalParts(blockTotal_);
  Integer blocksDone = 0;
  Integer lineCount = 0;
  Integer acceptedCount = 0;
  const Integer fileCount = static_cast<Integer>(inputFiles_.size());
  // The contact is looked for only when the template writes it.
  const Integer wantedFields = template_->Uses(2) ? 3 : 2;
  for (Integer i = 0; i < fileCount && !GetTerminated(); ++i) {
    const AnsiString& fileName = inputFiles_[static_cast<size_t>(i)];
    SetDoTitle(Format("正在读取文件(%d/%d)<%s>", {i + 1, fileCount, ExtractFileName(fileName)}));
    TTextFileReader reader(fileName);
    // The duplicate cache is made as large as the file's entries need before they come.
    std::function<void(size_t)> expect;
    if (options_.DelDouble && dupCache_ != nullptr) expect = [this](size_t entries) { dupCache_->Reserve(entries); };
    TLineSource source(reader, wantedFields, std::move(expect));
    std::unique_ptr<TParsedLines> run;
    size_t line = 0, entry = 0;  // the next line and entry of run
    // The lines are taken in batches that end with the line after which a step is due (the
    // options change only when a step processes messages, and so does Terminated).
    while (!GetTerminated()) {
      if (run == nullptr || line == run->Ends.size()) {
        if (run != nullptr) source.Recycle(std::move(run));
        run = source.Next();
        line = entry = 0;
        if (run == nullptr) break;
      }
      const Int64 due = DuePosition();
      const Int64 stop = due == INT64_MAX ? INT64_MAX : (due - blocksDone) * TTextFileReader::kBlockSize;
      const size_t first = line;
      do {
        ++line;
      } while (line < run->Ends.size() && reader.PositionAt(run->Ends[line - 1]) < stop);
      size_t last = entry;
      while (last < run->Lines.size() && run->Lines[last] < line) ++last;
      lineCount += static_cast<Integer>(line - first);
      acceptedCount += AcceptEntries(*run, entry, last);
      entry = last;
      const Integer position =
          static_cast<Integer>(reader.PositionAt(run->Ends[line - 1]) / TTextFileReader::kBlockSize) + blocksDone;
      if (StepDue(position)) {
        StepAndReadOptions(position, Format("读取邮址%d/%d---%d/%d", {acceptedCount, lineCount, i, fileCount}));
      }
    }
    blocksDone += static_cast<Integer>(reader.Size() / TTextFileReader::kBlockSize);
  }
  // The parser's scratch is of no more use; it and what the reading freed go back to the
  // system before the sort takes its own.
  picked_ = {};
  addresses_ = {};
  keys_ = {};
  hashes_ = {};
  places_ = {};
  if (prefixTables.Thread.joinable()) prefixTables.Thread.join();
  malloc_trim(0);
  SetDoTitle("保存...");
  WriteAll();
}

void TExpToEmail::StepAndReadOptions(Integer position, const AnsiString& status) {
  StepTo(position, status);
  options_ = readOptions_();
}

namespace {

// Lines formatted back to back, and where each ends.
struct TFormattedPiece {
  std::string Bytes;
  std::vector<size_t> Ends;
};

}  // namespace

void TExpToEmail::WriteAll() {
  if (lines_.Count() == 0) return;
  CheckLinesPerFile();
  Output output(options_, outputPath_);
  const size_t n = lines_.Count();
  std::string formatted;  // the line being written
  if (!options_.ValueSort) {
    lines_.ForEach([&](TTextArena::Ref, std::string_view entry) { output.WriteLine(FormatEntry(entry, formatted)); });
  } else if (options_.ValueSortKind == eoRandom) {
    std::vector<UInt64> order;
    order.reserve(n);
    lines_.ForEach([&order](TTextArena::Ref ref, std::string_view) { order.push_back(ref); });
    Randomize();
    ShuffleOrder(order);
    for (UInt64 ref : order) output.WriteLine(FormatEntry(lines_.Get(ref), formatted));
  } else {
    // The entries stand in for an order of indexes: each locates its line by the packed
    // reference, which also keeps equal lines in the order they were accepted. They are
    // made from order prefixes or, should one line's fail, from sort keys.
    //
    // The entries of all lines at once would take more memory than the accepted entries
    // themselves. The lines are therefore cut into groups by the first byte of their
    // entries, each group a range of the order: a first pass finds each line's byte, and
    // then each group in turn is made, sorted and written. The keys are made block by block
    // of the lines, on several threads.
    const size_t blocks = lines_.BlockCount();
    const unsigned workers = SortWorkers(n, 0);
    const bool ascending = options_.ValueSortKind == eoAscending;
    std::atomic<bool> byKeys{false};
    const auto make = [&byKeys](std::string_view line, UInt64 locator, std::string& key, SortEntry& entry) {
      if (byKeys) {
        entry = MakeEntry(line, locator, key);
      } else if (!MakePrefixEntry(line, locator, entry)) {
        byKeys = true;
      }
    };
    // A group's entries take 16 bytes a line; they are kept to about a sixteenth of what the
    // accepted entries take (and to the limits), so that the sort adds
    // little to the export's peak. The price, a pass over every line's first byte per group,
    // is small beside making the groups' entries. Groups of fewer lines than a sort deals
    // into buckets on several threads would be sorted on one.
    constexpr size_t kMinGroupLines = kBucketSortLines;
    const size_t budgetLines = std::max(kMinGroupLines, lines_.Allocated() / 16 / sizeof(SortEntry));
    const size_t groupLines = std::min(ExportGroupLines, budgetLines);
    // Up to that many lines make one group, which needs no first pass.
    const bool grouped = n > std::min(ExportOneGroupLines, budgetLines);
    // Each worker's scratch for keys and lines, made here: a thread that allocates gets an
    // allocator arena of its own, which would hold its pages after the thread has gone.
    std::vector<std::string> keyScratch(workers), lineScratch(workers);
    // The same threads serve every pass of every group.
    TWorkerPool pool(workers);
    // The formatted lines of two rounds of the writing: kPieceLines lines per worker but the
    // caller, made here for the reason above.
    constexpr size_t kPieceLines = 1024;
    std::vector<TFormattedPiece> pieces(workers < 2 ? 0 : 2 * (workers - 1));
    for (TFormattedPiece& piece : pieces) {
      piece.Bytes.resize(kPieceLines * 40);
      piece.Ends.reserve(kPieceLines);
    }
    for (unsigned w = 0; w < workers; ++w) {
      keyScratch[w].reserve(1024);
      lineScratch[w].reserve(1024);
    }
    // Pass 1: each line's first byte, and how many lines of each block have each byte.
    std::vector<Byte> leads(grouped ? n : 0);
    std::vector<std::array<Cardinal, 256>> counts(grouped ? blocks : 0);
    std::vector<size_t> firsts(blocks + 1, 0);
    for (size_t b = 0; b < blocks; ++b) firsts[b + 1] = firsts[b] + lines_.CountInBlock(b);
    for (bool again = grouped; again;) {
      const bool keys = byKeys;
      std::atomic<size_t> nextBlock{0};
      RunWorkers(workers, [&](unsigned w) {
        std::string& key = keyScratch[w];
        std::string& text = lineScratch[w];
        SortEntry entry{};
        TOrderPrefix prefix;
        for (size_t b; (b = nextBlock.fetch_add(1)) < blocks && byKeys == keys;) {
          counts[b].fill(0);
          size_t i = firsts[b];
          lines_.ForEachInBlock(b, [&](TTextArena::Ref ref, std::string_view stored) {
            const std::string_view line = FormatEntry(stored, text);
            if (keys) {
              entry = MakeEntry(line, TTextArena::Pack(ref), key);
              leads[i] = static_cast<Byte>(entry.High >> 56);
            } else if (AnsiOrderPrefix(line, prefix)) {
              // The whole prefix, though only its first byte is kept: a line whose prefix
              // cannot be made must be found here, before any group is written.
              leads[i] = static_cast<Byte>(prefix.High >> 56);
            } else {
              byKeys = true;
            }
            ++counts[b][leads[i++]];
          });
        }
      }, &pool);
      again = byKeys != keys;  // a prefix failed: every line again, by sort keys
    }
    // The first prefixes a run makes build the collation's tables, in a worker's allocator
    // arena; what that freed goes back before the groups take their memory.
    malloc_trim(0);
    // The groups: ranges of first bytes of about groupLines lines (more when one byte has
    // more), in the order they are written.
    std::array<size_t, 256> total{};
    for (const auto& c : counts) {
      for (size_t v = 0; v < 256; ++v) total[v] += c[v];
    }
    std::vector<std::pair<unsigned, unsigned>> groups;  // [first, last] byte
    size_t largest = grouped ? 0 : n;                   // lines of the largest group
    if (!grouped) groups.emplace_back(0, 255);
    for (unsigned v = 0, first = 0; grouped && v < 256; ++v) {
      size_t size = 0;
      for (unsigned u = first; u <= v; ++u) size += total[u];
      if (size >= groupLines || v == 255) {
        groups.emplace_back(first, v);
        largest = std::max(largest, size);
        first = v + 1;
      }
    }
    if (!ascending) std::reverse(groups.begin(), groups.end());
    const auto line = [this](UInt64 locator, std::string& buffer) {
      return FormatEntry(lines_.Get(TTextArena::Unpack(locator)), buffer);
    };
    // The entries of a group, made as large as the largest group at once, so that they are
    // not moved as they grow (a move would hold two copies).
    std::vector<SortEntry> entries;
    entries.reserve(largest);
    std::vector<size_t> starts(blocks + 1);
    for (const auto& [low, high] : groups) {
      // Each block's entries of the group start after those of the blocks before it.
      starts[0] = 0;
      for (size_t b = 0; b < blocks; ++b) {
        size_t inBlock = grouped ? 0 : lines_.CountInBlock(b);
        for (unsigned v = low; grouped && v <= high; ++v) inBlock += counts[b][v];
        starts[b + 1] = starts[b] + inBlock;
      }
      if (starts[blocks] == 0) continue;
      entries.resize(starts[blocks]);
      // Without the first pass, a prefix that cannot be made shows here: the one group is
      // then made again by sort keys (nothing is written before it is sorted).
      for (bool again = true; again;) {
        const bool keys = byKeys;
        std::atomic<size_t> nextBlock{0};
        RunWorkers(workers, [&](unsigned w) {
          std::string& key = keyScratch[w];
          std::string& text = lineScratch[w];
          for (size_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
            if (starts[b + 1] == starts[b]) continue;
            const Byte* lead = grouped ? leads.data() + firsts[b] : nullptr;
            size_t at = starts[b];
            lines_.ForEachPickedInBlock(
                b, [&](size_t i) { return !grouped || (lead[i] >= low && lead[i] <= high); },
                [&](TTextArena::Ref ref, std::string_view stored) {
                  make(FormatEntry(stored, text), TTextArena::Pack(ref), key, entries[at++]);
                });
          }
        }, &pool);
        again = byKeys != keys;
      }
      SortEntries(entries, line, workers, &pool);
      // The entries are read in sorted order, all over the store, and so are the addresses
      // the duplicate cache keeps for them: each entry is asked for a few lines ahead of its
      // turn, and its address when the entry has come.
      constexpr size_t kAhead = 16;
      const size_t m = entries.size();
      const auto locatorAt = [&](size_t k) {
        return TTextArena::Unpack(entries[ascending ? k : m - 1 - k].Low & kLocatorMask);
      };
      const auto prefetch = [&](size_t k, size_t end) {
        if (k + kAhead < end) lines_.Prefetch(locatorAt(k + kAhead));
        if (k + kAhead / 2 < end) PrefetchAddress(lines_.Get(locatorAt(k + kAhead / 2)));
      };
      if (workers < 2) {
        for (size_t k = 0; k < m; ++k) {
          prefetch(k, m);
          output.WriteLine(FormatEntry(lines_.Get(locatorAt(k)), formatted));
        }
        continue;
      }
      // Formatting the lines is most of the writing: the workers format the lines of a round,
      // a piece each, while the caller writes those of the round before.
      const size_t formatters = workers - 1;
      const size_t roundLines = formatters * kPieceLines;
      const size_t rounds = (m + roundLines - 1) / roundLines;
      for (size_t r = 0; r <= rounds; ++r) {
        pool.Run(workers, [&](unsigned w) {
          if (w == 0) {
            if (r == 0) return;
            for (size_t p = 0; p < formatters; ++p) {
              const TFormattedPiece& piece = pieces[((r - 1) % 2) * formatters + p];
              for (size_t j = 0, start = 0; j < piece.Ends.size(); start = piece.Ends[j++]) {
                output.WriteLine(std::string_view(piece.Bytes.data() + start, piece.Ends[j] - start));
              }
            }
            return;
          }
          TFormattedPiece& piece = pieces[(r % 2) * formatters + (w - 1)];
          piece.Ends.clear();
          const size_t from = std::min(m, r * roundLines + (w - 1) * kPieceLines);
          const size_t to = std::min(m, from + kPieceLines);
          size_t used = 0;
          for (size_t k = from; k < to; ++k) {
            prefetch(k, to);
            used = AppendEntry(lines_.Get(locatorAt(k)), piece.Bytes, used);
            piece.Ends.push_back(used);
          }
        });
      }
    }
  }
  output.Commit();
}

void ExportEmails(const TExportOptionsSource& readOptions, const std::vector<AnsiString>& inputFiles,
                  TDupCache* dupCache, TFilters* filters, const AnsiString& kindWord) {
  auto task = std::make_unique<TExpToEmail>(readOptions, inputFiles, dupCache, filters, kindWord);
  if (readOptions().Filter && filters != nullptr) filters->LoadSettings();
  TPlayProgress::Run(std::move(task));
}

void ExportEmails(const TExportOptions& options, const std::vector<AnsiString>& inputFiles, TDupCache* dupCache,
                  TFilters* filters, const AnsiString& kindWord) {
  ExportEmails([options] { return options; }, inputFiles, dupCache, filters, kindWord);
}
