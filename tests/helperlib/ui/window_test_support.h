// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the library's windows share: the offscreen application,
// waiting for a window by its object name, and answering a message box of
// the built library (whose classes are its own copies: it is matched by
// class name, its buttons by key).
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "exec_ui/qt_app.h"
#include "helperlib/helper_texts.h"
#include "helperlib/purgodll_handle.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::test {

// The application first, then the library: the library's windows go to it.
inline const testing::PurgoDll& dll_with_windows() {
  qt_app();
  helper::load_helper_language();
  return testing::PurgoDll::get();
}

inline QString helper_qtext(const char* key) { return ui::from_bytes(helper::helper_text(key)); }

// Both look every 5 ms for a minute: counted in time, not in turns of the
// event loop, which a loaded machine runs through long before a window from
// another thread is shown (and a box nobody answers never closes).
inline constexpr int kWaitMs = 60000;

// Runs `act` once a visible top-level window named `name` is up; gives up
// (and fails) after a minute.
inline void when_shown(const QString& name, std::function<void(QWidget*)> act, int ms_left = kWaitMs) {
  QTimer::singleShot(ms_left == kWaitMs ? 0 : 5, [=] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) {
        act(w);
        return;
      }
    if (ms_left <= 0) {
      ADD_FAILURE() << "no window " << name.toStdString();
      return;
    }
    when_shown(name, act, ms_left - 5);
  });
}

// Runs `act` on the next message box that comes up modally.
inline void when_box(std::function<void(QWidget*)> act, int ms_left = kWaitMs) {
  QTimer::singleShot(ms_left == kWaitMs ? 0 : 5, [=] {
    QWidget* m = QApplication::activeModalWidget();
    if (m != nullptr && m->inherits("vp::ui::MessageDialog") && m->isVisible()) {
      act(m);
      return;
    }
    if (ms_left <= 0) {
      ADD_FAILURE() << "no message box";
      return;
    }
    when_box(act, ms_left - 5);
  });
}

// Runs `call` on a thread of its own while this (the window) thread keeps
// its event loop turning, as silent's window thread does during a job.
template <typename F>
void on_job_thread(F call) {
  std::atomic<bool> done{false};
  std::thread job([&] {
    call();
    done = true;
  });
  while (!done.load()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  job.join();
}

// The button of a window whose text (mnemonic removed) is `text`.
inline QPushButton* button_named(QWidget* w, const QString& text) {
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (ui::without_mnemonic(b->text()) == ui::without_mnemonic(text)) return b;
  return nullptr;
}

// The letters the "&" marks of the given texts stand for, each once.
inline QString mnemonics_of(const QStringList& texts) {
  QString letters;
  for (const QString& t : texts) {
    const qsizetype at = t.indexOf(QChar('&'));
    if (at >= 0 && at + 1 < t.size() && !letters.contains(t[at + 1].toLower())) letters += t[at + 1].toLower();
  }
  return letters;
}

}  // namespace vp::test
