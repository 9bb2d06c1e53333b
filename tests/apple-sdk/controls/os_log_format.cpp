// CONTROL: must fail the Apple-target check. A unified-log entry whose format is not a literal:
// the text would be taken for a format, and Apple's os_log macros refuse it.
#include <os/log.h>

#include <string>

void tessarkControlLogsText(os_log_t log, const std::string& text) {
  os_log_with_type(log, OS_LOG_TYPE_ERROR, text.c_str());
}
