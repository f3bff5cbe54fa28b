// A script's lines held near the file's own size: the file's bytes in one
// block of memory, each line a slice of it found through an index of
// offsets, and a line copied out only when it is changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvilen {

using Lines = std::vector<std::string>;

// The bytes of a file in one block of memory. A block of several megabytes
// is aligned so that the system can back it with large pages: reading a
// large script into it costs a handful of page faults instead of thousands.
class FileBuffer {
 public:
  FileBuffer() = default;
  explicit FileBuffer(std::size_t capacity);
  ~FileBuffer();
  FileBuffer(FileBuffer&& other) noexcept;
  FileBuffer& operator=(FileBuffer&& other) noexcept;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  // Growing beyond the capacity moves the bytes into a larger block; the
  // bytes added are left as they are.
  void resize(std::size_t size);

 private:
  void release();

  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// An index-based iterator over anything that gives lines by index.
template <typename List>
class LineIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = std::string_view;

  LineIterator() = default;
  LineIterator(const List* list, std::size_t index) : list_(list), index_(index) {}
  std::string_view operator*() const { return (*list_)[index_]; }
  std::string_view operator[](difference_type offset) const {
    return (*list_)[index_ + static_cast<std::size_t>(offset)];
  }
  LineIterator& operator++() {
    ++index_;
    return *this;
  }
  LineIterator operator++(int) { return {list_, index_++}; }
  LineIterator& operator--() {
    --index_;
    return *this;
  }
  LineIterator operator--(int) { return {list_, index_--}; }
  LineIterator& operator+=(difference_type offset) {
    index_ += static_cast<std::size_t>(offset);
    return *this;
  }
  LineIterator& operator-=(difference_type offset) {
    index_ -= static_cast<std::size_t>(offset);
    return *this;
  }
  friend LineIterator operator+(LineIterator at, difference_type offset) { return at += offset; }
  friend LineIterator operator+(difference_type offset, LineIterator at) { return at += offset; }
  friend LineIterator operator-(LineIterator at, difference_type offset) { return at -= offset; }
  friend difference_type operator-(const LineIterator& a, const LineIterator& b) {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const LineIterator& a, const LineIterator& b) {
    return a.index_ == b.index_;
  }
  friend auto operator<=>(const LineIterator& a, const LineIterator& b) {
    return a.index_ <=> b.index_;
  }

 private:
  const List* list_ = nullptr;
  std::size_t index_ = 0;
};

// The event lines of a script. Lines read from a file are slices of its
// buffer (eight bytes of index each); a line that is set or inserted is held
// as a copy of its own. Copies of an EventLines share the buffer.
class EventLines {
 public:
  using value_type = std::string_view;
  using size_type = std::size_t;
  using const_iterator = LineIterator<EventLines>;
  using iterator = const_iterator;

  EventLines() = default;
  // Lines held as copies of their own (scripts made in memory, tests).
  EventLines(Lines lines);  // NOLINT(google-explicit-constructor): a list of lines is one
  // The lines of bytes, split as parseLines splits them (CR LF, lone LF and
  // lone CR end a line; a line end at the very end adds no empty line).
  // bytes must hold no NUL byte; lineEnds is how many line ends it holds,
  // so that the index is made once at its final size.
  EventLines(std::shared_ptr<const FileBuffer> bytes, std::size_t lineEnds);

  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  std::string_view operator[](std::size_t index) const {
    const Slot slot = slots_[index];
    if (slot.size & kOwned) return ownedLine(slot.where);
    return {bytes_->data() + slot.where, slot.size};
  }
  // Throws std::out_of_range for an index outside the list.
  std::string_view at(std::size_t index) const;
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  void set(std::size_t index, std::string line);
  // Puts line in place of the line at index and gives back the line that
  // was there, without a copy when that line is held as one of its own.
  void exchange(std::size_t index, std::string& line);
  void insert(std::size_t index, std::string line);
  void erase(std::size_t index);
  // Takes the first count lines off the front.
  void eraseFront(std::size_t count);
  void reserve(std::size_t count) { slots_.reserve(count); }
  void push_back(std::string line) { insert(size(), std::move(line)); }

  Lines toLines() const;
  // How many lines are held as copies of their own.
  std::size_t ownedCount() const { return ownedPlaces_ - freeOwned_.size(); }

  friend bool operator==(const EventLines& a, const EventLines& b);
  friend bool operator==(const EventLines& a, const Lines& b);

 private:
  // A slice of the buffer (where = offset), or, with kOwned set in size, the
  // line owned_[where].
  struct Slot {
    std::uint32_t where;
    std::uint32_t size;
  };
  static constexpr std::uint32_t kOwned = 0x8000'0000u;

  Slot own(std::string line);
  void disown(Slot slot);

  // The lines of their own are kept in chunks that copies of the list share,
  // so that a copy (a recovery copy taken while the user edits) costs a
  // pointer per chunk, not a copy of every changed line. A chunk another
  // copy holds is copied before it is changed.
  static constexpr std::uint32_t kChunkBits = 8;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
  using Chunk = std::vector<std::string>;
  const std::string& ownedLine(std::uint32_t where) const {
    return (*chunks_[where >> kChunkBits])[where & (kChunkSize - 1)];
  }
  std::string& writableLine(std::uint32_t where);
  Chunk& writableChunk(std::uint32_t chunk);

  std::shared_ptr<const FileBuffer> bytes_;
  std::vector<Slot> slots_;
  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::uint32_t ownedPlaces_ = 0;
  std::vector<std::uint32_t> freeOwned_;
};

// A list of lines to read, whichever way they are held: what writing,
// checking and exporting a script take. A view: it must not outlive the
// lines it was made from (a braced list lasts as long as the call it is
// passed to).
class LineList {
 public:
  using value_type = std::string_view;
  using const_iterator = LineIterator<LineList>;
  using iterator = const_iterator;

  LineList() = default;
  // NOLINTBEGIN(google-explicit-constructor): any list of lines is one
  LineList(const Lines& lines) : strings_(lines.data()), count_(lines.size()) {}
  // The braced list's lines live until the end of the call it is passed to,
  // which is as long as a LineList is meant to.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
  LineList(std::initializer_list<std::string> lines)
      : strings_(lines.begin()), count_(lines.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  LineList(const EventLines& lines) : events_(&lines), count_(lines.size()) {}
  // NOLINTEND(google-explicit-constructor)

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t index) const {
    return events_ ? (*events_)[index] : std::string_view(strings_[index]);
  }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  const std::string* strings_ = nullptr;
  const EventLines* events_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace corvilen
