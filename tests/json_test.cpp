#include <gtest/gtest.h>

#include "common/json_reader.h"
#include "common/json_writer.h"

namespace tessark {
namespace {

TEST(JsonReader, ReadsObject) {
  auto value = parseJson(R"({"a":1})");
  ASSERT_TRUE(value);
}

}  // namespace
}  // namespace tessark
