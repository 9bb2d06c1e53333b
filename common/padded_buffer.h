#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tessark {

// From this size on a buffer is backed by 2 MiB pages where the kernel allows it: first touches
// of fresh memory are page faults, and at 4 KiB a page a 64 MiB body costs sixteen thousand of
// them. Smaller buffers, every ordinary request among them, keep plain new[]: the extra system
// calls of a mapping would buy them one huge page at most.
inline constexpr std::size_t kHugePageThreshold = std::size_t{4} << 20;
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks for 2 MiB pages over the whole 2 MiB pages that lie inside [begin, begin + size), when
// size reaches kHugePageThreshold. A hint only: where the kernel offers none, nothing changes.
void adviseHugePages(void* begin, std::size_t size);

// Gives back either kind of storage a PaddedBuffer uses: a mapping of mappedBytes, or new[]'s
// when that is 0.
struct PaddedBufferRelease {
  std::size_t mappedBytes = 0;
  void operator()(char* bytes) const;
};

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
  std::unique_ptr<char[], PaddedBufferRelease> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tessark
