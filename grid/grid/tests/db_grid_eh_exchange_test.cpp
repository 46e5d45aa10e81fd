// The grid's data exchange on the fake backend: golden bytes of every format from one small
// fixture, the VCLDBIF round trip, text and VCLDBIF import tables, refused input, the
// clipboard commands driven by keys, deletion and footer totals.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/memory_stream.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"

namespace {

std::string Bytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
}

std::string Hex(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

void PutOnClipboard(UINT format, const std::string& bytes) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  SetClipboardData(format, block);
  CloseClipboard();
}

std::string Utf16(const std::u16string& w) {
  std::string out;
  for (char16_t c : w) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class DBGridExchangeTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    savedDateFormat = ShortDateFormat;
    savedSeparator = DateSeparator;
    ShortDateFormat = "yyyy-mm-dd";
    DateSeparator = '-';
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}, {"Price", {ftFloat, 0}}, {"Day", {ftDate, 0}},
               {"Note", {ftString, 10}}},
              500, 200);
    AppendTheTwoRecords();
    data->First();
    grid->SetDataSource(source.get());
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(96);
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override {
    InstallDialogService(nullptr);
    ShortDateFormat = savedDateFormat;
    DateSeparator = savedSeparator;
    DataGridFixture::TearDown();
  }
  // The two records every test starts from.
  void AppendTheTwoRecords() {
    data->AppendRecord({Variant("张三"), Variant(5), Variant(1.5), VarFromDateTime(EncodeDate(2024, 1, 2)), Variant("{\\}")});
    data->AppendRecord({Variant("李四"), Null(), Variant(-2.25), VarFromDateTime(EncodeDate(2024, 12, 31)), Null()});
  }
  std::string Export(TDBGridEhExportClass kind, bool all = true) {
    TMemoryStream stream;
    ExportGridToStream(kind, grid, &stream, all);
    return Bytes(stream);
  }
  void Import(TDBGridEhImportClass kind, const std::string& bytes, bool all = false) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    stream.SetPosition(0);
    ImportGridFromStream(kind, grid, &stream, all);
  }
  // Every record as "v|v|..." with "~" for null.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const TBookmarkStr here = data->GetBookmarkStr();
    data->DisableControls();
    data->First();
    while (!data->Eof()) {
      std::string row;
      for (Integer i = 0; i < data->Fields()->Count(); ++i) {
        TField* f = data->Fields()->Fields(i);
        if (i) row += '|';
        row += f->IsNull() ? "~" : f->GetAsString();
      }
      rows.push_back(row);
      data->Next();
    }
    if (!here.empty()) data->SetBookmarkStr(here);
    data->EnableControls();
    return rows;
  }
  ScriptedDialogService* Dialogs() {
    auto service = std::make_unique<ScriptedDialogService>();
    ScriptedDialogService* raw = service.get();
    InstallDialogService(std::move(service));
    return raw;
  }

  AnsiString savedDateFormat;
  char savedSeparator = '/';
};

// One cell definition of the RTF golden rows: four borders, the shading and the right edge.
#define RTF_CELL(pattern, right)                                                                          \
  "\\clbrdrl\\brdrs\\brdrcf0\r\n\\clbrdrt\\brdrs\\brdrcf0\r\n\\clbrdrb\\brdrs\\brdrcf0\r\n\\clbrdrr\\brdrs\\brdrcf0\r\n" \
  "\\clshdng10000\\clcfpat" pattern "\\cellx" right "\r\n"
#define RTF_ROW_DEF(pattern)                                                                         \
  "\\trowd\\trgaph40\r\n" RTF_CELL(pattern, "1440") RTF_CELL(pattern, "2880") RTF_CELL(pattern, "4320") \
      RTF_CELL(pattern, "5760") RTF_CELL(pattern, "7200") "{\\trrh0\r\n"
#define RTF_TEXT(align, back, text) "\\pard\\intbl{\\q" align "\\sb24\\sa24\\fs16\\f0\\cf0\\cb" back " " text "\\cell}\r\n"

TEST_F(DBGridExchangeTest, GoldenBytesOfEveryFormat) {
  const std::string text =
      "Name\tQty\tPrice\tDay\tNote\r\n"
      "\xD5\xC5\xC8\xFD\t5\t1.5\t2024-01-02\t{\\}\r\n"
      "\xC0\xEE\xCB\xC4\t\t-2.25\t2024-12-31\t";
  const std::string csv =
      "\"Name\";\"Qty\";\"Price\";\"Day\";\"Note\"\r\n"
      "\"\xD5\xC5\xC8\xFD\";\"5\";\"1.5\";\"2024-01-02\";\"{\\}\"\r\n"
      "\"\xC0\xEE\xCB\xC4\";\"\";\"-2.25\";\"2024-12-31\";\"\"";
  const std::string unicode = Utf16(
      u"Name\tQty\tPrice\tDay\tNote\r\n\u5F20\u4E09\t5\t1.5\t2024-01-02\t{\\}\r\n\u674E\u56DB\t\t-2.25\t2024-12-31\t");
  const std::string rtf =
      "{\\rtf0\\ansi\\ansicpg936\r\n"
      "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red212\\green208\\blue200;}\r\n"
      "{\\fonttbl\\f0\\fnil\\fcharset134 MS Sans Serif;}\r\n"
      RTF_ROW_DEF("2")
      RTF_TEXT("l", "2", "Name") RTF_TEXT("l", "2", "Qty") RTF_TEXT("l", "2", "Price") RTF_TEXT("l", "2", "Day")
      RTF_TEXT("l", "2", "Note") "\\pard\\intbl\\row}\r\n"
      RTF_ROW_DEF("1")
      RTF_TEXT("l", "1", "\\'d5\\'c5\\'c8\\'fd") RTF_TEXT("r", "1", "5") RTF_TEXT("r", "1", "1.5")
      RTF_TEXT("l", "1", "2024-01-02") RTF_TEXT("l", "1", "\\{\\\\\\}") "\\pard\\intbl\\row}\r\n"
      RTF_ROW_DEF("1")
      RTF_TEXT("l", "1", "\\'c0\\'ee\\'cb\\'c4") RTF_TEXT("r", "1", "") RTF_TEXT("r", "1", "-2.25")
      RTF_TEXT("l", "1", "2024-12-31") RTF_TEXT("l", "1", "") "\\pard\\intbl\\row}\r\n"
      "}";
  const std::string vcldbif = std::string(
      "VCLDBIF\x01\x05\0\0\0" "\x01\0\x01\0\x01\0\x01\0\x01\0"
      "\x05\x04\0\0\0\xD5\xC5\xC8\xFD" "\x03\x05\0\0\0" "\x04\0\0\0\0\0\0\xF8\x3F" "\x04\0\0\0\0\xA0\x1D\xE6\x40"
      "\x05\x03\0\0\0{\\}"
      "\x05\x04\0\0\0\xC0\xEE\xCB\xC4" "\x02" "\x04\0\0\0\0\0\0\x02\xC0" "\x04\0\0\0\0\x20\x4B\xE6\x40" "\x02"
      "\x00", 92);
  struct Case {
    const char* what;
    TDBGridEhExportClass kind;
    const std::string& expected;
  };
  const Case cases[] = {
      {"text", MakeExporter<TDBGridEhExportAsText>, text},
      {"Unicode text", MakeExporter<TDBGridEhExportAsUnicodeText>, unicode},
      {"CSV", MakeExporter<TDBGridEhExportAsCSV>, csv},
      {"RTF", MakeExporter<TDBGridEhExportAsRTF>, rtf},
      {"VCLDBIF", MakeExporter<TDBGridEhExportAsVCLDBIF>, vcldbif},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = Export(c.kind);
    EXPECT_EQ(got, c.expected) << Hex(got);
  }
}

