// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LZHUF streams (LZSS over a 4096-byte window with adaptive Huffman coding,
// the 1988 method): the uncompressed size as a 32-bit little-endian number,
// then the coded bits, most significant first, the last byte padded with
// zeros. The language file is one such stream.
//
// The decoder takes its input from outside the program, so it trusts none of
// it: the size in the header is checked against what the coded bytes can
// possibly yield and against the caller's limit before anything is
// allocated, and a stream that runs out of bits before the announced size is
// refused instead of being padded with zeros.
#include <cstddef>
#include <string>
#include <string_view>

namespace vp {

enum class LzhufError {
  none,
  no_header,        // fewer than the four bytes of the size
  over_limit,       // the announced size exceeds the caller's limit
  size_impossible,  // the announced size cannot come out of this many coded bytes
  truncated,        // the coded bits end before the announced size is reached
};

// Most bytes a stream of `stream_size` bytes (header included) can decode
// to: every code is at least one bit, a match of at most 60 bytes takes at
// least ten (one for its length, nine for its position).
std::size_t lzhuf_max_output(std::size_t stream_size);

// Decodes a whole stream into `out` (replaced). On an error `out` is empty.
// Bytes after the last code are ignored, as the 1988 decoder does.
LzhufError lzhuf_decompress(std::string_view stream, std::size_t limit, std::string& out);

// Codes `data` as the 1988 coder does (same matches, same codes, so
// compress(decompress(x)) == x for its streams). Only where a symbol's code
// grows past the 16 bits that coder kept it in (weights skewed far beyond
// anything text gives) does ours write the whole code where it lost bits.
// Throws std::length_error for data whose size does not fit the 32-bit
// header.
std::string lzhuf_compress(std::string_view data);

}  // namespace vp
