// The clipboard store bridged to QClipboard (offscreen platform): text both ways, registered
// formats as custom MIME types, images, and changes made by another program (a second
// bridge writing to the system clipboard directly).
#include "platform/qt/qt_clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/window.h"

namespace {

ClipboardEntry Unicode(const std::u16string& w) {
  ClipboardEntry e;
  e.Format = CF_UNICODETEXT;
  e.Bytes.resize((w.size() + 1) * 2, 0);
  std::memcpy(e.Bytes.data(), w.data(), w.size() * 2);
  return e;
}

// What the backend reads, every entry with its bytes: those it lists as deferred are
// fetched, as the store does when they are asked for.
std::vector<ClipboardEntry> ReadWhole(ClipboardBackend& backend) {
  std::vector<ClipboardEntry> entries = backend.Read();
  for (ClipboardEntry& e : entries)
    if (e.Deferred) {
      EXPECT_TRUE(e.Bytes.empty()) << "a deferred entry's bytes are not read with the list";
      EXPECT_TRUE(backend.Fetch(e, e.Bytes));
    }
  return entries;
}

class QtClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtClipboard();
    system = CreateQtClipboardBackend();
  }
  void TearDown() override { InstallClipboardBackend(nullptr); }
  const ClipboardEntry* Find(const std::vector<ClipboardEntry>& entries, UINT format, const char* name = "") {
    for (const ClipboardEntry& e : entries)
      if (e.Format == format && e.Name == name) return &e;
    return nullptr;
  }
  std::unique_ptr<ClipboardBackend> system;  // another program's view of the system clipboard
};

TEST_F(QtClipboard, TextReachesTheSystemAsUnicodeAndComesBackAsGbk) {
  Clipboard()->SetAsText("邮址 list");
  const auto entries = ReadWhole(*system);
  const ClipboardEntry* text = Find(entries, CF_UNICODETEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text->Bytes.data())), u"邮址 list");
  system->Write({Unicode(u"外来 text")});
  EXPECT_EQ(Clipboard()->GetAsText(), "外来 text");
  // Another program's text is held as 8-bit text as well, not only made from the Unicode text
  // when asked.
  bool listed = false;
  Clipboard()->Open();
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) listed = listed || f == CF_TEXT;
  Clipboard()->Close();
  EXPECT_TRUE(listed);
}

// Unicode text goes to other programs as UTF-8 and to readers of text as the same UTF-16,
// also a lone surrogate, which UTF-8 cannot hold.
TEST_F(QtClipboard, UnicodeTextKeepsEveryCodeUnit) {
  for (const std::u16string& text : {std::u16string(u"邮址 list\r\n第二行"), std::u16string(u"a\xD800" u"b")}) {
    Clipboard()->Open();
    EmptyClipboard();
    const ClipboardEntry e = Unicode(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, e.Bytes.size());
    std::memcpy(GlobalLock(block), e.Bytes.data(), e.Bytes.size());
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    Clipboard()->Close();
    if (text[0] != u'a') {  // the UTF-8 of the first text
      EXPECT_EQ(SystemClipboardData("text/plain"), "\xE9\x82\xAE\xE5\x9D\x80 list\r\n\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C");
    }
    const auto entries = ReadWhole(*system);
    const ClipboardEntry* read = Find(entries, CF_UNICODETEXT);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(read->Bytes.data())), text);
  }
}

TEST_F(QtClipboard, RegisteredFormatsTravelAsVorlixMimeTypes) {
  const UINT csv = RegisterClipboardFormat("Csv");
  EXPECT_EQ(ClipboardMimeType("Csv"), "application/x-vorlix-Csv");
  Clipboard()->Open();
  Clipboard()->SetAsText("a\tb");
  HGLOBAL h = GlobalAlloc(GHND, 4);
  std::memcpy(GlobalLock(h), "a,b", 4);
  Clipboard()->SetAsHandle(csv, reinterpret_cast<TClipboardData>(h));
  Clipboard()->Close();
  const auto entries = ReadWhole(*system);
  const ClipboardEntry* csvEntry = Find(entries, 0, "Csv");
  ASSERT_NE(csvEntry, nullptr);
  EXPECT_EQ(csvEntry->Bytes, (std::vector<BYTE>{'a', ',', 'b', 0}));
  ASSERT_NE(Find(entries, CF_UNICODETEXT), nullptr);
  // Another program's data under our MIME type reads back as the registered format.
  ClipboardEntry foreign;
  foreign.Name = "Csv";
  foreign.Bytes = {'x', ',', 'y', 0};
  system->Write({foreign});
  ASSERT_TRUE(Clipboard()->HasFormat(csv));
  auto got = reinterpret_cast<HGLOBAL>(Clipboard()->GetAsHandle(csv));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "x,y");
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
}