TEST_F(DBGridExchangeTest, QuotesAndTabsInsideCells) {
  data->Last();
  data->Edit();
  data->FieldByName("Note")->SetAsString("a\"b\tc");
  data->Post();
  grid->SetCurrentColumnIndex(4);
  struct Case {
    const char* what;
    TDBGridEhExportClass kind;
    std::string expected;
  };
  const Case cases[] = {
      {"CSV doubles the quotation mark and keeps the tab", MakeExporter<TDBGridEhExportAsCSV>, "\"a\"\"b\tc\""},
      {"text writes the cell as it is", MakeExporter<TDBGridEhExportAsText>, "a\"b\tc"},
      {"Unicode text too", MakeExporter<TDBGridEhExportAsUnicodeText>, Utf16(u"a\"b\tc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Export(c.kind, false), c.expected) << "the current cell alone, no line end";
  }
}

TEST_F(DBGridExchangeTest, VcldbifRoundTripKeepsTypesAndNulls) {
  const std::vector<std::string> before = Rows();
  const std::string bytes = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>);
  data->EmptyDataSet();
  ASSERT_TRUE(Rows().empty());
  grid->SetCurrentColumnIndex(0);
  Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, bytes);
  EXPECT_EQ(Rows(), before);
  data->First();
  EXPECT_EQ(data->FieldByName("Day")->GetAsDateTime(), EncodeDate(2024, 1, 2));
  data->Next();
  EXPECT_TRUE(data->FieldByName("Qty")->IsNull());
}

TEST_F(DBGridExchangeTest, VcldbifIntoFewerColumnsSkipsTheRest) {
  // Three values per record into the last two visible columns (Day, Note): the third is
  // read and dropped; an unassigned value leaves its field alone.
  std::string bytes = std::string("VCLDBIF\x02\x03\0\0\0\x01\0\x01\0\x01\0", 18);
  const double day = EncodeDate(2025, 3, 4);
  bytes += '\x04' + std::string(reinterpret_cast<const char*>(&day), 8) + '\x01' + std::string("\x05\x01\0\0\0z", 6);
  bytes += std::string("\x02\x05\x01\0\0\0w\x05\x01\0\0\0q\x00", 15);
  grid->SetCurrentColumnIndex(3);
  Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, bytes);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"张三|5|1.5|2025-03-04|{\\}", "李四|~|-2.25|~|w"}));
}

// A stream cut short posts the records it holds whole, raises the format's error where the
// cut is met and drops the record it cut.
TEST_F(DBGridExchangeTest, VcldbifCutShortPostsTheWholeRecordsBeforeTheCut) {
  grid->SetAllowedOperations(alopInsertEh | alopUpdateEh | alopDeleteEh);  // no appends: two rows
  data->Last();
  data->Edit();
  data->FieldByName("Name")->SetAsString("王五");
  data->FieldByName("Qty")->SetAsInteger(7);
  data->Post();
  data->First();
  data->Edit();
  data->FieldByName("Name")->SetAsString("赵六");
  data->Post();
  const std::string bytes = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>);
  // Back to the rows as they were; the stream holds 赵六 and 王五.
  data->First();
  data->Edit();
  data->FieldByName("Name")->SetAsString("张三");
  data->Post();
  data->Last();
  data->Edit();
  data->FieldByName("Name")->SetAsString("李四");
  data->FieldByName("Qty")->Clear();
  data->Post();
  const std::vector<std::string> before = Rows();
  struct Case {
    const char* what;
    size_t cut;  // bytes left out at the end
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"cut after the last record's first value", 25, {"赵六|5|1.5|2024-01-02|{\\}", "李四|~|-2.25|2024-12-31|~"}},
      {"cut in the last record's last value", 2, {"赵六|5|1.5|2024-01-02|{\\}", "李四|~|-2.25|2024-12-31|~"}},
      {"only the end tag missing", 1, {"赵六|5|1.5|2024-01-02|{\\}", "王五|7|-2.25|2024-12-31|~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->First();
    grid->SetCurrentColumnIndex(0);
    try {
      Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, bytes.substr(0, bytes.size() - c.cut));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式");
    }
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(Rows(), c.rows);
    // Back to the rows as they were for the next case.
    for (Integer recNo : {1, 2}) {
      data->SetRecNo(recNo);
      data->Edit();
      const std::string& row = before[static_cast<size_t>(recNo - 1)];
      data->FieldByName("Name")->SetAsString(row.substr(0, row.find('|')));
      if (recNo == 2) data->FieldByName("Qty")->Clear();
      data->Post();
    }
    ASSERT_EQ(Rows(), before);
  }
}

