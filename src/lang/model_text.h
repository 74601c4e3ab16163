// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compact storage for the text fields of the program model. A script of ten
// megabytes has hundreds of thousands of line records, most of them without
// operands or parameters, so an empty field must cost little and a filled one
// must not cost a heap block of its own.
//
// ModelText (one pointer) refers either to a copy in the TextArena of the
// program that read it, or to a heap copy of its own (a text assigned from
// anywhere else). Copying
// a ModelText always makes a heap copy, so a copied line or program never
// refers to another program's arena; moving keeps the view, so a program
// moves its lines along with its arena.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

class ModelText {
 public:
  ModelText() = default;
  // Explicit from strings, so that `cond ? text : some_string` stays a
  // std::string; implicit from literals, as in dll_param{kind, "x"}.
  explicit ModelText(std::string_view s) { assign_owned(s); }
  explicit ModelText(const std::string& s) { assign_owned(s); }
  ModelText(const char* s) { assign_owned(std::string_view(s)); }  // NOLINT
  ModelText(const ModelText& o) { assign_owned(o.view()); }
  ModelText(ModelText&& o) noexcept : rep_(o.rep_) { o.rep_ = 0; }
  ~ModelText() { release(); }

  ModelText& operator=(const ModelText& o) {
    if (this != &o) {
      ModelText copy(o);
      swap(copy);
    }
    return *this;
  }
  ModelText& operator=(ModelText&& o) noexcept {
    if (this != &o) {
      release();
      rep_ = o.rep_;
      o.rep_ = 0;
    }
    return *this;
  }
  ModelText& operator=(std::string_view s) {
    ModelText copy(s);
    swap(copy);
    return *this;
  }
  ModelText& operator=(const std::string& s) { return *this = std::string_view(s); }
  ModelText& operator=(const char* s) { return *this = std::string_view(s); }

  std::string_view view() const {
    if (rep_ == 0) return {};
    const char* h = header();
    uint32_t n = 0;
    std::memcpy(&n, h, sizeof n);
    return {h + kHeader, n};
  }
  operator std::string_view() const { return view(); }  // NOLINT: used where strings were
  operator std::string() const { return std::string(view()); }  // NOLINT
  std::string str() const { return std::string(view()); }

  const char* data() const { return rep_ == 0 ? "" : header() + kHeader; }
  size_t size() const { return view().size(); }
  size_t length() const { return size(); }
  bool empty() const { return rep_ == 0; }
  char operator[](size_t i) const { return data()[i]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  bool starts_with(std::string_view p) const { return view().starts_with(p); }
  void clear() { release(); }

  void swap(ModelText& o) noexcept { std::swap(rep_, o.rep_); }

  friend bool operator==(const ModelText& a, const ModelText& b) { return a.view() == b.view(); }
  friend bool operator==(const ModelText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ModelText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ModelText& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& o, const ModelText& t) { return o << t.view(); }

 private:
  friend class TextArena;
  // A text is one pointer: to a block holding the length (4 bytes, any
  // alignment) and then the bytes. Bit 0 set: this text owns the block;
  // clear: the block is in an arena. Empty texts have no block.
  static constexpr size_t kHeader = sizeof(uint32_t);

  static void write_header(char* at, std::string_view s) {
    if (s.size() > UINT32_MAX) throw std::length_error("text too long for the program model");
    const auto n = static_cast<uint32_t>(s.size());
    std::memcpy(at, &n, sizeof n);
    std::memcpy(at + kHeader, s.data(), s.size());
  }
  static ModelText in_arena(const char* block) {
    ModelText t;
    t.rep_ = reinterpret_cast<uintptr_t>(block);
    return t;
  }
  const char* header() const { return reinterpret_cast<const char*>(rep_ & ~uintptr_t{1}); }
  void assign_owned(std::string_view s) {
    if (s.empty()) return;
    if (s.size() > UINT32_MAX - kHeader) throw std::length_error("text too long for the program model");
    char* p = std::allocator<char>().allocate(kHeader + s.size());
    write_header(p, s);
    rep_ = reinterpret_cast<uintptr_t>(p) | 1;
  }
  void release() {
    if ((rep_ & 1) != 0) std::allocator<char>().deallocate(const_cast<char*>(header()), kHeader + size());
    rep_ = 0;
  }

  uintptr_t rep_ = 0;
};

inline std::string operator+(const std::string& a, const ModelText& b) { return a + std::string(b.view()); }
inline std::string operator+(const ModelText& a, const std::string& b) { return std::string(a.view()) + b; }

// Append-only store of the texts read into one program. Blocks never move, so
// views into them stay valid until the arena is cleared or destroyed. A copy
// starts empty: copied texts own their bytes (see ModelText).
class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) {}
  TextArena(TextArena&&) noexcept = default;
  // Keeps this arena's blocks: the texts of the lines being replaced may
  // still point into them until they are overwritten.
  TextArena& operator=(const TextArena&) { return *this; }
  TextArena& operator=(TextArena&&) noexcept = default;

  // Copies `s` into the arena and returns a text that refers to the copy.
  ModelText keep(std::string_view s) {
    if (s.empty()) return {};
    // Length, bytes, and padding to an even address (bit 0 of a text marks
    // an owned block).
    const size_t need = (ModelText::kHeader + s.size() + 1) & ~size_t{1};
    if (need > room_) grow(need);
    char* at = cursor_;
    ModelText::write_header(at, s);
    cursor_ += need;
    room_ -= need;
    return ModelText::in_arena(at);
  }

  // Frees every block. Texts that point into them must be gone first.
  void clear() {
    blocks_.clear();
    cursor_ = nullptr;
    room_ = 0;
  }

 private:
  static constexpr size_t kMinBlock = size_t{16} << 10;
  static constexpr size_t kMaxBlock = size_t{1} << 20;

  void grow(size_t need) {
    size_t n = std::max(need, next_block_);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
    cursor_ = blocks_.back().get();
    room_ = n;
    next_block_ = std::min(next_block_ * 2, kMaxBlock);
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cursor_ = nullptr;
  size_t room_ = 0;
  size_t next_block_ = kMinBlock;
};

