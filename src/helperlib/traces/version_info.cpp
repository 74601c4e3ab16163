// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/version_info.h"

#include <cstdint>
#include <cstdio>

namespace vp::helper {
namespace {

// Little-endian reads. u16 and u32 check no bounds themselves, so each caller proves the span with
// has() first. The form of has() (n <= size - at, once at <= size) cannot overflow on offsets read
// from the file.
struct Bytes {
  std::string_view f;
  bool has(uint64_t at, uint64_t n) const { return at <= f.size() && n <= f.size() - at; }
  uint16_t u16(uint64_t at) const {
    return static_cast<uint16_t>(static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8);
  }
  uint32_t u32(uint64_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
};

struct Section {
  uint32_t va, vsize, raw_size, raw_ptr;
};

constexpr uint32_t kVersionType = 16;

// Encodes one code point as one to four UTF-8 bytes: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98
// 80.
void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16LE text from `at` up to its zero unit or `end`; `next` is the
// offset after the zero unit.
std::string utf16_at(const Bytes& b, uint64_t at, uint64_t end, uint64_t* next) {
  std::string out;
  while (at + 2 <= end) {
    uint32_t u = b.u16(at);
    at += 2;
    if (u == 0) break;
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A high surrogate with no unit left after it falls to the next
    // branch.
    if (u >= 0xD800 && u < 0xDC00 && at + 2 <= end) {
      const uint32_t lo = b.u16(at);
      if (lo >= 0xDC00 && lo < 0xE000) {
        at += 2;
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      } else {
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    put_utf8(out, u);
  }
  if (next) *next = at;
  return out;
}

// Rounds up to a multiple of four, the padding the version tree uses: 13 gives 16.
uint64_t align4(uint64_t v) { return (v + 3) & ~uint64_t{3}; }

// One node of the version tree: its key, where its value starts, where its
// children start and where it ends.
struct Node {
  std::string key;
  uint64_t value = 0;
  uint16_t value_length = 0;
  uint16_t type = 0;
  uint64_t children = 0;
  uint64_t end = 0;
};

// Reads a node header: total length, value length and type, then the UTF-16 key. A length under 6,
// or one reaching past `limit`, is refused. So a node always covers its own header, and every loop
// that steps to align4(end) moves forward.
std::optional<Node> node_at(const Bytes& b, uint64_t at, uint64_t limit) {
  if (at + 6 > limit || !b.has(at, 6)) return std::nullopt;
  const uint16_t length = b.u16(at);
  if (length < 6 || at + length > limit) return std::nullopt;
  Node n;
  n.end = at + length;
  n.value_length = b.u16(at + 2);
  n.type = b.u16(at + 4);
  uint64_t after = 0;
  n.key = utf16_at(b, at + 6, n.end, &after);
  n.value = align4(after);
  // Text values count their length in 16-bit units, binary ones in bytes.
  const uint64_t value_bytes = n.type == 1 ? uint64_t{n.value_length} * 2 : n.value_length;
  n.children = align4(n.value + value_bytes);
  // A value length larger than the node would put the value or the children past its end; clamping
  // keeps later reads inside the node.
  if (n.value > n.end) n.value = n.end;
  if (n.children > n.end) n.children = n.end;
  return n;
}

// Maps an address to a file offset through the section that holds it: va 0x1000, raw_ptr 0x400 and
// rva 0x1234 give 0x634. An address inside the virtual size but past the raw data has no bytes in
// the file and yields nothing.
std::optional<uint64_t> rva_to_offset(const std::vector<Section>& secs, uint32_t rva) {
  for (const Section& s : secs) {
    const uint64_t span = s.vsize > s.raw_size ? s.vsize : s.raw_size;
    if (rva >= s.va && rva < uint64_t{s.va} + span) {
      const uint64_t delta = rva - s.va;
      if (delta >= s.raw_size) return std::nullopt;
      return uint64_t{s.raw_ptr} + delta;
    }
  }
  return std::nullopt;
}

// Finds the file offset and size of the version data. It goes from the MZ header to the PE header,
// then to the optional header's resource directory and the section table, then down the
// three-level resource tree.
std::optional<std::pair<uint64_t, uint64_t>> version_resource(const Bytes& b) {
  if (!b.has(0, 0x40) || b.f.substr(0, 2) != "MZ") return std::nullopt;
  const uint64_t pe = b.u32(0x3C);
  if (!b.has(pe, 24) || b.f.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
  const uint16_t nsec = b.u16(pe + 6);
  const uint16_t opt_size = b.u16(pe + 20);
  const uint64_t opt = pe + 24;
  if (!b.has(opt, opt_size) || opt_size < 2) return std::nullopt;
  const uint16_t magic = b.u16(opt);
  // Where the directory count sits depends on the kind of optional header: 0x20b is the 64-bit
  // form and 0x10b the 32-bit one.
  const uint64_t count_at = magic == 0x20b ? 108 : magic == 0x10b ? 92 : 0;
  if (count_at == 0 || opt_size < count_at + 4) return std::nullopt;
  const uint32_t dirs = b.u32(opt + count_at);
  // The resource directory is data directory 2, at eight bytes per entry. So at least three
  // entries must exist, and this one must lie inside the optional header.
  const uint64_t res_dir = opt + count_at + 4 + 2 * 8;
  if (dirs < 3 || res_dir + 8 > opt + opt_size) return std::nullopt;
  const uint32_t res_rva = b.u32(res_dir);
  std::vector<Section> secs;
  const uint64_t sec_at = opt + opt_size;
  for (uint16_t i = 0; i < nsec; ++i) {
    const uint64_t s = sec_at + uint64_t{i} * 40;
    if (!b.has(s, 40)) return std::nullopt;
    secs.push_back({b.u32(s + 12), b.u32(s + 8), b.u32(s + 16), b.u32(s + 20)});
  }
  const auto root = rva_to_offset(secs, res_rva);
  if (!root) return std::nullopt;
  // Three levels: type, name, language; the first entry of the last two.
  uint64_t dir = *root;
  for (int level = 0; level < 3; ++level) {
    if (!b.has(dir, 16)) return std::nullopt;
    // Named and numbered entries together; the 4096 cap bounds the loop against a forged count.
    const uint32_t entries = uint32_t{b.u16(dir + 12)} + b.u16(dir + 14);
    std::optional<uint32_t> target;
    for (uint32_t i = 0; i < entries && i < 4096; ++i) {
      const uint64_t e = dir + 16 + uint64_t{i} * 8;
      if (!b.has(e, 8)) return std::nullopt;
      const uint32_t id = b.u32(e);
      if (level == 0 && id != kVersionType) continue;
      target = b.u32(e + 4);
      break;
    }
    if (!target) return std::nullopt;
    // The top bit marks a subdirectory, and the other bits are an offset from the resource root.
    // Levels 0 and 1 must reach subdirectories, and level 2 must reach a data entry holding an
    // address and a size.
    const bool subdir = (*target & 0x80000000u) != 0;
    const uint64_t next = *root + (*target & 0x7FFFFFFFu);
    if (level < 2) {
      if (!subdir) return std::nullopt;
      dir = next;
    } else {
      if (subdir || !b.has(next, 8)) return std::nullopt;
      const auto data = rva_to_offset(secs, b.u32(next));
      const uint32_t size = b.u32(next + 4);
      if (!data || !b.has(*data, size)) return std::nullopt;
      return std::make_pair(*data, uint64_t{size});
    }
  }
  return std::nullopt;
}

std::string dotted(uint32_t ms, uint32_t ls) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  return buf;
}

std::string os_text(uint32_t os) {
  switch (os) {
    case 1: return "Windows 3.xx";
    case 2: return "16-bit OS/2 Presentation Manager";
    case 3: return "32-bit OS/2 Presentation Manager";
    case 4: return "32-bit Windows";
    case 0x10000: return "MS-DOS";
    case 0x10001: return "Windows 3.xx with MS-DOS";
    case 0x10004: return "32-bit Windows with MS-DOS";
    case 0x20000: return "16-bit OS/2";
    case 0x20002: return "16-bit OS/2 with Presentation Manager";
    case 0x30000: return "32-bit OS/2";
    case 0x30003: return "32-bit OS/2 with Presentation Manager";
    case 0x40000: return "Windows NT";
    case 0x40004: return "Windows NT with 32 bit Windows";
    default: return "Unknown";
  }
}

std::string type_text(uint32_t t) {
  switch (t) {
    case 1: return "Application";
    case 2: return "Dynamic-Link Library";
    case 3: return "Device Driver";
    case 4: return "Font";
    case 5: return "Virtual Device Driver";
    case 7: return "Static-Link Library";
    default: return "Unknown";
  }
}

// Cuts spaces and control bytes at both ends. Multibyte UTF-8 sequences use bytes of 0x80 and up,
// so they are never cut.
std::string trim_controls(std::string s) {
  size_t a = 0, e = s.size();
  while (a < e && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (e > a && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(a, e - a);
}

}  // namespace

std::optional<VersionInfo> read_version_info(std::string_view file) {
  const Bytes b{file};
  const auto res = version_resource(b);
  if (!res) return std::nullopt;
  const uint64_t limit = res->first + res->second;
  const auto root = node_at(b, res->first, limit);
  if (!root) return std::nullopt;
  VersionInfo v;
  if (root->value_length >= 52 && root->value + 52 <= root->end && b.u32(root->value) == 0xFEEF04BDu) {
    const uint64_t f = root->value;
    v.file_ms = b.u32(f + 8);
    v.file_ls = b.u32(f + 12);
    v.product_ms = b.u32(f + 16);
    v.product_ls = b.u32(f + 20);
    v.os = b.u32(f + 32);
    v.file_type = b.u32(f + 36);
  }
  // Steps through the root's children up to the first StringFileInfo only. A child that fails to
  // parse ends the walk, and the fixed part is kept.
  for (uint64_t at = root->children; at < root->end;) {
    const auto child = node_at(b, at, root->end);
    if (!child) break;
    if (child->key == "StringFileInfo") {
      // The first string table is the first language.
      const auto table = node_at(b, child->children, child->end);
      if (table) {
        v.has_strings = true;
        for (uint64_t s = table->children; s < table->end;) {
          const auto str = node_at(b, s, table->end);
          if (!str) break;
          // A string with no value gets the empty text; otherwise the text runs to its zero unit
          // or the node's end.
          std::string value = str->value_length ? utf16_at(b, str->value, str->end, nullptr) : std::string();
          v.strings.emplace_back(str->key, trim_controls(std::move(value)));
          s = align4(str->end);
        }
      }
      break;
    }
    at = align4(child->end);
  }
  return v;
}

// Writes the fixed items first. Then, only when a string table was found, it writes one item per
// name in kNames, in that order, empty when the file lacks it: "CompanyName " followed by a zero
// byte.
std::string version_info_list(const VersionInfo& v) {
  std::string out;
  auto item = [&out](const std::string& name, const std::string& value) { out += name + " " + value + '\0'; };
  item("InternalFileVersion", dotted(v.file_ms, v.file_ls));
  item("InternalProductVersion", dotted(v.product_ms, v.product_ls));
  item("OperatingSystem", os_text(v.os));
  item("FileType", type_text(v.file_type));
  if (v.has_strings) {
    static const char* const kNames[] = {"FileVersion",      "ProductVersion", "FileType",        "Comments",
                                         "CompanyName",      "FileDescription", "InternalName",   "LegalCopyright",
                                         "LegalTradeMarks",  "OriginalFileName", "PrivateBuild",  "ProductName",
                                         "SpecialBuild"};
    for (const char* name : kNames) {
      std::string value;
      for (const auto& [k, val] : v.strings) {
        // Resource string names are matched as Windows matches them.
        if (k.size() == std::string_view(name).size()) {
          bool same = true;
          for (size_t i = 0; i < k.size() && same; ++i)
            same = (k[i] | 0x20) == (name[i] | 0x20);
          if (same) {
            value = val;
            break;
          }
        }
      }
      item(name, value);
    }
  }
  return out;
}

}  // namespace vp::helper
