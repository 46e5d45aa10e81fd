// The clipboard store, its text synthesis, registered formats, ownership of handles and the
// bridge to a system clipboard (a scripted backend here).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/clipboard.h"

namespace {

// A system clipboard another program may change.
class FakeSystemClipboard final : public ClipboardBackend {
 public:
  void Write(std::vector<ClipboardEntry> e) override {
    entries = std::move(e);
    ++count;
    ++writes;
  }
  std::vector<ClipboardEntry> Read() override {
    ++reads;
    return entries;
  }
  std::uint64_t ChangeCount() override { return count; }
  // Another program puts text there.
  void ForeignText(const std::u16string& w) {
    ClipboardEntry e;
    e.Format = CF_UNICODETEXT;
    e.Bytes.resize((w.size() + 1) * 2);
    std::memcpy(e.Bytes.data(), w.c_str(), e.Bytes.size());
    entries = {e};
    ++count;
  }
  std::vector<ClipboardEntry> entries;
  std::uint64_t count = 1;
  int writes = 0;
  int reads = 0;
};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Clipboard()->Clear(); }
  void TearDown() override { InstallClipboardBackend(nullptr); }
};

TEST_F(ClipboardTest, TextRoundTripsAndIsSynthesizedBothWays) {
  Clipboard()->SetAsText("邮址 abc");
  EXPECT_EQ(Clipboard()->GetAsText(), "邮址 abc");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
  EXPECT_EQ(Clipboard()->GetFormatCount(), 1);  // synthesized formats are not listed
  auto h = reinterpret_cast<HGLOBAL>(Clipboard()->GetAsHandle(CF_UNICODETEXT));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(h))), u"邮址 abc");
  // CF_TEXT carries its terminator.
  auto a = reinterpret_cast<HGLOBAL>(Clipboard()->GetAsHandle(CF_TEXT));
  EXPECT_EQ(GlobalSize(a), std::strlen("邮址 abc") + 1);

  // Unicode set alone reads back as GBK.
  const std::u16string w = u"文件";
  HGLOBAL wb = GlobalAlloc(GHND, (w.size() + 1) * 2);
  std::memcpy(GlobalLock(wb), w.c_str(), (w.size() + 1) * 2);
  Clipboard()->SetAsHandle(CF_UNICODETEXT, reinterpret_cast<TClipboardData>(wb));
  EXPECT_EQ(Clipboard()->GetAsText(), "文件");
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
}

TEST_F(ClipboardTest, OpenSessionsCollectFormatsAndAnotherOpenerIsRefused) {
  const UINT csv = RegisterClipboardFormat("Csv");
  EXPECT_EQ(RegisterClipboardFormat("CSV"), csv);  // names compare without case
  EXPECT_GE(csv, CF_REGISTERED_FIRST);
  EXPECT_EQ(ClipboardFormatName(csv), "Csv");
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);

  Clipboard()->Open();
  Clipboard()->SetAsText("a\tb");
  HGLOBAL c = GlobalAlloc(GHND, 4);
  std::memcpy(GlobalLock(c), "a,b", 4);
  Clipboard()->SetAsHandle(csv, reinterpret_cast<TClipboardData>(c));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_THROW(
      {
        TClipboard other;
        other.Open();
      },
      EClipboardException);
  Clipboard()->Close();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_TRUE(Clipboard()->HasFormat(csv));
  EXPECT_EQ(Clipboard()->GetFormats(0), CF_TEXT);
  EXPECT_EQ(Clipboard()->GetFormats(1), csv);
  // A plain SetAsText outside a session replaces everything.
  Clipboard()->SetAsText("x");
  EXPECT_FALSE(Clipboard()->HasFormat(csv));
}

TEST_F(ClipboardTest, GetTextBufNeverSplitsADoubleByteCharacter) {
  Clipboard()->SetAsText("a邮");
  char buf[3];
  EXPECT_EQ(Clipboard()->GetTextBuf(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "a");
}

TEST_F(ClipboardTest, BitmapsAreOwnedAndBridgedAsPixels) {
  const std::uint32_t px[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, px);
  auto owned = std::make_unique<FakeSystemClipboard>();
  FakeSystemClipboard* sys = owned.get();
  InstallClipboardBackend(std::move(owned));
  Clipboard()->SetAsHandle(CF_BITMAP, reinterpret_cast<TClipboardData>(bmp));
  ASSERT_EQ(sys->entries.size(), 1u);
  EXPECT_EQ(sys->entries[0].Format, CF_BITMAP);
  EXPECT_EQ(sys->entries[0].Width, 2);
  EXPECT_EQ(sys->entries[0].Pixels[1] & 0xFFFFFF, 0x0000FF00u);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(Clipboard()->GetAsHandle(CF_BITMAP)), bmp);
}

