/*
 * Feeds JSON requests to answerAction together with a policy for unknown actions and canned
 * handler answers, then checks the reply text, the handlers that ran and the names passed to
 * noteUnknown. dispatch sets up recording handlers for a case, parses its request and gathers what
 * happened in a Dispatch, which the parameterized test compares with the case's expectations.
 * Replies are compared as exact strings, so the key order and spacing that writeJson produces
 * count as well as the values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/action_dispatch.h"
#include "common/json_reader.h"
#include "common/json_writer.h"

namespace tessark {
namespace {

// The policy changes the reply to an unrecognised action and nothing else checked here: Refuse
// gives ok:false with the name in the error, Acknowledge a bare ok:true. Under both, a name that
// was a string is noted.
constexpr UnknownActionPolicy kRefuse = UnknownActionPolicy::Refuse;
constexpr UnknownActionPolicy kAcknowledge = UnknownActionPolicy::Acknowledge;

// The cases below fill this aggregate by position, so a new or moved field means changing them
// all. Swapping captureError and snapshot would still compile, as they have the same type.
struct DispatchCase {
  std::string name;
  std::string request;
  UnknownActionPolicy policy;
  // Empty means the capture succeeded, since the handler reports an error or nothing.
  std::optional<std::string> captureError;  // what the capture handler answers
  // Must hold a JSON array when set, because dispatch dereferences the parsed result unchecked.
  // Empty means there is no snapshot, and the expected reply is then ok:true without a viewports
  // key, not an error.
  std::optional<std::string> snapshot;      // what the viewports handler answers, as JSON
  std::string expectedReply;
  // An empty list is checked too: it asserts that no handler ran.
  std::vector<std::string> expectedCalls;  // handlers called, in order
  std::vector<std::string> expectedNoted;  // names told to noteUnknown
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in DispatchCase's
// namespace. Without it a failure would print the struct as raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }

// Runs one request through handlers that record their calls and answer as the case says.
struct Dispatch {
  // Stays empty when the request could not be parsed, and is "<unwritable>" when writeJson yields
  // nothing, so neither can pass for an expected reply.
  std::string reply;
  std::vector<std::string> calls;
  std::vector<std::string> noted;
};

// The handlers capture result and c by reference, so they must not be kept beyond this call.
// answerAction has returned before result is handed back.
Dispatch dispatch(const DispatchCase& c) {
  Dispatch result;
  ActionHandlers handlers;
  // The call is recorded before the answer is chosen, so a failing capture still shows in calls.
  handlers.capture = [&](const JsonObject&) -> std::optional<Error> {
    result.calls.emplace_back("capture");
    if (!c.captureError) return std::nullopt;
    return Error{*c.captureError};
  };
  // The array is built into the returned optional within the statement, before the temporary that
  // parseJson returned is destroyed.
  handlers.viewports = [&]() -> std::optional<JsonArray> {
    result.calls.emplace_back("viewports");
    if (!c.snapshot) return std::nullopt;
    return *parseJson(*c.snapshot)->array();
  };
  // Copies the name into a std::string, as a string_view would dangle once the text behind it is
  // gone.
  handlers.noteUnknown = [&](std::string_view action) { result.noted.emplace_back(action); };
  const std::optional<JsonValue> request = parseJson(c.request);
  // ADD_FAILURE records the failure and carries on, so the return is needed to avoid dereferencing
  // an absent object. FAIL() would not compile here, since it returns no value.
  if (!request || !request->isObject()) {
    ADD_FAILURE() << "the test's request is no JSON object: " << c.request;
    return result;
  }
  result.reply = writeJson(answerAction(*request->object(), handlers, c.policy)).value_or("<unwritable>");
  return result;
}

class ActionDispatch : public testing::TestWithParam<DispatchCase> {};

// EXPECT rather than ASSERT, so one run shows a wrong reply, wrong calls and wrong notes together.
TEST_P(ActionDispatch, AnswersAsTheActionAndThePolicySay) {
  const DispatchCase& c = GetParam();
  const Dispatch result = dispatch(c);
  EXPECT_EQ(result.reply, c.expectedReply);
  EXPECT_EQ(result.calls, c.expectedCalls);
  EXPECT_EQ(result.noted, c.expectedNoted);
}

// 1023 bytes and a two-byte character: a cut at 1024 bytes would split it.
const std::string kLongName = std::string(1023, 'a') + "\xC3\xA9";

// The error quotes at most 1024 bytes of the name, without splitting a character: kLongName is
// 1025 bytes, a cut at 1024 would leave a lone \xC3, so 1023 remain, while 1024 b's fit whole.
// noteUnknown still gets the full name. An empty name is noted, but a missing or numeric one is
// not, though both are refused with the same text. Case names become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, ActionDispatch,
    testing::Values(DispatchCase{"CaptureHandedOff",
                                 R"({"action":"capture","url":"u"})",
                                 kRefuse,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":true})",
                                 {"capture"},
                                 {}},
                    DispatchCase{"CaptureFailedUnderEitherPolicy",
                                 R"({"action":"capture"})",
                                 kAcknowledge,
                                 "went nowhere",
                                 std::nullopt,
                                 R"({"ok":false,"error":"went nowhere"})",
                                 {"capture"},
                                 {}},
                    DispatchCase{"ViewportsFound",
                                 R"({"action":"getViewports"})",
                                 kRefuse,
                                 std::nullopt,
                                 R"([{"name":"P"}])",
                                 R"({"ok":true,"viewports":[{"name":"P"}]})",
                                 {"viewports"},
                                 {}},
                    DispatchCase{"ViewportsAbsent",
                                 R"({"action":"getViewports"})",
                                 kAcknowledge,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":true})",
                                 {"viewports"},
                                 {}},
                    DispatchCase{"UnknownRefused",
                                 R"({"action":"reload"})",
                                 kRefuse,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":false,"error":"unknown action: reload"})",
                                 {},
                                 {"reload"}},
                    DispatchCase{"UnknownAcknowledged",
                                 R"({"action":"reload"})",
                                 kAcknowledge,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":true})",
                                 {},
                                 {"reload"}},
                    DispatchCase{"CaseMatters",
                                 R"({"action":"Capture","url":"u"})",
                                 kAcknowledge,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":true})",
                                 {},
                                 {"Capture"}},
                    DispatchCase{"EmptyNameIsANameToo",
                                 R"({"action":""})",
                                 kAcknowledge,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":true})",
                                 {},
                                 {""}},
                    DispatchCase{"MissingActionRefusedAsEmpty",
                                 "{}",
                                 kRefuse,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":false,"error":"unknown action: "})",
                                 {},
                                 {}},
                    DispatchCase{"NumericActionRefusedAsEmpty",
                                 R"({"action":7})",
                                 kRefuse,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":false,"error":"unknown action: "})",
                                 {},
                                 {}},
                    DispatchCase{"MissingActionAcknowledgedUnnoted",
                                 R"({"url":"u"})",
                                 kAcknowledge,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":true})",
                                 {},
                                 {}},
                    DispatchCase{"LongNameCutBeforeACharacter",
                                 R"({"action":")" + kLongName + R"("})",
                                 kRefuse,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":false,"error":"unknown action: )" + std::string(1023, 'a') + R"("})",
                                 {},
                                 {kLongName}},
                    DispatchCase{"NameOfTheLimitKeptWhole",
                                 R"({"action":")" + std::string(1024, 'b') + R"("})",
                                 kRefuse,
                                 std::nullopt,
                                 std::nullopt,
                                 R"({"ok":false,"error":"unknown action: )" + std::string(1024, 'b') + R"("})",
                                 {},
                                 {std::string(1024, 'b')}}),
    [](const testing::TestParamInfo<DispatchCase>& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tessark
