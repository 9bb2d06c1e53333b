#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tessark {

// A byte buffer with slack after its end, as the JSON reader needs to read past the last byte.
// Allocated once at its full capacity and left uninitialised, so a large body costs one
// allocation and only the pages that input actually reaches get touched.
class PaddedBuffer {
public:
  static constexpr std::size_t kPadding = 64;

  PaddedBuffer() = default;
  explicit PaddedBuffer(std::size_t capacity);
  static PaddedBuffer copyOf(std::string_view bytes);

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // Marks how many bytes hold content; must not exceed capacity().
  void setSize(std::size_t size);
  std::string_view view() const { return {bytes_.get(), size_}; }

private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tessark