TEST_F(ClipboardTest, BackendGetsWritesAndForeignChangesArePulled) {
  auto owned = std::make_unique<FakeSystemClipboard>();
  FakeSystemClipboard* sys = owned.get();
  InstallClipboardBackend(std::move(owned));
  const UINT rich = RegisterClipboardFormat("Rich Text Format");
  Clipboard()->Open();
  Clipboard()->SetAsText("one");
  HGLOBAL r = GlobalAlloc(GHND, 2);
  Clipboard()->SetAsHandle(rich, reinterpret_cast<TClipboardData>(r));
  Clipboard()->Close();
  EXPECT_EQ(sys->writes, 1);  // once, at the close
  ASSERT_EQ(sys->entries.size(), 2u);
  EXPECT_EQ(sys->entries[0].Bytes, (std::vector<BYTE>{'o', 'n', 'e', 0}));
  EXPECT_EQ(sys->entries[1].Name, "Rich Text Format");

  // Reading what we wrote ourselves does not go back to the system.
  const int reads = sys->reads;
  EXPECT_EQ(Clipboard()->GetAsText(), "one");
  EXPECT_EQ(sys->reads, reads);

  sys->ForeignText(u"外来");
  EXPECT_EQ(Clipboard()->GetAsText(), "外来");
  EXPECT_FALSE(Clipboard()->HasFormat(rich));
}

TEST(GlobalMemory, BlocksAreZeroedAndSized) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  EXPECT_EQ(static_cast<BYTE*>(GlobalLock(h))[15], 0);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
}

TEST(GlobalMemory, ReallocationKeepsTheBytesAndTheHandle) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(h), "abcd", 4);
  ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 1u << 20);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(h)), 4), "abcd");
  EXPECT_EQ(static_cast<BYTE*>(GlobalLock(h))[(1 << 20) - 1], 0) << "the new bytes are zeroed";
  ASSERT_EQ(GlobalReAlloc(h, 2, 0), h);
  EXPECT_EQ(GlobalSize(h), 2u);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(h)), 2), "ab");
  ASSERT_EQ(GlobalReAlloc(h, 0, 0), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalReAlloc(nullptr, 8, 0), nullptr);
  GlobalFree(h);
}


// A window that promises formats and renders them when asked.
class PromisedClipboardTest : public uitest::UiTest {
 protected:
  void TearDown() override {
    InstallClipboardBackend(nullptr);
    uitest::UiTest::TearDown();
  }
  static HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(h), bytes.c_str(), bytes.size() + 1);
    return h;
  }
  static std::string Read(UINT format) {
    OpenClipboard(nullptr);
    auto h = static_cast<HGLOBAL>(GetClipboardData(format));
    std::string out = h != nullptr ? static_cast<const char*>(GlobalLock(h)) : "<none>";
    CloseClipboard();
    return out;
  }
  // owner empties the clipboard, puts text and promises rich, which renders as "{rich}".
  HWND CopyWithPromise() {
    HWND owner = Top("owner", 0, 0, 10, 10);
    handler = [this, owner](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
      if (h != owner) return false;
      if (m == WM_RENDERFORMAT) {
        asked.push_back(static_cast<UINT>(w));
        if (keep) SetClipboardData(static_cast<UINT>(w), Block("{rich}"));
        return true;
      }
      if (m == WM_RENDERALLFORMATS) {
        asked.push_back(0);
        if (keep) SetClipboardData(rich, Block("{rich}"));
        return true;
      }
      return false;
    };
    OpenClipboard(owner);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("plain"));
    SetClipboardData(rich, nullptr);
    CloseClipboard();
    return owner;
  }
  const UINT rich = RegisterClipboardFormat("Rich Text Format");
  std::vector<UINT> asked;  // formats the owner was asked for (0: all)
  bool keep = true;         // the owner keeps its promises
};

