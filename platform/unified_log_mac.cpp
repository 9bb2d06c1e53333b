#include "platform/unified_log.h"

#include <os/log.h>

#include <string>
#include <utility>

#include "common/escaped_text.h"

namespace tessark {

namespace {

os_log_type_t osLogType(LogType type) {
  switch (type) {
    case LogType::Default: return OS_LOG_TYPE_DEFAULT;
    case LogType::Info: return OS_LOG_TYPE_INFO;
    case LogType::Debug: return OS_LOG_TYPE_DEBUG;
    case LogType::Error: return OS_LOG_TYPE_ERROR;
    case LogType::Fault: return OS_LOG_TYPE_FAULT;
  }
  return OS_LOG_TYPE_DEFAULT;
}

class OsLogSink final : public UnifiedLogSink {
public:
  void write(const UnifiedLog& log, LogType type, std::string_view message) noexcept override {
    auto* handle = static_cast<os_log_t>(log.systemHandle());
    if (handle == nullptr) return;
    try {
      // Escaped as every log line is, so no terminal showing `log show` obeys what the text
      // holds; a terminated string, as the format needs.
      const std::string text = loggableText(message, kMaxLogMessageBytes);
      // The format must be a literal; "public" keeps the text readable in `log show`, which
      // would otherwise print it as <private>.
      os_log_with_type(handle, osLogType(type), "%{public}s", text.c_str());
    } catch (...) {
      // Out of memory while copying: the entry is lost, which logging is allowed to do.
    }
  }
};

}  // namespace

UnifiedLog::UnifiedLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)),
      category_(std::move(category)),
      systemHandle_(os_log_create(subsystem_.c_str(), category_.c_str())) {}

UnifiedLogSink& systemUnifiedLogSink() {
  // Never destroyed: an entry written while the process exits must still find it.
  static UnifiedLogSink* const sink = new OsLogSink;
  return *sink;
}

}  // namespace tessark