TEST_F(DBGridExchangeTest, TextImportTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool unicode;
    std::function<void()> setup;
    std::vector<std::string> rows;
  };
  const auto at = [this](Integer recNo) { return [this, recNo] { data->SetRecNo(recNo); }; };
  const auto noAppend = [this] {
    data->SetRecNo(2);
    grid->SetAllowedOperations(alopInsertEh | alopUpdateEh | alopDeleteEh);
  };
  const auto rectangleOfRow1 = [this] {
    data->First();
    grid->Selection()->Rect()->MarkCell(0, grid->CurrentBookmark(), false);
    grid->Selection()->Rect()->MarkCell(4, grid->CurrentBookmark(), true);
  };
  const Case cases[] = {
      {"two lines with the clipboard's terminator", std::string("x\ty\r\nz\tw\0", 9), false, at(1),
       {"x|y", "z|w"}},
      {"a file's last character is read", "x\ty\r\nz\tw", false, at(1), {"x|y", "z|w"}},
      {"an empty field is empty text", std::string("\ty\r\nz\t\0", 7), false, at(1), {"|y", "z|"}},
      {"a rectangle stops at its bottom row", "x\ty\r\nz\tw", false, rectangleOfRow1, {"x|y", "李四|~"}},
      {"the rest is appended", "x\ty\r\nz\tw\r\nq\tr", false, at(2), {"张三|{\\}", "x|y", "z|w", "q|r"}},
      {"no append without alopAppendEh", "x\ty\r\nz\tw", false, noAppend, {"张三|{\\}", "x|y"}},
      {"Unicode text reaches GBK fields", Utf16(u"\u7532\t\u4E59"), true, at(2), {"张三|{\\}", "甲|乙"}},
  };
  // Only Name and Note are visible: the text's two fields go there.
  for (Integer i : {1, 2, 3}) grid->GetColumns()->Items(i)->SetVisible(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->EmptyDataSet();
    data->AppendRecord({Variant("张三"), Variant(5), Variant(1.5), Null(), Variant("{\\}")});
    data->AppendRecord({Variant("李四"), Null(), Null(), Null(), Null()});
    grid->ClearSelection();
    grid->SetAllowedOperations(alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh);
    grid->SetCurrentColumnIndex(0);
    c.setup();
    const Integer buffers = grid->GetDataLink()->GetBufferCount();
    Import(c.unicode ? MakeImporter<TDBGridEhImportAsUnicodeText> : MakeImporter<TDBGridEhImportAsText>, c.bytes);
    EXPECT_EQ(grid->GetDataLink()->GetBufferCount(), buffers) << "the grid's window is back";
    EXPECT_EQ(grid->GetDataLink()->RecordCount(), std::min<Integer>(buffers, data->GetRecordCount()))
        << "and filled";
    std::vector<std::string> rows;
    for (const std::string& row : Rows()) rows.push_back(row.substr(0, row.find('|')) + row.substr(row.rfind('|')));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(DBGridExchangeTest, RefusedInputGivesTheErrorAndChangesNothing) {
  const std::string good = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>);
  struct Case {
    const char* what;
    std::string bytes;
    bool vcldbif;
    const char* message;
  };
  const char* badFormat = "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式";
  std::string wrongLetter = good;
  wrongLetter[6] = 'X';
  std::string hugeLength = good;
  hugeLength[26] = '\x7F';  // the high byte of the first string's length
  std::string tag8 = good;
  tag8[36] = 8;  // the first float's tag
  const Case cases[] = {
      {"11 bytes", good.substr(0, 11), true, badFormat},
      {"not VCLDBIF", wrongLetter, true, badFormat},
      {"a length beyond the stream", hugeLength, true, badFormat},
      {"a tag above 7", tag8, true, badFormat},
      {"the second record cut short", good.substr(0, good.size() - 12), true, badFormat},
  };
  const std::vector<std::string> before = Rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->First();
    grid->SetCurrentColumnIndex(0);
    try {
      Import(c.vcldbif ? MakeImporter<TDBGridEhImportAsVCLDBIF> : MakeImporter<TDBGridEhImportAsText>, c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(Rows(), before);
  }
}

// An import of everything starts from the first record and the first column with nothing
// selected, and only then reads the header: a refused stream leaves the grid there too,
// its records unchanged.
TEST_F(DBGridExchangeTest, ARefusedImportOfEverythingHasStartedAtTheFirstCell) {
  std::string bytes = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>);
  bytes[6] = 'X';
  const std::vector<std::string> before = Rows();
  data->Last();
  grid->SetCurrentColumnIndex(2);
  grid->SelectedRows()->SelectCurrentRow(true);
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstRecordBookmarks);
  try {
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, bytes, true);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式");
  }
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
  EXPECT_EQ(data->GetRecNo(), 1);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0);
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(Rows(), before);
}

// A lone CR stops a text import where it stands, with the format's error: the lines before
// it are imported, the line it cuts short is dropped, and a whole line before a fault at the
// next line's start is imported like the others.
TEST_F(DBGridExchangeTest, ALoneCarriageReturnStopsTheTextImportWhereItStands) {
  const std::string first = "张三|5|1.5|2024-01-02|{\\}";
  const std::string second = "李四|~|-2.25|2024-12-31|~";
  struct Case {
    const char* what;
    std::string bytes;
    bool unicode;
    std::vector<std::string> rows;
  } cases[] = {
      {"at the start: nothing changes", std::string("\rx\0", 3), false, {first, second}},
      {"in the second line: the first is in", std::string("王五\t7\r\n赵六\t8\rx\0", 17), false,
       {"王五|7|1.5|2024-01-02|{\\}", second}},
      {"at the second line's start: the first is in", std::string("王五\t7\r\n\rx\0", 11), false,
       {"王五|7|1.5|2024-01-02|{\\}", second}},
      {"Unicode text, in the second line", std::string("a\0\t\0" "7\0\r\0\n\0b\0\r\0x\0\0\0", 18), true,
       {"a|7|1.5|2024-01-02|{\\}", second}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (data->State() != dsBrowse) data->Cancel();
    data->EmptyDataSet();
    AppendTheTwoRecords();
    data->First();
    grid->ClearSelection();
    grid->SetCurrentColumnIndex(0);
    try {
      Import(c.unicode ? MakeImporter<TDBGridEhImportAsUnicodeText> : MakeImporter<TDBGridEhImportAsText>, c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, AnsiString(c.unicode ? "TDBGridEhImportAsUnicodeText" : "TDBGridEhImportAsText") +
                               ".CheckState: 错误的文本格式");
    }
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(DBGridExchangeTest, AssignmentErrorsAskYesNoAll) {
  grid->SetCurrentColumnIndex(1);  // Qty, Price, Day
  // Empty fields clear numbers and dates; a character a column refuses is dropped.
  Import(MakeImporter<TDBGridEhImportAsText>, std::string("\t\t\r\n8\tx9\0", 10));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"张三|~|~|~|{\\}", "李四|8|9|2024-12-31|~"}));

  struct Case {
    const char* what;
    std::vector<int> answers;
    size_t asked;
    bool aborted;
  };
  const Case cases[] = {
      {"Yes goes on to the next value", {mrYes, mrYes}, 2, false},
      {"No stops the import silently", {mrNo}, 1, true},
      {"All skips later failures without asking", {mrAll}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogService* dialogs = Dialogs();
    for (int answer : c.answers) dialogs->AnswerMessage(answer);
    data->First();
    grid->SetCurrentColumnIndex(3);  // Day
    bool aborted = false;
    try {
      Import(MakeImporter<TDBGridEhImportAsText>, std::string("2024-13-45\r\n2024-99-01\0", 23));
    } catch (const EAbort&) {
      aborted = true;
    }
    if (data->State() != dsBrowse) data->Cancel();
    EXPECT_EQ(aborted, c.aborted);
    ASSERT_EQ(dialogs->Requests().size(), c.asked);
    const AnsiString text = dialogs->Requests()[0].Dialog.Text;
    EXPECT_EQ(text.substr(0, 20), "插入值过程中出错：\r\n");
    EXPECT_EQ(text.substr(text.size() - 14), "\r\n\r\n忽略错误？");
    EXPECT_EQ(dialogs->Requests()[0].Dialog.Buttons, MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbAll));
  }
}

// A field that refuses a value with the silent abort is asked about like any other
// refusal: Yes goes on with the next value instead of ending the import.
TEST_F(DBGridExchangeTest, ASilentAbortOfAnAssignmentIsAskedAboutLikeAnyFailure) {
  const struct {
    const char* what;
    TDBGridEhImportClass kind;
    std::string bytes;
  } cases[] = {
      {"VCLDBIF", MakeImporter<TDBGridEhImportAsVCLDBIF>,
       std::string("VCLDBIF\x01\x01\0\0\0\x01\0\x03\x07\0\0\0\x03\x08\0\0\0\0", 25)},
      {"text", MakeImporter<TDBGridEhImportAsText>, std::string("7\r\n8\0", 5)},
  };
  data->FieldByName("Qty")->OnValidate = [](TField* field) {
    if (field->GetAsInteger() == 7) Abort();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogService* dialogs = Dialogs();
    dialogs->AnswerMessage(mrYes);
    data->First();
    grid->SetCurrentColumnIndex(1);  // Qty
    Import(c.kind, c.bytes);
    ASSERT_EQ(dialogs->Requests().size(), 1u);
    EXPECT_EQ(dialogs->Requests()[0].Dialog.Text, AnsiString("插入值过程中出错：\r\n") + EAbort().Message + "\r\n\r\n忽略错误？");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"张三|5|1.5|2024-01-02|{\\}", "李四|8|-2.25|2024-12-31|~"}));
    data->Last();
    data->Edit();
    data->FieldByName("Qty")->Clear();
    data->Post();
  }
  data->FieldByName("Qty")->OnValidate = nullptr;
}

