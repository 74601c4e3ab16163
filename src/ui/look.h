// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plain look every window of the four programs shares: one font, a bold
// header line over each group of fields, push buttons of one minimum size
// with their mnemonic, hints as tool tips. It stands in for the bitmap skin.
#include <QString>

class QApplication;
class QLabel;
class QPushButton;
class QWidget;

namespace vp::ui {

// The program's icon for every window; the desktop's style and palette are
// left as they are. Call once after QApplication.
void apply_plain_look(QApplication& app);

// A dark palette standing in for a dark desktop theme where the pictures of
// the windows are taken (none is installed there).
void apply_dark_palette(QApplication& app);

// A bold header label with a rule under it.
QLabel* make_header(const QString& text, QWidget* parent);
// A push button whose text may carry an "&" mnemonic; wide enough for its
// text and never narrower than the others.
QPushButton* make_button(const QString& text, QWidget* parent);
// Gives a text without an "&" mark one on its first letter that `taken`
// does not hold yet, and adds that letter to `taken`: every button of a
// window then answers to its own Alt+letter, in any language.
QString with_free_mnemonic(const QString& text, QString& taken);
// The letter a text's "&" marks, lower case; empty when there is none.
QString mnemonic_of(const QString& text);

// The hint window: the full text of a shortened label, shown on hover.
void set_hint(QWidget* widget, const QString& hint);

}  // namespace vp::ui
