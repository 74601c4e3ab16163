// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/backup_rewrite.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "helperlib/helper_texts.h"
#include "job/purgo_msg.h"
#include "platform/entropy.h"
#include "platform/foreign_files.h"
#include "platform/fs_handle.h"
#include "platform/fs_protect.h"
#include "platform/paths.h"

namespace vp::helper {

std::string random_hex_name(int digits) {
  uint32_t v = 0;
  os_entropy(&v, sizeof v);
  // Below eight digits the value is masked to 4 × digits bits, so three digits keep 0 to 0xFFF; at
  // eight all 32 bits fit, and the mask, whose shift by 32 would be undefined, is skipped.
  if (digits < 8) v &= (uint32_t{1} << (4 * digits)) - 1;
  char buf[16];
  // The width comes from `digits`, with zero padding and upper-case letters; eight digits and the
  // final zero fit the buffer.
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

void LineSplitter::emit(std::string_view end) {
  line_.end.assign(end);
  sink_(line_);
  // Text and ending are cleared after the sink sees them, so the next line starts empty.
  line_.text.clear();
  line_.end.clear();
}

void LineSplitter::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    // A CR that ended the last piece is settled here: a LF next makes one CR LF ending, and
    // anything else means the CR ended its line alone. Pieces "a\r" and "\nb" give "a" with
    // "\r\n", and "b" stays in line_.
    if (cr_pending_) {
      cr_pending_ = false;
      if (bytes.front() == '\n') {
        emit("\r\n");
        bytes.remove_prefix(1);
        continue;
      }
      emit("\r");
    }
    const size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos) {
      // A piece without a line end adds to the unfinished line, which carries over to the next
      // call.
      line_.text.append(bytes);
      return;
    }
    line_.text.append(bytes.substr(0, at));
    if (bytes[at] == '\n') {
      emit("\n");
    } else {
      // CR LF or a lone CR: the next byte tells, and it may be in the next piece.
      cr_pending_ = true;
    }
    bytes.remove_prefix(at + 1);
  }
}

void LineSplitter::finish() {
  // A pending CR ends its line with "\r"; leftover text gets an empty ending; with neither,
  // nothing is emitted, so "a\n" gives exactly one line.
  if (cr_pending_) {
    cr_pending_ = false;
    emit("\r");
  } else if (!line_.text.empty()) {
    emit("");
  }
}

std::vector<TextLine> split_lines(std::string_view bytes) {
  std::vector<TextLine> out;
  LineSplitter split([&out](const TextLine& line) { out.push_back(line); });
  split.feed(bytes);
  split.finish();
  return out;
}

namespace {

// The size of each read and the amount of kept text gathered before a write.
constexpr size_t kPiece = size_t{1} << 20;

RewriteResult failed(RewriteProblem p, int e) {
  RewriteResult r;
  r.problem = p;
  r.error = e;
  return r;
}

// Copies the kept lines of `src` into `out`, piece by piece; `reading`
// tells whether an error came from the old file.
int copy_kept_lines(int src, int out, const KeepLine& keep, bool& reading) {
  reading = false;
  std::string piece(kPiece, '\0');
  std::string pending;
  uint64_t in_at = 0, out_at = 0;
  int error = 0;
  // Writes go at out_at in order; once a write fails, later flushes do nothing, so `error` keeps
  // the first failure.
  auto flush = [&] {
    if (error || pending.empty()) return;
    error = fs::write_at(out, pending.data(), pending.size(), out_at);
    out_at += pending.size();
    pending.clear();
  };
  LineSplitter split([&](const TextLine& line) {
    // Each line is judged by its text alone, and a kept line keeps its own ending, so CR LF files
    // stay CR LF.
    if (!keep(line.text)) return;
    pending += line.text;
    pending += line.end;
    // Writing once a piece has gathered keeps memory near one piece plus one line.
    if (pending.size() >= kPiece) flush();
  });
  for (;;) {
    size_t got = 0;
    // A read error sets `reading`, so the caller reports a read problem rather than a write
    // problem.
    if (int e = fs::read_at(src, piece.data(), piece.size(), in_at, got)) {
      reading = true;
      return e;
    }
    if (got == 0) break;
    in_at += got;
    split.feed(std::string_view(piece.data(), got));
    // A write error seen during splitting stops further reading.
    if (error) return error;
  }
  // finish comes before the last flush so that a final line without an ending is written.
  split.finish();
  flush();
  return error;
}

}  // namespace

