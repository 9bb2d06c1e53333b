// The rule of which program may be a browser's native-messaging host, as macOS applies it. Built
// from registration/registry/host_program_rule_mac.cpp on every system, so Linux checks it too.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registration/registry/host_program_rule.h"

namespace tessark::registration {
namespace {

TEST(HostProgramRuleOnMacos, RefusesTheExtensionProgramAndSaysWhatToRegisterInstead) {
  const std::optional<Error> refusal = refusalAsHost("TessarkExtension");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->text.find("TessarkExtension"), std::string::npos) << refusal->text;
  EXPECT_NE(refusal->text.find("register TessarkNativeHost"), std::string::npos) << refusal->text;
}

TEST(HostProgramRuleOnMacos, LetsTheNativeHostThrough) { EXPECT_EQ(refusalAsHost("TessarkNativeHost"), std::nullopt); }

}  // namespace
}  // namespace tessark::registration
