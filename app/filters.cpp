#include "app/filters.h"

#include "app/app_settings.h"
#include "app/app_utils.h"
#include "app/text_file.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/strings.h"

const char* const KindWords[3] = {"邮址", "传真", "手机"};

// ---- List lines ----------------------------------------------------------------------------

namespace {

// The quotes SplitFields strips.
bool IsQuote(char c) { return c == '\'' || c == '"'; }

// TrimUnquote of a raw field, as a view.
std::string_view TrimUnquoteField(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (text.empty() || text.front() != text.back() || !IsQuote(text.front())) return text;
  if (text.size() == 1) return {};
  // The last byte may be the second byte of a double-byte character that only looks like
  // the quote.
  if (ByteType(text, static_cast<Integer>(text.size())) == mbTrailByte) return text;
  return text.substr(1, text.size() - 2);
}

}  // namespace

namespace {

// What a byte means to the splitter; every line of every export goes through it, so the
// byte's kind is one look-up.
enum : unsigned char { kPlainByte, kLeadByte, kSeparatorByte, kQuoteByte, kEscapeByte, kEndByte };

struct SplitterBytes {
  unsigned char Kind[256] = {};
  constexpr SplitterBytes() {
    for (int b = 0x81; b <= 0xFE; ++b) Kind[b] = kLeadByte;
    Kind[static_cast<unsigned char>(',')] = Kind[static_cast<unsigned char>('|')] =
        Kind[static_cast<unsigned char>(';')] = kSeparatorByte;
    Kind[static_cast<unsigned char>('\'')] = Kind[static_cast<unsigned char>('"')] = kQuoteByte;
    Kind[static_cast<unsigned char>('\\')] = kEscapeByte;
    Kind[0] = kEndByte;  // a NUL ends the line
  }
};
constexpr SplitterBytes kSplitterBytes;

}  // namespace

TLineFields SplitLineFields(std::string_view line, Integer wanted) {
  TLineFields fields;
  if (line.empty() || line[0] == '\0') return fields;
  // The line ends at its first NUL, found as the fields are: the bytes after the fields
  // wanted are never looked at.
  const char* p = line.data();
  const char* end = p + line.size();
  const unsigned char* const kind = kSplitterBytes.Kind;
  char quote = 0;  // the character that opened the current quoted run; 0 outside one
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
    const char* const start = p;
    for (;;) {
      // Plain bytes (kind 0) four at a time, then one at a time.
      static_assert(kPlainByte == 0);
      while (end - p >= 4 && (kind[static_cast<unsigned char>(p[0])] | kind[static_cast<unsigned char>(p[1])] |
                              kind[static_cast<unsigned char>(p[2])] | kind[static_cast<unsigned char>(p[3])]) == 0) {
        p += 4;
      }
      while (p < end && kind[static_cast<unsigned char>(*p)] == kPlainByte) ++p;
      if (p == end) break;
      const char c = *p;
      const unsigned char k = kind[static_cast<unsigned char>(c)];
      if (k == kLeadByte) {
        p += p + 1 < end && IsTrailByte(p[1]) ? 2 : 1;
      } else if (k == kSeparatorByte) {
        if (quote == 0) break;
        ++p;
      } else if (k == kEndByte) {
        end = p;
        break;
      } else if (k == kQuoteByte) {
        ++p;
        if (quote == c)
          quote = 0;
        else if (quote == 0)
          quote = c;
      } else {  // the escape: the character after it is taken as it is
        ++p;
        if (p < end && *p == '\0') end = p;
        if (p < end) p += p + 1 < end && IsLeadByte(*p) && IsTrailByte(p[1]) ? 2 : 1;
      }
    }
    fields.Field[fields.Count++] = TrimUnquoteField(std::string_view(start, static_cast<size_t>(p - start)));
    if (p == end || fields.Count >= wanted || fields.Count == 3) return fields;
    ++p;  // the separator
  }
}

// ---- TFilters ------------------------------------------------------------------------------

// The default history directory ends in "/": a backslash separates no directories here, it
// would only be part of a file name.
TFilters::TFilters() : kindWord_(KindWords[0]), historyFiles_(std::make_unique<TStringList>()),
                       historyPath_(AppDirectory() + "History/") {
  historyFiles_->SetCaseSensitive(false);
  historyFiles_->SetDuplicates(dupIgnore);
  historyFiles_->SetSorted(true);
}

TFilters::~TFilters() = default;

void TFilters::SetKind(Byte kind) {
  if (kind > 2) kind = 0;
  kind_ = kind;
  valueOK_ = static_cast<Byte>(2 + 2 * kind);
  valueNo_ = static_cast<Byte>(3 + 2 * kind);
  kindWord_ = KindWords[kind];
  LoadSettings();
}

void TFilters::LoadSettings() {
  const Byte indexes[4] = {0, 1, valueOK_, valueNo_};
  for (Byte index : indexes) LoadRules(rules_[index], index, true);
  TAppSettings& ini = AppSettings();
  for (Byte index : indexes) enabled_[index] = ini.ReadBool(kindWord_, FilterNames[index], false);
  historyPath_ = ini.ReadString(kindWord_, "HistoryPath", AppDirectory() + "History/");
  historyEnabled_ = ini.ReadBool(kindWord_, "EnableHistory", true);
  historySubPath_ = ini.ReadBool(kindWord_, "EnableSubPath", true);
}