// A list for the line records, one pointer wide: empty it takes no heap,
// and a list the reader fills sits in the program's ListPool instead of a
// heap block of its own. Offers the vector operations the model's users need.
// Copies own their elements (as ModelText copies own their bytes).
template <typename T>
class ListPool;

template <typename T>
class CompactList {
 public:
  CompactList() = default;
  CompactList(std::initializer_list<T> items) { assign_copy(items.begin(), items.size()); }
  CompactList(const CompactList& o) { assign_copy(o.begin(), o.size()); }
  CompactList(CompactList&& o) noexcept : rep_(o.rep_) { o.rep_ = 0; }
  ~CompactList() { release(); }

  CompactList& operator=(const CompactList& o) {
    if (this != &o) {
      CompactList copy(o);
      swap(copy);
    }
    return *this;
  }
  CompactList& operator=(CompactList&& o) noexcept {
    if (this != &o) {
      release();
      rep_ = o.rep_;
      o.rep_ = 0;
    }
    return *this;
  }

  size_t size() const { return rep_ == 0 ? 0 : head()->size; }
  bool empty() const { return size() == 0; }
  const T& operator[](size_t i) const { return items()[i]; }
  T& operator[](size_t i) { return items()[i]; }
  const T& back() const { return items()[size() - 1]; }
  T& back() { return items()[size() - 1]; }
  const T* begin() const { return items(); }
  const T* end() const { return items() + size(); }
  T* begin() { return items(); }
  T* end() { return items() + size(); }

  void push_back(T item) {
    if (!owned() || head()->size >= head()->cap) grow(std::max<size_t>(size() * 2, 4));
    ::new (static_cast<void*>(items() + head()->size)) T(std::move(item));
    ++head()->size;
  }
  void reserve(size_t n) {
    if (n > (owned() ? head()->cap : 0)) grow(n);
  }
  void clear() { release(); }
  void swap(CompactList& o) noexcept { std::swap(rep_, o.rep_); }

