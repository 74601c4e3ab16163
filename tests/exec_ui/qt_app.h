#pragma once
// One QApplication for the window tests, on the offscreen platform: the
// tests need no display and never show anything on one.
#include <gtest/gtest.h>

#include <QApplication>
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
    return new QApplication(argc, argv);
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
