#include "app/export_task.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "app/app_settings.h"
#include "app/app_utils.h"
#include "app/filters.h"
#include "app/output_set.h"
#include "app/short_copy.h"
#include "app/text_file.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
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
  // ReplaceAllText finds them (upper-cased copies, whole characters).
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
  size_t size = 0;
  for (const Piece& piece : pieces_) {
    switch (piece.Field) {
      case 0: size += address.size(); break;
      case 1: size += name.size(); break;
      case 2: size += contact.size(); break;
      default: size += piece.Text.size(); break;
    }
  }
  return size;
}

void TLineTemplate::Write(std::string_view address, std::string_view name, std::string_view contact,
                          char* out) const {
  for (const Piece& piece : pieces_) {
    const std::string_view text = piece.Field == 0   ? address
                                  : piece.Field == 1 ? name
                                  : piece.Field == 2 ? contact
                                                     : std::string_view(piece.Text);
    CopyShort(out, text.data(), text.size());
    out += text.size();
  }
}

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

// Runs fn(worker) for worker = 0..count-1, on count - 1 new threads and the calling one.
template <typename Fn>
void RunWorkers(unsigned count, Fn fn) {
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

// Sorts entries by EntryLess. With several workers and many entries, a pass first deals
// them into buckets by their top 16 bits, through scratch (which then holds the entries'
// old array), and the buckets are sorted side by side. EntryLess is a total order, so the
// result is the one a single sort gives.
void SortByPrefix(std::vector<SortEntry>& entries, std::vector<SortEntry>& scratch, unsigned workers) {
  const size_t n = entries.size();
  if (workers <= 1 || n < 65536) {
    std::sort(entries.begin(), entries.end(), EntryLess);
    return;
  }
  constexpr size_t kBuckets = 65536;
  std::vector<size_t> starts(kBuckets + 1, 0);
  for (const SortEntry& e : entries) ++starts[(e.High >> 48) + 1];
  for (size_t b = 0; b < kBuckets; ++b) starts[b + 1] += starts[b];
  std::vector<size_t> next(starts.begin(), starts.end() - 1);
  scratch.resize(n);
  for (const SortEntry& e : entries) scratch[next[e.High >> 48]++] = e;
  entries.swap(scratch);
  std::atomic<size_t> nextBucket{0};
  RunWorkers(workers, [&](unsigned) {
    for (size_t b; (b = nextBucket.fetch_add(1)) < kBuckets;) {
      if (starts[b + 1] - starts[b] > 1) {
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                  entries.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]), EntryLess);
      }
    }
  });
}

// Orders entries by their texts' AnsiCompareText, equal texts by locator; text(locator)
// gives the text of an entry. scratch is SortByPrefix's.
template <typename Text>
void SortEntries(std::vector<SortEntry>& entries, std::vector<SortEntry>& scratch, Text text, unsigned workers) {
  SortByPrefix(entries, scratch, workers);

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
    for (size_t r; (r = nextRun.fetch_add(1)) < runs.size();) {
      keyed.clear();
      for (size_t i = runs[r].first; i < runs[r].second; ++i) {
        const UInt64 locator = entries[i].Low & kLocatorMask;
        const std::string_view t = text(locator);
        const bool small = t.size() <= kWholeKeyLimit;
        keyed.push_back({small ? AnsiSortKey(t, true) : std::string(), small, locator});
      }
      std::sort(keyed.begin(), keyed.end(), [&text](const Keyed& a, const Keyed& b) {
        const int c = a.HasKey && b.HasKey ? a.Key.compare(b.Key) : AnsiCompareText(text(a.Locator), text(b.Locator));
        return c != 0 ? c < 0 : a.Locator < b.Locator;
      });
      for (size_t i = runs[r].first; i < runs[r].second; ++i) {
        entries[i].Low = (entries[i].Low & ~kLocatorMask) | keyed[i - runs[r].first].Locator;
      }
    }
  });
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
  std::vector<SortEntry> scratch;
  SortEntries(entries, scratch, [&texts](UInt64 i) { return texts[i]; }, workers);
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
    if (options_.InsertEmail && options_.TestMum > 0 && written_ > 0 && written_ % options_.TestMum == 0) {
      writer_->WriteLine(options_.TestEmail);
    }
    writer_->WriteLine(text);
    ++written_;
  }

  void Commit() { files_.Commit(); }

 private:
  // The name of split file k: the name before its first point, "_k.TXT", in the output's
  // directory (a point in a directory name is no extension).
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

}  // namespace

