// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every window gallery of the screenshot script shares: its command
// line (FOLDER [LANGUAGE_FILE] [PREFIX]), the plain look and the language
// file, and one picture of a window.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "common/language_load.h"
#include "common/string_table.h"
#include "ui/look.h"

// Every gallery is one program that includes this once: the leaks that Qt's
// font and bus libraries keep until the process ends are not ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace vp::test {

class Gallery {
 public:
  // Before the application is made: false, after the usage line, when the
  // folder is missing.
  static bool usage_ok(int argc, const char* program) {
    if (argc >= 2) return true;
    std::fprintf(stderr, "usage: %s FOLDER [LANGUAGE_FILE] [PREFIX]\n", program);
    return false;
  }
  // With the application made: its look, the language file, the folder.
  Gallery(QApplication& app, int argc, char** argv) {
    vp::ui::apply_plain_look(app);
    if (argc >= 3) vp::load_language_file(argv[2], vp::string_table());
    folder_ = QString::fromLocal8Bit(argv[1]);
    prefix_ = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(folder_);
  }

  // Shows `w`, lets it lay itself out and saves it as FOLDER/PREFIX+NAME.png.
  void shot(QWidget& w, const QString& name, bool hide_after = true) const {
    w.show();
    w.raise();
    w.activateWindow();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    const QString path = folder_ + "/" + prefix_ + name + ".png";
    if (!frame_picture(w).save(path)) std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
    if (hide_after) w.hide();
  }

 private:
  // With a window manager (the script runs openbox) the window with its
  // frame and title bar, as the screen shows it; else the window alone.
  static QPixmap frame_picture(QWidget& w) {
    QScreen* screen = w.screen();
    if (screen == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb") || !w.isWindow())
      return w.grab();
    // The frame comes when the manager has taken the window: wait for it.
    for (int i = 0; i < 100 && w.frameGeometry() == w.geometry(); ++i) {
      QApplication::processEvents();
      QThread::msleep(20);
    }
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
      QThread::msleep(20);
    }
    const QRect f = w.frameGeometry();
    if (f == w.geometry()) return w.grab();
    return screen->grabWindow(0, f.x(), f.y(), f.width(), f.height());
  }

  QString folder_;
  QString prefix_;
};

}  // namespace vp::test
