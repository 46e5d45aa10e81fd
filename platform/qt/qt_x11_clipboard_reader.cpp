#include "platform/qt/qt_x11_clipboard_reader.h"

#ifdef VORLIX_WITH_XCB

#include <xcb/xcb.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The reading side's patience: an owner that sends nothing for this long has given up.
constexpr auto kSilenceLimit = std::chrono::seconds(30);
// The most UTF-16 units one Read hands on.
constexpr std::size_t kPieceUnits = std::size_t{1} << 20;
// The most of a property read in one request (in 32-bit units, as the protocol counts).
constexpr std::uint32_t kRequestUnits = 1u << 20;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (r != nullptr) atom = r->atom;
  std::free(r);
  return atom;
}

// The X selection protocol's transfer of CLIPBOARD as UTF8_STRING into a property of a
// window of our own, whole or in increments (INCR: the owner sets the property again each
// time it has been deleted, and an empty one ends the text), on a thread that converts the
// bytes to UTF-16 and hands them to the reader as they come: the conversion runs beside
// the reader's own work on the text.
class X11TextReader final : public ClipboardTextReader {
 public:
  explicit X11TextReader(xcb_connection_t* c) : c_(c), thread_([this] { Run(); }) {}
  ~X11TextReader() override {
    stop_ = true;
    thread_.join();
    xcb_disconnect(c_);
  }

