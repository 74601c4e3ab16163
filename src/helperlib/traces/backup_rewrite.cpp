#include "helperlib/traces/backup_rewrite.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/entropy.h"
#include "platform/foreign_files.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"

namespace vp::helper {

std::string random_hex_name(int digits) {
  uint32_t v = 0;
  os_entropy(&v, sizeof v);
  if (digits < 8) v &= (uint32_t{1} << (4 * digits)) - 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

namespace {

int read_whole(int fd, std::string& out) {
  uint64_t size = 0;
  if (int e = fs::file_size(fd, size)) return e;
  if (size > kRewriteLimit) return EFBIG;
  out.resize(static_cast<size_t>(size));
  size_t got = 0;
  if (int e = fs::read_at(fd, out.data(), out.size(), 0, got)) return e;
  out.resize(got);
  return 0;
}

RewriteResult failed(RewriteProblem p, int e) {
  RewriteResult r;
  r.problem = p;
  r.error = e;
  return r;
}

}  // namespace

std::vector<TextLine> split_lines(std::string_view bytes) {
  std::vector<TextLine> out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t lf = bytes.find('\n', pos);
    TextLine line;
    if (lf == std::string_view::npos) {
      line.text.assign(bytes.substr(pos));
      pos = bytes.size();
    } else {
      size_t text_end = lf;
      if (text_end > pos && bytes[text_end - 1] == '\r') --text_end;
      line.text.assign(bytes.substr(pos, text_end - pos));
      line.end.assign(bytes.substr(text_end, lf + 1 - text_end));
      pos = lf + 1;
    }
    out.push_back(std::move(line));
  }
  return out;
}

RewriteResult rewrite_with_backup(const std::string& folder, const std::string& name, const KeepLine& keep) {
  // A relative folder would be taken against whatever folder the running
  // program happens to be in.
  if (folder.empty() || name.empty() || !paths::is_absolute(folder) || !paths::is_passable(folder) ||
      !paths::is_passable(name) || name.find('/') != std::string::npos || name == "." || name == "..")
    return failed(RewriteProblem::kBadPath, EINVAL);

  fs::Fd dir;
  if (int e = fs::open_folder(folder, dir)) return failed(RewriteProblem::kCannotRead, e);
  fs::Fd src;
  if (int e = fs::open_for_reading(dir.get(), name, src)) return failed(RewriteProblem::kCannotRead, e);
  fs::ItemInfo info;
  if (int e = fs::info_of(src.get(), info)) return failed(RewriteProblem::kCannotRead, e);
  std::string old;
  if (int e = read_whole(src.get(), old)) return failed(RewriteProblem::kCannotRead, e);
  src.reset();

  std::string kept;
  kept.reserve(old.size());
  for (const TextLine& line : split_lines(old))
    if (keep(line.text)) kept += line.text + line.end;

  std::string work;
  fs::Fd out;
  int e = EEXIST;
  for (int attempt = 0; attempt < 64 && e == EEXIST; ++attempt) {
    work = random_hex_name(8) + ".wip";
    e = fs::create_new_file_at(dir.get(), work, 0600, out);
  }
  if (e) return failed(RewriteProblem::kCannotWrite, e);
  auto drop_work = [&] { fs::remove_file_at(dir.get(), work); };
  e = fs::write_at(out.get(), kept.data(), kept.size(), 0);
  if (!e) e = fs::take_rights_of(out.get(), info);
  if (!e) e = fs::flush_to_device(out.get());
  if (!e) e = out.close_checked();
  if (e) {
    drop_work();
    return failed(RewriteProblem::kCannotWrite, e);
  }

  std::string backup;
  e = EEXIST;
  for (int attempt = 0; attempt < 64 && e == EEXIST; ++attempt) {
    backup = name + "." + random_hex_name(3);
    e = fs::rename_no_replace(dir.get(), name, backup);
  }
  if (e) {
    drop_work();
    return failed(RewriteProblem::kCannotSwap, e);
  }
  e = fs::rename_no_replace(dir.get(), work, name);
  if (e) {
    // The program's file must not be left under the backup name only, where
    // the script would erase it: it goes back under its own name.
    fs::rename_no_replace(dir.get(), backup, name);
    drop_work();
    return failed(RewriteProblem::kCannotSwap, e);
  }
  fs::flush_folder(dir.get());
  RewriteResult r;
  r.backup = paths::join(folder, backup);
  return r;
}

}  // namespace vp::helper
