// The export: reads the checked list files, turns every line into an entry (address, name,
// contact), drops entries by the filters and the duplicate cache, formats the rest by a line
// template and writes them, in the order asked for, into one output file or into split
// files, with a test address every so many entries.
//
// Output files: 8-bit text, one entry per line, each line ended by CR LF, bytes as they are.
// Split file k (from 0) of the output path P is TextBefore(P's name, ".") + "_k.TXT" in P's
// directory and holds entries kN + 1 to (k + 1)N for N lines per file. The chosen output
// path is then never written itself.
//
// Every output file is written under a temporary name in its directory and renamed when
// the whole export has succeeded, so a failed export leaves no half-written file (and no
// changed one) under the names the user chose. Every input is read before anything is
// written, so an output may replace one of the inputs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/dup_cache.h"
#include "app/play_progress.h"
#include "platform/rtl/types.h"

class TFilters;
class TAppSettings;

// The orders of the output (ValueSortKind).
enum TExportOrder : Integer { eoRandom = 0, eoAscending = 1, eoDescending = 2 };

// The export dialog's options, kept in section "Export" of the settings.
struct TExportOptions {
  AnsiString Format;                        // the line template
  bool Divide = false;                      // split into files of DivideValue entries
  Integer DivideValue = 10000;              // entries per split file
  bool InsertEmail = false;                 // insert TestEmail every TestMum entries
  Integer TestMum = 500;                    // entries between test addresses
  AnsiString TestEmail = "test@example.com";  // the test address
  bool Filter = false;                      // ask the filters about every entry
  bool DelDouble = true;                    // drop addresses the duplicate cache holds
  bool ValueSort = true;                    // order the output by ValueSortKind
  Integer ValueSortKind = eoRandom;         // TExportOrder; any other value is descending

  // Reads the options from section "Export" of ini; keys: kindWord + "Format", "Divide",
  // "DivideValue", "InsertEmail", "TestMum", "TestEmail", "Filter", "DelDouble",
  // "ValueSort", "ValueSortKind", defaults as above. An empty template becomes the second
  // of ExportTemplates.
  void Load(TAppSettings& ini, const AnsiString& kindWord);
  // Writes them back under the same keys, in the same order.
  void Save(TAppSettings& ini, const AnsiString& kindWord) const;
};

// Reads the options as the export dialog shows them at the moment of the call.
using TExportOptionsSource = std::function<TExportOptions()>;

// The templates the dialog offers: the kind word; it + ",名称"; it + ",名称,联系人".
std::vector<AnsiString> ExportTemplates(const AnsiString& kindWord);
// The names of the orders: "随机", "升序", "降序".
extern const char* const ExportOrderNames[3];

// A line template, taken apart once: in it, the kind word stands for the address, "名称"
// for the name and "联系人" for the contact (letter case ignored, as ReplaceAllText does).
// Field values are inserted as they are: a value that contains a placeholder word stays
// as it is.
class TLineTemplate {
 public:
  TLineTemplate(std::string_view text, std::string_view kindWord);
  // Appends the template with the three values in place to out.
  void Apply(std::string_view address, std::string_view name, std::string_view contact, std::string& out) const;
  // The size of that text, and the text written at out (which has room for it).
  size_t Size(std::string_view address, std::string_view name, std::string_view contact) const;
  void Write(std::string_view address, std::string_view name, std::string_view contact, char* out) const;
  // The same with an address in two parts.
  size_t Size(const TCachedAddress& address, std::string_view name, std::string_view contact) const;
  void Write(const TCachedAddress& address, std::string_view name, std::string_view contact, char* out) const;
  // Whether the template has the placeholder of field (0..2: address, name, contact).
  bool Uses(int field) const;

 private:
  struct Piece {
    int Field;             // -1: the literal text; 0..2: address, name, contact
    AnsiString Text;       // the literal text
  };
  std::vector<Piece> pieces_;  // the template in order
  size_t literalSize_ = 0;     // the bytes of the literal pieces
  size_t uses_[3] = {};        // how often each field stands in the template
};

// Puts order into a uniformly random order (each permutation equally likely under the
// rtl's Random), drawing Random once per element.
void ShuffleOrder(std::vector<Cardinal>& order);
void ShuffleOrder(std::vector<UInt64>& order);
// The order of texts by AnsiCompareText (equal ones in their input order), computed from
// sort keys on up to threads threads (0: as the machine has).
std::vector<Cardinal> SortOrderText(const std::vector<std::string_view>& texts, unsigned threads = 0);