// Only the assignment of a value is guarded by the error box: a record that cannot be put
// in edit mode (refused by the data set) stops the import with the data set's own failure,
// asking nothing, in every format.
TEST_F(DBGridExchangeTest, ARefusedEditStopsTheImportWithoutAsking) {
  const std::string vcldbif = std::string("VCLDBIF\x01\x01\0\0\0\x01\0\x05\x01\0\0\0x\0", 21);
  const struct {
    const char* what;
    TDBGridEhImportClass kind;
    std::string bytes;
  } cases[] = {
      {"text", MakeImporter<TDBGridEhImportAsText>, std::string("x\0", 2)},
      {"Unicode text", MakeImporter<TDBGridEhImportAsUnicodeText>, std::string("x\0\0\0", 4)},
      {"VCLDBIF", MakeImporter<TDBGridEhImportAsVCLDBIF>, vcldbif},
  };
  const std::vector<std::string> before = Rows();
  data->BeforeEdit = [](TDataSet*) { throw Exception("refused"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogService* dialogs = Dialogs();
    dialogs->AnswerMessage(mrYes);
    data->First();
    grid->SetCurrentColumnIndex(4);  // Note
    try {
      Import(c.kind, c.bytes);
      ADD_FAILURE() << "the import went on";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "refused");
    }
    EXPECT_TRUE(dialogs->Requests().empty());
    EXPECT_EQ(Rows(), before);
  }
  data->BeforeEdit = nullptr;
}

TEST_F(DBGridExchangeTest, RtfEdgesAndMultiLevelTitles) {
  for (Integer i : {3, 4}) grid->GetColumns()->Items(i)->SetVisible(false);
  for (Integer i : {0, 1, 2}) grid->GetColumns()->Items(i)->SetWidth(100);
  std::string rtf = Export(MakeExporter<TDBGridEhExportAsRTF>);
  EXPECT_NE(rtf.find("\\cellx1500\r\n\\clbrdrl"), std::string::npos);
  EXPECT_NE(rtf.find("\\cellx3000\r\n\\clbrdrl"), std::string::npos);
  EXPECT_NE(rtf.find("\\cellx4500\r\n{\\trrh0"), std::string::npos) << "each width truncated, not the sum";

  // A Chinese character whose trail byte is an ASCII letter, a backslash or a brace is one
  // escape pair, so that a reader joins its two bytes.
  data->First();
  data->Edit();
  data->FieldByName("Name")->SetAsString("說盶乗亄亇");
  data->Post();
  rtf = Export(MakeExporter<TDBGridEhExportAsRTF>);
  EXPECT_NE(rtf.find(" \\'d5\\'66\\'b1\\'5c\\'81\\'5c\\'81\\'7b\\'81\\'7d\\cell}"), std::string::npos);

  // Two columns under one group: the group's cell spans both, no border between them.
  grid->GetColumns()->Items(0)->GetTitle()->SetCaption("组|A");
  grid->GetColumns()->Items(1)->GetTitle()->SetCaption("组|B");
  grid->SetUseMultiTitle(true);
  Application->ProcessMessages();
  for (Integer i : {2, 3, 4}) grid->GetColumns()->Items(i)->SetVisible(false);
  Application->ProcessMessages();
  rtf = Export(MakeExporter<TDBGridEhExportAsRTF>);
  const size_t first = rtf.find("\\trowd");
  const std::string groupRow = rtf.substr(first, rtf.find("\\row}", first) - first);
  EXPECT_EQ(groupRow.find("\\clbrdrr"), groupRow.rfind("\\clbrdrr")) << "only the right cell closes the span";
  EXPECT_EQ(groupRow.find("\\clbrdrl"), groupRow.rfind("\\clbrdrl")) << "only the left cell opens it";
  EXPECT_NE(groupRow.find("\\qc"), std::string::npos);
  EXPECT_NE(groupRow.find(" \\'d7\\'e9\\cell}\r\n\\pard\\intbl{\\qc\\fs"), std::string::npos)
      << "the group text, then an emptied cell";
  const size_t second = rtf.find("\\trowd", first + 1);
  const std::string leafRow = rtf.substr(second, rtf.find("\\row}", second) - second);
  EXPECT_NE(leafRow.find(" A\\cell}"), std::string::npos);
  EXPECT_NE(leafRow.find(" B\\cell}"), std::string::npos);

  // A column outside any group spans both title rows: its text is in the first.
  grid->GetColumns()->Items(2)->SetVisible(true);
  Application->ProcessMessages();
  rtf = Export(MakeExporter<TDBGridEhExportAsRTF>);
  EXPECT_EQ(rtf.find("Root"), std::string::npos);
  const size_t top = rtf.find("\\trowd");
  EXPECT_NE(rtf.substr(top, rtf.find("\\row}", top) - top).find(" Price\\cell}"), std::string::npos);
}

TEST_F(DBGridExchangeTest, CopyPutsFiveFormatsOnTheClipboard) {
  grid->SetEditActions(geaCopyEh | geaPasteEh);
  grid->SetCurrentColumnIndex(0);
  Key('C', MOD_CONTROL_KEY);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("\xD5\xC5\xC8\xFD\0", 5)) << "the current cell alone";
  EXPECT_EQ(ClipboardBytes(CF_UNICODETEXT), Utf16(std::u16string(u"\u5F20\u4E09\0", 3)));
  EXPECT_EQ(ClipboardBytes(ClipboardFormatCsv()), std::string("\"\xD5\xC5\xC8\xFD\"\0", 7));
  const std::string rtf = ClipboardBytes(ClipboardFormatRtf());
  EXPECT_EQ(rtf.substr(rtf.size() - 3), std::string("}\r\n}\0", 5).substr(2));
  EXPECT_EQ(rtf.find("Name"), std::string::npos) << "no title row";
  EXPECT_EQ(ClipboardBytes(ClipboardFormatVCLDBIF()),
            std::string("VCLDBIF\x01\x01\0\0\0\x01\0\x05\x04\0\0\0\xD5\xC5\xC8\xFD\0", 24));

  // A rectangle over a hidden column leaves it out of every format.
  grid->GetColumns()->Items(1)->SetVisible(false);
  data->First();
  grid->Selection()->Rect()->MarkCell(0, grid->CurrentBookmark(), false);
  data->Next();
  grid->Selection()->Rect()->MarkCell(2, grid->CurrentBookmark(), true);
  Key('C', MOD_CONTROL_KEY);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("Name\tPrice\r\n\xD5\xC5\xC8\xFD\t1.5\r\n\xC0\xEE\xCB\xC4\t-2.25\0", 33));
  const std::string bin = ClipboardBytes(ClipboardFormatVCLDBIF());
  EXPECT_EQ(bin[8], 2) << "two columns";

  // Pasting the binary copy of one cell over the second record types its value.
  grid->ClearSelection();
  data->First();
  grid->SetCurrentColumnIndex(2);
  Key('C', MOD_CONTROL_KEY);  // Price of record 1
  data->Last();
  grid->SetCurrentColumnIndex(2);
  Key('V', MOD_CONTROL_KEY);
  EXPECT_EQ(Rows().back(), "李四|~|1.5|2024-12-31|~");
}