  friend bool operator==(const CompactList& a, const CompactList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend class ListPool<T>;
  // The elements follow the head. The block is this list's own when bit 0
  // of rep_ is set, else a ListPool's: a pooled head is never read on
  // release, as the pool may be gone already.
  struct Head {
    uint32_t size;
    uint32_t cap;
  };
  static constexpr size_t kHead = 8;
  static_assert(sizeof(Head) <= kHead && alignof(T) <= kHead);

  static size_t block_bytes(size_t n) { return kHead + n * sizeof(T); }
  static T* items_of(Head* h) { return reinterpret_cast<T*>(reinterpret_cast<char*>(h) + kHead); }
  Head* head() const { return reinterpret_cast<Head*>(rep_ & ~uintptr_t{1}); }
  bool owned() const { return (rep_ & 1) != 0; }
  T* items() const { return rep_ == 0 ? nullptr : items_of(head()); }
  void own(Head* h) { rep_ = reinterpret_cast<uintptr_t>(h) | 1; }

  // An own block for `cap` elements, size 0.
  static Head* allocate(size_t cap) {
    if (cap > UINT32_MAX) throw std::length_error("list too long for the program model");
    auto* h = reinterpret_cast<Head*>(std::allocator<std::max_align_t>().allocate(words(cap)));
    h->size = 0;
    h->cap = static_cast<uint32_t>(cap);
    return h;
  }
  static void deallocate(Head* h) {
    std::allocator<std::max_align_t>().deallocate(reinterpret_cast<std::max_align_t*>(h), words(h->cap));
  }
  static size_t words(size_t cap) {
    return (block_bytes(cap) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  }

  void assign_copy(const T* from, size_t n) {
    if (n == 0) return;
    Head* h = allocate(n);
    try {
      std::uninitialized_copy(from, from + n, items_of(h));
    } catch (...) {
      deallocate(h);
      throw;
    }
    h->size = static_cast<uint32_t>(n);
    own(h);
  }
  // Moves the elements (pooled ones too) into an own block of `cap`.
  void grow(size_t cap) {
    Head* h = allocate(cap);
    const size_t n = size();
    try {
      std::uninitialized_move(begin(), end(), items_of(h));
    } catch (...) {
      deallocate(h);
      throw;
    }
    release();
    h->size = static_cast<uint32_t>(n);
    own(h);
  }
  void release() {
    if (owned()) {
      std::destroy(begin(), end());
      deallocate(head());
    }
    rep_ = 0;
  }

  uintptr_t rep_ = 0;
};

// Owns the blocks of the lists a program's lines keep there (see
// CompactList); blocks never move. A copy starts empty, like TextArena.
template <typename T>
class ListPool {
 public:
  ListPool() = default;
  ListPool(const ListPool&) {}
  ListPool(ListPool&& o) noexcept : blocks_(std::move(o.blocks_)) { o.blocks_.clear(); }
  ~ListPool() { clear(); }
  // Keeps this pool's blocks, as TextArena does.
  ListPool& operator=(const ListPool&) { return *this; }
  ListPool& operator=(ListPool&& o) noexcept {
    if (this != &o) {
      clear();
      blocks_ = std::move(o.blocks_);
      o.blocks_.clear();
    }
    return *this;
  }

  // Moves the elements of `items` into the pool (leaving `items` empty) and
  // returns a list of them.
  CompactList<T> keep(std::vector<T>& items) {
    using L = CompactList<T>;
    const size_t n = items.size();
    if (n == 0) return {};
    if (n > UINT32_MAX) throw std::length_error("list too long for the program model");
    const size_t need = L::block_bytes(n);
    if (blocks_.empty() || blocks_.back().bytes - blocks_.back().used < need) {
      const size_t bytes = std::max(need, kBlockBytes);
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(Block{std::make_unique_for_overwrite<std::max_align_t[]>(
                                  (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)),
                              bytes, 0});
    }
    Block& b = blocks_.back();
    auto* h = reinterpret_cast<typename L::Head*>(reinterpret_cast<char*>(b.data.get()) + b.used);
    h->size = 0;
    h->cap = 0;
    std::uninitialized_move(items.begin(), items.end(), L::items_of(h));  // T's move does not throw
    h->size = static_cast<uint32_t>(n);
    // Next head on an 8-byte boundary.
    b.used += (need + L::kHead - 1) & ~(L::kHead - 1);
    items.clear();
    L list;
    list.rep_ = reinterpret_cast<uintptr_t>(h);
    return list;
  }

  // Destroys every element. Lists that refer to them must be gone first.
  void clear() {
    using L = CompactList<T>;
    for (Block& b : blocks_) {
      size_t at = 0;
      while (at < b.used) {
        auto* h = reinterpret_cast<typename L::Head*>(reinterpret_cast<char*>(b.data.get()) + at);
        std::destroy(L::items_of(h), L::items_of(h) + h->size);
        at += (L::block_bytes(h->size) + L::kHead - 1) & ~(L::kHead - 1);
      }
    }
    blocks_.clear();
  }

 private:
  static_assert(std::is_nothrow_move_constructible_v<T>);
  static constexpr size_t kBlockBytes = size_t{64} << 10;
  struct Block {
    std::unique_ptr<std::max_align_t[]> data;
    size_t bytes;
    size_t used;
  };
  std::vector<Block> blocks_;
};

}  // namespace vp
