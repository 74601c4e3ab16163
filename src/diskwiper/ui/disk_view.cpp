// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/ui/disk_view.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>
#include <cerrno>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "diskwiper/block_disk.h"
#include "diskwiper/disk_texts.h"
#include "platform/append_file.h"
#include "platform/block_device.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::disk {

namespace {

// Looks up `key` in the viewer's own text table and turns the stored bytes into a QString.
QString vt(const char* key) { return ui::from_bytes(disk_view_text(key)); }

// Fills only the first "%d" and returns the text unchanged when there is none, so two nested calls
// fill two placeholders in order: first `n`, then `count_`.
QString with_number(QString text, int64_t n) {
  const int at = static_cast<int>(text.indexOf(QLatin1String("%d")));
  return at < 0 ? text : text.replace(at, 2, QString::number(n));
}

}  // namespace

// Each full line holds 16 hex pairs with blanks (48 chars), two blanks and 16 characters, which is
// the 66 reserved. The last line of a block whose size is not a multiple of 16 is shorter; n=20
// gives a full line and a line of 4 bytes. n=0 gives an empty list.
QStringList block_lines(const uint8_t* data, std::size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  QStringList out;
  for (std::size_t at = 0; at < n; at += 16) {
    const std::size_t len = std::min<std::size_t>(16, n - at);
    QString line;
    line.reserve(66);
    for (std::size_t i = 0; i < len; ++i) {
      const uint8_t b = data[at + i];
      line += QLatin1Char(hex[b >> 4]);
      line += QLatin1Char(hex[b & 15]);
      line += QLatin1Char(' ');
    }
    line += QStringLiteral("  ");
    for (std::size_t i = 0; i < len; ++i) {
      const uint8_t b = data[at + i];
      // These five byte values are shown as blanks instead of dots.
      if (b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x60) line += QLatin1Char(' ');
      // Other control bytes have no glyph of their own in a list row.
      else if (b < 0x20 || (b >= 0x7F && b < 0xA0)) line += QLatin1Char('.');
      else line += QChar(static_cast<char16_t>(b));
    }
    out << line;
  }
  return out;
}

// The trimmed text must parse as a whole integer, so "12a" or "" are refused as not a number. The
// refusal quotes the text as typed, untrimmed, in every "%s". With block_count 0 every number is
// out of range.
GotoAnswer parse_goto(const QString& typed, int64_t block_count) {
  GotoAnswer a;
  bool ok = false;
  const qlonglong n = typed.trimmed().toLongLong(&ok);
  if (!ok) {
    a.refusal = vt("NOTAVALIDNUMBER").replace(QLatin1String("%s"), typed);
    return a;
  }
  if (n < 0 || n >= block_count) {
    a.refusal = vt("NOTAVALIDBLOCKNUMBER").replace(QLatin1String("%s"), typed);
    return a;
  }
  a.ok = true;
  a.block = n;
  return a;
}

