// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs in which the user picks the cookies to keep: the cookie
// folder of Internet Explorer (server, user, file) and a Netscape-style
// cookies.txt (domain, cookie name), each with the box of domains whose
// cookies are always kept. A dialog works on a copy of the model it is
// given; the caller turns what it returns into the protected list on OK and
// keeps the given list on Cancel. Nothing here touches a cookie file.
#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "helperlib/traces/ie_cookies.h"
#include "helperlib/traces/netscape_cookies.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace vp::helper {

// What both cookie dialogs share: three lines on top, the list with a check
// box per cookie (checked = kept), the domain box and OK / Cancel.
class CookieDialogFrame : public QDialog {
  Q_OBJECT
 public:
  QTreeWidget* list() const { return list_; }
  QPlainTextEdit* domains_box() const { return domains_; }
  QLabel* first_label() const { return first_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // The domain box, a line each. A line as it was given keeps its bytes
  // (one that is not UTF-8 is shown with replacement marks and must not come
  // back changed); the empty line after a last line break is no line.
  std::vector<std::string> domain_lines() const;
  // Whether row `i` is checked.
  bool row_checked(int i) const;

 protected:
  CookieDialogFrame(const QString& first_line, const QStringList& columns, QWidget* parent);
  void add_row(const QStringList& texts, bool checked);
  void set_domain_lines(const std::vector<std::string>& lines);
  // The model with the rows' checks and the domain box's lines of now.
  template <typename Model>
  Model with_choices(Model m) const {
    for (size_t i = 0; i < m.rows.size(); ++i) m.rows[i].checked = row_checked(static_cast<int>(i));
    m.domain_lines = domain_lines();
    return m;
  }

 private:
  QLabel* first_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QPlainTextEdit* domains_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::vector<std::string> given_lines_;
};

// Internet Explorer's cookies: Server, User, Cookie (the file's path).
class CookiesDialog : public CookieDialogFrame {
  Q_OBJECT
 public:
  explicit CookiesDialog(IeCookies cookies, QWidget* parent = nullptr);
  // The rows with the user's checks and the domain box's lines.
  IeCookies chosen() const;

 private:
  IeCookies cookies_;
};

// A Netscape-style cookies.txt: Server (the domain) and Cookie Name, in the
// model's order (sorted by domain). `first_line` names the browser.
class NetscapeCookiesDialog : public CookieDialogFrame {
  Q_OBJECT
 public:
  NetscapeCookiesDialog(NetscapeCookies cookies, const QString& first_line, QWidget* parent = nullptr);
  NetscapeCookies chosen() const;

 private:
  NetscapeCookies cookies_;
};

// The first line of the Netscape dialog: Netscape's own, or the generic one
// followed by the name of the browser the script gives.
QString netscape_first_line(const std::string* browser);

// PROTECT_COOKIES_SHOW and the two Netscape exports: the protected list
// after OK, `list` as given after Cancel. Without windows nobody can
// confirm a change, so `list` comes back as given.
std::string show_ie_cookies(const std::string& folder, const std::string& list);
std::string show_netscape_cookies(const std::string& file, const std::string& list, const std::string* browser);

}  // namespace vp::helper
