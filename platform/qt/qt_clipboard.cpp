#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QString>

#include <algorithm>
#include <cstring>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_x11_clipboard_reader.h"
#include "platform/rtl/codepage.h"

namespace {

const char kMimePrefix[] = "application/x-vorlix-";

// Registered formats other desktop programs know under types of their own: they get the
// bytes there too, without the terminator the format's writers append. Text types carry
// UTF-8 there, where the registered format holds GBK; rich text is 7-bit (its writers escape
// every other character) and crosses as it is.
struct DesktopType {
  const char* Name;
  const char* Mime;
  bool Utf8;  // GBK in the registered format, UTF-8 under the desktop type
};
const DesktopType kDesktopTypes[] = {{"Rich Text Format", "text/rtf", false},
                                     {"Rich Text Format", "application/rtf", false},
                                     {"Csv", "text/csv", true}};

// Other desktop programs end text lines with LF alone (some with CR alone); the platform's
// text formats end them with CR LF, which the grid's paste and every reader of CF_TEXT take
// as the line end.
QString WithCrLfLineEnds(const QString& text) {
  qsizetype breaks = 0;
  const QChar* p = text.constData();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i)
    if ((p[i] == u'\n' && (i == 0 || p[i - 1] != u'\r')) || (p[i] == u'\r' && (i + 1 == n || p[i + 1] != u'\n')))
      ++breaks;
  if (breaks == 0) return text;
  QString out;
  out.reserve(n + breaks);
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = p[i];
    if (c == u'\n' && (i == 0 || p[i - 1] != u'\r')) {
      out += u"\r\n";
    } else if (c == u'\r' && (i + 1 == n || p[i + 1] != u'\n')) {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

const char kImageMime[] = "application/x-qt-image";
const char kTextMime[] = "text/plain";
// Asked for by some programs instead of text/plain (which Qt also offers as UTF8_STRING).
const char kUtf8TextMime[] = "text/plain;charset=utf-8";

// What the system clipboard holds after we write it: the store's entries, whose bytes are
// turned into what a reader asks for only when one asks. Copying a large selection thus
// costs one copy of its bytes, whatever the number of types they are offered under; a
// format the owner only promised is rendered by the store when a reader first asks for it.
class StoreMimeData final : public QMimeData {
 public:
  StoreMimeData(std::vector<ClipboardEntry> entries, DWORD sequence)
      : entries_(std::move(entries)), held_(entries_.size()), sequence_(sequence) {
    const ClipboardEntry* text = nullptr;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const ClipboardEntry& e = entries_[i];
      if (e.Format == CF_UNICODETEXT || ((e.Format == CF_TEXT || e.Format == CF_OEMTEXT) && text == nullptr)) {
        if (text == nullptr || e.Format == CF_UNICODETEXT) text = &e;
      } else if (e.Format == CF_BITMAP) {
        if (e.Width <= 0 || e.Height <= 0) continue;
        Offer(QString::fromLatin1(kImageMime), i, false);
      } else if (!e.Name.empty()) {
        Offer(QString::fromStdString(ClipboardMimeType(e.Name)), i, false);
        for (const DesktopType& t : kDesktopTypes)
          if (e.Name == t.Name) Offer(QString::fromLatin1(t.Mime), i, true, t.Utf8);
      }
    }
    if (text != nullptr) {
      const auto at = static_cast<std::size_t>(text - entries_.data());
      Offer(QString::fromLatin1(kTextMime), at, false);
      Offer(QString::fromLatin1(kUtf8TextMime), at, false);
    }
  }

  QStringList formats() const override { return formats_; }
  bool hasFormat(const QString& mime) const override { return formats_.contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    const auto at = formats_.indexOf(mime);
    if (at < 0) return {};
    const Offered& o = offered_[static_cast<std::size_t>(at)];
    ClipboardEntry& e = entries_[o.Entry];
    if (e.Format == CF_BITMAP) {
      QImage image(e.Width, e.Height, QImage::Format_ARGB32);
      for (int y = 0; y < e.Height; ++y)
        std::memcpy(image.scanLine(y), e.Pixels.data() + static_cast<size_t>(y) * e.Width, static_cast<size_t>(e.Width) * 4);
      return image;
    }
    Held& held = held_[o.Entry];
    if (!Hold(e, held)) return {};
    if (mime == QLatin1String(kTextMime) || mime == QLatin1String(kUtf8TextMime)) {
      // The text up to a zero. UTF-16 text goes to UTF-8 for another program without a
      // string in between, and to a string for a reader in this program without UTF-8.
      QStringView wide;
      if (e.Format == CF_UNICODETEXT) {
        if (held.Bytes.isNull()) {  // held as UTF-8 alone, which is the same text
          if (type.id() == QMetaType::QString) return QString::fromUtf8(held.Utf8);
        } else {
          wide = TextUpToZero(held.Bytes.constData(), static_cast<std::size_t>(held.Bytes.size()));
          if (type.id() == QMetaType::QString) return wide.toString();
        }
      }
      if (held.Utf8.isNull()) {
        if (e.Format == CF_UNICODETEXT) {
          held.Utf8 = wide.toUtf8();
        } else {
          const std::string_view text(held.Bytes.constData(), static_cast<size_t>(held.Bytes.size()));
          const std::string utf8 = AnsiToUtf8(text.substr(0, text.find('\0')));
          held.Utf8 = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
        }
      }
      if (type.id() == QMetaType::QByteArray || mime == QLatin1String(kUtf8TextMime)) return held.Utf8;
      return QString::fromUtf8(held.Utf8);
    }
    if (o.Utf8) {
      const std::string utf8 = AnsiToUtf8(std::string_view(held.Bytes.constData(), static_cast<size_t>(held.Bytes.size())));
      return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    // Other programs get the desktop types without the terminator the format's writers
    // append: the bytes held are shared with Qt as they are. Our own type keeps it.
    if (o.WithoutTerminator || held.Zeros == 0) return held.Bytes;
    return held.Bytes + QByteArray(static_cast<qsizetype>(held.Zeros), '\0');
  }

 private:
  struct Offered {
    std::size_t Entry;
    bool WithoutTerminator;
    bool Utf8;  // the entry's GBK text goes over as UTF-8
  };
  void Offer(const QString& mime, std::size_t entry, bool withoutTerminator, bool utf8 = false) {
    if (formats_.contains(mime)) return;
    formats_.push_back(mime);
    offered_.push_back({entry, withoutTerminator, utf8});
  }

  // An entry's bytes as they go to Qt, made once: one copy of a large rendered format, which
  // Qt then shares rather than copies.
  struct Held {
    bool Made = false;
    QByteArray Bytes;       // the entry's bytes without the zeros that end them; null for
                            // UTF-16 text held as UTF-8 alone
    std::size_t Zeros = 0;  // zeros cut from the end
    QByteArray Utf8;        // text entries: the text in UTF-8, once asked for
  };
  // UTF-16 text held in bytes, up to its first zero unit.
  static QStringView TextUpToZero(const char* bytes, std::size_t size) {
    QStringView wide(reinterpret_cast<const char16_t*>(bytes), static_cast<qsizetype>(size / 2));
    if (const auto zero = wide.indexOf(QChar(0)); zero >= 0) wide = wide.first(zero);
    return wide;
  }
  // Makes held from e, rendering e first when promised; false when the promise is not kept.
  bool Hold(ClipboardEntry& e, Held& held) const {
    if (held.Made) return true;
    // UTF-16 text ends in zero units: a character's zero high byte stays.
    const std::size_t unit = e.Format == CF_UNICODETEXT ? 2 : 1;
    auto take = [&](const BYTE* bytes, std::size_t size) {
      if (e.Format == CF_UNICODETEXT) {
        // A text entry serves only text: UTF-16 that UTF-8 holds without loss (no lone
        // surrogate) is kept as UTF-8 alone, sparing a copy of twice its size.
        const QStringView wide = TextUpToZero(reinterpret_cast<const char*>(bytes), size);
        if (wide.isValidUtf16()) {
          held.Utf8 = wide.toUtf8();
          return;
        }
      }
      std::size_t n = size - size % unit;
      while (n >= unit && std::all_of(bytes + n - unit, bytes + n, [](BYTE b) { return b == 0; })) n -= unit;
      held.Bytes = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n));
      held.Zeros = size - n;
    };
    if (e.Promised) {
      // Kept once rendered: the store may change afterwards, what was copied does not.
      if (!RenderClipboardEntry(e.Format, sequence_, take)) return false;
      e.Promised = false;
    } else {
      take(e.Bytes.data(), e.Bytes.size());
      std::vector<BYTE>().swap(e.Bytes);
    }
    held.Made = true;
    return true;
  }

