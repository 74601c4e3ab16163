// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk viewer: one block of a disk as a hex dump, read from the medium
// past the page cache, with Back, Next and Goto.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/direct_io.h"
#include "platform/fs_handle.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vp::disk {

class TBlockDisk;

// The lines of a block: per 16 bytes each byte as two hex digits and a
// blank, two blanks, then the bytes as characters (00h, 09h, 0Ah, 0Dh and
// 60h as blanks, other control bytes as dots).
QStringList block_lines(const uint8_t* data, std::size_t n);

// What a typed block number means: the block, or the text that refuses it.
struct GotoAnswer {
  bool ok = false;
  int64_t block = 0;
  QString refusal;
};
GotoAnswer parse_goto(const QString& typed, int64_t block_count);

class TFrmDiskview : public QDialog {
  Q_OBJECT
 public:
  // Opens `disk` read-only; shows block 0, or says why it cannot.
  TFrmDiskview(TBlockDisk& disk, QWidget* parent = nullptr);
  ~TFrmDiskview() override;

  bool show_block(int64_t n);
  int64_t block() const { return block_; }
  int64_t block_count() const { return count_; }
  // Asks for a block number (the current one offered) and shows it, or
  // says why the answer is refused.
  void go_to();
  // Goto with an answer already typed, for tests and the dialog alike.
  void go_to_typed(const QString& typed);

  QListWidget* lines() const { return lines_; }
  QLabel* status() const { return status_; }
  QPushButton* back_button() const { return back_; }
  QPushButton* next_button() const { return next_; }
  // The last refusal shown (empty: none), for tests.
  const QString& last_refusal() const { return refusal_; }
  // False when the disk could not be opened or read: the reason is shown.
  bool usable() const { return fd_.valid(); }
  // Refusals and read errors go to a message box unless this is off (tests).
  void set_boxes(bool on) { boxes_ = on; }

 private:
  void refuse(const QString& text);
  TBlockDisk& disk_;
  fs::Fd fd_;
  bool direct_ = false;
  int32_t block_size_ = 512;
  int64_t count_ = 0;
  int64_t block_ = 0;
  fs::AlignedMemory buffer_;
  QListWidget* lines_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* goto_ = nullptr;
  QString refusal_;
  bool boxes_ = true;
};

}  // namespace vp::disk
