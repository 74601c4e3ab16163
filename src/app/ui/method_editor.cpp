// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/method_editor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/method_texts.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

QString nt(std::string_view key) { return ui::from_bytes(new_method_text(key)); }

// A byte as the character whose code it is (Latin-1), as a text pattern
// shows it; control codes as their number.
QString char_of(int code) {
  // Codes 0 to 31 and 127 to 159 have no printable Latin-1 glyph, so 10 shows as "#10" while 65
  // shows as the character itself.
  if (code < 32 || (code >= 127 && code < 160)) return QStringLiteral("#%1").arg(code);
  return QString(QChar(code));
}

// The header values as the file keeps them, shown in the window's language.
QComboBox* header_combo(QWidget* parent, const char* name, const std::vector<std::string>& values,
                        const std::string& current) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  for (const std::string& v : values) {
    // Any stored value outside these five gets the Unknown text.
    const char* key = v == "YES"      ? "Securitylevel_Yes"
                      : v == "NO"     ? "Securitylevel_No"
                      : v == "LOW"    ? "Securitylevel_Low"
                      : v == "NORMAL" ? "Securitylevel_Normal"
                      : v == "HIGH"   ? "Securitylevel_High"
                                      : "Securitylevel_Unknown";
    // The item data keeps the value as the file writes it, which the header connection reads back
    // with currentData, so only the shown text is translated.
    c->addItem(ui::from_bytes(security_text(key)), QString::fromStdString(v));
  }
  const int at = c->findData(QString::fromStdString(current));
  // A stored value not in the list selects the last entry; both lists passed in by the editor end
  // with "Unknown".
  c->setCurrentIndex(at >= 0 ? at : c->count() - 1);
  return c;
}

}  // namespace

