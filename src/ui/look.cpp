#include "ui/look.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace vp::ui {

void apply_plain_look(QApplication& app) {
  // Fusion looks the same on every desktop and under Xvfb, so the windows
  // and their screenshots do not depend on the theme of the machine.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
  QPalette palette = app.style()->standardPalette();
  app.setPalette(palette);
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
