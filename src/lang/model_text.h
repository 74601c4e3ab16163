#pragma once
// Compact storage for the text fields of the program model. A script of ten
// megabytes has hundreds of thousands of line records, most of them without
// operands or parameters, so an empty field must cost little and a filled one
// must not cost a heap block of its own.
//
// ModelText holds either a view into the TextArena of the program that read
// it, or a heap copy of its own (a text assigned from anywhere else). Copying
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
  ModelText(ModelText&& o) noexcept : data_(o.data_), size_(o.size_), owned_(o.owned_) { o.forget(); }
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
      data_ = o.data_;
      size_ = o.size_;
      owned_ = o.owned_;
      o.forget();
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

  // A view of `s`, which the caller keeps alive and unchanged for as long as
  // this text and its moved-to successors live (an arena of the program).
  static ModelText borrowed(std::string_view s) {
    ModelText t;
    if (!s.empty()) {
      if (s.size() > UINT32_MAX) throw std::length_error("text too long for the program model");
      t.data_ = s.data();
      t.size_ = static_cast<uint32_t>(s.size());
    }
    return t;
  }

  std::string_view view() const { return {data_ == nullptr ? "" : data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: used where strings were
  operator std::string() const { return std::string(view()); }  // NOLINT
  std::string str() const { return std::string(view()); }

  const char* data() const { return data_ == nullptr ? "" : data_; }
  size_t size() const { return size_; }
  size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t i) const { return data_[i]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  bool starts_with(std::string_view p) const { return view().starts_with(p); }
  void clear() { *this = ModelText(); }

  void swap(ModelText& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(owned_, o.owned_);
  }

  friend bool operator==(const ModelText& a, const ModelText& b) { return a.view() == b.view(); }
  friend bool operator==(const ModelText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ModelText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ModelText& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& o, const ModelText& t) { return o << t.view(); }

 private:
  void assign_owned(std::string_view s) {
    if (s.empty()) return;
    if (s.size() > UINT32_MAX) throw std::length_error("text too long for the program model");
    char* p = std::allocator<char>().allocate(s.size());
    std::memcpy(p, s.data(), s.size());
    data_ = p;
    size_ = static_cast<uint32_t>(s.size());
    owned_ = 1;
  }
  void release() {
    if (owned_) std::allocator<char>().deallocate(const_cast<char*>(data_), size_);
    forget();
  }
  void forget() {
    data_ = nullptr;
    size_ = 0;
    owned_ = 0;
  }

  const char* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t owned_ = 0;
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

  // Copies `s` into the arena and returns a view of the copy.
  ModelText keep(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > room_) grow(s.size());
    char* at = cursor_;
    std::memcpy(at, s.data(), s.size());
    cursor_ += s.size();
    room_ -= s.size();
    return ModelText::borrowed(std::string_view(at, s.size()));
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

// A list for the line records: empty it takes no heap, and a list the reader
// fills borrows its elements from the program's ListPool instead of holding
// a heap block of its own. Offers the vector operations the model's users
// need. Copies own their elements (as ModelText copies own their bytes).
template <typename T>
class CompactList {
 public:
  CompactList() = default;
  CompactList(std::initializer_list<T> items) { assign_copy(items.begin(), items.size()); }
  CompactList(const CompactList& o) { assign_copy(o.data_, o.size_); }
  CompactList(CompactList&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) { o.forget(); }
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
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      o.forget();
    }
    return *this;
  }

  // A view of `n` elements at `data` that a ListPool owns.
  static CompactList borrowed(T* data, size_t n) {
    CompactList l;
    if (n != 0) {
      if (n > UINT32_MAX) throw std::length_error("list too long for the program model");
      l.data_ = data;
      l.size_ = static_cast<uint32_t>(n);
    }
    return l;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& operator[](size_t i) { return data_[i]; }
  const T& back() const { return data_[size_ - 1]; }
  T& back() { return data_[size_ - 1]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }

  void push_back(T item) {
    if (size_ >= cap_) grow(std::max<size_t>(size_t{size_} * 2, 4));
    ::new (static_cast<void*>(data_ + size_)) T(std::move(item));
    ++size_;
  }
  void reserve(size_t n) {
    if (n > cap_) grow(n);
  }
  void clear() { release(); }

  void swap(CompactList& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
  }

  friend bool operator==(const CompactList& a, const CompactList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void assign_copy(const T* from, size_t n) {
    if (n == 0) return;
    if (n > UINT32_MAX) throw std::length_error("list too long for the program model");
    T* p = std::allocator<T>().allocate(n);
    try {
      std::uninitialized_copy(from, from + n, p);
    } catch (...) {
      std::allocator<T>().deallocate(p, n);
      throw;
    }
    data_ = p;
    size_ = static_cast<uint32_t>(n);
    cap_ = static_cast<uint32_t>(n);
  }
  // Moves the elements (borrowed ones too) into an own block of `cap`.
  void grow(size_t cap) {
    if (cap > UINT32_MAX) throw std::length_error("list too long for the program model");
    T* p = std::allocator<T>().allocate(cap);
    try {
      std::uninitialized_move(data_, data_ + size_, p);
    } catch (...) {
      std::allocator<T>().deallocate(p, cap);
      throw;
    }
    uint32_t n = size_;
    release();
    data_ = p;
    size_ = n;
    cap_ = static_cast<uint32_t>(cap);
  }
  void release() {
    if (cap_ != 0) {
      std::destroy(data_, data_ + size_);
      std::allocator<T>().deallocate(data_, cap_);
    }
    forget();
  }
  void forget() {
    data_ = nullptr;
    size_ = 0;
    cap_ = 0;
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t cap_ = 0;  // 0 while the elements are borrowed (or there are none)
};

// Owns the elements of the lists a program's lines borrow (see CompactList),
// in blocks that never move. A copy starts empty, like TextArena.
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
    const size_t n = items.size();
    if (n == 0) return {};
    if (blocks_.empty() || blocks_.back().cap - blocks_.back().used < n) {
      const size_t cap = std::max(n, kBlockItems);
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(Block{std::allocator<T>().allocate(cap), cap, 0});
    }
    Block& b = blocks_.back();
    T* at = b.data + b.used;
    std::uninitialized_move(items.begin(), items.end(), at);  // T's move does not throw
    b.used += n;
    items.clear();
    return CompactList<T>::borrowed(at, n);
  }

  // Destroys every element. Lists that borrow them must be gone first.
  void clear() {
    for (Block& b : blocks_) {
      std::destroy(b.data, b.data + b.used);
      std::allocator<T>().deallocate(b.data, b.cap);
    }
    blocks_.clear();
  }

 private:
  static_assert(std::is_nothrow_move_constructible_v<T>);
  static constexpr size_t kBlockItems = 4096;
  struct Block {
    T* data;
    size_t cap;
    size_t used;
  };
  std::vector<Block> blocks_;
};

}  // namespace vp
