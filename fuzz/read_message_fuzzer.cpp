// Arbitrary bytes as the host's standard input. A request that comes back must survive our
// writer unchanged; a refusal must be one the framing rules or a strict reader explain.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/native_messaging_frame.h"
#include "fuzz/strict_json_oracle.h"
#include "host/framing.h"

namespace {

int streamOf(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("stdin", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// What a strict reader says of this input as a request.
bool readableAsRequest(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return false;
  std::uint32_t length;
  std::memcpy(&length, data, 4);
  if (length == 0 || length > tessark::kMaxRequestBytes) return false;
  const std::size_t arrived = std::min<std::size_t>(length, size - 4);
  const std::string_view body(reinterpret_cast<const char*>(data + 4), arrived);
  const auto verdict = tessark::fuzz::StrictJsonOracle::judge(body);
  return verdict.valid && verdict.topLevel == '{' && !tessark::holdsTooManyJsonValues(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = streamOf(data, size);
  const auto read = tessark::host::readMessage(fd);
  ::close(fd);

  const auto* request = std::get_if<tessark::JsonObject>(&read);
  if ((request != nullptr) != readableAsRequest(data, size)) std::abort();
  if (request == nullptr) return 0;

  const auto written = tessark::writeJson(tessark::JsonValue(*request));
  if (!written) std::abort();  // anything the reader accepts, the writer can write
  if (!tessark::fuzz::StrictJsonOracle::judge(*written).valid) std::abort();
  const auto reread = tessark::parseJson(*written);
  if (!reread || !(*reread == tessark::JsonValue(*request))) std::abort();
  return 0;
}