CharTable::CharTable(int code, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFCharTable"));
  setWindowTitle(nt("CharTable_Caption"));
  // Codes fill a 16 by 16 grid row by row: code c sits at row c / 16, column c % 16, so 65 is row
  // 4, column 1; code() inverts this.
  auto* model = new QStandardItemModel(16, 16, this);
  for (int c = 0; c < 256; ++c) {
    auto* item = new QStandardItem(char_of(c));
    // Decimal then two hex digits, uppercased as a whole: 255 gives "255 ($FF)", 10 gives "10
    // ($0A)".
    item->setToolTip(QStringLiteral("%1 ($%2)").arg(c).arg(c, 2, 16, QLatin1Char('0')).toUpper());
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    model->setItem(c / 16, c % 16, item);
  }
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("CharGrid"));
  table_->setAccessibleName(nt("CharTable_Table"));
  table_->setModel(model);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  // Cells are wide enough for the widest four-character label such as "#159", plus padding.
  const int cell = table_->fontMetrics().horizontalAdvance(QStringLiteral("#000")) + 8;
  table_->horizontalHeader()->setDefaultSectionSize(cell);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
  // The whole table at once: no scrolling to find a character.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the scroll bars off, the minimum size is the summed section lengths plus the frame, so
  // all 256 cells stay visible.
  table_->setMinimumSize(table_->horizontalHeader()->length() + 2 * table_->frameWidth(),
                         table_->verticalHeader()->length() + 2 * table_->frameWidth());
  // The % 16 on the row keeps codes past 255 inside the grid: 300 opens on row 2, column 12.
  table_->setCurrentIndex(model->index(code / 16 % 16, code % 16));
  connect(table_, &QTableView::doubleClicked, this, &QDialog::accept);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(nt("OK"), QDialogButtonBox::AcceptRole);
  box->addButton(nt("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* l = new QVBoxLayout(this);
  l->addWidget(table_);
  l->addWidget(box);
}

int CharTable::code() const {
  const QModelIndex at = table_->currentIndex();
  // Row 4, column 1 gives 65; -1 when no cell is current, which the callers of pick_char treat as
  // Cancel.
  return at.isValid() ? at.row() * 16 + at.column() : -1;
}

MethodEditor::MethodEditor(EditMethod method, QWidget* parent) : QDialog(parent), method_(std::move(method)) {
  setObjectName(QStringLiteral("TFNewmethod"));
  setWindowTitle(nt("Caption"));
  // The table buttons go through pick_char rather than CharTable itself; it gives the picked code,
  // or -1 when the table is cancelled, which the buttons ignore.
  pick_char = [this](int code) {
    CharTable t(code, this);
    return t.exec() == QDialog::Accepted ? t.code() : -1;
  };
  tabs_ = new QTabWidget(this);

  // Name and description.
  auto* page1 = new QWidget(tabs_);
  page1->setObjectName(QStringLiteral("TabNameDescription"));
  auto* form = new QFormLayout(page1);
  name_ = new QLineEdit(ui::from_bytes(method_.name), page1);
  name_->setObjectName(QStringLiteral("edtName"));
  QString description;
  // Description lines are joined with newlines into one text; the edit handler splits them back.
  for (const std::string& d : method_.description) description += (description.isEmpty() ? "" : "\n") + ui::from_bytes(d);
  description_ = new QPlainTextEdit(description, page1);
  description_->setObjectName(QStringLiteral("memDescription"));
  const std::vector<std::string> levels = {"LOW", "NORMAL", "HIGH", "Unknown"};
  const std::vector<std::string> answers = {"YES", "NO", "Unknown"};
  security_ = header_combo(page1, "cmbSecurity", levels, method_.header.security);
  soft_ = header_combo(page1, "cmbSoft", answers, method_.header.softrecover);
  hard_ = header_combo(page1, "cmbHard", answers, method_.header.hardrecover);
  compressed_ = header_combo(page1, "cmbCompressed", answers, method_.header.compressed);
  form->addRow(nt("PageNameDescription_Name"), name_);
  form->addRow(nt("PageNameDescription_Description"), description_);
  form->addRow(nt("PageNameDescription_Security"), security_);
  form->addRow(nt("PageNameDescription_Soft"), soft_);
  form->addRow(nt("PageNameDescription_Hard"), hard_);
  form->addRow(nt("PageNameDescription_Compressed"), compressed_);
  tabs_->addTab(page1, nt("TabNameDescription"));
  // textEdited fires only on user edits, so setting the text programmatically never marks the
  // method changed.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
    method_.name = ui::to_bytes(t);
    touch();
  });
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    method_.description.clear();
    // Each newline starts a new description line; trailing empty lines are dropped, so "a\nb\n\n"
    // is stored as the two lines "a" and "b".
    for (const QString& line : description_->toPlainText().split(QLatin1Char('\n')))
      method_.description.push_back(ui::to_bytes(line));
    while (!method_.description.empty() && method_.description.back().empty()) method_.description.pop_back();
    touch();
  });
  // Binds a combo to one MethodHeader string through a pointer to member, storing the raw value
  // from the item data (such as "HIGH") rather than the translated text.
  auto header = [this](QComboBox* c, std::string MethodHeader::*field) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, c, field] {
      method_.header.*field = c->currentData().toString().toStdString();
      touch();
    });
  };
  header(security_, &MethodHeader::security);
  header(soft_, &MethodHeader::softrecover);
  header(hard_, &MethodHeader::hardrecover);
  header(compressed_, &MethodHeader::compressed);

  // Passes.
  auto* page2 = new QWidget(tabs_);
  page2->setObjectName(QStringLiteral("TabMethod"));
  auto* grid = new QGridLayout(page2);
  auto* count_label = new QLabel(nt("PageMethod_Count"), page2);
  count_ = new QSpinBox(page2);
  count_->setObjectName(QStringLiteral("spnPassCount"));
  // At least one pass always exists; set_pass_count clamps to this same range.
  count_->setRange(1, kMaxPasses);
  count_label->setBuddy(count_);
  pass_names_ = new QStringListModel(this);
  passes_ = new QListView(page2);
  passes_->setObjectName(QStringLiteral("lstPasses"));
  passes_->setAccessibleName(nt("PageMethod_Passes"));
  passes_->setModel(pass_names_);
  passes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Wide enough for the pass label followed by a four-digit number.
  passes_->setMaximumWidth(passes_->fontMetrics().horizontalAdvance(nt("PageMethod_Pass") + "0000") + 40);
  auto* kinds = new QButtonGroup(this);
  auto make_radio = [&](const char* key, const char* name) {
    auto* r = new QRadioButton(nt(key), page2);
    r->setObjectName(QString::fromLatin1(name));
    kinds->addButton(r);
    return r;
  };
  // Byte values 0 to 255; the spin's accessible name is its radio's text without the & that marks
  // the mnemonic.
  auto make_spin = [&](const char* name, QWidget* a11y) {
    auto* s = new QSpinBox(page2);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 255);
    s->setAccessibleName(static_cast<QAbstractButton*>(a11y)->text().remove(QLatin1Char('&')));
    return s;
  };
  // from gives the code the table opens on and take receives the picked code; Cancel leaves the
  // field as it was.
  auto table_button = [&](const char* name, std::function<void(int)> take, std::function<int()> from) {
    auto* b = new QPushButton(nt("PageMethod_Table"), page2);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(nt("PageMethod_TableHint"));
    b->setAccessibleName(nt("PageMethod_TableHint"));
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 24);
    connect(b, &QPushButton::clicked, this, [this, take, from] {
      const int code = pick_char(from());
      if (code >= 0) take(code);
    });
    return b;
  };
  byte_ = make_radio("PageMethod_Byte", "rbBytePattern");
  byte_value_ = make_spin("spnByte", byte_);
  text_ = make_radio("PageMethod_Text", "rbTextPattern");
  text_value_ = new QLineEdit(page2);
  text_value_->setObjectName(QStringLiteral("edtText"));
  text_value_->setMaxLength(kMaxPatternBytes);
  text_value_->setAccessibleName(nt("PageMethod_Text").remove(QLatin1Char('&')));
  random_ = make_radio("PageMethod_Random", "rbRandom");
  random_low_ = make_spin("spnRandomLow", random_);
  random_high_ = make_spin("spnRandomHigh", random_);
  random_char_ = make_radio("PageMethod_RandomChar", "rbRandomChar");
  char_low_ = make_spin("spnCharLow", random_char_);
  char_high_ = make_spin("spnCharHigh", random_char_);
  complement_ = make_radio("PageMethod_Complement", "rbComplement");
  check_ = new QCheckBox(nt("PageMethod_Check"), page2);
  check_->setObjectName(QStringLiteral("chkCheckWipe"));
  shuffle_ = new QCheckBox(nt("PageMethod_Shuffle"), page2);
  shuffle_->setObjectName(QStringLiteral("chkShuffle"));
  shuffle_first_ = new QSpinBox(page2);
  shuffle_first_->setObjectName(QStringLiteral("spnShuffleFirst"));
  shuffle_first_->setAccessibleName(nt("PageMethod_Shuffle"));
  shuffle_last_ = new QSpinBox(page2);
  shuffle_last_->setObjectName(QStringLiteral("spnShuffleLast"));
  shuffle_last_->setAccessibleName(nt("PageMethod_Shuffle"));

  auto* kinds_box = new QGridLayout;
  int row = 0;
  auto and_label = [&] { return new QLabel(nt("PageMethod_And"), page2); };
  kinds_box->addWidget(byte_, row, 0);
  kinds_box->addWidget(byte_value_, row, 1);
  // row++ sits on the last cell of each line, so every earlier cell of that line shares its row
  // number.
  kinds_box->addWidget(table_button("btnByteTable", [this](int c) { byte_value_->setValue(c); },
                                    [this] { return byte_value_->value(); }),
                       row++, 2);
  kinds_box->addWidget(text_, row, 0);
  kinds_box->addWidget(text_value_, row, 1, 1, 4);
  kinds_box->addWidget(table_button("btnTextTable",
                                    [this](int c) {
                                      // Appends one character only while the text is under
                                      // kMaxPatternBytes; store_pass is called directly because
                                      // setText does not emit textEdited, which is what the text
                                      // field's connection listens to.
                                      if (text_value_->text().size() < kMaxPatternBytes) {
                                        text_value_->setText(text_value_->text() + QChar(c));
                                        store_pass();
                                      }
                                    },
                                    [] { return 65; }),
                       row++, 5);
  kinds_box->addWidget(random_, row, 0);
  kinds_box->addWidget(random_low_, row, 1);
  kinds_box->addWidget(table_button("btnRandomLow", [this](int c) { random_low_->setValue(c); },
                                    [this] { return random_low_->value(); }),
                       row, 2);
  kinds_box->addWidget(and_label(), row, 3);
  kinds_box->addWidget(random_high_, row, 4);
  kinds_box->addWidget(table_button("btnRandomHigh", [this](int c) { random_high_->setValue(c); },
                                    [this] { return random_high_->value(); }),
                       row++, 5);
  kinds_box->addWidget(random_char_, row, 0);
  kinds_box->addWidget(char_low_, row, 1);
  kinds_box->addWidget(table_button("btnCharLow", [this](int c) { char_low_->setValue(c); },
                                    [this] { return char_low_->value(); }),
                       row, 2);
  kinds_box->addWidget(and_label(), row, 3);
  kinds_box->addWidget(char_high_, row, 4);
  kinds_box->addWidget(table_button("btnCharHigh", [this](int c) { char_high_->setValue(c); },
                                    [this] { return char_high_->value(); }),
                       row++, 5);
  kinds_box->addWidget(complement_, row++, 0, 1, 6);
  kinds_box->addWidget(check_, row++, 0, 1, 6);
  auto* shuffle_row = new QHBoxLayout;
  shuffle_row->addWidget(shuffle_);
  shuffle_row->addWidget(shuffle_first_);
  shuffle_row->addWidget(and_label());
  shuffle_row->addWidget(shuffle_last_);
  shuffle_row->addStretch(1);

  auto* count_row = new QHBoxLayout;
  count_row->addWidget(count_label);
  count_row->addWidget(count_);
  count_row->addStretch(1);
  grid->addLayout(count_row, 0, 0, 1, 2);
  grid->addWidget(passes_, 1, 0);
  grid->addLayout(kinds_box, 1, 1, Qt::AlignTop);
  grid->addLayout(shuffle_row, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  tabs_->addTab(page2, nt("TabMethod"));

  // The letters: the ones the texts bring first, then free ones.
  QString taken;
  std::vector<QAbstractButton*> rest;
  for (QAbstractButton* b : page2->findChildren<QAbstractButton*>()) {
    // Push buttons, the table buttons, all share one text and take no letter here.
    if (b->inherits("QPushButton")) continue;
    if (!ui::mnemonic_of(b->text()).isEmpty()) taken += ui::mnemonic_of(b->text());
    else rest.push_back(b);
  }
  taken += ui::mnemonic_of(tabs_->tabText(0)) + ui::mnemonic_of(tabs_->tabText(1));
  for (QAbstractButton* b : rest) b->setText(ui::with_free_mnemonic(b->text(), taken));
  count_label->setText(ui::with_free_mnemonic(count_label->text(), taken));

  // Only the radio being switched on stores; the toggled(false) of the one switched off is
  // ignored, so each switch stores once.
  for (QRadioButton* r : {byte_, text_, random_, random_char_, complement_})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) store_pass();
    });
  for (QSpinBox* s : {byte_value_, random_low_, random_high_, char_low_, char_high_})
    connect(s, &QSpinBox::valueChanged, this, [this] { store_pass(); });
  connect(text_value_, &QLineEdit::textEdited, this, [this] { store_pass(); });
  connect(check_, &QCheckBox::toggled, this, [this] { store_pass(); });
  connect(count_, &QSpinBox::valueChanged, this, [this](int n) { set_pass_count(n); });
  connect(passes_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& at) { select_pass(at.row()); });
  // Guarded by loading_ so that refresh_list resetting the ranges, values and check state does not
  // write back into method_ or count as an edit.
  auto shuffle_changed = [this] {
    if (loading_) return;
    method_.shuffle = shuffle_->isChecked();
    method_.shuffle_first = shuffle_first_->value();
    method_.shuffle_last = shuffle_last_->value();
    shuffle_first_->setEnabled(method_.shuffle);
    shuffle_last_->setEnabled(method_.shuffle);
    touch();
  };
  connect(shuffle_, &QCheckBox::toggled, this, shuffle_changed);
  connect(shuffle_first_, &QSpinBox::valueChanged, this, shuffle_changed);
  connect(shuffle_last_, &QSpinBox::valueChanged, this, shuffle_changed);

  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(nt("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  QPushButton* cancel = box->addButton(nt("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &MethodEditor::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(box);

  // An empty method gets one default pass so pass_ always indexes a real pass and the count spin,
  // whose minimum is 1, matches.
  if (method_.passes.empty()) method_.passes.push_back(EditPass{});
  // Under loading_ the count's valueChanged reaches set_pass_count and returns at once, so the
  // pass list is not resized while it is being shown.
  loading_ = true;
  count_->setValue(static_cast<int>(method_.passes.size()));
  shuffle_->setChecked(method_.shuffle);
  loading_ = false;
  refresh_list();
  // The editor opens on the last pass.
  select_pass(static_cast<int>(method_.passes.size()) - 1);
  // Whatever the setup steps did to changed_ is reset here, so a freshly opened editor starts
  // unchanged.
  changed_ = false;
}

void MethodEditor::refresh_list() {
  QStringList names;
  for (std::size_t i = 0; i < method_.passes.size(); ++i) names << nt("PageMethod_Pass") + QString::number(i + 1);
  pass_names_->setStringList(names);
  const int n = static_cast<int>(method_.passes.size());
  loading_ = true;
  // Shuffling needs at least two passes; with one it is switched off and disabled.
  shuffle_->setEnabled(n > 1);
  if (n <= 1) shuffle_->setChecked(false);
  // First and last range over the pass numbers, 1 to 3 for three passes, and are then set to the
  // method's stored values.
  shuffle_first_->setRange(1, n);
  shuffle_last_->setRange(1, n);
  shuffle_first_->setValue(method_.shuffle_first);
  shuffle_last_->setValue(method_.shuffle_last);
  shuffle_first_->setEnabled(shuffle_->isChecked() && n > 1);
  shuffle_last_->setEnabled(shuffle_->isChecked() && n > 1);
  loading_ = false;
  // Signals were ignored under loading_, so the method's shuffle flag is copied from the box here,
  // after a single pass may have cleared it.
  method_.shuffle = shuffle_->isChecked();
}

void MethodEditor::set_pass_count(int n) {
  if (loading_) return;
  // Growing appends default passes and shrinking drops from the end: 3 to 5 adds two default
  // passes and selects pass 5, index 4.
  const auto want = static_cast<std::size_t>(std::clamp(n, 1, kMaxPasses));
  while (method_.passes.size() < want) method_.passes.push_back(EditPass{});
  while (method_.passes.size() > want) method_.passes.pop_back();
  refresh_list();
  select_pass(static_cast<int>(want) - 1);
  touch();
}

void MethodEditor::select_pass(int index) {
  // An invalid current index arrives as row -1 and is ignored, keeping pass_ on a real pass.
  if (index < 0 || index >= static_cast<int>(method_.passes.size())) return;
  pass_ = index;
  // Only moves the list when it differs, so the currentChanged this triggers calls back with the
  // same row and does not set the list again.
  if (passes_->currentIndex().row() != index) passes_->setCurrentIndex(pass_names_->index(index));
  show_pass();
}

void MethodEditor::show_pass() {
  // Filling the widgets fires toggled, valueChanged and the check's toggle; loading_ keeps
  // store_pass from writing half-loaded values into the pass.
  loading_ = true;
  const EditPass& p = method_.passes[static_cast<std::size_t>(pass_)];
  // Whether this pass may be a complement depends on the method and the pass's place in it, as
  // complement_allowed decides.
  complement_->setEnabled(complement_allowed(method_, static_cast<std::size_t>(pass_)));
  switch (p.kind) {
    case PassKind::pattern:
      // A pattern of exactly one byte is shown as the byte kind; any other length, including none,
      // is shown as a text pattern.
      if (p.bytes.size() == 1) {
        byte_->setChecked(true);
        byte_value_->setValue(p.bytes[0]);
        // Clearing the text means a later switch to the text kind does not pick up another pass's
        // text.
        text_value_->clear();
      } else {
        text_->setChecked(true);
        QString t;
        // Each byte becomes the Latin-1 character of its code, the reverse of the check in
        // store_pass.
        for (uint8_t b : p.bytes) t += QChar(b);
        text_value_->setText(t);
      }
      break;
    case PassKind::random_bytes:
      random_->setChecked(true);
      random_low_->setValue(p.low);
      random_high_->setValue(p.high);
      break;
    case PassKind::random_char:
      random_char_->setChecked(true);
      char_low_->setValue(p.low);
      char_high_->setValue(p.high);
      break;
    case PassKind::complement: complement_->setChecked(true); break;
  }
  check_->setChecked(p.check);
  loading_ = false;
}

void MethodEditor::store_pass() {
  if (loading_) return;
  // The kind comes from whichever radio is checked; the check flag is stored whatever the kind.
  EditPass& p = method_.passes[static_cast<std::size_t>(pass_)];
  p.check = check_->isChecked();
  if (byte_->isChecked()) {
    p.kind = PassKind::pattern;
    // The byte kind is a pattern of exactly one byte, matching how show_pass tells the two pattern
    // kinds apart.
    p.bytes = {static_cast<uint8_t>(byte_value_->value())};
  } else if (text_->isChecked()) {
    p.kind = PassKind::pattern;
    p.bytes.clear();
    // Only characters with a one-byte code can be pattern bytes.
    QString kept;
    for (QChar c : text_value_->text())
      if (c.unicode() < 256 && p.bytes.size() < static_cast<std::size_t>(kMaxPatternBytes)) {
        p.bytes.push_back(static_cast<uint8_t>(c.unicode()));
        kept += c;
      }
    if (kept != text_value_->text()) text_value_->setText(kept);
  } else if (random_->isChecked()) {
    p.kind = PassKind::random_bytes;
    // Low and high are stored as the spins give them; their order is not checked here.
    p.low = static_cast<uint8_t>(random_low_->value());
    p.high = static_cast<uint8_t>(random_high_->value());
  } else if (random_char_->isChecked()) {
    p.kind = PassKind::random_char;
    p.low = static_cast<uint8_t>(char_low_->value());
    p.high = static_cast<uint8_t>(char_high_->value());
  } else if (complement_->isChecked()) {
    p.kind = PassKind::complement;
  }
  // The pass after this one may no longer be a complement it can take.
  touch();
}

void MethodEditor::accept() {
  std::string text;
  // The editor closes only when method_text can turn the method into file text; otherwise the
  // reason it returns is shown as a warning and the dialog stays open for changes.
  if (auto why = method_text(method_, new_method_text("PageNameDescription_descriptiond"), text)) {
    ui::message_box(this, ui::from_bytes(*why), ui::MsgKind::warning, ui::kMsgOk);
    return;
  }
  QDialog::accept();
}

}  // namespace vp::purgo