TEST_F(DBGridExchangeTest, ACopyOwingItsFormatsWritesThemBeforeAColumnIsDeleted) {
  grid->SetEditActions(geaCopyEh | geaSelectAllEh);
  Key('A', MOD_CONTROL_KEY);
  const std::string text = Export(MakeExporter<TDBGridEhExportAsText>) + std::string(1, '\0');
  const std::string rtf = Export(MakeExporter<TDBGridEhExportAsRTF>) + std::string(1, '\0');
  Key('C', MOD_CONTROL_KEY);
  ASSERT_NE(grid->CopyPromise(), nullptr);
  delete grid->GetColumns()->Items(4);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), text);
  EXPECT_EQ(ClipboardBytes(ClipboardFormatRtf()), rtf);
}

TEST_F(DBGridExchangeTest, PasteIgnoresCsvAndRtf) {
  const std::vector<std::string> before = Rows();
  for (UINT format : {ClipboardFormatCsv(), ClipboardFormatRtf()}) {
    PutOnClipboard(format, std::string("\"x\"\0", 4));
    PasteGridFromClipboard(grid, false);
    EXPECT_EQ(Rows(), before);
  }
  PutOnClipboard(CF_TEXT, std::string("x\0", 2));
  PasteGridFromClipboard(grid, false);
  EXPECT_EQ(Rows().front().substr(0, 2), "x|");
}

// Rows pasted past the last record are appended and the grid still shows a full window of
// records ending with the new one.
TEST_F(DBGridExchangeTest, APasteAppendingAtTheEndKeepsTheGridsRows) {
  for (int i = 0; i < 30; ++i) data->AppendRecord({Variant("r"), Variant(i), Null(), Null(), Null()});
  data->Last();
  Application->ProcessMessages();
  const Integer window = grid->GetDataLink()->RecordCount();
  ASSERT_GT(window, 2);
  PutOnClipboard(CF_TEXT, std::string("x\r\ny\r\n\0", 7));
  PasteGridFromClipboard(grid, false);
  Application->ProcessMessages();
  EXPECT_EQ(data->GetRecordCount(), 33);
  EXPECT_EQ(grid->GetDataLink()->RecordCount(), window);
  EXPECT_EQ(grid->GetRowCount(), grid->TopDataRow() + window);
  EXPECT_EQ(grid->GetRow(), grid->TopDataRow() + grid->GetDataLink()->GetActiveRecord());
}

