#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "capture/viewports_snapshot.h"
#include "common/json_writer.h"
#include "tests/support/temp_dir.h"

namespace tessark {
namespace {

// A valid snapshot of exactly `size` bytes: one preset whose name pads it out with `filler`.
std::string snapshotOfSize(std::size_t size, char filler = 'x') {
  const std::string frame = R"([{"name":""}])";
  return R"([{"name":")" + std::string(size - frame.size(), filler) + R"("}])";
}

struct SizeCase {
  const char* name;
  std::string content;
  bool present;
};

// The limit is what leaves the whole {"ok":true,"viewports":...} reply within 1 MiB.
TEST(ViewportsSnapshot, IsUsedOnlyWhenTheReplyCarryingItFitsInOneMebibyte) {
  const SizeCase cases[] = {
      {"exactly the room a reply leaves", snapshotOfSize(kMaxViewportsSnapshotBytes), true},
      {"one byte more", snapshotOfSize(kMaxViewportsSnapshotBytes + 1), false},
      {"small enough, but \"/\" is written as \"\\/\"", snapshotOfSize(kMaxViewportsSnapshotBytes / 2 + 64, '/'),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::writeFile(dir.file("snapshot.json"), c.content);
    const std::optional<JsonArray> read = readViewportsSnapshot(dir.file("snapshot.json"));
    ASSERT_EQ(read.has_value(), c.present);
    if (!read) continue;
    JsonObject reply;
    reply.set("ok", true);
    reply.set("viewports", *read);
    EXPECT_EQ(writeJson(reply)->size(), kMaxReplyBytes);
  }
}

TEST(ViewportsSnapshot, IsReadOnlyFromAFileOfOurOwnNotThroughALink) {
  test::TempDir dir;
  const std::string snapshot = R"([{"name":"Phone","width":390,"height":844}])";
  test::writeFile(dir.file("real.json"), snapshot);
  ASSERT_TRUE(readViewportsSnapshot(dir.file("real.json")));
  ASSERT_EQ(::symlink(dir.file("real.json").c_str(), dir.file("link.json").c_str()), 0);
  EXPECT_FALSE(readViewportsSnapshot(dir.file("link.json")));
  // The application's umask decides who else may write it: a group-writable snapshot of ours is
  // still the application's.
  for (const mode_t mode : {mode_t{0664}, mode_t{0666}}) {
    ASSERT_EQ(::chmod(dir.file("real.json").c_str(), mode), 0);
    EXPECT_TRUE(readViewportsSnapshot(dir.file("real.json"))) << std::oct << mode;
  }
  if (::geteuid() != 0) {
    std::cout << "skipped (needs root to give a file away): another user's snapshot\n";
    return;
  }
  ASSERT_EQ(::chown(dir.file("real.json").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(readViewportsSnapshot(dir.file("real.json")));
}

}  // namespace
}  // namespace tessark
