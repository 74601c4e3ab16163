// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/language_file.h"
#include "common/lzhuf.h"

namespace vp {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

std::string random_bytes(std::size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(0, alphabet - 1);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(d(gen));
  return s;
}

// Words drawn from a small vocabulary: the matches reach back across the
// whole window and past its wrap, as in a language file.
std::string text_like(std::size_t n, uint32_t seed) {
  static const char* const words[] = {"Erase",  "file",    "folder", "the ", "free space", "\r\n",
                                      "*",      "SILENT.", "[",      "]]",   "Cannot open ", "0123456789"};
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::size_t> d(0, std::size(words) - 1);
  std::string s;
  while (s.size() < n) s += words[d(gen)];
  s.resize(n);
  return s;
}

// Streams worked out by hand from the method, not from this code. At the
// start every one of the 314 symbols has weight 1; leaf s sits at node s and
// node k's parent is 314 + k/2, the second child of its parent when k is
// odd. Reading those parities from the root down gives a symbol's code:
//   "a" (97): nodes 97 362 495 561 594 611 619 623 625 -> 1111 0110 1, so
//     F6 80 after the size 1.
//   "    ": the window starts as blanks, so the four blanks are one match of
//     length 4 (symbol 257: nodes 257 442 535 581 604 616 622 625 -> 1000
//     1101) at distance 0 (position code 000, then six zero bits): 8D 00 00.
TEST(Lzhuf, HandWorkedStreamsBothWays) {
  struct Case {
    const char* what;
    std::string data;
    std::string stream;
  } cases[] = {
      {"empty", "", bytes({0, 0, 0, 0})},
      {"one literal", "a", bytes({1, 0, 0, 0, 0xF6, 0x80})},
      {"one match into the blank window", "    ", bytes({4, 0, 0, 0, 0x8D, 0x00, 0x00})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lzhuf_compress(c.data), c.stream) << c.what;
    std::string out = "left over";
    EXPECT_EQ(lzhuf_decompress(c.stream, 1000, out), LzhufError::none) << c.what;
    EXPECT_EQ(out, c.data) << c.what;
  }
}

TEST(Lzhuf, RoundTripsBothWays) {
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte.push_back(static_cast<char>(i));
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"every byte value", every_byte},
      {"blanks then text", std::string(100, ' ') + "text after blanks"},
      {"zeros (never in the coder's window at start)", std::string(5000, '\0')},
      {"a run far longer than a match", std::string(200000, 'x')},
      {"text past the window's wrap", text_like(50000, 1)},
      // Enough symbols that the tree is halved and rebuilt many times.
      {"incompressible", random_bytes(150000, 2)},
      {"few symbols, skewed weights", random_bytes(300000, 3, 3)},
      {"short repeats", text_like(61, 4) + text_like(61, 4) + text_like(3, 4)},
  };
  for (const Case& c : cases) {
    const std::string stream = lzhuf_compress(c.data);
    std::string out;
    ASSERT_EQ(lzhuf_decompress(stream, c.data.size(), out), LzhufError::none) << c.what;
    EXPECT_EQ(out, c.data) << c.what;
    // The coder is deterministic: decoding and coding again gives the very
    // same stream.
    EXPECT_EQ(lzhuf_compress(out), stream) << c.what;
    // A valid stream never announces more than its bits can hold.
    EXPECT_LE(c.data.size(), lzhuf_max_output(stream.size())) << c.what;
  }
}

TEST(Lzhuf, RunCompressesToAboutTenBitsPerMatch) {
  // 60-byte matches of a short code each: the bound the decoder checks the
  // size header against is not far from what the coder reaches.
  const std::string data(600000, 'x');
  const std::string stream = lzhuf_compress(data);
  EXPECT_LT(stream.size(), data.size() / 40);
}

TEST(Lzhuf, EveryCutOfAStreamIsRefused) {
  const std::string data = text_like(3000, 5);
  const std::string stream = lzhuf_compress(data);
  for (std::size_t n = 0; n < stream.size(); ++n) {
    std::string out = "x";
    const LzhufError e = lzhuf_decompress(stream.substr(0, n), 1 << 20, out);
    EXPECT_NE(e, LzhufError::none) << "cut at " << n;
    EXPECT_TRUE(out.empty()) << "cut at " << n;
    if (n < 4) {
      EXPECT_EQ(e, LzhufError::no_header);
    }
  }
}

TEST(Lzhuf, SizeHeadersThatLie) {
  const std::string data = text_like(4000, 6);
  const std::string stream = lzhuf_compress(data);
  auto with_size = [&](uint32_t size) {
    std::string s = stream;
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return s;
  };
  struct Case {
    const char* what;
    std::string stream;
    std::size_t limit;
    LzhufError expected;
  } cases[] = {
      {"4 GiB announced", with_size(0xFFFFFFFF), kLanguageMaxContent, LzhufError::over_limit},
      {"over the caller's limit", stream, data.size() - 1, LzhufError::over_limit},
      {"more than the bits can hold", with_size(static_cast<uint32_t>(lzhuf_max_output(stream.size()) + 1)),
       kLanguageMaxContent, LzhufError::size_impossible},
      {"more than was coded", with_size(static_cast<uint32_t>(data.size() + 1000)), kLanguageMaxContent,
       LzhufError::truncated},
      {"header only, size 1", bytes({1, 0, 0, 0}), 100, LzhufError::size_impossible},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    EXPECT_EQ(lzhuf_decompress(c.stream, c.limit, out), c.expected) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // Fewer bytes announced than coded: the announced size is what counts.
  std::string out;
  ASSERT_EQ(lzhuf_decompress(with_size(100), 1000, out), LzhufError::none);
  EXPECT_EQ(out, data.substr(0, 100));
}

TEST(Lzhuf, GarbageAfterAHeaderEndsWithoutCrash) {
  // Any bits decode to some symbols; what matters is that decoding stops
  // at the end of the input or at the announced size, within the limit.
  for (uint32_t seed = 0; seed < 200; ++seed) {
    std::string s = bytes({0x10, 0x27, 0, 0}) + random_bytes(64 + seed, seed);  // announces 10000
    std::string out;
    const LzhufError e = lzhuf_decompress(s, 1 << 20, out);
    EXPECT_TRUE(e == LzhufError::none || e == LzhufError::truncated || e == LzhufError::size_impossible) << seed;
    if (e == LzhufError::none) {
      EXPECT_EQ(out.size(), 10000u) << seed;
    } else {
      EXPECT_TRUE(out.empty()) << seed;
    }
  }
}

// The shipped language file, as the build wrote it: decoding and coding it
// again gives the file byte for byte.
TEST(Lzhuf, ShippedLanguageFileRoundTripsByteForByte) {
  const std::filesystem::path path = std::filesystem::path(VP_SHARE_DIR) / "language.lng";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing: the build makes it (target vp_language)";
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string content;
  ASSERT_EQ(lzhuf_decompress(file, kLanguageMaxContent, content), LzhufError::none);
  EXPECT_GT(content.size(), file.size()) << "the text compresses";
  EXPECT_EQ(lzhuf_compress(content), file);
}

}  // namespace
}  // namespace vp
