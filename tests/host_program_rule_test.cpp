// The rule of which program may be a browser's native-messaging host, for each system: chosen by
// an argument, so Linux checks macOS's rule too.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registration/registry/host_program_rule.h"

namespace tessark::registration {
namespace {

TEST(HostProgramRuleOnMacos, RefusesTheExtensionProgramAndSaysWhatToRegisterInstead) {
  const std::optional<Error> refusal = refusalAsHost("TessarkExtension", OperatingSystem::MacOS);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->text.find("TessarkExtension"), std::string::npos) << refusal->text;
  EXPECT_NE(refusal->text.find("register TessarkNativeHost"), std::string::npos) << refusal->text;
}

TEST(HostProgramRuleOnMacos, LetsTheNativeHostThrough) {
  EXPECT_EQ(refusalAsHost("TessarkNativeHost", OperatingSystem::MacOS), std::nullopt);
}

// There the extension's program is the stand-in port on the standard streams, and answers.
TEST(HostProgramRuleOnLinux, LetsBothProgramsThrough) {
  EXPECT_EQ(refusalAsHost("TessarkNativeHost", OperatingSystem::Linux), std::nullopt);
  EXPECT_EQ(refusalAsHost("TessarkExtension", OperatingSystem::Linux), std::nullopt);
}

}  // namespace
}  // namespace tessark::registration
