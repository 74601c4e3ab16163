// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window tests in each shipped language: a language source's texts in
// the string table for the life of one test, and what a person would find
// wrong with a window's texts in any language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/language_text.h"
#include "common/string_table.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::test {

// The shipped language sources the windows are checked in.
inline const char* const kLanguageSources[] = {"english.txt", "german.txt"};

inline std::string language_source(const std::string& name) {
  std::ifstream in(std::filesystem::path(VP_SOURCE_DIR) / "data" / "language" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Of the full names (section.key) given, those whose German text is the
// English one (or that either source lacks), one line each.
inline std::string still_english(const std::vector<std::string>& names) {
  TValueList english, german;
  if (!load_language_text(language_source("english.txt"), english) ||
      !load_language_text(language_source("german.txt"), german))
    return "the language sources do not load\n";
  std::string out;
  for (const std::string& name : names) {
    std::string e, g;
    if (!english.find(name, &e) || !german.find(name, &g) || g == e) out += name + "\n";
  }
  return out;
}

// data/language/NAME loaded into the program's string table; the table is
// empty again (the compiled defaults) when the scope ends.
class LanguageScope {
 public:
  explicit LanguageScope(const std::string& name) {
    string_table().clear();
    const std::string text = language_source(name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_TRUE(load_language_text(text, string_table())) << name << ": " << string_table().rejected();
  }
  ~LanguageScope() { string_table().clear(); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

// What is wrong with the texts of the controls `window` shows now, one line
// each: two controls answering to one Alt+letter (when `mnemonics` is set),
// and a caption or label that does not fit its control. Empty when nothing.
inline std::string text_problems(QWidget* window, bool mnemonics = true) {
  std::string out;
  std::map<QString, QString> taken;
  auto take = [&](const QString& text) {
    const QString letter = ui::mnemonic_of(text);
    if (!mnemonics || letter.isEmpty()) return;
    const auto [it, fresh] = taken.emplace(letter, text);
    if (!fresh) out += "\"" + text.toStdString() + "\" and \"" + it->second.toStdString() + "\" share Alt+" +
                       letter.toStdString() + "\n";
  };
  auto cut = [&](const QWidget* w, const QString& text) {
    out += w->metaObject()->className() + std::string(" \"") + text.toStdString() + "\" is cut off (" +
           std::to_string(w->width()) + "x" + std::to_string(w->height()) + ")\n";
  };
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(window) || b->text().isEmpty()) continue;
    take(b->text());
    // A push button needs its text and a little room; a check or radio
    // button its box as well, which its size hint holds.
    const int needed = b->inherits("QPushButton")
                           ? b->fontMetrics().horizontalAdvance(ui::without_mnemonic(b->text())) + 6
                           : b->sizeHint().width();
    if (b->width() < needed) cut(b, b->text());
  }
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(window) || l->text().isEmpty()) continue;
    if (l->buddy() != nullptr) take(l->text());
    const bool fits = l->wordWrap() ? l->height() >= l->heightForWidth(l->width()) : l->width() >= l->sizeHint().width();
    if (!fits) cut(l, l->text());
  }
  for (QTabWidget* t : window->findChildren<QTabWidget*>()) {
    if (!t->isVisibleTo(window)) continue;
    for (int i = 0; i < t->count(); ++i)
      if (t->isTabVisible(i)) take(t->tabText(i));
    // Tabs that do not fit side by side are shortened or scrolled away.
    if (t->tabBar()->sizeHint().width() > t->width())
      out += "the tabs need " + std::to_string(t->tabBar()->sizeHint().width()) + " pixels, they have " +
             std::to_string(t->width()) + "\n";
  }
  return out;
}

}  // namespace vp::test
