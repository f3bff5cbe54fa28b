/*
 * Maps memory for a file's bytes and keeps an index of lines over it, in which an entry is either
 * a slice of that buffer or a place in chunks of changed lines. Reading goes through the index
 * alone, while set, exchange, insert and erase rely on own, disown and writableChunk, which hand
 * out places, take them back and copy a chunk that another list still shares. EventLines does not
 * write to the buffer, so the offsets of its slices stay good.
 */
#include "EventLines.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "LineSplit.h"

namespace corvilen {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

// Works for any multiple, not only powers of two: roundUp(5000, 4096) is 9095 / 4096 * 4096 =
// 8192. The sum must not overflow.
std::size_t roundUp(std::size_t size, std::size_t to) { return (size + to - 1) / to * to; }

}  // namespace

// --- FileBuffer ---------------------------------------------------------------

FileBuffer::FileBuffer(std::size_t capacity) {
  if (capacity == 0) return;
  const bool large = capacity >= kLargePage;
  const std::size_t wanted = roundUp(capacity, kPage);
  // A large block is mapped with room to start it on a large-page boundary;
  // what lies before and after is given back at once.
  mapped_ = large ? wanted + kLargePage : wanted;
  void* mapping =
      ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    mapped_ = 0;
    throw std::bad_alloc();
  }
  mapping_ = mapping;
  auto* start = static_cast<char*>(mapping);
  if (large) {
    auto* aligned =
        reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kLargePage));
    // mmap starts on a page boundary, so head is whole pages and below 2 MiB, and tail is 2 MiB
    // less head. A mapping that begins 1 MiB past a boundary gives back 1 MiB on each side.
    const auto head = static_cast<std::size_t>(aligned - start);
    const std::size_t tail = mapped_ - head - wanted;
    if (head > 0) ::munmap(start, head);
    if (tail > 0) ::munmap(aligned + wanted, tail);
    mapping_ = aligned;
    mapped_ = wanted;
    start = aligned;
    // Only whole large pages: the rest of the file stays on small pages, so
    // that the last large page does not cost up to two megabytes unused.
    ::madvise(start, capacity / kLargePage * kLargePage, MADV_HUGEPAGE);
  }
  data_ = start;
  capacity_ = wanted;
}

FileBuffer::~FileBuffer() { release(); }