// The sizes, in lines, of the groups an ordered export sorts and writes one after another so
// that their entries never take much memory: up to ExportOneGroupLines lines are one group;
// more are cut into groups of about ExportGroupLines. Both are upper limits: the groups are
// kept smaller still where their entries would take more than a small part of the memory
// the accepted entries take. Tests make them small.
extern size_t ExportOneGroupLines;
extern size_t ExportGroupLines;

// What the export asks for its output file (the save dialog of TExpToEmail::Prepare).
// Answered through the dialog service.
AnsiString AskOutputFile(const AnsiString& initialDir);

class TExpToEmail : public TPlayProgress {
 public:
  // An export of inputFiles (in order) with the options that readOptions gives, the
  // duplicate cache dupCache (used when DelDouble), and filters (used when Filter; may be
  // null otherwise). kindWord is the address's placeholder in the template.
  //
  // The options apply as they stand when each line is parsed and written: the dialog's
  // controls change only while messages are processed, so they are read again after every
  // step of the progress window; the template is the one read by Prepare.
  TExpToEmail(TExportOptionsSource readOptions, std::vector<AnsiString> inputFiles, TDupCache* dupCache,
              TFilters* filters, const AnsiString& kindWord);
  ~TExpToEmail() override;

 protected:
  // Asks for the output file; runs when one was chosen and there are input files.
  bool Prepare() override;
  void Execute() override;

 private:
  class Output;
  // An entry's fields, trimmed.
  struct TEntryFields {
    std::string_view Address, Name, Contact;
  };

  struct TParsedLines;
  class TLineSource;
  // Takes entries [first, last) of run, in order, as one: those that pass the filters and
  // the duplicate cache are kept in the accepted entries. Returns how many passed.
  Integer AcceptEntries(const TParsedLines& run, size_t first, size_t last);
  // Keeps an accepted entry; place is where the duplicate cache keeps its address, or null.
  void KeepEntry(const TEntryFields& fields, const char* place);
  // The line of an accepted entry (kept by KeepEntry), formatted into buffer.
  std::string_view FormatEntry(std::string_view entry, std::string& buffer) const;
  // The same line appended to out, of which the first used bytes are taken (out's size is
  // room, not content); returns used past the line.
  size_t AppendEntry(std::string_view entry, std::string& out, size_t used) const;
  // Raises the division error when splitting is on with 0 lines per file.
  void CheckLinesPerFile() const;
  // Reads every input into the accepted lines, then writes them (WriteAll).
  void ReadAndWrite();
  // Writes the lines of the accepted entries in the order the options ask for.
  void WriteAll();

  // StepTo, then the options as they stand after the messages it processed.
  void StepAndReadOptions(Integer position, const AnsiString& status);

  TExportOptionsSource readOptions_;  // the dialog's options
  TExportOptions options_;            // as the dialog stood after the last step
  std::vector<AnsiString> inputFiles_;  // the checked list files, in list order
  TDupCache* dupCache_;               // the main window's duplicate cache
  TFilters* filters_;                 // the filters
  AnsiString kindWord_;               // the placeholder of the address
  AnsiString outputPath_;             // the chosen output file
  std::unique_ptr<TLineTemplate> template_;  // the template taken in Prepare
  Integer blockTotal_ = 0;            // blocks of the input files, rounded up per file
  // The accepted entries, in order of acceptance, formatted only as they are ordered and
  // written: an address the duplicate cache took is kept there alone, and the entry refers
  // to it; the fields the template does not use are not kept.
  TTextArena lines_;
  // AcceptEntries' scratch: the entries of a batch that passed the filters (their numbers in
  // the run, addresses, duplicate-cache keys and hashes), and where the cache keeps those it
  // took.
  std::vector<size_t> picked_;
  std::vector<std::string_view> addresses_;
  std::vector<std::string_view> keys_;
  std::vector<Cardinal> hashes_;
  std::vector<const char*> places_;
};

// The export dialog's OK: with Filter on the filters' settings are loaded first; then the
// export runs (TPlayProgress::Run) titled "导出邮址...".
void ExportEmails(const TExportOptionsSource& readOptions, const std::vector<AnsiString>& inputFiles,
                  TDupCache* dupCache, TFilters* filters, const AnsiString& kindWord);
// The same with options that do not change during the export.
void ExportEmails(const TExportOptions& options, const std::vector<AnsiString>& inputFiles, TDupCache* dupCache,
                  TFilters* filters, const AnsiString& kindWord);
