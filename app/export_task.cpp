#include "app/export_task.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/app_utils.h"
#include "app/filters.h"
#include "app/text_file.h"
#include "platform/classes/ini_files.h"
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
#include "platform/ui/dialog_service.h"

// ---- Options -------------------------------------------------------------------------------

namespace {
const char* const kSection = "Export";
}  // namespace

const char* const ExportOrderNames[3] = {"随机", "升序", "降序"};

std::vector<AnsiString> ExportTemplates(const AnsiString& kindWord) {
  return {kindWord, kindWord + ",名称", kindWord + ",名称,联系人"};
}

void TExportOptions::Load(TIniFile& ini, const AnsiString& kindWord) {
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

void TExportOptions::Save(TIniFile& ini, const AnsiString& kindWord) const {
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

// ---- Orders --------------------------------------------------------------------------------

void ShuffleOrder(std::vector<Cardinal>& order) {
  // Each step picks one of the entries not yet placed, every one equally likely.
  const size_t n = order.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t j = i + static_cast<size_t>(static_cast<Cardinal>(Random(static_cast<Integer>(n - i))));
    std::swap(order[i], order[j]);
  }
}

namespace {

// One text of SortOrderText: the first 12 bytes of its sort key as big-endian numbers, so
// that most comparisons are integer comparisons; equal prefixes are settled by whole keys.
struct PrefixEntry {
  UInt64 High;     // key bytes 0..7
  Cardinal Low;    // key bytes 8..11
  Cardinal Index;  // the text's index
};

bool PrefixLess(const PrefixEntry& a, const PrefixEntry& b) {
  if (a.High != b.High) return a.High < b.High;
  if (a.Low != b.Low) return a.Low < b.Low;
  return a.Index < b.Index;
}

// bytes [from, from + count) of key as a big-endian number, zero-padded.
UInt64 BigEndian(const std::string& key, size_t from, size_t count) {
  UInt64 v = 0;
  for (size_t i = from; i < from + count; ++i) v = (v << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return v;
}

// Runs fn(worker) for worker = 0..count-1, on count - 1 new threads and the calling one.
template <typename Fn>
void RunWorkers(unsigned count, Fn fn) {
  std::vector<std::thread> threads;
  for (unsigned w = 1; w < count; ++w) threads.emplace_back(fn, w);
  fn(0u);
  for (std::thread& t : threads) t.join();
}

}  // namespace

namespace {

// SortOrderText over n texts that get(i) gives.
template <typename Get>
std::vector<Cardinal> SortOrderBy(size_t n, Get get, unsigned threads) {
  // Keeping every whole key (about 2.5 times the text) would take more memory than the
  // texts themselves; a 12-byte prefix of each (16 bytes a text with its index), and whole
  // keys only for runs of equal prefixes, keep the peak low. Making the keys is most of the
  // work, and is shared among the threads.
  constexpr size_t kMinPerWorker = 16384;
  unsigned workers = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  workers = static_cast<unsigned>(std::clamp<size_t>(std::min<size_t>(workers, n / kMinPerWorker), 1, 64));
  std::vector<PrefixEntry> entries(n);
  RunWorkers(workers, [&](unsigned w) {
    std::string key;
    for (size_t i = n * w / workers; i < n * (w + 1) / workers; ++i) {
      key.clear();
      AppendAnsiSortKey(get(i), true, key);
      entries[i] = PrefixEntry{BigEndian(key, 0, 8), static_cast<Cardinal>(BigEndian(key, 8, 4)), static_cast<Cardinal>(i)};
    }
  });
  // One sort in place: a parallel merge would need a second array of entries.
  std::sort(entries.begin(), entries.end(), PrefixLess);

  // Runs of equal prefixes: ordered again by their whole keys.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && entries[j].High == entries[i].High && entries[j].Low == entries[i].Low) ++j;
    if (j - i > 1) runs.emplace_back(i, j);
    i = j;
  }
  std::atomic<size_t> nextRun{0};
  RunWorkers(std::min<unsigned>(workers, static_cast<unsigned>(std::max<size_t>(runs.size(), 1))), [&](unsigned) {
    std::vector<std::pair<std::string, Cardinal>> keyed;
    for (size_t r; (r = nextRun.fetch_add(1)) < runs.size();) {
      keyed.clear();
      for (size_t i = runs[r].first; i < runs[r].second; ++i) {
        keyed.emplace_back(AnsiSortKey(get(entries[i].Index), true), entries[i].Index);
      }
      std::sort(keyed.begin(), keyed.end());
      for (size_t i = runs[r].first; i < runs[r].second; ++i) entries[i].Index = keyed[i - runs[r].first].second;
    }
  });

  std::vector<Cardinal> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = entries[i].Index;
  return order;
}

}  // namespace

std::vector<Cardinal> SortOrderText(const std::vector<std::string_view>& texts, unsigned threads) {
  return SortOrderBy(texts.size(), [&texts](size_t i) { return texts[i]; }, threads);
}

// ---- The output ----------------------------------------------------------------------------

namespace {

// The identity of an existing file (device and inode), to recognise one file under two names.
bool FileIdentity(const AnsiString& fileName, std::pair<UInt64, UInt64>& id) {
  struct stat st;
  if (::stat(AnsiToUtf8(fileName).c_str(), &st) != 0) return false;
  id = {static_cast<UInt64>(st.st_dev), static_cast<UInt64>(st.st_ino)};
  return true;
}

// Creates a new empty file in the directory of fileName, named after it, for writing it
// under a name of its own; permissions as any new file gets (the process's umask).
AnsiString CreateTempBeside(const AnsiString& fileName) {
  static std::atomic<Cardinal> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const AnsiString temp = Format("%s.%x-%x.tmp", {fileName, static_cast<Integer>(::getpid()),
                                                   static_cast<Integer>(counter.fetch_add(1))});
    const int fd = ::open(AnsiToUtf8(temp).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return temp;
    }
    if (errno != EEXIST) break;
  }
  throw InOutError(SetLastErrorFromErrno());
}

}  // namespace

