#include "common/padded_buffer.h"

#include <cassert>
#include <cstring>

namespace tessark {

PaddedBuffer::PaddedBuffer(std::size_t capacity)
    : bytes_(new char[capacity + kPadding]), capacity_(capacity) {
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
