// The clipboard store, its text synthesis, registered formats, ownership of handles and the
// bridge to a system clipboard (a scripted backend here).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"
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

}  // namespace
