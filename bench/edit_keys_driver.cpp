// A key in an edit holding one very long line: the component set's button edit (our edit
// control under it) with a line of N characters, the caret at its end, against a QLineEdit
// holding the same line, in the same run, on Qt's offscreen platform. Three keys: a typed
// character, Backspace (which takes it away again) and Left; each key is timed from its
// input message to the repainted window. Prints each key's median time on both sides,
// "ratio KEY: R" (QLineEdit's time / ours; above 1 means we are faster) and last "ratio: R"
// for the worst key. Then the whole text set anew (set_text, QLineEdit::setText for the
// peer), each to the repainted window, and the first key after it (Left, set_key); and a
// character typed at the end as the first key after the text was set (first_key: the set
// and the caret's move to the end untimed; QLineEdit leaves its caret at the end).
//
//   edit_keys_driver [CHARACTERS [RUNS]]     (default 5,000,000 characters, 5 runs)
//
// Built with UTF-8 narrow literals (Qt's headers need it).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "widgets/button_edit.h"
#include "widgets/registration.h"

using namespace widgets;

namespace {

double TimedMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The line: words of letters and digits with blanks between, as pasted text has.
std::string LongLine(int characters) {
  static const char kPeriod[] = "abcdefghij klmnopqrst 0123456789 ";
  std::string s;
  s.reserve(static_cast<size_t>(characters));
  while (static_cast<int>(s.size()) < characters) s += kPeriod[s.size() % (sizeof kPeriod - 1)];
  return s;
}

struct Key {
  const char* name;
  UINT vk;         // for our side
  char16_t typed;  // a character to type instead of vk; 0: press vk
  Qt::Key qtKey;
  const char* qtText;
};

}  // namespace

int main(int argc, char** argv) {
  InstallQtBackend();
  RegisterWidgetClasses();
  const int characters = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string line = LongLine(characters);

  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 120);
  auto* edit = new TRzButtonEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 300, 21);
  form.Show();
  Application->ProcessMessages();
  edit->SetFocus();
  edit->SetText(line);
  HWND h = edit->GetHandle();
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(line.size()), static_cast<LPARAM>(line.size()));
  SendMessage(h, EM_SCROLLCARET, 0, 0);
  Application->ProcessMessages();
  UpdateWindow(form.GetHandle());

  QLineEdit peer;
  peer.setMaxLength(characters + 100);
  peer.resize(300, 21);
  peer.setText(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  peer.show();
  peer.setFocus();
  peer.end(false);
  QApplication::processEvents();

  const Key keys[] = {
      {"type", 0, u'x', Qt::Key_X, "x"},
      {"backspace", VK_BACK, 0, Qt::Key_Backspace, ""},
      {"left", VK_LEFT, 0, Qt::Key_Left, ""},
  };
  auto ours = [&](const Key& k) {
    if (k.typed != 0) {
      InputText(std::u16string(1, k.typed));
    } else {
      InputKey(k.vk, true);
      InputKey(k.vk, false);
    }
    Application->ProcessMessages();
    UpdateWindow(form.GetHandle());
  };
  auto theirs = [&](const Key& k) {
    QKeyEvent press(QEvent::KeyPress, k.qtKey, Qt::NoModifier, QString::fromLatin1(k.qtText));
    QKeyEvent release(QEvent::KeyRelease, k.qtKey, Qt::NoModifier, QString::fromLatin1(k.qtText));
    QApplication::sendEvent(&peer, &press);
    QApplication::sendEvent(&peer, &release);
    peer.repaint();
  };
  double worst = 1e9;
  for (const Key& k : keys) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
      a.push_back(TimedMs([&] { ours(k); }));
      b.push_back(TimedMs([&] { theirs(k); }));
    }
    const double mine = Median(a), peers = Median(b);
    std::printf("%-9s vorlix %9.3f ms   qlineedit %9.3f ms   (%d characters)\n", k.name, mine, peers, characters);
    const double ratio = mine > 0 ? peers / mine : 0;
    std::printf("ratio %s: %.2f\n", k.name, ratio);
    worst = std::min(worst, ratio);
  }
  // Setting the whole text anew (every other run a line one character longer, so that each
  // set is a change), to the repainted window, then the first key after it.
  {
    const std::string longer = line + "z";
    const QString peerLine = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    const QString peerLonger = peerLine + QLatin1Char('z');
    std::vector<double> setOurs, setPeer, keyOurs, keyPeer, firstOurs, firstPeer;
    // The two sides in turn rather than interleaved: a QLineEdit with the focus and millions
    // of characters has Qt's input method read its text again at events of any window,
    // ours included, and a QLineEdit leaves its layout to its next paint.
    peer.hide();
    QApplication::processEvents();
    for (int i = 0; i < runs; ++i) {
      const bool odd = i % 2 != 0;
      setOurs.push_back(TimedMs([&] {
        edit->SetText(odd ? line : longer);
        Application->ProcessMessages();
        UpdateWindow(form.GetHandle());
      }));
      keyOurs.push_back(TimedMs([&] { ours(keys[2]); }));
      edit->SetText(odd ? longer : line);
      const WPARAM end = odd ? longer.size() : line.size();
      SendMessage(h, EM_SETSEL, end, static_cast<LPARAM>(end));
      SendMessage(h, EM_SCROLLCARET, 0, 0);
      Application->ProcessMessages();
      UpdateWindow(form.GetHandle());
      firstOurs.push_back(TimedMs([&] { ours(keys[0]); }));
    }
    peer.show();
    peer.setFocus();
    QApplication::processEvents();
    for (int i = 0; i < runs; ++i) {
      const bool odd = i % 2 != 0;
      setPeer.push_back(TimedMs([&] {
        peer.setText(odd ? peerLine : peerLonger);
        peer.repaint();
        QApplication::processEvents();
      }));
      keyPeer.push_back(TimedMs([&] {
        theirs(keys[2]);
        QApplication::processEvents();
      }));
      peer.setText(odd ? peerLonger : peerLine);
      peer.repaint();
      QApplication::processEvents();
      firstPeer.push_back(TimedMs([&] {
        theirs(keys[0]);
        QApplication::processEvents();
      }));
    }
    for (const auto& [name, a, b] : {std::tuple{"set_text", &setOurs, &setPeer}, {"set_key", &keyOurs, &keyPeer},
                                  {"first_key", &firstOurs, &firstPeer}}) {
      const double mine = Median(*a), peers = Median(*b);
      std::printf("%-9s vorlix %9.3f ms   qlineedit %9.3f ms   (%d characters)\n", name, mine, peers, characters);
      const double ratio = mine > 0 ? peers / mine : 0;
      std::printf("ratio %s: %.2f\n", name, ratio);
      worst = std::min(worst, ratio);
    }
  }
  std::printf("ratio: %.2f\n", worst);
  return 0;
}