// A paste while a record is being inserted inserts each pasted row as a record of its own: a
// record the user had begun is posted as typed, not filled with the first pasted row.
TEST_F(DBGridExchangeTest, APasteWhileInsertingInsertsRecordsOfItsOwn) {
  struct Case {
    const char* what;
    bool begun;  // the user typed into the new record
    std::vector<std::string> rows;
  } cases[] = {
      {"begun", true,
       {"x|~|~|~|~", "y|~|~|~|~", "~|~|~|~|typed", "张三|5|1.5|2024-01-02|{\\}", "李四|~|-2.25|2024-12-31|~"}},
      {"untouched", false,
       {"x|~|~|~|~", "y|~|~|~|~", "张三|5|1.5|2024-01-02|{\\}", "李四|~|-2.25|2024-12-31|~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->EmptyDataSet();
    AppendTheTwoRecords();
    data->First();
    grid->SetCurrentColumnIndex(0);
    data->Insert();
    if (c.begun) data->FieldByName("Note")->SetAsString("typed");
    Import(MakeImporter<TDBGridEhImportAsText>, "x\r\ny");
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(DBGridExchangeTest, CopyOnADetailGrid) {
  TMemoryDataSet master(nullptr);
  master.FieldDefs()->Add("ID", ftInteger, 0);
  master.Open();
  master.AppendRecord({Variant(5)});
  TDataSource masterSource(nullptr);
  masterSource.SetDataSet(&master);
  data->SetMasterSource(&masterSource);
  data->SetMasterFields("ID");
  data->DetailFields = "Qty";
  data->Refresh();
  grid->SetCurrentColumnIndex(0);
  CopyGridToClipboard(grid, false);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("\xD5\xC5\xC8\xFD\0", 5)) << "a detail copies its current cell";
  master.EmptyDataSet();
  data->Refresh();
  PutOnClipboard(CF_TEXT, std::string("keep\0", 5));
  CopyGridToClipboard(grid, false);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("keep\0", 5)) << "an empty master leaves the clipboard alone";
  data->SetMasterSource(nullptr);
}

TEST_F(DBGridExchangeTest, DeletionAsksByKind) {
  struct Case {
    const char* what;
    std::function<void()> select;
    int answer;  // 0: no question expected
    const char* question;
    std::vector<std::string> rows;
  };
  const auto rectangle = [this] {
    data->First();
    grid->Selection()->Rect()->MarkCell(3, grid->CurrentBookmark(), false);
    grid->Selection()->Rect()->MarkCell(4, grid->CurrentBookmark(), true);
  };
  const std::vector<std::string> all = {"张三|5|1.5|2024-01-02|{\\}", "李四|~|-2.25|2024-12-31|~"};
  const Case cases[] = {
      {"columns: no question", [this] { grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(2), false); },
       0, "", {"张三|5|~|2024-01-02|{\\}", "李四|~|~|2024-12-31|~"}},
      {"a rectangle, cancelled", rectangle, mrCancel, "清除选择的单元？", all},
      {"a rectangle", rectangle, mrOk, "清除选择的单元？", {"张三|5|1.5|~|~", "李四|~|-2.25|2024-12-31|~"}},
      {"select all, cancelled", [this] { grid->Selection()->MarkAll(); }, mrCancel, "Delete all selected records?", all},
      {"select all", [this] { grid->Selection()->MarkAll(); }, mrOk, "Delete all selected records?", {}},
      {"one row", [this] { data->Last(), grid->SelectedRows()->SelectCurrentRow(true); }, mrOk, "Delete record?",
       {all[0]}},
  };
  grid->SetOptions(grid->GetOptions() | dgConfirmDelete);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->EmptyDataSet();
    AppendTheTwoRecords();
    grid->ClearSelection();
    ScriptedDialogService* dialogs = Dialogs();
    if (c.answer != 0) dialogs->AnswerMessage(c.answer);
    c.select();
    DeleteGridSelection(grid, false);
    if (data->State() == dsEdit) data->Post();
    ASSERT_EQ(dialogs->Requests().size(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      EXPECT_EQ(dialogs->Requests()[0].Dialog.Text, c.question);
    }
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(DBGridExchangeTest, SelectAllAndDeleteKeysAskFirst) {
  grid->SetOptions(grid->GetOptions() | dgConfirmDelete);
  grid->SetEditActions(geaSelectAllEh | geaDeleteEh);
  ScriptedDialogService* dialogs = Dialogs();
  dialogs->AnswerMessage(mrCancel);
  dialogs->AnswerMessage(mrOk);
  Key('A', MOD_CONTROL_KEY);
  Key(VK_DELETE, MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecordCount(), 2) << "cancelled";
  Key(VK_DELETE, MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecordCount(), 0);
  ASSERT_EQ(dialogs->Requests().size(), 2u);
  EXPECT_EQ(dialogs->Requests()[1].Dialog.Text, "Delete all selected records?");
}

// A selected record deleted by code since is passed over by the copy, the paste into the
// selection and the deletion of the selection: they go on with the rows still there.
TEST_F(DBGridExchangeTest, ASelectedRecordDeletedSinceIsPassedOver) {
  grid->SetEditActions(geaCopyEh | geaPasteEh | geaDeleteEh);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> rows;
  } cases[] = {
      {"copy", [&] {
         Key('C', MOD_CONTROL_KEY);
         EXPECT_EQ(ClipboardBytes(CF_TEXT).substr(0, 4), "Name");
         EXPECT_NE(ClipboardBytes(CF_TEXT).find("\xC0\xEE\xCB\xC4\t\t-2.25"), std::string::npos);
         EXPECT_EQ(ClipboardBytes(CF_TEXT).find("\xD5\xC5\xC8\xFD"), std::string::npos);
       }, {"李四|~|-2.25|2024-12-31|~"}},
      {"paste", [&] {
         PutOnClipboard(CF_TEXT, std::string("x\t7\0", 4));
         Key('V', MOD_CONTROL_KEY);
       }, {"x|7|-2.25|2024-12-31|~"}},
      {"delete", [&] {
         Dialogs()->AnswerMessage(mrOk);
         Key(VK_DELETE, MOD_CONTROL_KEY);
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->EmptyDataSet();
    AppendTheTwoRecords();
    data->First();
    grid->SelectedRows()->SelectCurrentRow(true);
    data->Next();
    grid->SelectedRows()->SelectCurrentRow(true);
    data->First();
    data->Delete();  // by code: the grid's selection still lists it
    ASSERT_EQ(grid->SelectedRows()->Count(), 2);
    c.act();
    EXPECT_EQ(Rows(), c.rows);
    grid->ClearSelection();
  }
}

TEST_F(DBGridExchangeTest, FooterTotalsCountOnlyExportedRows) {
  grid->SetFooterRowCount(1);
  grid->GetColumns()->Items(1)->GetFooter()->SetValueType(fvtSum);    // Qty
  grid->GetColumns()->Items(2)->GetFooter()->SetValueType(fvtCount);  // Price
  grid->GetColumns()->Items(3)->GetFooter()->SetValueType(fvtAvg);    // Day's footer averages Price
  grid->GetColumns()->Items(3)->GetFooter()->SetFieldName("Price");
  grid->GetColumns()->Items(4)->GetFooter()->SetValueType(fvtStaticText);
  grid->GetColumns()->Items(4)->GetFooter()->SetValue("总计");
  data->First();
  grid->SelectedRows()->SelectCurrentRow(true);
  AnsiString average;
  grid->FooterTextForExport(0, grid->GetColumns()->Items(3), average);
  const std::string text = Export(MakeExporter<TDBGridEhExportAsText>, false);
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "\t5\t1\t" + average + "\t总计");
  const std::string csv = Export(MakeExporter<TDBGridEhExportAsCSV>, true);
  EXPECT_EQ(csv.substr(csv.rfind("\r\n") + 2), "\"\";\"5\";\"2\";\"" + average + "\";\"总计\"")
      << "every record: the null Qty adds nothing, the count counts both";
}

// A sum footer over a text column shows an empty total in the export; the texts, which are
// no numbers, are not added up (that failed the export and the copy).
TEST_F(DBGridExchangeTest, ASumFooterOverTextLeavesTheExportWhole) {
  grid->SetFooterRowCount(1);
  grid->GetColumns()->Items(0)->GetFooter()->SetValueType(fvtSum);  // Name: 张三, 李四
  grid->GetColumns()->Items(1)->GetFooter()->SetValueType(fvtSum);  // Qty
  const std::string text = Export(MakeExporter<TDBGridEhExportAsText>);
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "\t5\t\t\t");
  CopyGridToClipboard(grid, true);
  const std::string copied = ClipboardBytes(CF_TEXT);
  EXPECT_EQ(copied.substr(copied.rfind("\r\n") + 2), std::string("\t5\t\t\t\0", 6));
}

// Unicode text is a format beside the 8-bit text, not a kind of it: code that treats an
// exporter or importer as 8-bit text (by its class) must not take the Unicode one for it.
// CSV is 8-bit text.
// The sum of a BCD column is written with every significant decimal, as the platform
// writes a currency amount: the field's precision does not round it.
TEST_F(DBGridExchangeTest, ABcdSumKeepsItsDecimals) {
  TMemoryDataSet amounts(nullptr);
  amounts.FieldDefs()->Add("Plain", ftBCD, 4);
  amounts.FieldDefs()->Add("Formatted", ftBCD, 4);
  amounts.Open();
  amounts.AppendRecord({Variant(1.25), Variant(1.25)});
  amounts.AppendRecord({Variant(2.5), Variant(2.5)});
  static_cast<TBCDField*>(amounts.FieldByName("Plain"))->Precision = 2;
  static_cast<TNumericField*>(amounts.FieldByName("Formatted"))->SetDisplayFormat("0.000");
  TDataSource amountsSource(nullptr);
  amountsSource.SetDataSet(&amounts);
  grid->SetDataSource(&amountsSource);
  grid->SetFooterRowCount(1);
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->GetFooter()->SetValueType(fvtSum);
  const std::string text = Export(MakeExporter<TDBGridEhExportAsText>);
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "3.75\t3.750");
  grid->SetDataSource(source.get());
}

// A format handed a cell's font gets a copy of the column's: whatever it does with it, the
// export leaves the column's look as it was.
class BoldingExport : public TDBGridEhExport {
 protected:
  void PutDataCell(TColumnEh*, TColCellParamsEh& params) override { params.Font->SetStyle(fsBold); }
};

TEST_F(DBGridExchangeTest, AnExportLeavesTheColumnsFontAlone) {
  Export(MakeExporter<BoldingExport>);
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i)
    EXPECT_EQ(grid->GetColumns()->Items(i)->GetFont()->GetStyle(), 0u) << i;
}

TEST(GridExchangeFormatClasses, UnicodeTextIsNotAnEightBitText) {
  const std::unique_ptr<TDBGridEhExport> unicode = MakeExporter<TDBGridEhExportAsUnicodeText>();
  const std::unique_ptr<TDBGridEhExport> csv = MakeExporter<TDBGridEhExportAsCSV>();
  EXPECT_EQ(dynamic_cast<TDBGridEhExportAsText*>(unicode.get()), nullptr);
  EXPECT_NE(dynamic_cast<TDBGridEhExportAsText*>(csv.get()), nullptr);
  const std::unique_ptr<TDBGridEhImport> unicodeImport = MakeImporter<TDBGridEhImportAsUnicodeText>();
  EXPECT_EQ(dynamic_cast<TDBGridEhImportAsText*>(unicodeImport.get()), nullptr);
}

