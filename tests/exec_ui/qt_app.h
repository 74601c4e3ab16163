// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One QApplication for the window tests, on the offscreen platform: the
// tests need no display and never show anything on one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

namespace vp::test {

inline QApplication& qt_app() {
  static int argc = 1;
  static char arg0[] = "test_exec_ui";
  static char* argv[] = {arg0, nullptr};
  // Kept to the process end: destroyed among the other static objects it
  // would outlive the parts of Qt it needs for that.
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* made = new QApplication(argc, argv);
    // The tests pin their font so that they do not depend on the fonts a
    // machine has; VP_TEST_FONT runs them with another family ("Noto Sans,10").
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    if (const char* other = std::getenv("VP_TEST_FONT"); other != nullptr && *other != '\0') {
      const QStringList parts = QString::fromUtf8(other).split(QChar(','));
      font = QFont(parts.value(0), parts.value(1, QStringLiteral("9")).toInt());
    }
    QApplication::setFont(font);
    return made;
  }();
  return *app;
}

// Runs `act` once the next modal dialog is up (the event loop of exec()).
inline void when_modal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      when_modal(act);  // not up yet: try again on the next turn
      return;
    }
    act(modal);
  });
}

}  // namespace vp::test