bool TFilters::SaveSettings() {
  return SaveAppSettings([this] {
    TAppSettings& ini = AppSettings();
    const Byte indexes[4] = {0, 1, valueOK_, valueNo_};
    for (Byte index : indexes) ini.WriteBool(kindWord_, FilterNames[index], GetEnabled(index));
    ini.WriteString(kindWord_, "HistoryPath", historyPath_);
    ini.WriteBool(kindWord_, "EnableHistory", GetHistoryEnabled());
    ini.WriteBool(kindWord_, "EnableSubPath", historySubPath_);
  });
}

bool TFilters::IsRejected(std::string_view address, std::string_view name) const {
  if (historyEnabled_ && history_.Contains(address)) return true;
  if (enabled_[0] && !RulesMatch(rules_[0], name)) return true;
  if (enabled_[1] && RulesMatch(rules_[1], name)) return true;
  if (enabled_[valueOK_] && !RulesMatch(rules_[valueOK_], address)) return true;
  if (enabled_[valueNo_] && RulesMatch(rules_[valueNo_], address)) return true;
  return false;
}

void TFilters::LoadHistory(bool showMessages) {
  if (loading_) return;
  loading_ = true;
  history_.Clear();
  try {
    auto task = std::make_unique<TLoadHistory>("载入历史文件", this);
    task->SetPopOnOver(showMessages);
    TPlayProgress::Run(std::move(task));
  } catch (...) {
    // The task reports its own failures; whatever escapes the run ends here.
  }
  loading_ = false;
}

void TFilters::CountHistoryFiles() {
  historyFiles_->Clear();
  historyBlockTotal_ = 0;
  // An empty path names no directory. Taken as one, it would be the root of the disk: every
  // text file of the machine would be read into the history, after a walk of the whole disk
  // that runs before the progress window (and its Cancel) exists.
  if (Trim(historyPath_).empty()) return;
  bool abort = false;
  EnumerateFiles(
      abort, historyPath_, "*.txt",
      [this](const AnsiString& fileName, const TSearchRec&, bool& abortFlag, bool&) {
        historyFiles_->Add(fileName);
        abortFlag = false;
      },
      historySubPath_, true);
  Int64 blocks = 0;
  for (Integer i = 0; i < historyFiles_->Count(); ++i) {
    const Int64 size = GetListFileSize(historyFiles_->Strings(i));
    if (size > 0) blocks += (size + TTextFileReader::kBlockSize - 1) / TTextFileReader::kBlockSize;
  }
  historyBlockTotal_ = static_cast<Integer>(blocks > 0x7FFFFFFF ? 0x7FFFFFFF : blocks);
}

bool TFilters::AddHistoryLine(std::string_view line) {
  if (ProcessMessagesHook) ProcessMessagesHook();
  const TLineFields fields = SplitLineFields(line);
  if (fields.Count < 1 || fields.Field[0].size() <= 5) return false;
  history_.Add(fields.Field[0]);
  return true;
}

// ---- The program's filters -----------------------------------------------------------------

namespace {
std::unique_ptr<TFilters> theFilters;  // between FiltersStartup and FiltersShutdown
}  // namespace

TFilters& Filters() {
  if (!theFilters) throw EInvalidOperation("The filters have not been started");
  return *theFilters;
}

void FiltersStartup() { theFilters = std::make_unique<TFilters>(); }

void FiltersShutdown() { theFilters.reset(); }

// ---- TLoadHistory --------------------------------------------------------------------------

TLoadHistory::TLoadHistory(const AnsiString& title, TFilters* filters) : TPlayProgress(title), filters_(filters) {}

TLoadHistory::~TLoadHistory() = default;

bool TLoadHistory::Prepare() {
  filters_->CountHistoryFiles();
  if (filters_->GetHistoryBlockTotal() > 0) return true;
  if (GetPopOnOver()) ShowInfoBox(Format("没有找到有效的历史%s文件!", {filters_->GetKindWord()}), "提示");
  return false;
}

void TLoadHistory::Execute() {
  const AnsiString& kindWord = filters_->GetKindWord();
  SetTotalParts(filters_->GetHistoryBlockTotal());
  Integer blocksDone = 0;
  Integer lines = 0;
  Integer accepted = 0;
  TStringList& files = filters_->HistoryFiles();
  const Integer count = files.Count();
  for (Integer i = 0; i < count && !GetTerminated(); ++i) {
    const AnsiString fileName = files.Strings(i);
    SetDoTitle(Format("读取历史%s(%d/%d),正在读取文件<%s>", {kindWord, i + 1, count, ExtractFileName(fileName)}));
    TTextFileReader reader(fileName);
    AnsiString line;
    while (!GetTerminated() && reader.ReadLine(line)) {
      ++lines;
      if (filters_->AddHistoryLine(line)) ++accepted;
      const Integer position = static_cast<Integer>(reader.Position() / TTextFileReader::kBlockSize) + blocksDone;
      if (StepDue(position)) {
        StepTo(position, Format("读取历史邮址%d/%d---%d", {accepted, lines, filters_->History().Count()}));
      }
    }
    blocksDone += static_cast<Integer>(reader.Size() / TTextFileReader::kBlockSize);
  }
  SetDoTitle(Format("读取历史%s", {kindWord}));
}
