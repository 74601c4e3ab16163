// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte-exact fixtures of foreign formats made by hand: an ADdv registry and
// a PE file with a version resource. Shared by the tests of the readers.
#include <cstdint>
#include <string>
#include <vector>

namespace vp::testing {

inline void le32(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) s.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline void le16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// An ADdv registry built record by record; offsets are those the records
// get in the file.
class AddvBuilder {
 public:
  AddvBuilder() {
    file_ = "ADdv";
    file_.resize(16, '\0');
  }
  uint32_t text(const std::string& t) {
    const uint32_t at = static_cast<uint32_t>(file_.size());
    file_ += t;
    file_ += '\0';
    return at;
  }
  // A record with all links 0; returns its offset.
  uint32_t record(const std::string& name, bool key, const std::string& data = {}) {
    const uint32_t n = text(name);
    const uint32_t d = key ? 0 : text(data);
    const uint32_t at = static_cast<uint32_t>(file_.size());
    le32(file_, at, at);
    le32(file_, at + 4, n);
    le16(file_, at + 8, static_cast<uint16_t>(name.size() + 1));
    le16(file_, at + 10, key ? 1 : 2);
    le32(file_, at + 12, 0);
    le32(file_, at + 16, 0);
    le32(file_, at + 20, key ? 0 : d);
    le32(file_, at + 24, key ? 0 : static_cast<uint32_t>(data.size() + 1));
    return at;
  }
  void next(uint32_t rec, uint32_t to) { le32(file_, rec + 12, to); }
  void first_subkey(uint32_t key, uint32_t to) { le32(file_, key + 16, to); }
  void first_value(uint32_t key, uint32_t to) { le32(file_, key + 20, to); }
  void root(uint32_t to) { le32(file_, 12, to); }
  std::string& bytes() { return file_; }

 private:
  std::string file_;
};

// One node of a version resource: header, UTF-16 key, padding, value,
// padding, children.
inline std::string u16text(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  out += std::string(2, '\0');
  return out;
}
inline void pad4(std::string& s) {
  while (s.size() % 4) s += '\0';
}
inline std::string version_node(const std::string& key, const std::string& value, uint16_t type, uint16_t value_length,
                                const std::vector<std::string>& children) {
  std::string n(6, '\0');
  n += u16text(key);
  pad4(n);
  n += value;
  pad4(n);
  for (const auto& c : children) {
    n += c;
    pad4(n);
  }
  le16(n, 0, static_cast<uint16_t>(n.size()));
  le16(n, 2, value_length);
  le16(n, 4, type);
  return n;
}
inline std::string version_string(const std::string& key, const std::string& value) {
  const std::string v = u16text(value);
  return version_node(key, v, 1, static_cast<uint16_t>(v.size() / 2), {});
}

// A PE32 (or PE32+) file with one .rsrc section holding `version` as its
// first RT_VERSION resource.
inline std::string pe_with_version(const std::string& version, bool pe64) {
  std::string f(0x200, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  le32(f, 0x3C, 0x40);
  f.replace(0x40, 4, std::string("PE\0\0", 4));
  const size_t coff = 0x44;
  le16(f, coff, pe64 ? 0x8664 : 0x14c);
  le16(f, coff + 2, 1);
  const uint16_t opt_size = pe64 ? 240 : 224;
  le16(f, coff + 16, opt_size);
  const size_t opt = coff + 20;
  le16(f, opt, pe64 ? 0x20b : 0x10b);
  const size_t count_at = opt + (pe64 ? 108 : 92);
  le32(f, count_at, 16);
  const uint32_t rva = 0x1000;
  // Resource tree: type 16 -> name 1 -> language 0x409 -> data entry.
  std::string r(0x58, '\0');
  le16(r, 14, 1);
  le32(r, 16, 16);
  le32(r, 20, 0x80000000u | 0x18);
  le16(r, 0x18 + 14, 1);
  le32(r, 0x18 + 16, 1);
  le32(r, 0x18 + 20, 0x80000000u | 0x30);
  le16(r, 0x30 + 14, 1);
  le32(r, 0x30 + 16, 0x409);
  le32(r, 0x30 + 20, 0x48);
  le32(r, 0x48, rva + 0x58);
  le32(r, 0x4C, static_cast<uint32_t>(version.size()));
  r += version;
  le32(f, count_at + 4 + 16, rva);
  le32(f, count_at + 4 + 20, static_cast<uint32_t>(r.size()));
  const size_t sec = opt + opt_size;
  f.replace(sec, 5, ".rsrc");
  le32(f, sec + 8, static_cast<uint32_t>(r.size()));
  le32(f, sec + 12, rva);
  le32(f, sec + 16, static_cast<uint32_t>(r.size()));
  le32(f, sec + 20, 0x200);
  f += r;
  return f;
}

inline std::string fixed_file_info(uint32_t fms, uint32_t fls, uint32_t pms, uint32_t pls, uint32_t os, uint32_t type) {
  std::string v(52, '\0');
  le32(v, 0, 0xFEEF04BDu);
  le32(v, 4, 0x10000);
  le32(v, 8, fms);
  le32(v, 12, fls);
  le32(v, 16, pms);
  le32(v, 20, pls);
  le32(v, 32, os);
  le32(v, 36, type);
  return v;
}

}  // namespace vp::testing
