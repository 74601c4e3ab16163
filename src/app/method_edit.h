// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's editable view of erase methods: the files of the user's methods
// folder each on its own (a bad one is listed with its error, never read
// into a job and never written over), and one method as the editor changes
// it, turned into file text by the engine's one writer and read back by the
// engine's one reader before anything is written, so that the editor never
// leaves a file that silent, purgo or blankora refuse.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wipe/method.h"
#include "wipe/method_writer.h"

namespace vp::purgo {

inline constexpr int kMaxPasses = 200;
inline constexpr int kMaxPatternBytes = 255;

enum class PassKind : uint8_t { pattern = 1, random_bytes = 2, random_char = 3, complement = 4 };

struct EditPass {
  PassKind kind = PassKind::pattern;
  bool check = false;
  std::vector<uint8_t> bytes{0};  // the pattern (kind pattern)
  uint8_t low = 0;                // random bytes and random character
  uint8_t high = 255;
};

struct EditMethod {
  std::string name;
  std::string file_name;  // without the folder
  std::vector<std::string> description;
  double number = 0;
  MethodHeader header;
  std::vector<EditPass> passes;
  bool shuffle = false;
  int shuffle_first = 1;
  int shuffle_last = 2;
};

// One file of the methods folder.
struct MethodFile {
  std::string file_name;
  std::string path;
  std::optional<method> loaded;   // empty when the file was refused
  MethodHeader header;
  std::string error;              // why it was refused (the reader's message)
};

// The shipped methods: never edited, deleted or written over.
bool is_builtin_method(std::string_view file_name);

// Every "*.met" file directly in `folder`, each read on its own, sorted by
// method number (refused files last, by name). A folder another account
// could write gives one refused entry naming it.
std::vector<MethodFile> scan_method_files(const std::string& folder);

// One above the largest method number (1 when there is none above 0).
double next_free_number(const std::vector<MethodFile>& files);

// A new method: one pass of the byte 0, "Unknown" everywhere.
EditMethod new_edit_method(std::string name, std::string no_description);
EditMethod edit_method_from(const MethodFile& file);

// True when pass `i` (0-based) may be the complement of the pass before it.
bool complement_allowed(const EditMethod& m, std::size_t i);

// The file text of `m`, or the reason it cannot be written (a limit, or
// what the engine's reader says of the text).
std::optional<std::string> method_text(const EditMethod& m, std::string_view no_description, std::string& out);

// "quick" -> "quick.met"; a name ending in ".met" in any case stays.
std::string method_file_name(std::string_view typed);

// Writes `m` as `file_name` in `folder`. `replace`: over the method's own
// file (which must be a readable, not built-in method); otherwise a new
// file, which must not exist yet. Returns the reason it was not written.
std::optional<std::string> save_edit_method(const std::string& folder, const std::string& file_name, EditMethod& m,
                                            bool replace, const std::vector<MethodFile>& files,
                                            std::string_view no_description);

}  // namespace vp::purgo