TEST_F(PromisedClipboardTest, APromisedFormatIsRenderedOnceWhenFirstRead) {
  auto owned = std::make_unique<FakeSystemClipboard>();
  FakeSystemClipboard* sys = owned.get();
  InstallClipboardBackend(std::move(owned));
  CopyWithPromise();
  EXPECT_TRUE(IsClipboardFormatAvailable(rich));
  EXPECT_EQ(CountClipboardFormats(), 2);
  EXPECT_TRUE(asked.empty()) << "nothing is rendered before a reader asks";
  ASSERT_EQ(sys->entries.size(), 2u);
  EXPECT_TRUE(sys->entries[1].Promised);
  EXPECT_TRUE(sys->entries[1].Bytes.empty());

  const DWORD sequence = GetClipboardSequenceNumber();
  const int writes = sys->writes;
  EXPECT_EQ(Read(rich), "{rich}");
  EXPECT_EQ(Read(rich), "{rich}");
  EXPECT_EQ(asked, std::vector<UINT>{rich});
  // Keeping a promise changes nothing: no new contents, no new write to the system.
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  EXPECT_EQ(sys->writes, writes);
  EXPECT_EQ(Read(CF_TEXT), "plain");
}

TEST_F(PromisedClipboardTest, TheSystemSideRendersThroughTheStoreWhileTheContentsLast) {
  CopyWithPromise();
  const DWORD sequence = GetClipboardSequenceNumber();
  std::vector<BYTE> bytes;
  ASSERT_TRUE(RenderClipboardEntry(rich, sequence, bytes));  // no open clipboard needed
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("{rich}", 7));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(RenderClipboardEntry(rich, sequence + 1, bytes)) << "contents replaced since";
  Clipboard()->SetAsText("other");
  EXPECT_FALSE(RenderClipboardEntry(rich, sequence, bytes));
}

TEST_F(PromisedClipboardTest, UnkeptPromisesReadAsAbsent) {
  keep = false;
  CopyWithPromise();
  EXPECT_EQ(Read(rich), "<none>");
  EXPECT_EQ(Read(CF_TEXT), "plain");
}

TEST_F(PromisedClipboardTest, APromisedTextIsRenderedBeforeTheOtherTextIsMadeFromIt) {
  HWND owner = Top("owner", 0, 0, 10, 10);
  int renders = 0;
  handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (h != owner || m != WM_RENDERFORMAT) return false;
    ++renders;
    SetClipboardData(static_cast<UINT>(w), Block("邮址"));
    return true;
  };
  OpenClipboard(owner);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);
  CloseClipboard();
  OpenClipboard(nullptr);
  auto h = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(h))), u"邮址");
  CloseClipboard();
  EXPECT_EQ(renders, 1);
}

TEST_F(PromisedClipboardTest, ADestroyedOwnerRendersEverythingFirst) {
  // Kept: the data outlives its owner.
  HWND owner = CopyWithPromise();
  DestroyWindow(owner);
  EXPECT_EQ(asked, std::vector<UINT>{0});
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_EQ(Read(rich), "{rich}");
  EXPECT_EQ(asked.size(), 1u);

  // Unkept: the promise goes with the owner.
  keep = false;
  asked.clear();
  owner = CopyWithPromise();
  DestroyWindow(owner);
  EXPECT_EQ(asked, std::vector<UINT>{0});
  EXPECT_FALSE(IsClipboardFormatAvailable(rich));
  EXPECT_EQ(Read(CF_TEXT), "plain");
}

TEST_F(PromisedClipboardTest, TheOwnerCanBeAskedToKeepItsPromisesNowAndStaysTheOwner) {
  HWND owner = CopyWithPromise();
  const DWORD sequence = GetClipboardSequenceNumber();
  HWND other = Top("other", 0, 0, 10, 10);
  RenderPromisedClipboardFormats(other);
  EXPECT_TRUE(asked.empty()) << "only the owner is asked";
  RenderPromisedClipboardFormats(owner);
  EXPECT_EQ(asked, std::vector<UINT>{0});
  EXPECT_EQ(GetClipboardOwner(), owner);
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "the same contents";
  EXPECT_EQ(Read(rich), "{rich}");
  RenderPromisedClipboardFormats(owner);
  EXPECT_EQ(asked.size(), 1u) << "nothing is left to ask for";
  DestroyWindow(owner);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Read(rich), "{rich}");
}

}  // namespace
