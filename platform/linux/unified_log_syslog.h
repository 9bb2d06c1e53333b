#pragma once

// The Linux delivery of unified-log entries: one syslog datagram per entry to a local socket.

#include <string>
#include <string_view>

#include "platform/unified_log.h"

namespace tessark {

inline constexpr char kSyslogSocketPath[] = "/dev/log";
inline constexpr char kSyslogTag[] = "TessarkExtension";

// Sends "<priority>Mmm dd hh:mm:ss TessarkExtension[pid]: [subsystem:category] message" as one
// datagram to `socketPath`. Holds no open socket between entries, so it is safe to use from any
// thread without a lock, and a syslog daemon that starts or restarts later is simply found.
class SyslogUnifiedLogSink final : public UnifiedLogSink {
public:
  explicit SyslogUnifiedLogSink(std::string socketPath = kSyslogSocketPath);

  void write(const UnifiedLog& log, LogType type, std::string_view message) noexcept override;

private:
  std::string socketPath_;
};

}  // namespace tessark
