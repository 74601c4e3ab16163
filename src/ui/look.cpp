// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/look.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vp::ui {

void apply_plain_look(QApplication& app) {
  // The desktop's style and palette (a dark theme included) stay as they
  // are; only the program's icon is set, from the icon theme or, outside an
  // installed system, from the icons shipped beside the program.
  QIcon icon = QIcon::fromTheme(QStringLiteral("velmar-purgo"));
  if (icon.isNull()) {
    const QString icons = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor/");
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      const QString file = icons + QStringLiteral("%1x%1/apps/velmar-purgo.png").arg(size);
      if (QFileInfo::exists(file)) icon.addFile(file, QSize(size, size));
    }
  }
  if (!icon.isNull()) app.setWindowIcon(icon);
  // The screenshot script shows the windows on a dark desktop without one:
  // VP_LOOK_PALETTE=dark stands in for a dark system theme.
  if (qEnvironmentVariable("VP_LOOK_PALETTE") == QStringLiteral("dark")) apply_dark_palette(app);
}

void apply_dark_palette(QApplication& app) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(58, 58, 62));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, QColor(58, 58, 62));
  dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  dark.setColor(QPalette::Mid, QColor(90, 90, 96));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
  app.setPalette(dark);
}

QLabel* make_header(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("QLabel { border-bottom: 1px solid palette(mid); padding-bottom: 2px; }"));
  return label;
}

QPushButton* make_button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // A common width keeps rows of buttons even; longer texts widen their
  // own button through the size hint, so a translation is never cut.
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 7);
  button->setAutoDefault(false);
  return button;
}

void set_hint(QWidget* widget, const QString& hint) { widget->setToolTip(hint); }

QString mnemonic_of(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QChar('&')) continue;
    if (text[i + 1] == QChar('&')) {
      ++i;
      continue;
    }
    return text.mid(i + 1, 1).toLower();
  }
  return {};
}

QString with_free_mnemonic(const QString& text, QString& taken) {
  const QString own = mnemonic_of(text);
  if (!own.isEmpty()) {
    taken += own;
    return text;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i].toLower();
    if (!c.isLetter() || taken.contains(c)) continue;
    taken += c;
    return text.left(i) + QChar('&') + text.mid(i);
  }
  return text;
}

}  // namespace vp::ui
