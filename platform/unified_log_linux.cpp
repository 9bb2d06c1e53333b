#include "platform/linux/unified_log_syslog.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>

#include "common/escaped_text.h"

namespace tessark {

namespace {

int syslogPriority(LogType type) {
  int severity = LOG_NOTICE;
  switch (type) {
    case LogType::Default: severity = LOG_NOTICE; break;
    case LogType::Info: severity = LOG_INFO; break;
    case LogType::Debug: severity = LOG_DEBUG; break;
    case LogType::Error: severity = LOG_ERR; break;
    case LogType::Fault: severity = LOG_CRIT; break;
  }
  return LOG_USER | severity;
}

// The classic syslog header, "Mmm dd hh:mm:ss" in local time. Month names are spelled out here
// rather than through strftime so that the process locale cannot change them.
std::string timestampNow() {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr || local.tm_mon < 0 || local.tm_mon > 11) return "Jan  1 00:00:00";
  char text[32];
  std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d", kMonths[static_cast<std::size_t>(local.tm_mon)],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string syslogDatagram(const UnifiedLog& log, LogType type, std::string_view message) {
  // Appended in place: GCC 12 at -O3 misreads a chain of + that starts from a literal (-Wrestrict).
  std::string datagram;
  datagram.append("<").append(std::to_string(syslogPriority(type))).append(">").append(timestampNow());
  datagram.append(" ").append(kSyslogTag).append("[").append(std::to_string(::getpid())).append("]: [");
  datagram.append(log.subsystem()).append(":").append(log.category()).append("] ");
  // The message carries text from outside (an action's name, say): escaped, it can't forge an entry.
  datagram.append(loggableText(message, kMaxLogMessageBytes));
  return datagram;
}

// One attempt, no retry: the socket is non-blocking and the send is told not to wait either, so
// a daemon that is absent, full or stuck costs us a failed call and nothing more.
void sendDatagram(const std::string& socketPath, const std::string& datagram) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  (void)::sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
}

}  // namespace

// Syslog has no handle: each entry names its subsystem and category itself.
UnifiedLog::UnifiedLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

SyslogUnifiedLogSink::SyslogUnifiedLogSink(std::string socketPath) : socketPath_(std::move(socketPath)) {}

void SyslogUnifiedLogSink::write(const UnifiedLog& log, LogType type, std::string_view message) noexcept {
  try {
    sendDatagram(socketPath_, syslogDatagram(log, type, message));
  } catch (...) {
    // Out of memory while formatting: the entry is lost, which logging is allowed to do.
  }
}

UnifiedLogSink& systemUnifiedLogSink() {
  // Never destroyed: an entry written while the process exits must still find it.
  static UnifiedLogSink* const sink = new SyslogUnifiedLogSink();
  return *sink;
}

}  // namespace tessark
