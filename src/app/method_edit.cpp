// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/method_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/purgo_texts.h"
#include "common/string_table.h"
#include "platform/append_file.h"
#include "platform/code_file.h"
#include "platform/durable_file.h"
#include "wipe/method_list.h"
#include "wipe/wipe_texts.h"

namespace vp::purgo {

namespace {

namespace sfs = std::filesystem;

std::string upper(std::string_view s) { return upper_ascii(s); }

// Names are stored in upper case and `is_builtin_method` upper-cases its argument, so "dod.met"
// and "DOD.MET" both count as shipped.
constexpr std::string_view kBuiltins[] = {"ZEROPAS.MET",  "ZEROPASCH.MET", "RANDPAS.MET",   "SOFTRECV.MET",
                                          "NAVSOMF.MET",  "NAVSORL.MET",   "BEYNDDOD.MET",  "DOD.MET",
                                          "GUTMANN.MET",  "SCHNEIER.MET",  "GOST.MET",      "VSITR.MET"};

// Turns the editor's passes into engine steps, the reverse of `edit_method_from`. A checked pass
// is pushed twice as the same shared step and counted twice. For example, pattern plus checked
// random bytes gives `count` 3.
method to_method(const EditMethod& e) {
  method m;
  m.name = e.name;
  m.number = e.number;
  m.description = e.description;
  for (const EditPass& p : e.passes) {
    auto s = std::make_shared<steptype>();
    s->check = p.check;
    switch (p.kind) {
      case PassKind::pattern:
        // The length is capped at `kMaxPatternBytes` so it fits the `uint8_t` field. Bytes go in
        // from index 1, where `edit_method_from` reads them back.
        s->patternlength = static_cast<uint8_t>(std::min<std::size_t>(p.bytes.size(), kMaxPatternBytes));
        for (std::size_t k = 0; k < s->patternlength; ++k) s->pattern[k + 1] = p.bytes[k];
        break;
      case PassKind::random_bytes:
        s->random = true;
        s->low = p.low;
        s->high = p.high;
        break;
      case PassKind::random_char:
        s->randomchar = true;
        s->low = p.low;
        s->high = p.high;
        s->char_bounds = {{p.low, p.high}};
        break;
      case PassKind::complement: s->complement = true; break;
    }
    m.passes.push_back(s);
    ++m.count;
    if (p.check) {
      m.passes.push_back(s);
      ++m.count;
    }
  }
  m.shuffle = e.shuffle;
  m.shufflefirst = e.shuffle_first;
  m.shufflelast = e.shuffle_last;
  return m;
}

}  // namespace

bool is_builtin_method(std::string_view file_name) {
  const std::string u = upper(file_name);
  return std::find(std::begin(kBuiltins), std::end(kBuiltins), u) != std::end(kBuiltins);
}

// A folder `untrusted_folder` objects to yields one refused entry naming it, and nothing in it is
// read.
std::vector<MethodFile> scan_method_files(const std::string& folder) {
  std::vector<MethodFile> out;
  if (auto bad = untrusted_folder(folder)) {
    out.push_back(MethodFile{sfs::path(bad->path).filename().string(), bad->path, std::nullopt, {},
                             untrusted_code_text(*bad)});
    return out;
  }
  std::error_code ec;
  std::vector<sfs::path> paths;
  // The `error_code` forms end the loop on a failing folder with whatever was gathered so far,
  // instead of throwing.
  for (sfs::directory_iterator it(folder, ec); !ec && it != sfs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    if (name.empty() || name.front() == '.' || !is_method_file_name(name)) continue;
    // `symlink_status` keeps links out: only entries that are themselves regular files are read.
    if (!sfs::is_regular_file(it->symlink_status(sec))) continue;
    paths.push_back(it->path());
  }
  // Sorting by path first gives refused files, and loaded ones with equal numbers, name order
  // through the stable sort below.
  std::sort(paths.begin(), paths.end());
  for (const sfs::path& p : paths) {
    MethodFile f;
    f.file_name = p.filename().string();
    f.path = p.string();
    if (auto bad = untrusted_code_file(f.path)) {
      f.error = untrusted_code_text(*bad);
    } else {
      // Read once: the method and its header come from the same bytes.
      std::ifstream in(p, std::ios::binary);
      const bool opened = in.is_open();
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      method m;
      if (!opened || in.bad()) {
        f.error = MethodError{"METHOD_CANTOPEN", p.string(), {}, false}.message();
      } else if (auto e = parse_method_text(bytes, p.string(), m)) {
        f.error = e->message();
      } else {
        m.filename = f.file_name;
        f.loaded = std::move(m);
        f.header = parse_method_header(bytes);
      }
    }
    out.push_back(std::move(f));
  }
  // Loaded files come before refused ones, and loaded files go by ascending method number. Two
  // refused files compare equal and keep their name order.
  std::stable_sort(out.begin(), out.end(), [](const MethodFile& a, const MethodFile& b) {
    if (a.loaded.has_value() != b.loaded.has_value()) return a.loaded.has_value();
    return a.loaded && a.loaded->number < b.loaded->number;
  });
  return out;
}

// Refused files and numbers at or below 0 are ignored. For example, numbers 3 and 7.5 give
// floor(7.5) + 1 = 8.
double next_free_number(const std::vector<MethodFile>& files) {
  double top = 0;
  for (const MethodFile& f : files)
    if (f.loaded) top = std::max(top, f.loaded->number);
  return std::floor(top) + 1;
}

EditMethod new_edit_method(std::string name, std::string no_description) {
  EditMethod m;
  m.file_name = name + ".met";
  m.name = std::move(name);
  m.description = {std::move(no_description)};
  // `EditPass`'s defaults make this one unchecked pattern pass of the single byte 0.
  m.passes = {EditPass{}};
  return m;
}

EditMethod edit_method_from(const MethodFile& file) {
  EditMethod e;
  e.file_name = file.file_name;
  e.header = file.header;
  // A refused file yields only its file name and header: no name, number or passes.
  if (!file.loaded) return e;
  const method& m = *file.loaded;
  e.name = m.name;
  e.number = m.number;
  e.description = m.description;
  // A single empty description line is treated as no description.
  if (e.description.size() == 1 && e.description[0].empty()) e.description.clear();
  // Entries are 1-based. Skipping check entries folds a verified pass back into one `EditPass`
  // with `check` set.
  for (int32_t i = 1; i <= m.count; ++i) {
    if (m.is_check_entry(i)) continue;
    const steptype& s = *m.pass(i);
    EditPass p;
    p.check = s.check;
    if (s.complement) {
      p.kind = PassKind::complement;
    } else if (s.random) {
      p.kind = PassKind::random_bytes;
      p.low = s.low;
      p.high = s.high;
    } else if (s.randomchar) {
      p.kind = PassKind::random_char;
      // The first pair of `char_bounds` wins over `low`/`high` when there is one.
      p.low = s.char_bounds.empty() ? s.low : s.char_bounds.front().first;
      p.high = s.char_bounds.empty() ? s.high : s.char_bounds.front().second;
    } else {
      p.bytes.assign(s.pattern.begin() + 1, s.pattern.begin() + 1 + s.patternlength);
    }
    e.passes.push_back(std::move(p));
  }
  e.shuffle = m.shuffle;
  // Without shuffle the range keeps `EditMethod`'s defaults of 1 and 2.
  if (m.shuffle) {
    e.shuffle_first = m.shufflefirst;
    e.shuffle_last = m.shufflelast;
  }
  return e;
}

// `i` is 0-based, so pass 0 is always refused. In [pattern, complement, complement], pass 1 is
// allowed and pass 2 is refused because a complement precedes it.
bool complement_allowed(const EditMethod& m, std::size_t i) {
  if (i == 0 || i > m.passes.size()) return false;
  const PassKind before = m.passes[i - 1].kind;
  return before == PassKind::pattern || before == PassKind::random_char;
}

// Checks run in this order and the first failure's text is returned, with passes numbered from 1.
std::optional<std::string> method_text(const EditMethod& m, std::string_view no_description, std::string& out) {
  if (m.passes.empty() || m.passes.size() > static_cast<std::size_t>(kMaxPasses))
    return fill(text("METHOD_PASS_COUNT"), {std::to_string(kMaxPasses)});
  for (std::size_t i = 0; i < m.passes.size(); ++i) {
    const EditPass& p = m.passes[i];
    if (p.kind == PassKind::pattern && (p.bytes.empty() || p.bytes.size() > static_cast<std::size_t>(kMaxPatternBytes)))
      return fill(text("METHOD_PATTERN_LENGTH"), {std::to_string(i + 1), std::to_string(kMaxPatternBytes)});
    if ((p.kind == PassKind::random_bytes || p.kind == PassKind::random_char) && p.low > p.high)
      return fill(text("METHOD_RANGE"), {std::to_string(i + 1)});
    if (p.kind == PassKind::complement && !complement_allowed(m, i))
      return fill(text("METHOD_COMPLEMENT"), {std::to_string(i + 1)});
  }
  // The name and every description line must hold no CR or LF.
  auto one_line = [](const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; };
  bool lines_ok = one_line(m.name);
  for (const std::string& d : m.description) lines_ok = lines_ok && one_line(d);
  if (!lines_ok) return text("METHOD_LINE_BREAK");
  // Shuffle counts pass entries as the reader does (a verified pass is two).
  if (m.shuffle && (m.passes.size() < 2 || m.shuffle_first < 1 || m.shuffle_first >= m.shuffle_last ||
                    m.shuffle_last > static_cast<int>(m.passes.size())))
    return text("METHOD_SHUFFLE");
  // The text is parsed back with the engine's reader. On a reader error `out` still holds the
  // refused text, so callers use it only when nothing is returned.
  out = format_method_file(to_method(m), m.header, no_description);
  method back;
  if (auto e = parse_method_text(out, m.file_name, back)) return e->message();
  return std::nullopt;
}

std::string method_file_name(std::string_view typed) {
  std::string name(typed);
  // "quick.MET" stays as it is. "quick" and "a.me" get ".met" appended, the latter becoming
  // "a.me.met".
  if (name.size() >= 4 && upper(name.substr(name.size() - 4)) == ".MET") return name;
  return name + ".met";
}

std::optional<std::string> save_edit_method(const std::string& folder, const std::string& file_name, EditMethod& m,
                                            bool replace, const std::vector<MethodFile>& files,
                                            std::string_view no_description) {
  // This refuses empty names, names with a slash or a leading dot, and names the method-file check
  // rejects.
  if (file_name.empty() || file_name.find('/') != std::string::npos || file_name.front() == '.' ||
      !is_method_file_name(file_name))
    return fill(text("METHOD_BAD_FILE_NAME"), {file_name});
  if (is_builtin_method(file_name)) return fill(text("METHOD_BUILTIN"), {file_name});
  const MethodFile* same = nullptr;
  // The match ignores case. If several listed files match, the last one wins.
  for (const MethodFile& f : files)
    if (upper(f.file_name) == upper(file_name)) same = &f;
  if (replace) {
    // Replacing needs a listed file that loaded, since refused files are never written over.
    if (same == nullptr || !same->loaded) return fill(text("METHOD_NOT_REPLACED"), {file_name});
  } else {
    std::error_code ec;
    // A new file is refused if the list holds the name in any case or anything exists at the path.
    // `symlink_status` makes a dangling link count too.
    if (same != nullptr || sfs::exists(sfs::symlink_status(sfs::path(folder) / file_name, ec)))
      return fill(text("METHOD_EXISTS"), {file_name});
    // A new method's number is always replaced here, which is why `m` is taken by non-const
    // reference.
    m.number = next_free_number(files);
  }
  // Replacing keeps the existing file's own spelling of the name.
  m.file_name = replace ? same->file_name : file_name;
  std::string body;
  if (auto why = method_text(m, no_description, body)) return why;
  const std::string path = (sfs::path(folder) / m.file_name).string();
  // A nonzero return from `replace_file_durably` is an error number, reported with `strerror`'s
  // text.
  if (int e = replace_file_durably(path, body)) return fill(text("METHOD_WRITE_FAILED"), {path, std::strerror(e)});
  return std::nullopt;
}

}  // namespace vp::purgo
