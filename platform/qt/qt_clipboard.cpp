#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QString>

#include <cstring>

#include "platform/qt/qt_application.h"
#include "platform/rtl/codepage.h"

namespace {

const char kMimePrefix[] = "application/x-vorlix-";

// Registered formats other desktop programs know under types of their own: they get the
// bytes there too, without the terminator the format's writers append.
struct DesktopType {
  const char* Name;
  const char* Mime;
};
const DesktopType kDesktopTypes[] = {
    {"Rich Text Format", "text/rtf"}, {"Rich Text Format", "application/rtf"}, {"Csv", "text/csv"}};

QByteArray WithoutTerminator(QByteArray bytes) {
  while (!bytes.isEmpty() && bytes.back() == '\0') bytes.chop(1);
  return bytes;
}

std::u16string TextOfBytes(const std::vector<BYTE>& bytes, bool wide) {
  if (wide) {
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    const size_t end = w.find(u'\0');
    if (end != std::u16string::npos) w.resize(end);
    return w;
  }
  std::string a(bytes.begin(), bytes.end());
  const size_t end = a.find('\0');
  if (end != std::string::npos) a.resize(end);
  return AnsiToWide(a);
}

class QtClipboardBackend final : public ClipboardBackend {
 public:
  QtClipboardBackend() {
    // Every change, ours or another program's, moves the count on.
    connection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] { ++changes_; });
  }
  ~QtClipboardBackend() override { QObject::disconnect(connection_); }

  void Write(const std::vector<ClipboardEntry>& entries) override {
    auto data = std::make_unique<QMimeData>();
    const ClipboardEntry* text = nullptr;
    for (const ClipboardEntry& e : entries) {
      if (e.Format == CF_UNICODETEXT || ((e.Format == CF_TEXT || e.Format == CF_OEMTEXT) && text == nullptr)) {
        if (text == nullptr || e.Format == CF_UNICODETEXT) text = &e;
      } else if (e.Format == CF_BITMAP) {
        if (e.Width <= 0 || e.Height <= 0) continue;
        QImage image(e.Width, e.Height, QImage::Format_ARGB32);
        for (int y = 0; y < e.Height; ++y)
          std::memcpy(image.scanLine(y), e.Pixels.data() + static_cast<size_t>(y) * e.Width, static_cast<size_t>(e.Width) * 4);
        data->setImageData(image);
      } else if (!e.Name.empty()) {
        const QByteArray bytes(reinterpret_cast<const char*>(e.Bytes.data()), static_cast<qsizetype>(e.Bytes.size()));
        data->setData(QString::fromStdString(ClipboardMimeType(e.Name)), bytes);
        for (const DesktopType& t : kDesktopTypes)
          if (e.Name == t.Name) data->setData(QString::fromLatin1(t.Mime), WithoutTerminator(bytes));
      }
    }
    if (text != nullptr) {
      const std::u16string w = TextOfBytes(text->Bytes, text->Format == CF_UNICODETEXT);
      data->setText(QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size())));
    }
    ++changes_;
    QGuiApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
  }

  std::vector<ClipboardEntry> Read() override {
    std::vector<ClipboardEntry> out;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return out;
    if (data->hasText()) {
      const QString text = data->text();
      ClipboardEntry e;
      e.Format = CF_UNICODETEXT;
      e.Bytes.resize((static_cast<size_t>(text.size()) + 1) * 2, 0);
      std::memcpy(e.Bytes.data(), text.utf16(), static_cast<size_t>(text.size()) * 2);
      out.push_back(std::move(e));
      // Text on the system clipboard is offered as 8-bit text too, as every program's text
      // is: readers that take only CF_TEXT see another program's text.
      const AnsiString ansi = WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                             static_cast<size_t>(text.size())));
      ClipboardEntry a;
      a.Format = CF_TEXT;
      a.Bytes.assign(ansi.begin(), ansi.end());
      a.Bytes.push_back(0);
      out.push_back(std::move(a));
    }
    if (data->hasImage()) {
      const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32);
      if (!image.isNull()) {
        ClipboardEntry e;
        e.Format = CF_BITMAP;
        e.Width = image.width();
        e.Height = image.height();
        e.Pixels.resize(static_cast<size_t>(e.Width) * e.Height);
        for (int y = 0; y < e.Height; ++y)
          std::memcpy(e.Pixels.data() + static_cast<size_t>(y) * e.Width, image.constScanLine(y), static_cast<size_t>(e.Width) * 4);
        out.push_back(std::move(e));
      }
    }
    for (const QString& mime : data->formats()) {
      const std::string m = mime.toStdString();
      if (m.rfind(kMimePrefix, 0) != 0) continue;
      ClipboardEntry e;
      e.Name = Utf8ToAnsi(m.substr(sizeof kMimePrefix - 1));
      const QByteArray bytes = data->data(mime);
      e.Bytes.assign(bytes.begin(), bytes.end());
      out.push_back(std::move(e));
    }
    // Another program's rich text or CSV arrives under the registered name as well.
    for (const DesktopType& t : kDesktopTypes) {
      const QString mime = QString::fromLatin1(t.Mime);
      if (!data->hasFormat(mime)) continue;
      bool present = false;
      for (const ClipboardEntry& e : out) present = present || e.Name == t.Name;
      if (present) continue;
      ClipboardEntry e;
      e.Name = t.Name;
      const QByteArray bytes = data->data(mime);
      e.Bytes.assign(bytes.begin(), bytes.end());
      e.Bytes.push_back(0);
      out.push_back(std::move(e));
    }
    return out;
  }

  std::uint64_t ChangeCount() override { return changes_; }

 private:
  QMetaObject::Connection connection_;
  std::uint64_t changes_ = 1;  // changes seen so far
};

}  // namespace

std::string ClipboardMimeType(const AnsiString& formatName) { return kMimePrefix + AnsiToUtf8(formatName); }

std::string SystemClipboardData(const std::string& mimeType) {
  EnsureQtApplication();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return {};
  return data->data(QString::fromStdString(mimeType)).toStdString();
}

void SetSystemClipboardData(const std::string& mimeType, const std::string& bytes) {
  EnsureQtApplication();
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromStdString(mimeType), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QGuiApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
}

std::unique_ptr<ClipboardBackend> CreateQtClipboardBackend() { return std::make_unique<QtClipboardBackend>(); }

void InstallQtClipboard() {
  EnsureQtApplication();
  InstallClipboardBackend(CreateQtClipboardBackend());
}
