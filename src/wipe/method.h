// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Erase methods: a named, ordered list of overwrite passes read from a
// ".met" file. The model is read-only after loading except for the run state
// (`refill`, `current`) of the one wipe using the method.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vp {

// One overwrite pass.
struct steptype {
  bool random = false;      // fresh random bytes per block (RAND=)
  bool randomchar = false;  // pattern drawn at load time (RNDCH=)
  bool complement = false;  // pattern is the complement of the previous entry (INV)
  uint8_t low = 0;
  uint8_t high = 0;
  uint8_t patternlength = 0;
  std::array<uint8_t, 512> pattern{};  // bytes at positions 1 .. patternlength
  bool changedir = false;
  bool check = false;
  // RNDCH= bounds, one pair per drawn pattern byte, kept so that a method
  // written back gives the same ranges (the drawn bytes are drawn anew).
  std::vector<std::pair<uint8_t, uint8_t>> char_bounds;
};

// Why a method file was refused. `key` is the string-table key of the
// message ("METHOD_FORMATERROR", ...), `path` the full path of the file and
// `detail` the text the message quotes after the key's text (the rest of a
// SHUFFLE line, or the whole line that began with no keyword).
struct MethodError {
  std::string key;
  std::string path;
  std::string detail;
  bool no_keyword = false;  // the line began with no keyword at all

  // The complete message in the form the user is shown, texts taken from
  // the string table.
  std::string message() const;
};

class method {
 public:
  // The built-in default method: no file, no name, one pass of zeros.
  static method make_default();

  int32_t index = 0;
  std::string filename;
  double number = 0;
  int32_t shufflefirst = 0;
  int32_t shufflelast = 0;
  bool shuffle = false;
  std::vector<std::string> description;
  // Pass entries 1 .. count; entry 0 is empty. A CHECK entry shares the
  // object of the entry before it.
  std::vector<std::shared_ptr<steptype>> passes{nullptr};
  bool isdefault = false;
  bool refill = true;
  std::string name;
  int32_t count = 0;
  int32_t current = 1;

  // Pass entry i (1 .. count), or nullptr outside that range.
  const steptype* pass(int32_t i) const {
    return (i >= 1 && i <= count) ? passes[static_cast<std::size_t>(i)].get() : nullptr;
  }
  // True when entry i is the verification entry a CHECK line added.
  bool is_check_entry(int32_t i) const {
    return i >= 2 && i <= count && passes[static_cast<std::size_t>(i)] == passes[static_cast<std::size_t>(i - 1)];
  }
  // Number of passes actually written per run (verification entries are
  // read-backs, not writes).
  int32_t written_pass_count() const;

  // ---- run-time operations (pass_data.cpp) ----

  // refill := true, current := 1, and ISAAC is reseeded from the standard
  // generator. `use_isaac` is the job option ISACC.
  void begin_run(bool use_isaac = true);
  void force_refill() { refill = true; }
  // current := current + 1, refill := true; true while a pass is left.
  bool next_pass();
  bool is_current_pass_verified() const;
  // Fills `n` bytes with the current pass's data (unchanged when the buffer
  // already holds this pass's fixed pattern).
  void fill_buffer(uint8_t* buffer, std::size_t n);
  // Compares `n` bytes read back with the expected bytes. Random passes
  // cannot be reproduced: there only the read itself is tested.
  bool compare(const uint8_t* expected, const uint8_t* read_back, std::size_t n) const;
  bool uses_isaac() const { return use_isaac_; }

 private:
  bool use_isaac_ = true;
};

// Reads one method file. On success `out` holds the method (its `filename`
// is left to the caller); on failure the error tells which message to show.
std::optional<MethodError> read_method_file(const std::filesystem::path& path, method& out);

// Parses method text (whole lines; one CR before LF dropped). `path` is
// only used in error messages.
std::optional<MethodError> parse_method_text(std::string_view text, const std::string& path, method& out);

}  // namespace vp
