// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts from the engine are bytes: names on Linux need not be valid UTF-8.
// They become window text here, with every byte that is not part of a valid
// UTF-8 sequence shown as the replacement character, so that cutting a text
// to fit happens between characters and never inside a sequence.
#include <QString>
#include <functional>
#include <string>

class QFontMetrics;

namespace vp::ui {

QString from_bytes(const std::string& bytes);
std::string to_bytes(const QString& text);

// A text with "&" marks for a label that shows them literally.
QString without_mnemonic(const QString& text);

// Shortens a path to `width` pixels by dropping leading folders after the
// head ("/" or "C:\"): "/.../c/d/file.txt". A text with no folder left to
// drop is cut at its end with "..." so it never overflows the label.
// `fits` is the measure (a font's width test in windows, a count in tests).
QString shorten_path(const QString& path, const std::function<bool(const QString&)>& fits);
QString shorten_path(const QString& path, const QFontMetrics& metrics, int width);

// The longest prefix that fits followed by "..."; the text itself when it fits.
QString fit_caption(const QString& text, const std::function<bool(const QString&)>& fits);
QString fit_caption(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace vp::ui