TEST(GridExchangeStreamUtilities, ReadBytes) {
  TMemoryStream stream;
  stream.WriteBuffer("a\0b\0c\0d", 7);
  stream.SetPosition(0);
  AnsiString ansi;
  EXPECT_EQ(ReadAnsiBytes(&stream, ansi, 2), 2);
  EXPECT_EQ(ansi, std::string("a\0", 2));
  WideString wide;
  // An odd count reads whole units only; the last byte stays for the next read.
  EXPECT_EQ(ReadWideBytes(&stream, wide, 3), 2);
  EXPECT_EQ(wide, u"b");
  EXPECT_EQ(stream.GetPosition(), 4);
  EXPECT_EQ(ReadAnsiBytes(&stream, ansi, 5), 3) << "past the end: the bytes there are";
  EXPECT_EQ(ansi, std::string("c\0d\0\0", 5));
  char raw[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(ReadRawBytes(&stream, raw, 4), 0);
  EXPECT_EQ(ReadRawBytes(&stream, raw, -1), 0);
  stream.SetPosition(0);
  EXPECT_EQ(ReadWideBytes(&stream, wide, 7), 6);
  EXPECT_EQ(wide, u"abc");
}

TEST_F(DBGridExchangeTest, ExportToAFileAndReadItBack) {
  const AnsiString path = AnsiString(::testing::TempDir()) + "vorlix_exchange_test.txt";
  for (Integer i : {1, 2, 3}) grid->GetColumns()->Items(i)->SetVisible(false);
  grid->SetOptions(grid->GetOptions() & ~dgTitles);
  ExportGridToFile(MakeExporter<TDBGridEhExportAsText>, grid, path, true);
  const std::vector<std::string> before = Rows();
  data->EmptyDataSet();
  grid->SetCurrentColumnIndex(0);
  ImportGridFromFile(MakeImporter<TDBGridEhImportAsText>, grid, path, false);
  std::vector<std::string> names;
  for (const std::string& row : Rows()) names.push_back(row.substr(0, row.find('|')) + row.substr(row.rfind('|')));
  EXPECT_EQ(names, (std::vector<std::string>{"张三|{\\}", "李四|"})) << "the last field of the file is read";
  std::remove(path.c_str());
}

// A memory stream takes the RTF body at once and the tables are put before it; a file, or a
// memory stream written before its end, gets the same bytes through a body stream.
TEST_F(DBGridExchangeTest, RtfIsTheSameWhateverTheStream) {
  grid->GetColumns()->Items(1)->GetFont()->SetStyle(fsBold);  // a second look of the cells
  const std::string rtf = Export(MakeExporter<TDBGridEhExportAsRTF>);
  ASSERT_EQ(rtf.rfind("{\\rtf0\\ansi", 0), 0u);
  TMemoryStream after;
  after.WriteBuffer("head", 4);
  ExportGridToStream(MakeExporter<TDBGridEhExportAsRTF>, grid, &after, true);
  EXPECT_EQ(Bytes(after), "head" + rtf) << "written after what the stream holds";
  TMemoryStream inside;
  inside.WriteBuffer("0123456789", 10);
  inside.SetPosition(2);
  ExportGridToStream(MakeExporter<TDBGridEhExportAsRTF>, grid, &inside, true);
  EXPECT_EQ(Bytes(inside), "01" + rtf) << "written over what the stream held from its position";
  const AnsiString path = AnsiString(::testing::TempDir()) + "vorlix_exchange_test.rtf";
  ExportGridToFile(MakeExporter<TDBGridEhExportAsRTF>, grid, path, true);
  std::string file;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) file.append(buffer, n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  EXPECT_EQ(file, rtf);
  EXPECT_NE(rtf.find("\\b\\f0"), std::string::npos) << "the bold column's cells";
}

// Cells that are easy to get wrong: quotation marks, the CSV separator, GBK characters whose
// trail byte reads as "\\" or "|", full-width letters, floats that need their shortest or
// their exponent form, nulls, empty texts and dates. The CSV bytes are as written by hand, and the text
// file brings every value back.
TEST_F(DBGridExchangeTest, TrickyCellsInCsvAndThroughATextFile) {
  data->EmptyDataSet();
  data->AppendRecord({Variant("say \"hi\""), Variant(1), Variant(0.1), VarFromDateTime(EncodeDate(2024, 1, 2)),
                      Variant("a;b")});
  data->AppendRecord({Variant("\xD5\x5C\xD5\x7C"), Null(), Variant(1e20), Null(), Variant("\"\"")});
  data->AppendRecord({Variant("ａｂＣ"), Variant(-7), Variant(-2.675), VarFromDateTime(EncodeDate(1999, 12, 31)),
                      Variant("")});
  data->AppendRecord({Variant("x"), Variant(0), Variant(123456.789), VarFromDateTime(EncodeDate(2000, 2, 29)),
                      Variant("；")});
  grid->SetOptions(grid->GetOptions() & ~dgTitles);
  EXPECT_EQ(Export(MakeExporter<TDBGridEhExportAsCSV>),
            "\"say \"\"hi\"\"\";\"1\";\"0.1\";\"2024-01-02\";\"a;b\"\r\n"
            "\"\xD5\x5C\xD5\x7C\";\"\";\"1E20\";\"\";\"\"\"\"\"\"\r\n"
            "\"ａｂＣ\";\"-7\";\"-2.675\";\"1999-12-31\";\"\"\r\n"
            "\"x\";\"0\";\"123456.789\";\"2000-02-29\";\"；\"");
  const AnsiString path = AnsiString(::testing::TempDir()) + "vorlix_tricky_cells.txt";
  ExportGridToFile(MakeExporter<TDBGridEhExportAsText>, grid, path, true);
  const std::vector<std::string> before = Rows();
  ASSERT_EQ(before.size(), 4u);
  data->EmptyDataSet();
  grid->SetCurrentColumnIndex(0);
  ImportGridFromFile(MakeImporter<TDBGridEhImportAsText>, grid, path, false);
  EXPECT_EQ(Rows(), before);
  std::remove(path.c_str());
  // Characters a column does not accept are dropped, by either importer.
  struct Case {
    const char* what;
    TDBGridEhImportClass kind;
    std::string bytes;
  };
  const Case cases[] = {{"text", MakeImporter<TDBGridEhImportAsText>, "n\t1x2"},
                        {"Unicode text", MakeImporter<TDBGridEhImportAsUnicodeText>, Utf16(u"n\t1x2")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->First();
    grid->SetCurrentColumnIndex(0);
    Import(c.kind, c.bytes);
    EXPECT_EQ(Rows().front(), "n|12|0.1|2024-01-02|a;b");
  }
}

// A second reader of the RTF export: LibreOffice converts it to text and shows every cell's
// text unchanged (Chinese, the escaped "{\}"). Skipped where LibreOffice is not installed.
TEST_F(DBGridExchangeTest, LibreOfficeReadsTheRtfCellTexts) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  data->Last();
  data->Edit();
  data->FieldByName("Note")->SetAsString("說盶乗亄亇");  // trail bytes f, backslash, backslash, { and }
  data->Post();
  const std::string dir = ::testing::TempDir() + "vorlix_rtf_" + std::to_string(::getpid());
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  {
    std::FILE* f = std::fopen((dir + "/grid.rtf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string rtf = Export(MakeExporter<TDBGridEhExportAsRTF>);
    std::fwrite(rtf.data(), 1, rtf.size(), f);
    std::fclose(f);
  }
  const std::string command = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " + dir + " " +
                              dir + "/grid.rtf > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string utf8;
  if (std::FILE* f = std::fopen((dir + "/grid.txt").c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) utf8.append(buffer, n);
    std::fclose(f);
  }
  std::system(("rm -rf " + dir).c_str());
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
  std::vector<std::string> lines;
  for (size_t start = 0; start < utf8.size();) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(Utf8ToAnsi(line));
    start = end + 1;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Name", "Qty", "Price", "Day", "Note", "张三", "5", "1.5", "2024-01-02",
                                             "{\\}", "李四", "-2.25", "2024-12-31", "說盶乗亄亇"}));
}

