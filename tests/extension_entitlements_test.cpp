#include <gtest/gtest.h>

#include <map>
#include <cctype>
#include <optional>
#include <string_view>
#include <string>

#include "tests/support/temp_dir.h"

namespace tessark {
namespace {

const std::string kEntitlementsPath = std::string(TESSARK_SOURCE_DIR) + "/extension/TessarkExtension.entitlements";

std::string withoutComments(std::string xml) {
  for (auto open = xml.find("<!--"); open != std::string::npos; open = xml.find("<!--", open)) {
    const auto close = xml.find("-->", open);
    xml.erase(open, close == std::string::npos ? std::string::npos : close + 3 - open);
  }
  return xml;
}

void skipSpace(std::string_view& text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
}

bool consume(std::string_view& text, std::string_view expected) {
  skipSpace(text);
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// Everything up to `end`, which is consumed too; absent when `end` never comes.
std::optional<std::string_view> takeUntil(std::string_view& text, std::string_view end) {
  const auto at = text.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view taken = text.substr(0, at);
  text.remove_prefix(at + end.size());
  return taken;
}

// One value element as written: "<true/>", "<false/>" or "<tag>text</tag>" with no nesting.
std::optional<std::string> takeValue(std::string_view& text) {
  for (std::string_view flag : {"<true/>", "<false/>"}) {
    if (consume(text, flag)) return std::string(flag);
  }
  if (!consume(text, "<")) return std::nullopt;
  const auto tag = takeUntil(text, ">");
  if (!tag || tag->empty() || tag->find_first_of("/< ") != std::string_view::npos) return std::nullopt;
  const std::string close = "</" + std::string(*tag) + ">";
  const auto content = takeUntil(text, close);
  if (!content || content->find('<') != std::string_view::npos) return std::nullopt;
  return "<" + std::string(*tag) + ">" + std::string(*content) + close;
}

// The entries of an XML property list whose top level is one flat dictionary, each key with its
// value element as written. Absent when the text is not shaped so.
std::optional<std::multimap<std::string, std::string>> topLevelEntries(std::string_view plist) {
  if (!consume(plist, "<?xml") || !takeUntil(plist, "?>") || !consume(plist, "<!DOCTYPE plist") ||
      !takeUntil(plist, ">") || !consume(plist, "<plist version=\"1.0\">") || !consume(plist, "<dict>")) {
    return std::nullopt;
  }
  std::multimap<std::string, std::string> entries;
  while (consume(plist, "<key>")) {
    const auto key = takeUntil(plist, "</key>");
    if (!key) return std::nullopt;
    auto value = takeValue(plist);
    if (!value) return std::nullopt;
    entries.emplace(std::string(*key), std::move(*value));
  }
  if (!consume(plist, "</dict>") || !consume(plist, "</plist>")) return std::nullopt;
  skipSpace(plist);
  if (!plist.empty()) return std::nullopt;
  return entries;
}

TEST(ExtensionEntitlements, GrantExactlySandboxAndOutgoingNetwork) {
  ASSERT_TRUE(test::fileExists(kEntitlementsPath));
  const auto parsed = topLevelEntries(withoutComments(test::readFile(kEntitlementsPath)));
  ASSERT_TRUE(parsed) << "not a property list holding one flat dictionary";
  const auto& entries = *parsed;

  const std::multimap<std::string, std::string> expected = {
      {"com.apple.security.app-sandbox", "<true/>"},
      {"com.apple.security.network.client", "<true/>"},
  };
  EXPECT_EQ(entries, expected);
  // Restricted: without a provisioning profile the system refuses to launch the extension.
  EXPECT_EQ(entries.count("com.apple.application-identifier"), 0u);
  EXPECT_EQ(entries.count("com.apple.developer.team-identifier"), 0u);
}

}  // namespace
}  // namespace tessark
