// Arbitrary bytes as the snapshot file. The reader returns presets exactly when the bytes are
// one JSON array of objects, and a reply carrying them reads back equal.

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "capture/viewports_snapshot.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/strict_json_oracle.h"

namespace {

const std::string& snapshotPath() {
  static const std::string path = tessark::fuzz::scratchDirectory() + "/snapshot.json";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(snapshotPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);

  const auto presets = tessark::readViewportsSnapshot(snapshotPath());
  const auto verdict =
      tessark::fuzz::StrictJsonOracle::judge(std::string_view(reinterpret_cast<const char*>(data), size));
  // A valid snapshot is still left out when the reply carrying it would exceed what browsers take.
  bool fitsInAReply = size <= tessark::kMaxViewportsSnapshotBytes;
  if (verdict.arrayOfObjectsOnly && fitsInAReply) {
    const auto parsed = tessark::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto rewritten = parsed ? tessark::writeJson(*parsed) : std::nullopt;
    fitsInAReply = rewritten && rewritten->size() <= tessark::kMaxViewportsSnapshotBytes;
  }
  if (presets.has_value() != (verdict.arrayOfObjectsOnly && fitsInAReply)) std::abort();
  if (!presets) return 0;

  tessark::JsonObject reply;
  reply.set("ok", true);
  reply.set("viewports", *presets);
  const auto written = tessark::writeJson(reply);
  if (!written || written->size() > tessark::kMaxReplyBytes) std::abort();
  const auto reread = tessark::parseJson(*written);
  if (!reread || !(*reread == tessark::JsonValue(reply))) std::abort();
  return 0;
}