TEST_F(QtClipboard, BitmapsCrossAsImages) {
  const std::uint32_t px[2] = {0x00FF0000, 0x000000FF};
  Clipboard()->SetAsHandle(CF_BITMAP, reinterpret_cast<TClipboardData>(CreateBitmap(2, 1, 1, 32, px)));
  auto entries = ReadWhole(*system);
  const ClipboardEntry* image = Find(entries, CF_BITMAP);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, 2);
  EXPECT_EQ(image->Pixels[0] & 0xFFFFFF, 0xFF0000u);
  ClipboardEntry green;
  green.Format = CF_BITMAP;
  green.Width = 3;
  green.Height = 2;
  green.Pixels.assign(6, 0xFF00FF00u);
  system->Write({green});
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  BITMAP bm;
  GetObject(reinterpret_cast<HBITMAP>(Clipboard()->GetAsHandle(CF_BITMAP)), sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
}


// A format the owner promised reaches another program when it pastes, rendered then and
// only then; what it gets stays what was copied after the clipboard's contents change.
TEST(QtClipboardExchange, PromisedFormatsAreRenderedWhenAnotherProgramPastes) {
  InstallQtClipboard();
  static int renders = 0;
  renders = 0;
  WNDCLASS wc;
  wc.lpfnWndProc = MakeWindowProc([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_RENDERFORMAT) return DefWindowProc(h, m, w, l);
    ++renders;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 10);
    std::memcpy(GlobalLock(block), "{\\rtf0 x}\0", 10);
    SetClipboardData(static_cast<UINT>(w), block);
    return 0;
  });
  wc.lpszClassName = "PromisingOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "PromisingOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
  ASSERT_NE(owner, nullptr);
  const UINT rich = RegisterClipboardFormat("Rich Text Format");
  OpenClipboard(owner);
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(text), "ab", 3);
  SetClipboardData(CF_TEXT, text);
  SetClipboardData(rich, nullptr);
  CloseClipboard();
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(SystemClipboardData("text/plain"), "ab");
  EXPECT_EQ(renders, 0) << "the text went over at once";
  EXPECT_EQ(SystemClipboardData("text/rtf"), "{\\rtf0 x}");
  EXPECT_EQ(SystemClipboardData(ClipboardMimeType("Rich Text Format")), std::string("{\\rtf0 x}\0", 10));
  EXPECT_EQ(renders, 1);
  // Our own reads see the promise kept.
  EXPECT_TRUE(Clipboard()->HasFormat(rich));
  DestroyWindow(owner);
  UnregisterClass("PromisingOwner");
  FreeWindowProc(wc.lpfnWndProc);
  InstallClipboardBackend(nullptr);
}

}  // namespace

// The grid's copy places five formats at once; each reaches the system clipboard whole
// (binary data with zero bytes inside, a name with blanks).
TEST(QtClipboardExchange, TheGridsFiveFormatsReachTheSystem) {
  InstallQtClipboard();
  auto system = CreateQtClipboardBackend();
  auto block = [](const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    return reinterpret_cast<TClipboardData>(h);
  };
  const std::string binary("VCLDBIF\x01\x01\0\0\0\x01\0\x02\0", 15);
  const std::u16string wide = u"张三\t1";
  Clipboard()->Open();
  Clipboard()->SetAsHandle(CF_TEXT, block(std::string("\xD5\xC5\xC8\xFD\t1\0", 7)));
  Clipboard()->SetAsHandle(CF_UNICODETEXT, block(std::string(reinterpret_cast<const char*>(wide.c_str()), 12)));
  Clipboard()->SetAsHandle(RegisterClipboardFormat("Csv"), block(std::string("\"a\";\"b\"\0", 8)));
  Clipboard()->SetAsHandle(RegisterClipboardFormat("Rich Text Format"), block(std::string("{\\rtf0 x}\0", 10)));
  Clipboard()->SetAsHandle(RegisterClipboardFormat("VCLDBIF"), block(binary));
  Clipboard()->Close();
  const auto entries = ReadWhole(*system);
  auto named = [&](const char* name) -> std::string {
    for (const ClipboardEntry& e : entries)
      if (e.Name == name) return std::string(e.Bytes.begin(), e.Bytes.end());
    return "(missing)";
  };
  EXPECT_EQ(named("Csv"), std::string("\"a\";\"b\"\0", 8));
  EXPECT_EQ(named("Rich Text Format"), std::string("{\\rtf0 x}\0", 10));
  EXPECT_EQ(named("VCLDBIF"), binary);
  std::u16string text;
  for (const ClipboardEntry& e : entries)
    if (e.Format == CF_UNICODETEXT) text = reinterpret_cast<const char16_t*>(e.Bytes.data());
  EXPECT_EQ(text, u"张三\t1");
  // Other programs find the rich text and the CSV under their usual types, unterminated.
  EXPECT_EQ(SystemClipboardData("text/rtf"), "{\\rtf0 x}");
  EXPECT_EQ(SystemClipboardData("application/rtf"), "{\\rtf0 x}");
  EXPECT_EQ(SystemClipboardData("text/csv"), "\"a\";\"b\"");
  InstallClipboardBackend(nullptr);
}