// What of a text with a lone CR is imported before the fault: the data up to the end of the
// last line before it, with a terminator (charSize bytes a unit).
std::string TextBeforeFault(const std::string& bytes, size_t charSize) {
  auto unit = [&](size_t i) {
    return charSize == 1 ? static_cast<unsigned>(static_cast<unsigned char>(bytes[i]))
                         : static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) |
                               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  size_t lineEnd = 0;
  for (size_t i = 0; i + charSize <= bytes.size(); i += charSize) {
    const unsigned c = unit(i);
    if (c == 0) break;
    if (c != 13) continue;
    if (i + 2 * charSize > bytes.size() || unit(i + charSize) != 10) break;
    i += charSize;
    lineEnd = i + charSize;
  }
  return bytes.substr(0, lineEnd) + std::string(charSize, '\0');
}

// Mutated streams through the whole importer: each is either imported or refused with the
// format's error. A refused stream leaves what its records before the fault leave, imported
// alone.
TEST_F(DBGridExchangeTest, FuzzedStreamsAreImportedOrRefusedAtTheirFault) {
  ScriptedDialogService* dialogs = Dialogs();
  for (int i = 0; i < 20000; ++i) dialogs->AnswerMessage(mrAll);
  const std::string vcldbif = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>);
  const std::string text = Export(MakeExporter<TDBGridEhExportAsText>) + std::string(1, '\0');
  const std::string unicode = Export(MakeExporter<TDBGridEhExportAsUnicodeText>) + std::string(2, '\0');
  const auto reset = [this] {
    if (data->State() != dsBrowse) data->Cancel();
    data->EmptyDataSet();
    AppendTheTwoRecords();
    data->First();
    grid->ClearSelection();
    grid->SetCurrentColumnIndex(0);
  };
  struct Source {
    const std::string* valid;
    TDBGridEhImportClass kind;
    const char* error;
    int iterations;
  };
  const Source sources[] = {
      {&vcldbif, MakeImporter<TDBGridEhImportAsVCLDBIF>, "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式", 2000},
      {&text, MakeImporter<TDBGridEhImportAsText>, "TDBGridEhImportAsText.CheckState: 错误的文本格式", 1000},
      {&unicode, MakeImporter<TDBGridEhImportAsUnicodeText>, "TDBGridEhImportAsUnicodeText.CheckState: 错误的文本格式", 1000},
  };
  std::mt19937 random(28);
  for (const Source& source : sources) {
    int refused = 0;
    for (int i = 0; i < source.iterations; ++i) {
      std::string bytes = *source.valid;
      for (int e = 1 + static_cast<int>(random() % 3); e > 0 && !bytes.empty(); --e) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
          case 0: bytes[at] = static_cast<char>(random()); break;
          case 1: bytes[at] = "\t\r\n\0\x07\x05\xFF"[random() % 7]; break;
          case 2: bytes.resize(at); break;
          case 3: bytes.insert(at, 1, static_cast<char>(random())); break;
        }
      }
      reset();
      try {
        Import(source.kind, bytes);
      } catch (const Exception& e) {
        ++refused;
        ASSERT_EQ(e.Message, source.error) << Hex(bytes);
        ASSERT_EQ(data->State(), dsBrowse) << Hex(bytes);
        if (source.kind != MakeImporter<TDBGridEhImportAsVCLDBIF>) {
          // The same text ended after the last line end before its lone CR.
          const std::string before = TextBeforeFault(bytes, source.valid == &unicode ? 2 : 1);
          const std::vector<std::string> got = Rows();
          reset();
          Import(source.kind, before);
          ASSERT_EQ(got, Rows()) << Hex(bytes);
          continue;
        }
        // The same stream ended after its last record before the fault.
        const std::vector<std::string> got = Rows();
        std::string whole;
        VcldbifParseResult header;
        VcldbifReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (reader.ReadHeader(header)) {
          size_t end = reader.Position();
          Variant value;
          for (size_t n = 1; reader.ReadValue(value) == VcldbifReader::kValue; ++n)
            if (n % static_cast<size_t>(header.ColumnCount) == 0) end = reader.Position();
          whole = bytes.substr(0, end) + std::string(1, '\0');
        }
        reset();
        if (!whole.empty()) Import(source.kind, whole);
        ASSERT_EQ(got, Rows()) << Hex(bytes);
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, source.iterations);
  }
  reset();
}

// Orders(FruitID, Kind, Fruit) with the lookup Fruit over Fruits(ID, Name) and Kind a
// key-pick-list column ("R" Red apple, "G" Green).
class DBGridExchangeLookupTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    fruits = MakeFruitList({"Apple", "Apricot", "Banana"}, 10);
    data = std::make_unique<TMemoryDataSet>(nullptr);
    AddField(new TIntegerField(data.get()), "FruitID", fkData);
    AddField(new TStringField(data.get()), "Kind", fkData)->SetSize(10);
    AddFruitLookup(fruits.get(), 10);
    data->Open();
    data->AppendRecord({Variant(3), Variant("R"), Null()});
    data->AppendRecord({Variant(3), Variant("R"), Null()});
    data->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 390, 200);
    ShowForm();
    grid->SetDataSource(source.get());
    for (const char* name : {"Fruit", "Kind"}) grid->GetColumns()->Add()->SetFieldName(name);
    for (const char* pick : {"Red apple", "Green"}) grid->GetColumns()->Items(1)->GetPickList()->Add(pick);
    for (const char* key : {"R", "G"}) grid->GetColumns()->Items(1)->GetKeyList()->Add(key);
    Application->ProcessMessages();
  }
  void TearDown() override {
    DataGridFixture::TearDown();
    fruits.reset();
  }
  std::string Row() {
    return data->FieldByName("FruitID")->GetAsString() + "|" +
           (data->FieldByName("Kind")->IsNull() ? "~" : data->FieldByName("Kind")->GetAsString());
  }
  std::unique_ptr<TMemoryDataSet> fruits;
};

TEST_F(DBGridExchangeLookupTest, ImportedTextFindsLookupKeysAndPickListKeys) {
  grid->SetCurrentColumnIndex(0);
  TMemoryStream stream;
  stream.WriteBuffer("ap\tGreen\r\nAPR\tBlue\0", 20);
  stream.SetPosition(0);
  ImportGridFromStream(MakeImporter<TDBGridEhImportAsText>, grid, &stream, false);
  data->First();
  EXPECT_EQ(Row(), "1|G") << "\"ap\" finds Apple, the first name starting so in any case";
  data->Next();
  EXPECT_EQ(Row(), "2|~") << "a text outside the pick list clears the field";

  // A lookup cell travels in VCLDBIF as its key values and lands as keys.
  data->First();
  TMemoryStream bin;
  ExportGridToStream(MakeExporter<TDBGridEhExportAsVCLDBIF>, grid, &bin, false);
  EXPECT_EQ(std::string(static_cast<const char*>(bin.Memory()) + 14, 7), std::string("\x07\x02\0\0\0" "1\0", 7));
  data->Next();
  bin.SetPosition(0);
  ImportGridFromStream(MakeImporter<TDBGridEhImportAsVCLDBIF>, grid, &bin, false);
  if (data->State() != dsBrowse) data->Post();
  data->Last();
  EXPECT_EQ(Row(), "1|~");
}

}  // namespace