void FileBuffer::release() {
  if (mapping_) ::munmap(mapping_, mapped_);
  mapping_ = nullptr;
  mapped_ = 0;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept { *this = std::move(other); }

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
  if (this != &other) {
    release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void FileBuffer::resize(std::size_t size) {
  if (size > capacity_) {
    // At least doubling keeps repeated growth cheap: from 4096, a resize to 5000 maps 8192.
    // Pointers and views into the old block end here, and a failed mapping throws before this
    // buffer has changed.
    FileBuffer larger(std::max(size, capacity_ * 2));
    if (size_ > 0) std::memcpy(larger.data_, data_, size_);
    larger.size_ = size_;
    *this = std::move(larger);
  }
  size_ = size;
}

// --- EventLines ---------------------------------------------------------------

EventLines::EventLines(Lines lines) {
  slots_.reserve(lines.size());
  chunks_.reserve(lines.size() / kChunkSize + 1);
  for (std::string& line : lines) slots_.push_back(own(std::move(line)));
}

EventLines::EventLines(std::shared_ptr<const FileBuffer> bytes, std::size_t lineEnds)
    : bytes_(std::move(bytes)) {
  const std::string_view text = bytes_ ? bytes_->view() : std::string_view();
  // Offsets and sizes must leave the top bit clear, because kOwned in size is what tells an owned
  // line from a slice.
  if (text.size() > kOwned - 1) throw std::length_error("the file is too large for one buffer");
  slots_.reserve(lineEnds + 1);
  const char* const first = text.data();
  forEachLine(text, [&](std::string_view line) {
    slots_.push_back(
        {static_cast<std::uint32_t>(line.data() - first), static_cast<std::uint32_t>(line.size())});
  });
}

std::string_view EventLines::at(std::size_t index) const {
  if (index >= size()) throw std::out_of_range("no such line");
  return (*this)[index];
}

EventLines::Chunk& EventLines::writableChunk(std::uint32_t chunk) {
  std::shared_ptr<Chunk>& held = chunks_[chunk];
  // A count of one means no other list holds the chunk, so it is changed in place; otherwise this
  // list moves to a private copy and the others keep the old text.
  if (held.use_count() != 1) {
    held = std::make_shared<Chunk>(*held);
  } else {
    // The last other holder let go on another thread; what it read comes
    // before what is written here.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *held;
}

std::string& EventLines::writableLine(std::uint32_t where) {
  // Place 600 is chunk 600 >> 8 = 2, string 600 & 255 = 88.
  return writableChunk(where >> kChunkBits)[where & (kChunkSize - 1)];
}

EventLines::Slot EventLines::own(std::string line) {
  if (line.size() >= kOwned) throw std::length_error("a line is too long");
  // Taken before the line is moved from, which may leave it empty.
  const auto size = static_cast<std::uint32_t>(line.size()) | kOwned;
  if (!freeOwned_.empty()) {
    const std::uint32_t where = freeOwned_.back();
    freeOwned_.pop_back();
    writableLine(where) = std::move(line);
    return {where, size};
  }
  const std::uint32_t where = ownedPlaces_;
  // New places are given out in order, so a multiple of 256 means that the last chunk is full, and
  // the string pushed below lands exactly at where.
  if ((where & (kChunkSize - 1)) == 0) {
    chunks_.push_back(std::make_shared<Chunk>());
    chunks_.back()->reserve(kChunkSize);
  }
  writableChunk(where >> kChunkBits).push_back(std::move(line));
  ++ownedPlaces_;
  return {where, size};
}

void EventLines::disown(Slot slot) {
  if (!(slot.size & kOwned)) return;
  // Let the memory go; the place is taken by the next copy.
  std::string().swap(writableLine(slot.where));
  freeOwned_.push_back(slot.where);
}

void EventLines::set(std::size_t index, std::string line) {
  Slot& slot = slots_.at(index);
  if (slot.size & kOwned) {
    if (line.size() >= kOwned) throw std::length_error("a line is too long");
    std::string& owned = writableLine(slot.where);
    owned = std::move(line);
    slot.size = static_cast<std::uint32_t>(owned.size()) | kOwned;
    return;
  }
  slot = own(std::move(line));
}

void EventLines::exchange(std::size_t index, std::string& line) {
  Slot& slot = slots_.at(index);
  if (line.size() >= kOwned) throw std::length_error("a line is too long");
  if (slot.size & kOwned) {
    std::string& owned = writableLine(slot.where);
    owned.swap(line);
    slot.size = static_cast<std::uint32_t>(owned.size()) | kOwned;
    return;
  }
  // A slice cannot be swapped out of the shared buffer, so its text is copied before the slot is
  // pointed elsewhere.
  std::string taken(bytes_->data() + slot.where, slot.size);
  slot = own(std::move(line));
  line = std::move(taken);
}

void EventLines::insert(std::size_t index, std::string line) {
  if (index > size()) throw std::out_of_range("no such line");
  const Slot slot = own(std::move(line));
  slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(index), slot);
}

void EventLines::erase(std::size_t index) {
  // Copied, since erasing the entry shifts the later ones into its place.
  const Slot slot = slots_.at(index);
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(index));
  disown(slot);
}

void EventLines::eraseFront(std::size_t count) {
  count = std::min(count, size());
  // Places go back before their entries vanish, and the rest of the index is then shifted once,
  // not once per line.
  for (std::size_t i = 0; i < count; ++i) disown(slots_[i]);
  slots_.erase(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count));
}

Lines EventLines::toLines() const {
  Lines lines;
  lines.reserve(size());
  for (const std::string_view line : *this) lines.emplace_back(line);
  return lines;
}

bool operator==(const EventLines& a, const EventLines& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const EventLines& a, const Lines& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace corvilen