// Rich text another program placed under its usual type reads as "Rich Text Format".
TEST(QtClipboardExchange, AnotherProgramsRichTextReadsUnderTheRegisteredName) {
  InstallQtClipboard();
  SetSystemClipboardData("text/rtf", "{\\rtf1 y}");
  const auto entries = ReadWhole(*CreateQtClipboardBackend());
  std::string rtf = "(missing)";
  for (const ClipboardEntry& e : entries)
    if (e.Name == "Rich Text Format") rtf.assign(e.Bytes.begin(), e.Bytes.end());
  EXPECT_EQ(rtf, std::string("{\\rtf1 y}\0", 10));
  InstallClipboardBackend(nullptr);
}

// Another program's text ends lines with LF (or CR) alone and is UTF-8; it reaches the
// platform's text formats with CR LF line ends and its CSV as GBK.
TEST(QtClipboardExchange, AnotherProgramsTextArrivesWithCrLfLinesAndItsCsvAsGbk) {
  InstallQtClipboard();
  struct Case {
    const char* what;
    const char* mime;
    std::string utf8;       // what the other program placed
    UINT format;            // read back as
    std::string expected;   // GBK, with the terminator
  };
  const UINT csv = RegisterClipboardFormat("Csv");
  const Case cases[] = {
      {"LF", "text/plain", "a\tb\nc\td\n", CF_TEXT, std::string("a\tb\r\nc\td\r\n\0", 11)},
      {"CR LF kept", "text/plain", "a\r\nb", CF_TEXT, std::string("a\r\nb\0", 5)},
      {"CR alone", "text/plain", "a\rb\r", CF_TEXT, std::string("a\r\nb\r\n\0", 7)},
      {"Chinese", "text/plain", AnsiToUtf8("张三\n"), CF_TEXT, std::string("\xD5\xC5\xC8\xFD\r\n\0", 7)},
      {"charset=utf-8 alone", "text/plain;charset=utf-8", AnsiToUtf8("李四"), CF_TEXT, std::string("\xC0\xEE\xCB\xC4\0", 5)},
      {"CSV", "text/csv", AnsiToUtf8("\"张三\";\"1\""), csv, std::string("\"\xD5\xC5\xC8\xFD\";\"1\"\0", 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSystemClipboardData(c.mime, c.utf8);
    ASSERT_TRUE(Clipboard()->HasFormat(c.format));
    auto block = reinterpret_cast<HGLOBAL>(Clipboard()->GetAsHandle(c.format));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), GlobalSize(block)), c.expected);
  }
  // Our CSV reaches other programs as UTF-8; our own type keeps the GBK bytes.
  Clipboard()->Open();
  HGLOBAL h = GlobalAlloc(GHND, 7);
  std::memcpy(GlobalLock(h), "\"\xD5\xC5\xC8\xFD\"", 7);
  Clipboard()->SetAsHandle(csv, reinterpret_cast<TClipboardData>(h));
  Clipboard()->Close();
  EXPECT_EQ(SystemClipboardData("text/csv"), AnsiToUtf8("\"张三\""));
  EXPECT_EQ(SystemClipboardData(ClipboardMimeType("Csv")), std::string("\"\xD5\xC5\xC8\xFD\"\0", 7));
  InstallClipboardBackend(nullptr);
}
