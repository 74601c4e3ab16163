#pragma once
// One picture of a window for the galleries of the screenshot script.
#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdio>

namespace vp::test {

// Shows `w`, lets it lay itself out and saves it as FOLDER/NAME.png.
inline void save_shot(QWidget& w, const QString& folder, const QString& name, bool hide_after = true) {
  w.show();
  w.raise();
  w.activateWindow();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  const QString path = folder + "/" + name + ".png";
  if (!w.grab().save(path)) std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
  if (hide_after) w.hide();
}

}  // namespace vp::test