// Builds the dump list, the four buttons and a status line, then opens the device. A device that
// cannot be opened or read leaves the dialog up with the reason and the navigation disabled.
TFrmDiskview::TFrmDiskview(TBlockDisk& disk, QWidget* parent) : QDialog(parent), disk_(disk) {
  setObjectName(QStringLiteral("TFrmDiskview"));
  setWindowTitle(vt("Caption") + QLatin1Char(' ') + ui::from_bytes(disk.fCaption));
  auto* layout = new QVBoxLayout(this);
  lines_ = new QListWidget(this);
  lines_->setObjectName(QStringLiteral("lbLines"));
  lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lines_->setUniformItemSizes(true);
  layout->addWidget(lines_, 1);
  auto* buttons = new QHBoxLayout;
  // Collects the mnemonic letters already handed out, so that each button gets a letter of its
  // own.
  QString taken;
  back_ = ui::make_button(ui::with_free_mnemonic(vt("btnBack"), taken), this);
  back_->setObjectName(QStringLiteral("btnBack"));
  next_ = ui::make_button(ui::with_free_mnemonic(vt("btnNext"), taken), this);
  next_->setObjectName(QStringLiteral("btnNext"));
  goto_ = ui::make_button(ui::with_free_mnemonic(vt("btnGoto"), taken), this);
  goto_->setObjectName(QStringLiteral("btnGoto"));
  auto* close = ui::make_button(ui::with_free_mnemonic(vt("btnClose"), taken), this);
  close->setObjectName(QStringLiteral("btnClose"));
  // No button becomes the default through focus, so Enter presses none of them by accident.
  for (QPushButton* b : {back_, next_, goto_, close}) b->setAutoDefault(false);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(goto_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  status_ = new QLabel(bar);
  status_->setObjectName(QStringLiteral("StatusBar"));
  bar->addWidget(status_, 1);
  layout->addWidget(bar);
  // Stepping past either end needs no check here: show_block refuses block numbers outside
  // 0..count_-1 and returns false.
  connect(back_, &QPushButton::clicked, this, [this] { show_block(block_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { show_block(block_ + 1); });
  connect(goto_, &QPushButton::clicked, this, [this] { go_to(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  const QFontMetrics fm(lines_->font());
  // Room for one 66-character dump line plus slack for the frame and the scroll bar.
  lines_->setMinimumWidth(fm.horizontalAdvance(QString(70, QLatin1Char('0'))) + 40);
  lines_->setMinimumHeight(fm.height() * 20);

  // The medium as it is, past the page cache: direct reads where the device
  // takes them, else plain reads with the cache dropped before each.
  block_size_ = disk.fBlockSize > 0 ? disk.fBlockSize : 512;
  count_ = disk.fBlockCount;
  int err = fs::open_block_device(disk.fName, false, true, fd_, false);
  // direct_ records whether the direct open worked. show_block drops the cache before each read
  // only when it did not.
  direct_ = err == 0;
  if (err != 0) err = fs::open_block_device(disk.fName, false, false, fd_, false);
  // One aligned unit more than the block rounded up, because the aligned read may begin up to one
  // unit before the block. With a hypothetical alignment of 4096 and 512-byte blocks:
  // (512+8191)/4096*4096 = 8192.
  const std::size_t span = (static_cast<std::size_t>(block_size_) + 2 * fs::kDirectAlignment - 1) /
                           fs::kDirectAlignment * fs::kDirectAlignment;
  buffer_ = fs::AlignedMemory(span);
  // A device that opens but reports no blocks is closed again, so usable() is false and the check
  // below disables the buttons.
  if (err != 0) {
    status_->setText(ui::from_bytes(system_message(err)));
  } else if (count_ <= 0) {
    status_->setText(vt("ERRORNOTRAD"));
    fd_.reset();
  } else {
    show_block(0);
  }
  if (!fd_.valid()) {
    back_->setEnabled(false);
    next_->setEnabled(false);
    goto_->setEnabled(false);
  }
}

TFrmDiskview::~TFrmDiskview() = default;

// Reads from the aligned offset at or before the block and skips to it. With a hypothetical
// alignment of 4096, block size 512 and n=9: at=4608, start=4096, skip=512,
// want=(512+512+4095)/4096*4096=4096. Because skip is below one unit, want never exceeds the
// buffer span.
bool TFrmDiskview::show_block(int64_t n) {
  if (!fd_.valid() || n < 0 || n >= count_) return false;
  const uint64_t at = static_cast<uint64_t>(n) * static_cast<uint64_t>(block_size_);
  const uint64_t start = at / fs::kDirectAlignment * fs::kDirectAlignment;
  const std::size_t skip = static_cast<std::size_t>(at - start);
  const std::size_t want = (skip + static_cast<std::size_t>(block_size_) + fs::kDirectAlignment - 1) /
                           fs::kDirectAlignment * fs::kDirectAlignment;
  if (!direct_) fs::device_drop_cache(fd_.get());
  int err = 0;
  const std::size_t got = fs::device_pread(fd_.get(), buffer_.data(), want, start, err);
  // A short read is a failure even without an error code; it is then reported as EIO.
  if (got < skip + static_cast<std::size_t>(block_size_)) {
    const QString why = ui::from_bytes(system_message(err != 0 ? err : EIO));
    status_->setText(why);
    if (boxes_) ui::message_box(this, why, ui::MsgKind::error, ui::kMsgOk);
    return false;
  }
  // The current block and the list change only after a full read, so a failed read keeps the
  // previous block on screen.
  block_ = n;
  lines_->clear();
  lines_->addItems(block_lines(buffer_.data() + skip, static_cast<std::size_t>(block_size_)));
  status_->setText(with_number(with_number(vt("BLOCKNUMBER"), n), count_));
  back_->setEnabled(n > 0);
  next_->setEnabled(n + 1 < count_);
  return true;
}

// Kept for last_refusal() whether or not a box is shown.
void TFrmDiskview::refuse(const QString& text) {
  refusal_ = text;
  if (boxes_) ui::message_box(this, text, ui::MsgKind::error, ui::kMsgOk);
}

void TFrmDiskview::go_to_typed(const QString& typed) {
  // Cleared first so that a successful goto leaves last_refusal() empty.
  refusal_.clear();
  const GotoAnswer a = parse_goto(typed, count_);
  if (!a.ok) {
    refuse(a.refusal);
    return;
  }
  // A read error here is reported by show_block itself.
  show_block(a.block);
}

void TFrmDiskview::go_to() {
  bool ok = false;
  // The current block is offered as the default answer. Cancel leaves ok false and nothing
  // happens.
  const QString typed = QInputDialog::getText(this, vt("GOTOBLOCK"), with_number(vt("THENUMBEROFBLOCKENTER"), count_),
                                              QLineEdit::Normal, QString::number(block_), &ok);
  if (ok) go_to_typed(typed);
}

}  // namespace vp::disk
