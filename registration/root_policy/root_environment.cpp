#include "registration/root_policy/root_environment.h"

#include <cstdlib>

namespace tessark::registration {

namespace {

// Each of these names code to load, or picks which of the loaded modules runs. The dynamic
// loader ignores its own for setuid programs only, and root running this command is not one;
// they were honoured at start, but dropping them keeps them from the hosts the doctor starts.
constexpr const char* kModuleLoadingVariables[] = {
    "GIO_EXTRA_MODULES",  // every shared object in these folders is loaded
    "GIO_MODULE_DIR",     // replaces GIO's own module folder
    "GIO_USE_VFS",        // the rest choose among loaded modules
    "GIO_USE_VOLUME_MONITOR",
    "GIO_USE_FILE_MONITOR",
    "GIO_USE_PROXY_RESOLVER",
    "GIO_USE_NETWORK_MONITOR",
    "GIO_USE_TLS",
    "GSETTINGS_BACKEND",
    "GTK_PATH",  // GTK's modules, should anything bring GTK in
    "GTK_MODULES",
    "GCONV_PATH",  // glibc's character-set converters, which GLib's iconv loads
    "LD_PRELOAD",
    "LD_LIBRARY_PATH",
    "LD_AUDIT",
};

}  // namespace

void dropModuleLoadingVariables() {
  for (const char* name : kModuleLoadingVariables) ::unsetenv(name);
}

}  // namespace tessark::registration
