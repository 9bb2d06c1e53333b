#include "common/padded_buffer.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

#include "posix/memory_pages.h"

namespace tessark {

namespace {

std::uintptr_t roundUp(std::uintptr_t value, std::size_t step) { return (value + step - 1) / step * step; }

// A private anonymous mapping of `size` bytes that starts on a 2 MiB boundary, so that all of it
// but the last partial 2 MiB can be huge pages. Reserves 2 MiB more than asked and gives the
// misaligned ends straight back. Null when the address space is exhausted.
char* mapHugePageAligned(std::size_t size, std::size_t& mappedBytes) {
  const std::size_t length = roundUp(size, 4096);
  const std::size_t reserved = length + kHugePageBytes;
  void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = roundUp(start, kHugePageBytes);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + length;
  if (start + reserved > end) ::munmap(reinterpret_cast<void*>(end), start + reserved - end);
  auto* bytes = reinterpret_cast<char*>(aligned);
  adviseHugePages(bytes, length);
  mappedBytes = length;
  return bytes;
}

}  // namespace

void adviseHugePages(void* begin, std::size_t size) {
  if (begin == nullptr || size < kHugePageThreshold) return;
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = roundUp(start, kHugePageBytes);
  const std::uintptr_t last = (start + size) / kHugePageBytes * kHugePageBytes;
  if (last > first) requestHugePages(reinterpret_cast<void*>(first), last - first);
}

void PaddedBufferRelease::operator()(char* bytes) const {
  if (mappedBytes != 0) {
    ::munmap(bytes, mappedBytes);
  } else {
    delete[] bytes;
  }
}

PaddedBuffer::PaddedBuffer(std::size_t capacity) : capacity_(capacity) {
  std::size_t mappedBytes = 0;
  char* bytes = capacity >= kHugePageThreshold ? mapHugePageAligned(capacity + kPadding, mappedBytes) : nullptr;
  // new[] also serves as the fallback for a failed mapping, so running out of memory ends the
  // same way whatever the size.
  if (bytes == nullptr) bytes = new char[capacity + kPadding];
  bytes_ = std::unique_ptr<char[], PaddedBufferRelease>(bytes, PaddedBufferRelease{mappedBytes});
  // Only the slack is cleared; the body is about to be overwritten by input.
  std::memset(bytes_.get() + capacity, 0, kPadding);
}

PaddedBuffer PaddedBuffer::copyOf(std::string_view bytes) {
  PaddedBuffer buffer(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
  buffer.setSize(bytes.size());
  return buffer;
}

void PaddedBuffer::setSize(std::size_t size) {
  assert(size <= capacity_);
  size_ = size;
  // Keep the bytes right after the content defined, whatever the reader does with them.
  if (size < capacity_) std::memset(bytes_.get() + size, 0, std::min(kPadding, capacity_ - size));
}

}  // namespace tessark
