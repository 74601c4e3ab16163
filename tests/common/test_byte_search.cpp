// SPDX-License-Identifier: GPL-3.0-or-later
// The search core of purgo-search and the forensic tests: every match found
// once, wherever the stream is cut into blocks, with many needles at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/byte_search.h"

namespace vp {
namespace {

// Every match, by a plain compare at every offset.
std::vector<ByteMatch> naive(const std::string& data, const std::vector<std::string>& needles) {
  std::vector<ByteMatch> out;
  for (std::size_t at = 0; at < data.size(); ++at)
    for (std::size_t i = 0; i < needles.size(); ++i)
      if (!needles[i].empty() && data.compare(at, needles[i].size(), needles[i]) == 0 &&
          at + needles[i].size() <= data.size())
        out.push_back({at, i});
  return out;
}

bool before(const ByteMatch& a, const ByteMatch& b) {
  return a.offset != b.offset ? a.offset < b.offset : a.needle < b.needle;
}

// Feeds `data` in pieces of the given sizes (repeated), collecting matches.
std::vector<ByteMatch> fed_in_pieces(const std::string& data, const std::vector<std::string>& needles,
                                     const std::vector<std::size_t>& pieces) {
  ByteSearch search(needles);
  std::vector<ByteMatch> out;
  std::size_t at = 0;
  for (std::size_t k = 0; at < data.size(); ++k) {
    const std::size_t n = std::min(pieces[k % pieces.size()], data.size() - at);
    search.feed(data.data() + at, n, [&out](const ByteMatch& m) { out.push_back(m); });
    at += n;
  }
  EXPECT_EQ(search.position(), data.size());
  std::sort(out.begin(), out.end(), before);
  return out;
}

std::string random_bytes(std::mt19937& rng, std::size_t n, int alphabet) {
  std::string s(n, '\0');
  std::uniform_int_distribution<int> byte(0, alphabet - 1);
  for (char& c : s) c = static_cast<char>('a' + byte(rng));
  return s;
}

TEST(ByteSearch, SmallCasesFindEveryMatchOnceAtItsOffset) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> needles;
    std::vector<ByteMatch> want;
  };
  const std::vector<Case> cases = {
      {"at the start and end", "MARKxxxxMARK", {"MARK"}, {{0, 0}, {8, 0}}},
      {"overlapping copies", "aaaaa", {"aaa"}, {{0, 0}, {1, 0}, {2, 0}}},
      {"two needles, one inside the other", "xxABCDxx", {"ABCD", "BC"}, {{2, 0}, {3, 1}}},
      {"absent", "nothing here", {"MARK"}, {}},
      {"needle longer than the data", "MAR", {"MARK"}, {}},
      {"empty needle keeps its index but never matches", "MARK", {"", "MARK"}, {{0, 1}}},
      {"bytes with zeros", std::string("a\0b\0a\0b", 7), {std::string("\0b", 2)}, {{1, 0}, {5, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_all(c.data, c.needles), c.want) << c.what;
    // The same, one byte per feed: every match crosses a seam.
    EXPECT_EQ(fed_in_pieces(c.data, c.needles, {1}), c.want) << c.what << ", one byte at a time";
  }
}

// Random streams cut at random places against the plain compare: few short
// needles (searched one by one) and many long ones (the anchor table, as for
// the blocks of a file), both planted across cuts.
TEST(ByteSearch, AnyCuttingGivesTheMatchesOfTheWholeStream) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 40; ++round) {
    const bool many_long = round % 2 == 1;
    std::vector<std::string> needles;
    const int count = many_long ? 12 : 3;
    for (int i = 0; i < count; ++i)
      needles.push_back(random_bytes(rng, many_long ? 32 + rng() % 80 : 1 + rng() % 12, 4));
    if (many_long) needles.push_back(needles[0].substr(0, 32) + "different tail");  // same anchor
    std::string data = random_bytes(rng, 3000 + rng() % 3000, 4);
    for (int p = 0; p < 10; ++p) {
      const std::string& n = needles[rng() % needles.size()];
      const std::size_t at = rng() % (data.size() - n.size());
      data.replace(at, n.size(), n);
    }
    const std::vector<ByteMatch> want = naive(data, needles);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(find_all(data, needles), want) << "round " << round;
    std::vector<std::size_t> pieces;
    for (int k = 0; k < 7; ++k) pieces.push_back(1 + rng() % 200);
    EXPECT_EQ(fed_in_pieces(data, needles, pieces), want) << "round " << round;
    EXPECT_EQ(fed_in_pieces(data, needles, {1}), want) << "round " << round;
  }
}

}  // namespace
}  // namespace vp
