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
  UnifiedLog(std::string subsystem, std::string category)
      : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

private:
  std::string subsystem_;
  std::string category_;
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
