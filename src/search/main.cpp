// SPDX-License-Identifier: GPL-3.0-or-later
// purgo-search: searches a device, a partition or an image file for given
// texts (-s) or the bytes of given files (-f; for a file longer than a block
// every aligned block of it, so that a part that survived is found too), and
// prints every offset found. Exit code 0: nothing found, 1: found, 2: error
// (the search did not cover everything).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/byte_search.h"
#include "common/language_load.h"
#include "common/product_version.h"
#include "common/search_texts.h"
#include "common/string_table.h"
#include "platform/fs_handle.h"
#include "platform/raw_read.h"
#include "platform/small_file.h"

namespace {

using vp::search_text;

constexpr int kNothingFound = 0;
constexpr int kFound = 1;
constexpr int kError = 2;
// Piece length for the -f files; -b replaces it with any decimal value from 16 to 1048576 (1 <<
// 20).
constexpr std::size_t kDefaultPiece = 4096;
// A last piece shorter than this would match by chance.
constexpr std::size_t kShortestTail = 64;

// One searched byte string and the label printed after each of its matches; its place in the
// needles vector is the needle index a match reports.
struct Needle {
  std::string bytes;
  std::string label;
};

// Messages go to stderr, so stdout carries only the match lines, the closing count and the help or
// version text.
void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// True when every byte equals the first, as in a block of zeros; add_file skips such pieces and
// counts them.
bool one_byte_value(const std::string& s) {
  return s.find_first_not_of(s[0]) == std::string::npos;
}

std::string hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// The needles of file `path`: its content, or its aligned pieces.
bool add_file(const std::string& path, std::size_t piece, std::vector<Needle>& out, std::size_t& skipped) {
  // The file is read whole, up to 1 << 34 bytes, before it is cut; an unreadable or empty file
  // makes the whole run end with the error code.
  std::string content;
  int err = vp::read_small_file(path, std::size_t{1} << 34, content);
  if (err != 0) {
    say(search_text("SEARCH_CANNOTREADNEEDLE") + path + "  -  " + vp::fs::error_message(err));
    return false;
  }
  if (content.empty()) {
    say(search_text("SEARCH_EMPTYNEEDLE") + path);
    return false;
  }
  // A file no longer than one piece is a single needle: with the default 4096 a 3000-byte file is
  // searched as a whole.
  if (content.size() <= piece) {
    out.push_back({content, search_text("SEARCH_WHOLEFILE") + path});
    return true;
  }
  std::map<std::string, bool> seen;
  // Pieces start at multiples of piece: a 10000-byte file gives pieces at 0, 4096 and 8192, the
  // last 1808 bytes long, while an 8230-byte file drops its 38-byte tail.
  for (std::size_t at = 0; at < content.size(); at += piece) {
    std::string bytes = content.substr(at, piece);
    if (bytes.size() < kShortestTail) break;
    if (one_byte_value(bytes)) {
      ++skipped;
      continue;
    }
    // A piece equal to an earlier one is added once, labelled with the offset where it first
    // appeared, so a repeated block does not print one match per copy.
    if (!seen.emplace(bytes, true).second) continue;
    out.push_back({std::move(bytes), search_text("SEARCH_BLOCKOF") + path + search_text("SEARCH_BLOCKAT") +
                                         std::to_string(at)});
  }
  return true;
}

int run(int argc, char** argv) {
  std::vector<Needle> needles;
  std::vector<std::string> files;
  std::vector<std::string> targets;
  std::size_t piece = kDefaultPiece;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // After "--" every argument, even one starting with "-", is a target; a lone "-" is a target
    // in any case.
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      std::printf("%s\n", search_text("SEARCH_USAGE").c_str());
      return kNothingFound;
    } else if (options && a == "--version") {
      std::printf("%s\n", vp::version_line("purgo-search").c_str());
      return kNothingFound;
    } else if (options && (a == "-s" || a == "-f" || a == "-b")) {
      if (i + 1 >= argc) {
        say(search_text("SEARCH_BADARG") + a);
        say(search_text("SEARCH_USAGE"));
        return kError;
      }
      const std::string v = argv[++i];
      if (a == "-s") {
        if (v.empty()) {
          say(search_text("SEARCH_EMPTYNEEDLE") + "\"\"");
          return kError;
        }
        needles.push_back({v, search_text("SEARCH_TEXTNEEDLE") + "\"" + v + "\""});
      } else if (a == "-f") {
        files.push_back(v);
      } else {
        char* end = nullptr;
        // Decimal only, and the whole text must parse: "4k" is refused by the end check, an empty
        // value by v.empty().
        const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < 16 || n > (1u << 20)) {
          say(search_text("SEARCH_BADBLOCK") + v);
          return kError;
        }
        piece = static_cast<std::size_t>(n);
      }
    } else if (options && a.size() > 1 && a[0] == '-') {
      say(search_text("SEARCH_BADARG") + a);
      say(search_text("SEARCH_USAGE"));
      return kError;
    } else {
      targets.push_back(a);
    }
  }
  std::size_t skipped = 0;
  // Files are read only after all arguments, so a -b anywhere on the line applies to every -f
  // file, and file needles follow all -s texts whatever the argument order.
  for (const std::string& f : files)
    if (!add_file(f, piece, needles, skipped)) return kError;
  if (needles.empty()) {
    say(search_text("SEARCH_NONEEDLE"));
    say(search_text("SEARCH_USAGE"));
    return kError;
  }
  if (targets.size() != 1) {
    say(search_text("SEARCH_NOTARGET"));
    say(search_text("SEARCH_USAGE"));
    return kError;
  }
  if (skipped > 0) say(search_text("SEARCH_SKIPPEDBLOCKS") + std::to_string(skipped));

  const std::string& target = targets[0];
  vp::fs::RawReader reader;
  if (int err = reader.open(target)) {
    say(search_text("SEARCH_CANNOTOPEN") + target + "  -  " + vp::fs::error_message(err));
    return kError;
  }
  if (!reader.direct()) say(search_text("SEARCH_CACHED") + target);

  std::vector<std::string> bytes;
  // Copied in needle order, so a match's needle index picks the right label from needles.
  for (const Needle& n : needles) bytes.push_back(n.bytes);
  vp::ByteSearch search(std::move(bytes));
  uint64_t found = 0;
  std::vector<vp::ByteMatch> block_matches;
  const std::string found_at = search_text("SEARCH_FOUNDAT");
  auto on_block = [&](uint64_t, const char* data, std::size_t length) {
    block_matches.clear();
    search.feed(data, length, [&](const vp::ByteMatch& m) { block_matches.push_back(m); });
    // A block's matches are printed by offset and, at one offset, by needle index, whatever order
    // the search reports them in.
    std::sort(block_matches.begin(), block_matches.end(), [](const vp::ByteMatch& a, const vp::ByteMatch& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.needle < b.needle;
    });
    for (const vp::ByteMatch& m : block_matches)
      std::printf("%s%llu (%s): %s\n", found_at.c_str(), static_cast<unsigned long long>(m.offset),
                  hex(m.offset).c_str(), needles[m.needle].label.c_str());
    found += block_matches.size();
    return true;
  };
  uint64_t failed_at = 0;
  const int err = reader.scan(on_block, vp::fs::RawReader::kDefaultBlock, &failed_at);
  // Flushed before any error text, so the match lines already found come out ahead of it when both
  // streams go to one place.
  std::fflush(stdout);
  if (err != 0) {
    say(search_text("SEARCH_READERROR") + std::to_string(failed_at) + " (" + hex(failed_at) + "): " + target +
        "  -  " + vp::fs::error_message(err));
    return kError;
  }
  if (found == 0) {
    std::printf("%s%llu\n", search_text("SEARCH_NOTHING").c_str(), static_cast<unsigned long long>(search.position()));
    return kNothingFound;
  }
  std::printf("%s%llu\n", search_text("SEARCH_MATCHES").c_str(), static_cast<unsigned long long>(found));
  return kFound;
}

}  // namespace

int main(int argc, char** argv) {
  const vp::LanguageLoad load =
      vp::load_language_file(vp::language_file_path(vp::system_folders()), vp::string_table(), vp::LanguageRetry{1, {}});
  // A missing language file passes silently; any other failure is reported and the run goes on.
  if (!load.loaded() && load.outcome != vp::LanguageLoad::Outcome::missing) say(load.notice());
  // An exception from the run, such as a failed allocation, prints its text to stderr and ends
  // with the error code.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    say(e.what());
    return kError;
  }
}