RewriteResult rewrite_with_backup(const std::string& folder, const std::string& name, const KeepLine& keep) {
  // A relative folder would be taken against whatever folder the running
  // program happens to be in.
  if (folder.empty() || name.empty() || !paths::is_absolute(folder) || !paths::is_passable(folder) ||
      !paths::is_passable(name) || name.find('/') != std::string::npos || name == "." || name == "..")
    return failed(RewriteProblem::kBadPath, EINVAL);

  fs::Fd dir;
  fs::WriteRefusal refusal;
  // Every later open, create and rename works relative to this folder handle, so the folder path
  // is looked up only once.
  if (int e = fs::open_write_folder(folder, dir, &refusal)) {
    RewriteResult r = failed(e == EPERM && !refusal.link.empty() ? RewriteProblem::kRefusedLink
                             : e == ENOENT || e == ENOTDIR       ? RewriteProblem::kNotFound
                                                                 : RewriteProblem::kCannotRead,
                             e);
    r.refusal = refusal;
    return r;
  }
  fs::Fd src;
  if (int e = fs::open_for_reading(dir.get(), name, src))
    return failed(e == ENOENT ? RewriteProblem::kNotFound : RewriteProblem::kCannotRead, e);
  fs::ItemInfo info;
  if (int e = fs::info_of(src.get(), info)) return failed(RewriteProblem::kCannotRead, e);
  // Its owner protected it: it cannot be renamed, and it is left alone.
  if (fs::protection_of_fd(src.get()).any()) return failed(RewriteProblem::kProtected, EPERM);

  std::string work;
  fs::Fd out;
  int e = EEXIST;
  // Up to 64 random names are tried; only a name clash (EEXIST) retries. The file is created new
  // with mode 0600, so an existing file is never reused.
  for (int attempt = 0; attempt < 64 && e == EEXIST; ++attempt) {
    work = random_hex_name(8) + ".wip";
    e = fs::create_new_file_at(dir.get(), work, 0600, out);
  }
  if (e) return failed(RewriteProblem::kCannotWrite, e);
  // From here on, each failure removes the work file.
  auto drop_work = [&] { fs::remove_file_at(dir.get(), work); };
  bool reading = false;
  e = copy_kept_lines(src.get(), out.get(), keep, reading);
  // The copy takes the rights recorded from the original before it is flushed to the device.
  if (!e) e = fs::take_rights_of(out.get(), info);
  if (!e) e = fs::flush_to_device(out.get());
  // The close always runs; its error counts only when no step before it failed.
  if (int c = out.close_checked(); !e) e = c;
  if (e) {
    drop_work();
    return failed(reading ? RewriteProblem::kCannotRead : RewriteProblem::kCannotWrite, e);
  }
  // The original's handle is closed before it is renamed.
  src.reset();

  std::string backup;
  e = EEXIST;
  for (int attempt = 0; attempt < 64 && e == EEXIST; ++attempt) {
    // Backup names look like "prefs.js.A3F"; rename_no_replace refuses to overwrite, and a clash
    // retries with new digits.
    backup = name + "." + random_hex_name(3);
    e = fs::rename_no_replace(dir.get(), name, backup);
  }
  if (e) {
    drop_work();
    return failed(RewriteProblem::kCannotSwap, e);
  }
  // The original is moved aside first and the filtered copy then takes its name, so for a moment
  // no file carries that name.
  e = fs::rename_no_replace(dir.get(), work, name);
  if (e) {
    // The program's file must not be left under the backup name only, where
    // the script would erase it: it goes back under its own name.
    fs::rename_no_replace(dir.get(), backup, name);
    // The work file is removed whether or not the backup went back under its own name.
    drop_work();
    return failed(RewriteProblem::kCannotSwap, e);
  }
  // Flushing the folder makes the renames reach the device; its result is not checked.
  fs::flush_folder(dir.get());
  RewriteResult r;
  // On success the problem stays kNone and the caller gets the backup's full path.
  r.backup = paths::join(folder, backup);
  return r;
}

void report_rewrite_left(PurgoMsg* sink, const std::string& path, const RewriteResult& r) {
  struct Report {
    int32_t kind;
    const char* text_key;
  };
  Report how;
  switch (r.problem) {
    case RewriteProblem::kNone:
    // A missing file and a success produce no report.
    case RewriteProblem::kNotFound: return;
    case RewriteProblem::kRefusedLink: how = {kErrorOpenFile, "DLL_REWRITE_LINK"}; break;
    case RewriteProblem::kProtected: how = {kErrorWriteFile, "DLL_REWRITE_PROTECTED"}; break;
    case RewriteProblem::kCannotRead: how = {kErrorReadFile, "DLL_REWRITE_READ"}; break;
    case RewriteProblem::kBadPath: how = {kErrorUnclassified, "DLL_REWRITE_BADPATH"}; break;
    // Write and swap failures both fall to this branch.
    default: how = {kErrorWriteFile, "DLL_REWRITE_WRITE"}; break;
  }
  std::string text = helper_text(how.text_key);
  // For a refused link, the link from the refusal follows the text.
  if (r.problem == RewriteProblem::kRefusedLink) text += " " + r.refusal.link;
  report_error(sink, how.kind, text, kDecisionNone, path, static_cast<uint32_t>(r.error), path + ": " + text);
}

}  // namespace vp::helper