  bool Read(std::u16string& text, int timeoutMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ == pending_.size()) {
      pending_.clear();
      taken_ = 0;
      arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !pending_.empty() || done_; });
    }
    if (text.capacity() == 0 && expected_ > 0) text.reserve(expected_ + expected_ / 16);
    // A bounded piece per call, so that the caller's progress comes round often.
    const std::size_t n = std::min(pending_.size() - taken_, kPieceUnits);
    text.append(pending_, taken_, n);
    taken_ += n;
    return !(done_ && taken_ == pending_.size());
  }
  bool Failed() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }
  std::size_t Received() const override { return received_; }
  std::size_t Expected() const override { return expected_; }

 private:
  // UTF-8 to UTF-16 (a character cut between pieces waits in carry_; a malformed sequence
  // gives U+FFFD), with line ends made CR LF: other programs end lines with LF alone (some
  // with CR alone), the platform's text ends them with CR LF. A CR at the end of a piece
  // waits for the next piece's first unit.
  void AppendText(std::string_view bytes, std::u16string& text) {
    units_.resize(bytes.size() + carry_.size());
    std::size_t u = 0;
    std::string joined;
    if (!carry_.empty()) {
      joined = carry_;
      joined.append(bytes);
      bytes = joined;
      carry_.clear();
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        units_[u++] = b;
        ++i;
        continue;
      }
      const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (len > 1 && i + len > n) {
        carry_.assign(bytes.substr(i));
        break;
      }
      char32_t c = len == 4 ? b & 0x07 : len == 3 ? b & 0x0F : b & 0x1F;
      bool good = len > 1;
      for (std::size_t k = 1; k < len && good; ++k) {
        good = (p[i + k] & 0xC0) == 0x80;
        c = (c << 6) | (p[i + k] & 0x3F);
      }
      if (!good || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        units_[u++] = 0xFFFD;
        ++i;
        continue;
      }
      if (c >= 0x10000) {
        c -= 0x10000;
        units_[u++] = static_cast<char16_t>(0xD800 + (c >> 10));
        units_[u++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      } else {
        units_[u++] = static_cast<char16_t>(c);
      }
      i += len;
    }
    // Runs without line ends are copied whole.
    const char16_t* q = units_.data();
    const char16_t* end = q + u;
    if (lastWasCr_ && q < end) {
      lastWasCr_ = false;
      text += u'\n';
      if (*q == u'\n') ++q;
    }
    while (q < end) {
      const char16_t* brk = q;
      while (brk < end && *brk != u'\r' && *brk != u'\n') ++brk;
      text.append(q, static_cast<std::size_t>(brk - q));
      if (brk == end) break;
      text.append(u"\r\n", 2);
      if (*brk == u'\r') {
        if (brk + 1 == end) {
          text.pop_back();  // the LF comes with the next piece's first unit
          lastWasCr_ = true;
          break;
        }
        if (brk[1] == u'\n') ++brk;
      }
      q = brk + 1;
    }
  }

  // The next event, waiting at most ms; nullptr when none came (or the connection broke).
  xcb_generic_event_t* NextEvent(int ms) {
    if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return e;
    if (xcb_connection_has_error(c_)) return nullptr;
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    poll(&p, 1, ms);
    return xcb_poll_for_event(c_);
  }

  // Converts and hands on a slice at a time: the reader starts on the first lines while the
  // rest of a large property is converted.
  void Deliver(const void* bytes, std::size_t n) {
    constexpr std::size_t kSlice = std::size_t{256} << 10;
    for (std::size_t at = 0; at < n; at += kSlice) {
      const std::size_t count = std::min(kSlice, n - at);
      converted_.clear();
      AppendText(std::string_view(static_cast<const char*>(bytes) + at, count), converted_);
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.append(converted_);
      received_ += count;
      arrived_.notify_all();
    }
  }
  void End(bool failed) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lastWasCr_) pending_ += u'\n';
    lastWasCr_ = false;
    failed_ = failed;
    done_ = true;
    arrived_.notify_all();
  }

  // Waits for an event that match accepts (freeing the others); nullptr on stop, a broken
  // connection or an owner silent for too long.
  template <class Match>
  xcb_generic_event_t* WaitFor(Match match) {
    auto last = std::chrono::steady_clock::now();
    while (!stop_) {
      xcb_generic_event_t* e = NextEvent(50);
      if (e == nullptr) {
        if (xcb_connection_has_error(c_) || std::chrono::steady_clock::now() - last > kSilenceLimit) return nullptr;
        continue;
      }
      last = std::chrono::steady_clock::now();
      if (match(e)) return e;
      std::free(e);
    }
    return nullptr;
  }

  void Run() {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = Atom(c_, "CLIPBOARD"), utf8 = Atom(c_, "UTF8_STRING"), incr = Atom(c_, "INCR"),
                     property = Atom(c_, "VORLIX_CLIPBOARD_TEXT");
    xcb_convert_selection(c_, window, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c_);
    const bool ok = Transfer(window, property, incr);
    xcb_destroy_window(c_, window);
    xcb_flush(c_);
    End(!ok);
  }

  bool Transfer(xcb_window_t window, xcb_atom_t property, xcb_atom_t incr) {
    xcb_generic_event_t* e = WaitFor([](xcb_generic_event_t* ev) {
      return (ev->response_type & ~0x80) == XCB_SELECTION_NOTIFY;
    });
    if (e == nullptr) return false;
    const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_NONE;
    std::free(e);
    if (refused) return false;
    // The whole text, or the announcement of increments.
    for (std::uint32_t offset = 0;;) {
      xcb_get_property_reply_t* r = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kRequestUnits), nullptr);
      if (r == nullptr || r->type == XCB_NONE) {
        std::free(r);
        return false;
      }
      if (r->type == incr) {
        if (xcb_get_property_value_length(r) >= 4) {
          std::uint32_t size = 0;
          std::memcpy(&size, xcb_get_property_value(r), 4);
          expected_ = size;
        }
        std::free(r);
        return Increments(window, property);
      }
      const auto n = static_cast<std::size_t>(xcb_get_property_value_length(r));
      Deliver(xcb_get_property_value(r), n);
      const bool more = r->bytes_after > 0;
      std::free(r);
      if (!more) break;
      offset += static_cast<std::uint32_t>(n / 4);
    }
    xcb_delete_property(c_, window, property);
    return true;
  }

  // Deleting the property asks the owner for the next piece; an empty piece ends the text.
  bool Increments(xcb_window_t window, xcb_atom_t property) {
    xcb_delete_property(c_, window, property);
    xcb_flush(c_);
    while (true) {
      xcb_generic_event_t* e = WaitFor([&](xcb_generic_event_t* ev) {
        if ((ev->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        return p->window == window && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
      });
      if (e == nullptr) return false;
      std::free(e);
      // The piece whole, deleted as it is read (the server deletes once nothing is left).
      std::string piece;
      bool present = false;
      for (std::uint32_t offset = 0;;) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kRequestUnits), nullptr);
        if (r == nullptr) return false;
        // A notice that came before the property was deleted finds none: not a piece.
        present = r->type != XCB_NONE;
        const auto n = static_cast<std::size_t>(xcb_get_property_value_length(r));
        piece.append(static_cast<const char*>(xcb_get_property_value(r)), n);
        const bool more = r->bytes_after > 0;
        std::free(r);
        if (!more) break;
        offset += static_cast<std::uint32_t>(n / 4);
      }
      xcb_flush(c_);
      if (!present) continue;
      if (piece.empty()) return true;
      Deliver(piece.data(), piece.size());
    }
  }

  xcb_connection_t* c_;                 // owned; used by the thread until it ends
  std::atomic<bool> stop_{false};       // the reader is going away
  std::atomic<std::size_t> received_{0};
  std::atomic<std::size_t> expected_{0};
  mutable std::mutex mutex_;            // guards the five below
  std::condition_variable arrived_;     // bytes came or the transfer ended
  std::u16string pending_;              // text received and not yet read
  bool done_ = false;                   // the transfer ended
  bool failed_ = false;                 // and did not bring the whole text
  std::size_t taken_ = 0;               // units of pending_ already read
  // The transfer thread's own state.
  std::u16string converted_;            // the bytes of the last delivery as UTF-16
  std::u16string units_;                // their UTF-16 units before line ends are made CR LF
  std::string carry_;                   // a character cut at the end of the last delivery
  bool lastWasCr_ = false;              // the text converted so far ends in a CR
  std::thread thread_;                  // last: starts once the rest is made
};

}  // namespace

std::unique_ptr<ClipboardTextReader> OpenX11ClipboardTextReader() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (c == nullptr || xcb_connection_has_error(c)) {
    if (c != nullptr) xcb_disconnect(c);
    return nullptr;
  }
  return std::make_unique<X11TextReader>(c);
}

#else

std::unique_ptr<ClipboardTextReader> OpenX11ClipboardTextReader() { return nullptr; }

#endif
