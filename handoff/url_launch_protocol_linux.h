#pragma once

// What a program that opens URLs and tessark-url-launcher say to each other over the socket the
// launcher finds as descriptor kLauncherChannelFd. The opener sends one request: a fixed header
// (the URL's length, whether the application may come to the front, whether a failure seen
// after the opener stopped listening goes to the host's log, and the length of the path of the
// page staged for the URL), the URL and that path. The launcher answers with one report, "ok"
// or "failed: " and a reason, and closes, or, for a failure that must not pass unnoticed (the
// host's log is to get it, or a staged page is to go), ends its side of the stream and waits a
// few seconds for kReportTaken: the opener sends it only when its caller took the failure (and
// so replies, logs it and removes the page), and without it the launcher logs the failure and
// removes the page itself. The lengths come first so a request cut short by a requester that
// went away is never mistaken for a shorter one.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "handoff/open_completion.h"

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
// A staged page's path is a path: a longer one is refused.
inline constexpr std::uint64_t kMaxStagedFileBytes = 4096;
inline constexpr std::size_t kRequestHeaderBytes = 2 * sizeof(std::uint64_t) + 1;
// Reports are a word or a short reason: a longer one is cut.
inline constexpr std::size_t kMaxReportBytes = 1024;

inline constexpr char kReportOk[] = "ok";
inline constexpr char kReportFailedPrefix[] = "failed: ";
// The opener's one-byte answer to a report its caller took.
inline constexpr char kReportTaken = 't';

// The flags byte after the length.
inline constexpr unsigned char kActivatesFlag = 1;
inline constexpr unsigned char kLateFailuresToHostLogFlag = 2;

inline std::string encodeRequestHeader(std::uint64_t urlBytes, bool activates, bool lateFailuresToHostLog = false,
                                       std::uint64_t stagedFileBytes = 0) {
  std::string header(kRequestHeaderBytes, '\0');
  std::memcpy(header.data(), &urlBytes, sizeof urlBytes);  // the same machine reads it
  header[sizeof urlBytes] =
      static_cast<char>((activates ? kActivatesFlag : 0) | (lateFailuresToHostLog ? kLateFailuresToHostLogFlag : 0));
  std::memcpy(header.data() + sizeof urlBytes + 1, &stagedFileBytes, sizeof stagedFileBytes);
  return header;
}

struct RequestHeader {
  std::uint64_t urlBytes;
  bool activates;
  bool lateFailuresToHostLog;
  std::uint64_t stagedFileBytes;
};

inline std::optional<RequestHeader> decodeRequestHeader(std::string_view bytes) {
  if (bytes.size() != kRequestHeaderBytes) return std::nullopt;
  RequestHeader header{};
  std::memcpy(&header.urlBytes, bytes.data(), sizeof header.urlBytes);
  const auto flags = static_cast<unsigned char>(bytes[sizeof header.urlBytes]);
  header.activates = (flags & kActivatesFlag) != 0;
  header.lateFailuresToHostLog = (flags & kLateFailuresToHostLogFlag) != 0;
  std::memcpy(&header.stagedFileBytes, bytes.data() + sizeof header.urlBytes + 1, sizeof header.stagedFileBytes);
  if (header.urlBytes > kMaxRequestUrlBytes || header.stagedFileBytes > kMaxStagedFileBytes) return std::nullopt;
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
