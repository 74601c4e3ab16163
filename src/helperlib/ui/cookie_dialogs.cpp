// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/cookie_dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "helperlib/helper_texts.h"
#include "helperlib/ui/gui_host.h"
#include "helperlib/ui/ok_cancel_row.h"
#include "ui/text_fit.h"

namespace vp::helper {

namespace {

QString text_of(const char* key) { return ui::from_bytes(helper_text(key)); }

// Plain text, so names from cookie data and the texts show as given and never as markup.
QLabel* wrapped_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// Lays out three lines of text on top, the cookie list taking the spare height, the domain row,
// then OK and Cancel.
CookieDialogFrame::CookieDialogFrame(const QString& first_line, const QStringList& columns, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(text_of("DLL_COOKIES_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  first_ = wrapped_label(first_line, this);
  first_->setObjectName(QStringLiteral("label1"));
  layout->addWidget(first_);
  layout->addWidget(wrapped_label(text_of("DLL_COOKIES_LABEL2"), this));
  layout->addWidget(wrapped_label(text_of("DLL_COOKIES_LABEL3"), this));

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("cookies"));
  // One column per header text the subclass gives.
  list_->setColumnCount(static_cast<int>(columns.size()));
  list_->setHeaderLabels(columns);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A long path keeps its file name in sight.
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->header()->setStretchLastSection(true);
  layout->addWidget(list_, 1);

  auto* domain_row = new QHBoxLayout;
  auto* domain_text = wrapped_label(text_of("DLL_COOKIES_STATICTEXT"), this);
  domains_ = new QPlainTextEdit(this);
  domains_->setObjectName(QStringLiteral("domains"));
  domains_->setLineWrapMode(QPlainTextEdit::NoWrap);
  domains_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  domains_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  domains_->setTabChangesFocus(true);
  // Room for four lines, plus a fixed margin for the frame and scroll bar.
  domains_->setFixedHeight(domains_->fontMetrics().lineSpacing() * 4 + 24);
  domain_text->setBuddy(domains_);
  domain_row->addWidget(domain_text, 1);
  domain_row->addWidget(domains_, 1);
  layout->addLayout(domain_row);

  const OkCancel buttons = add_ok_cancel_row(this, layout);
  ok_ = buttons.ok;
  cancel_ = buttons.cancel;

  resize(532, 393);
  list_->setFocus();
}

// Every column gets a tooltip with its full text, since elided text may hide part of it. The check
// sits in column 0, and the first row added becomes current.
void CookieDialogFrame::add_row(const QStringList& texts, bool checked) {
  auto* item = new QTreeWidgetItem(list_, texts);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  for (int c = 0; c < texts.size(); ++c) item->setToolTip(c, texts[c]);
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  if (list_->topLevelItemCount() == 1) list_->setCurrentItem(item);
}

// A row index out of range has no item and counts as unchecked.
bool CookieDialogFrame::row_checked(int i) const {
  const QTreeWidgetItem* item = list_->topLevelItem(i);
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

// Keeps the given bytes so that domain_lines() can return unchanged lines exactly.
void CookieDialogFrame::set_domain_lines(const std::vector<std::string>& lines) {
  given_lines_ = lines;
  QStringList shown;
  for (const std::string& l : lines) shown << ui::from_bytes(l);
  domains_->setPlainText(shown.join(QChar('\n')));
}

// Compares each line of the box, as text, with the given lines: a match returns the given bytes,
// anything else its UTF-8. A given line with an invalid byte shows a replacement mark, yet left
// unedited it still matches and comes back as it went in.
std::vector<std::string> CookieDialogFrame::domain_lines() const {
  QStringList shown = domains_->toPlainText().split(QChar('\n'));
  if (!shown.isEmpty() && shown.back().isEmpty()) shown.removeLast();
  std::vector<std::string> out;
  for (const QString& line : shown) {
    std::string bytes = ui::to_bytes(line);
    for (const std::string& given : given_lines_)
      if (ui::from_bytes(given) == line) {
        bytes = given;
        break;
      }
    out.push_back(std::move(bytes));
  }
  return out;
}

CookiesDialog::CookiesDialog(IeCookies cookies, QWidget* parent)
    : CookieDialogFrame(text_of("DLL_COOKIES_LABEL1"),
                        {text_of("DLL_COOKIES_SERVER"), text_of("DLL_COOKIES_USER"), text_of("DLL_COOKIES_COOKIE")},
                        parent),
      cookies_(std::move(cookies)) {
  setObjectName(QStringLiteral("TCookiesDialog"));
  // Fixed widths for server and user; the last column, the path, stretches.
  list()->setColumnWidth(0, 150);
  list()->setColumnWidth(1, 90);
  // Rows are added in model order, so row i is rows[i] when with_choices reads the checks back.
  for (const IeCookieRow& r : cookies_.rows)
    add_row({ui::from_bytes(r.server), ui::from_bytes(r.user), ui::from_bytes(r.path)}, r.checked);
  set_domain_lines(cookies_.domain_lines);
}

// A copy of the model given, with the checks and the domain lines as they are at this moment.
IeCookies CookiesDialog::chosen() const { return with_choices(cookies_); }

NetscapeCookiesDialog::NetscapeCookiesDialog(NetscapeCookies cookies, const QString& first_line, QWidget* parent)
    : CookieDialogFrame(first_line, {text_of("DLL_COOKIES_SERVER"), text_of("DLL_NCOOKIES_COOKIENAME")}, parent),
      cookies_(std::move(cookies)) {
  setObjectName(QStringLiteral("TnCookiesDialog"));
  list()->setColumnWidth(0, 240);
  // The domain goes in the first column and the cookie name in the second.
  for (const CookieRow& r : cookies_.rows) add_row({ui::from_bytes(r.domain), ui::from_bytes(r.name)}, r.checked);
  set_domain_lines(cookies_.domain_lines);
}

NetscapeCookies NetscapeCookiesDialog::chosen() const { return with_choices(cookies_); }

QString netscape_first_line(const std::string* browser) {
  if (browser == nullptr) return text_of("DLL_NCOOKIES_LABEL1");
  return text_of("DLL_COOKIES_LABEL1_GENERIC") + ui::from_bytes(*browser);
}

std::string show_ie_cookies(const std::string& folder, const std::string& list) {
  // The folder is read on the calling thread; the window only shows it.
  IeCookies cookies = list_ie_cookies(folder, list);
  // The cookie folder is read even without windows, but then the list comes back as given.
  if (!windows_available()) return list;
  std::string result = list;
  run_on_window_thread([&] {
    CookiesDialog dialog(std::move(cookies));
    // Only OK writes result; Cancel or a closed window leaves the list as given.
    if (dialog.exec() == QDialog::Accepted) result = ie_ok_list(dialog.chosen());
  });
  return result;
}

std::string show_netscape_cookies(const std::string& file, const std::string& list, const std::string* browser) {
  // The file is loaded on the calling thread; the window only shows the model.
  NetscapeCookies cookies = load_netscape_cookies(file, list);
  if (!windows_available()) return list;
  std::string result = list;
  run_on_window_thread([&] {
    NetscapeCookiesDialog dialog(std::move(cookies), netscape_first_line(browser));
    if (dialog.exec() == QDialog::Accepted) result = netscape_ok_list(dialog.chosen());
  });
  return result;
}

}  // namespace vp::helper
