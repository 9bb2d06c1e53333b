#include "registration/doctor/scheme_handler.h"

namespace tessark::registration {

// Launch Services registers the scheme from the application's own Info.plist when the
// application is installed; there is nothing for this command to check or fix.
SchemeHandler findSchemeHandler(const std::string&) { return {SchemeHandlerStatus::NotChecked, {}, {}}; }

}  // namespace tessark::registration