// The output files of one export: each written under a temporary name beside its final
// one; Commit renames them all, and destruction without Commit deletes them.
class TExpToEmail::Output {
 public:
  Output(const TExportOptions& options, const AnsiString& outputPath,
         const std::vector<std::pair<UInt64, UInt64>>& inputIds)
      : options_(options), outputPath_(outputPath), inputIds_(inputIds) {}
  ~Output() {
    if (writer_) {
      try {
        writer_->Close();
      } catch (...) {
        // The file is deleted anyway.
      }
      writer_.reset();
    }
    for (const auto& file : files_) DeleteFile(file.first);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // TfmExpEmail.WriteLine.
  void WriteLine(std::string_view text) {
    if (options_.Divide) {
      if (written_ % options_.DivideValue == 0) Open(SplitName(written_ / options_.DivideValue));
    } else if (written_ == 0) {
      Open(outputPath_);
    }
    if (options_.InsertEmail && options_.TestMum > 0 && written_ > 0 && written_ % options_.TestMum == 0) {
      writer_->WriteLine(options_.TestEmail);
    }
    writer_->WriteLine(text);
    ++written_;
  }

  // Closes the open file and gives every file its final name.
  void Commit() {
    if (writer_) {
      writer_->Close();
      writer_.reset();
    }
    while (!files_.empty()) {
      const auto& file = files_.front();
      if (std::rename(AnsiToUtf8(file.first).c_str(), AnsiToUtf8(file.second).c_str()) != 0) {
        throw InOutError(SetLastErrorFromErrno());
      }
      files_.erase(files_.begin());
    }
  }

 private:
  // The name of split file k: the name before its first point, "_k.TXT", in the output's
  // directory (a point in a directory name is no extension).
  AnsiString SplitName(Integer k) const {
    return ExtractFilePath(outputPath_) + TextBefore(ExtractFileName(outputPath_), ".") + "_" + IntToStr(k) + ".TXT";
  }

  void Open(const AnsiString& fileName) {
    std::pair<UInt64, UInt64> id;
    if (FileIdentity(fileName, id) && std::find(inputIds_.begin(), inputIds_.end(), id) != inputIds_.end()) {
      throw EInOutError(Format("输出文件<%s>是输入文件之一", {fileName}), 0);
    }
    if (writer_) {
      writer_->Close();
      writer_.reset();
    }
    const AnsiString temp = CreateTempBeside(fileName);
    files_.emplace_back(temp, fileName);
    writer_ = std::make_unique<TTextFileWriter>(temp, false);
  }

  const TExportOptions& options_;                       // the export's options
  AnsiString outputPath_;                               // the chosen output file
  const std::vector<std::pair<UInt64, UInt64>>& inputIds_;  // the input files, never written
  std::vector<std::pair<AnsiString, AnsiString>> files_;  // temporary and final name of each file
  std::unique_ptr<TTextFileWriter> writer_;             // the file being written
  Integer written_ = 0;                                 // entries written (test addresses not counted)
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

TExpToEmail::TExpToEmail(const TExportOptions& options, std::vector<AnsiString> inputFiles, TDupCache* dupCache,
                         TFilters* filters, const AnsiString& kindWord)
    : TPlayProgress("导出邮址..."),
      options_(options),
      inputFiles_(std::move(inputFiles)),
      dupCache_(dupCache),
      filters_(filters),
      kindWord_(kindWord) {}

TExpToEmail::~TExpToEmail() { StopAndWait(); }

bool TExpToEmail::Prepare() {
  outputPath_ = AskOutputFile(filters_ != nullptr ? filters_->GetHistoryPath() : AnsiString());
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

bool TExpToEmail::ParseLine(std::string_view line) {
  const TLineFields fields = SplitLineFields(line);
  const std::string_view address = fields.Field[0];
  if (address.empty()) return false;
  if (options_.Filter && filters_ != nullptr && filters_->IsRejected(address, fields.Field[1])) return false;
  if (options_.DelDouble && dupCache_ != nullptr && !dupCache_->Add(address)) return false;
  scratch_.clear();
  template_->Apply(address, fields.Field[1], fields.Field[2], scratch_);
  accepted_.push_back(lines_.Add(scratch_));
  return true;
}

void TExpToEmail::Execute() {
  // A split of 0 (or fewer) entries per file cannot be done: refused before anything is
  // read, so neither files nor the duplicate cache change.
  if (options_.Divide && options_.DivideValue <= 0) {
    throw EInOutError(Format("每个文件的行数(%d)必须大于0", {options_.DivideValue}), 0);
  }
  Step(0, "准备导出邮址...");
  SetTotalParts(blockTotal_);
  Integer blocksDone = 0;
  Integer lineCount = 0;
  Integer acceptedCount = 0;
  const Integer fileCount = static_cast<Integer>(inputFiles_.size());
  for (Integer i = 0; i < fileCount && !GetTerminated(); ++i) {
    const AnsiString& fileName = inputFiles_[static_cast<size_t>(i)];
    SetDoTitle(Format("正在读取文件(%d/%d)<%s>", {i + 1, fileCount, ExtractFileName(fileName)}));
    TTextFileReader reader(fileName);
    AnsiString line;
    while (!GetTerminated() && reader.ReadLine(line)) {
      ++lineCount;
      if (ParseLine(line)) ++acceptedCount;
      const Integer position = static_cast<Integer>(reader.Position() / TTextFileReader::kBlockSize) + blocksDone;
      if (StepDue(position)) {
        StepTo(position, Format("读取邮址%d/%d---%d/%d", {acceptedCount, lineCount, i, fileCount}));
      }
    }
    blocksDone += static_cast<Integer>(reader.Size() / TTextFileReader::kBlockSize);
  }
  SetDoTitle("保存...");
  WriteAll();
}

void TExpToEmail::WriteAll() {
  if (accepted_.empty()) return;
  std::vector<std::pair<UInt64, UInt64>> inputIds;
  for (const AnsiString& file : inputFiles_) {
    std::pair<UInt64, UInt64> id;
    if (FileIdentity(file, id)) inputIds.push_back(id);
  }
  Output output(options_, outputPath_, inputIds);
  const size_t n = accepted_.size();
  if (!options_.ValueSort) {
    for (TTextArena::Ref ref : accepted_) output.WriteLine(lines_.Get(ref));
  } else if (options_.ValueSortKind == eoRandom) {
    std::vector<Cardinal> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<Cardinal>(i);
    Randomize();
    ShuffleOrder(order);
    for (Cardinal i : order) output.WriteLine(lines_.Get(accepted_[i]));
  } else {
    const std::vector<Cardinal> order = SortOrderBy(n, [this](size_t i) { return lines_.Get(accepted_[i]); }, 0);
    if (options_.ValueSortKind == eoAscending) {
      for (Cardinal i : order) output.WriteLine(lines_.Get(accepted_[i]));
    } else {
      for (size_t k = n; k-- > 0;) output.WriteLine(lines_.Get(accepted_[order[k]]));
    }
  }
  output.Commit();
}

void ExportEmails(const TExportOptions& options, const std::vector<AnsiString>& inputFiles, TDupCache* dupCache,
                  TFilters* filters, const AnsiString& kindWord) {
  auto task = std::make_unique<TExpToEmail>(options, inputFiles, dupCache, filters, kindWord);
  if (options.Filter && filters != nullptr) filters->LoadSettings();
  TPlayProgress::Run(std::move(task));
}