Integer TExpToEmail::ParseLines(const std::vector<std::string_view>& lines) {
  // The options hold for the whole batch: its lines are split, trimmed and filtered first,
  // the duplicate cache then takes all their keys at once, in line order, and the accepted
  // entries are formatted straight into the accepted lines. (Parsing parts of a batch on
  // other threads was slower on a busy machine: every step waits for the part of a thread
  // the system has put aside.)
  const bool filter = options_.Filter && filters_ != nullptr;
  const bool dedupe = options_.DelDouble && dupCache_ != nullptr;
  fields_.clear();
  keyText_.clear();
  keyEnds_.clear();
  hashes_.clear();
  for (const std::string_view line : lines) {
    const TLineFields fields = SplitLineFields(line);
    const std::string_view address = TrimField(fields.Field[0]);
    if (address.empty()) continue;
    const std::string_view name = TrimField(fields.Field[1]);
    if (filter && filters_->IsRejected(address, name)) continue;
    fields_.push_back({address, name, TrimField(fields.Field[2])});
    if (dedupe) {
      const size_t keyStart = keyText_.size();
      TDupCache::AppendKey(address, keyText_);
      keyEnds_.push_back(keyText_.size());
      hashes_.push_back(HashKey(std::string_view(keyText_).substr(keyStart)));
    }
  }
  if (dedupe) {
    keys_.clear();
    for (size_t i = 0, start = 0; i < keyEnds_.size(); start = keyEnds_[i++]) {
      keys_.emplace_back(keyText_.data() + start, keyEnds_[i] - start);
    }
    dupCache_->AddKeys(keys_, hashes_, added_);
  }
  Integer accepted = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (dedupe && !added_[i]) continue;
    const TEntryFields& f = fields_[i];
    lines_.AddFilled(template_->Size(f.Address, f.Name, f.Contact),
                     [&](char* at) { template_->Write(f.Address, f.Name, f.Contact, at); });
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

void TExpToEmail::CheckLinesPerFile() const {
  if (options_.Divide && options_.DivideValue <= 0) {
    throw EInOutError(Format("每个文件的行数(%d)必须大于0", {options_.DivideValue}), 0);
  }
}

void TExpToEmail::ReadAndWrite() {
  // Refused before anything is read, and again before anything is written, as the value
  // may change meanwhile.
  CheckLinesPerFile();
  Step(0, "准备导出邮址...");
  options_ = readOptions_();
  SetTotalParts(blockTotal_);
  Integer blocksDone = 0;
  Integer lineCount = 0;
  Integer acceptedCount = 0;
  const Integer fileCount = static_cast<Integer>(inputFiles_.size());
  for (Integer i = 0; i < fileCount && !GetTerminated(); ++i) {
    const AnsiString& fileName = inputFiles_[static_cast<size_t>(i)];
    SetDoTitle(Format("正在读取文件(%d/%d)<%s>", {i + 1, fileCount, ExtractFileName(fileName)}));
    TTextFileReader reader(fileName);
    // The lines are taken in batches that end with the line after which a step is due (the
    // options change only when a step processes messages, and so does Terminated).
    constexpr size_t kBatchLines = 16384;
    std::vector<std::string_view> batch;
    while (!GetTerminated()) {
      const Int64 due = DuePosition();
      const Int64 stop = due == INT64_MAX ? INT64_MAX : (due - blocksDone) * TTextFileReader::kBlockSize;
      if (!reader.ReadLines(batch, stop, kBatchLines)) break;
      lineCount += static_cast<Integer>(batch.size());
      acceptedCount += ParseLines(batch);
      const Integer position = static_cast<Integer>(reader.Position() / TTextFileReader::kBlockSize) + blocksDone;
      if (StepDue(position)) {
        StepAndReadOptions(position, Format("读取邮址%d/%d---%d/%d", {acceptedCount, lineCount, i, fileCount}));
      }
    }
    blocksDone += static_cast<Integer>(reader.Size() / TTextFileReader::kBlockSize);
  }
  SetDoTitle("保存...");
  WriteAll();
}

void TExpToEmail::StepAndReadOptions(Integer position, const AnsiString& status) {
  StepTo(position, status);
  options_ = readOptions_();
}

void TExpToEmail::WriteAll() {
  if (lines_.Count() == 0) return;
  CheckLinesPerFile();
  Output output(options_, outputPath_);
  const size_t n = lines_.Count();
  if (!options_.ValueSort) {
    lines_.ForEach([&output](TTextArena::Ref, std::string_view line) { output.WriteLine(line); });
  } else if (options_.ValueSortKind == eoRandom) {
    std::vector<UInt64> order;
    order.reserve(n);
    lines_.ForEach([&order](TTextArena::Ref ref, std::string_view) { order.push_back(ref); });
    Randomize();
    ShuffleOrder(order);
    for (UInt64 ref : order) output.WriteLine(lines_.Get(ref));
  } else {
    // The entries stand in for an order of indexes: each locates its line by the packed
    // reference, which also keeps equal lines in the order they were accepted. They are
    // made from order prefixes or, should one line's fail, from sort keys.
    //
    // The entries of all lines at once would take half as much memory again as the lines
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
    // Up to ExportOneGroupLines lines make one group, which needs no first pass: their
    // entries take a few megabytes at most. (The first pass costs less than the time a busy
    // machine varies by, while one group of a million entries and their scratch took as
    // much memory again as the lines.)
    const bool grouped = n > ExportOneGroupLines;
    // Pass 1: each line's first byte, and how many lines of each block have each byte.
    std::vector<Byte> leads(grouped ? n : 0);
    std::vector<std::array<Cardinal, 256>> counts(grouped ? blocks : 0);
    std::vector<size_t> firsts(blocks + 1, 0);
    for (size_t b = 0; b < blocks; ++b) firsts[b + 1] = firsts[b] + lines_.CountInBlock(b);
    for (bool again = grouped; again;) {
      const bool keys = byKeys;
      std::atomic<size_t> nextBlock{0};
      RunWorkers(workers, [&](unsigned) {
        std::string key;
        SortEntry entry{};
        TOrderPrefix prefix;
        for (size_t b; (b = nextBlock.fetch_add(1)) < blocks && byKeys == keys;) {
          counts[b].fill(0);
          size_t i = firsts[b];
          lines_.ForEachInBlock(b, [&](TTextArena::Ref ref, std::string_view line) {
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
      });
      again = byKeys != keys;  // a prefix failed: every line again, by sort keys
    }
    // The groups: ranges of first bytes of about ExportGroupLines lines (more when one byte
    // has more), in the order they are written.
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
      if (size >= ExportGroupLines || v == 255) {
        groups.emplace_back(first, v);
        largest = std::max(largest, size);
        first = v + 1;
      }
    }
    if (!ascending) std::reverse(groups.begin(), groups.end());
    const auto line = [this](UInt64 locator) { return lines_.Get(TTextArena::Unpack(locator)); };
    // The entries of a group and the sort's scratch, which trade arrays: both are made as
    // large as the largest group at once, so that neither is moved as it grows (a move
    // would hold two copies).
    std::vector<SortEntry> entries, scratch;
    entries.reserve(largest);
    if (largest >= 65536 && workers > 1) scratch.reserve(largest);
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
        RunWorkers(workers, [&](unsigned) {
          std::string key;
          for (size_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
            size_t i = firsts[b];
            size_t at = starts[b];
            lines_.ForEachInBlock(b, [&](TTextArena::Ref ref, std::string_view text) {
              if (!grouped || (leads[i] >= low && leads[i] <= high)) make(text, TTextArena::Pack(ref), key, entries[at++]);
              ++i;
            });
          }
        });
        again = byKeys != keys;
      }
      SortEntries(entries, scratch, line, workers);
      // The lines are read in sorted order, all over the arena: each is asked for a few
      // lines ahead of its turn.
      constexpr size_t kAhead = 16;
      const size_t m = entries.size();
      for (size_t k = 0; k < m; ++k) {
        const size_t at = ascending ? k : m - 1 - k;
        if (k + kAhead < m) {
          lines_.Prefetch(TTextArena::Unpack(entries[ascending ? k + kAhead : m - 1 - k - kAhead].Low & kLocatorMask));
        }
        output.WriteLine(line(entries[at].Low & kLocatorMask));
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
