#pragma once

// What a program that opens URLs and tessark-url-launcher say to each other over the socket the
// launcher finds as descriptor kLauncherChannelFd. The opener sends one request: a fixed header
// (the URL's length, whether the application may come to the front, and whether a failure seen
// after the opener stopped listening goes to the host's log) and the URL. The launcher
// answers with one report, "ok" or "failed: " and a reason, and closes, or, for a failure the
// host's log is to get if nobody else reports it, ends its side of the stream and waits a few
// seconds for kReportTaken: the opener sends it only when its caller took the failure (and so
// replies and logs it), and without it the launcher logs the failure itself. The length comes
// first so a request cut short by a requester that went away is never mistaken for a shorter URL.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/open_completion.h"

namespace tessark::launch {

inline constexpr int kLauncherChannelFd = 3;
// The requester checks the launcher's file and starts it from the descriptor it checked, which
// the launcher then finds here and closes: the application must not inherit it.
inline constexpr int kLauncherProgramFd = 4;
inline constexpr char kLauncherProgramName[] = "tessark-url-launcher";
// Where the launcher is installed, from the folder of the program that starts it (bin). The
// build tree keeps the same layout, so tests find it from the built programs too.
inline constexpr char kLauncherFromProgramDirectory[] = "../libexec/tessark/tessark-url-launcher";

// Capture URLs carry everything but the page itself, so even a huge title or preset list stays
// far below this; a longer request is refused rather than read into memory.
inline constexpr std::uint64_t kMaxRequestUrlBytes = 256u << 20;
inline constexpr std::size_t kRequestHeaderBytes = sizeof(std::uint64_t) + 1;
// Reports are a word or a short reason: a longer one is cut.
inline constexpr std::size_t kMaxReportBytes = 1024;

inline constexpr char kReportOk[] = "ok";
inline constexpr char kReportFailedPrefix[] = "failed: ";
// The opener's one-byte answer to a report its caller took.
inline constexpr char kReportTaken = 't';

// The flags byte after the length.
inline constexpr unsigned char kActivatesFlag = 1;
inline constexpr unsigned char kLateFailuresToHostLogFlag = 2;

inline std::string encodeRequestHeader(std::uint64_t urlBytes, bool activates, bool lateFailuresToHostLog = false) {
  std::string header(kRequestHeaderBytes, '\0');
  std::memcpy(header.data(), &urlBytes, sizeof urlBytes);  // the same machine reads it
  header[sizeof urlBytes] =
      static_cast<char>((activates ? kActivatesFlag : 0) | (lateFailuresToHostLog ? kLateFailuresToHostLogFlag : 0));
  return header;
}

struct RequestHeader {
  std::uint64_t urlBytes;
  bool activates;
  bool lateFailuresToHostLog;
};

inline std::optional<RequestHeader> decodeRequestHeader(std::string_view bytes) {
  if (bytes.size() != kRequestHeaderBytes) return std::nullopt;
  RequestHeader header{};
  std::memcpy(&header.urlBytes, bytes.data(), sizeof header.urlBytes);
  const auto flags = static_cast<unsigned char>(bytes[sizeof header.urlBytes]);
  header.activates = (flags & kActivatesFlag) != 0;
  header.lateFailuresToHostLog = (flags & kLateFailuresToHostLogFlag) != 0;
  if (header.urlBytes > kMaxRequestUrlBytes) return std::nullopt;
  return header;
}

inline std::string encodeReport(const OpenOutcome& outcome) {
  return outcome.failure ? kReportFailedPrefix + *outcome.failure : std::string(kReportOk);
}

// A report that is neither "ok" nor a failure is taken as a failure: the launcher said something
// this program does not understand.
inline OpenOutcome decodeReport(std::string_view report) {
  if (report == kReportOk) return {};
  const std::string_view prefix = kReportFailedPrefix;
  if (report.substr(0, prefix.size()) == prefix) return {std::string(report.substr(prefix.size()))};
  return {"the URL launcher gave an unreadable report"};
}

}  // namespace tessark::launch
