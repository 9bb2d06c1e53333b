#pragma once

// The system log that the extension writes to. A handle names where entries belong (subsystem
// and category); a sink delivers them. Entries arrive already formatted: their arguments are
// meant to be shown unredacted, so there is no private/public split to keep.

#include <string>
#include <string_view>
#include <utility>

namespace tessark {

class UnifiedLog {
public:
  // Where the system keeps a handle of its own (macOS's os_log_t), it is made here, once per
  // UnifiedLog, and never released.
  UnifiedLog(std::string subsystem, std::string category);

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }
  // The system's handle, for the sink; null where the system has none.
  void* systemHandle() const { return systemHandle_; }

private:
  std::string subsystem_;
  std::string category_;
  void* systemHandle_ = nullptr;
};

enum class LogType { Default, Info, Debug, Error, Fault };

class UnifiedLogSink {
public:
  virtual ~UnifiedLogSink() = default;

  // Never blocks and never fails visibly: an entry that cannot be delivered is dropped.
  virtual void write(const UnifiedLog& log, LogType type, std::string_view message) noexcept = 0;
};

// The machine's log (syslog on Linux). Lives for the whole process.
UnifiedLogSink& systemUnifiedLogSink();

}  // namespace tessark