  mutable std::vector<ClipboardEntry> entries_;
  mutable std::vector<Held> held_;  // for each of entries_
  DWORD sequence_;                // the store's contents these entries are
  QStringList formats_;           // the types offered, in the order the entries came
  std::vector<Offered> offered_;  // for each of formats_
};

class QtClipboardBackend final : public ClipboardBackend {
 public:
  QtClipboardBackend() {
    // Every change, ours or another program's, moves the count on.
    connection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] { ++changes_; });
  }
  ~QtClipboardBackend() override { QObject::disconnect(connection_); }

  void Write(std::vector<ClipboardEntry> entries) override {
    ++changes_;
    QGuiApplication::clipboard()->setMimeData(new StoreMimeData(std::move(entries), GetClipboardSequenceNumber()));  // the clipboard owns it
  }

  std::vector<ClipboardEntry> Read() override {
    // Only what the clipboard holds is asked here; the bytes of the text and of the
    // registered types cross when a reader wants them (Fetch): another program's large copy
    // costs nothing until it is pasted.
    std::vector<ClipboardEntry> out;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return out;
    if (data->hasText() || data->hasFormat(QString::fromLatin1(kUtf8TextMime))) {
      // Text on the system clipboard is offered as 8-bit text too, as every program's text
      // is: readers that take only CF_TEXT see another program's text.
      for (UINT format : {CF_UNICODETEXT, CF_TEXT}) {
        ClipboardEntry e;
        e.Format = format;
        e.Deferred = true;
        out.push_back(std::move(e));
      }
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
      e.Deferred = true;
      out.push_back(std::move(e));
    }
    // Another program's rich text or CSV arrives under the registered name as well.
    for (const DesktopType& t : kDesktopTypes) {
      if (!data->hasFormat(QString::fromLatin1(t.Mime))) continue;
      bool present = false;
      for (const ClipboardEntry& e : out) present = present || e.Name == t.Name;
      if (present) continue;
      ClipboardEntry e;
      e.Name = t.Name;
      e.Deferred = true;
      out.push_back(std::move(e));
    }
    return out;
  }

  bool Fetch(const ClipboardEntry& entry, std::vector<BYTE>& bytes) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return false;
    if (entry.Name.empty()) {
      if (entry.Format != CF_UNICODETEXT && entry.Format != CF_TEXT) return false;
      const bool utf8Only = !data->hasText() && data->hasFormat(QString::fromLatin1(kUtf8TextMime));
      if (!data->hasText() && !utf8Only) return false;
      const QString text = WithCrLfLineEnds(utf8Only ? QString::fromUtf8(data->data(QString::fromLatin1(kUtf8TextMime)))
                                                     : data->text());
      if (entry.Format == CF_UNICODETEXT) {
        bytes.assign((static_cast<size_t>(text.size()) + 1) * 2, 0);
        std::memcpy(bytes.data(), text.utf16(), static_cast<size_t>(text.size()) * 2);
      } else {
        const AnsiString ansi = WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                               static_cast<size_t>(text.size())));
        bytes.assign(ansi.begin(), ansi.end());
        bytes.push_back(0);
      }
      return true;
    }
    const QString own = QString::fromStdString(ClipboardMimeType(entry.Name));
    if (data->hasFormat(own)) {
      const QByteArray b = data->data(own);
      bytes.assign(b.begin(), b.end());
      return true;
    }
    for (const DesktopType& t : kDesktopTypes) {
      const QString mime = QString::fromLatin1(t.Mime);
      if (entry.Name != t.Name || !data->hasFormat(mime)) continue;
      const QByteArray b = data->data(mime);
      if (t.Utf8) {
        const AnsiString ansi = Utf8ToAnsi(std::string_view(b.constData(), static_cast<size_t>(b.size())));
        bytes.assign(ansi.begin(), ansi.end());
      } else {
        bytes.assign(b.begin(), b.end());
      }
      bytes.push_back(0);
      return true;
    }
    return false;
  }

  std::unique_ptr<ClipboardTextReader> OpenTextReader() override {
#ifdef VORLIX_WITH_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !QGuiApplication::clipboard()->ownsClipboard())
      return OpenX11ClipboardTextReader();
#endif
    return nullptr;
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
