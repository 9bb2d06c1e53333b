#pragma once

// The setup command run as root loads GIO (the doctor's tessark:// check), and glibc and GIO both
// load code named by environment variables. Under `sudo -E` those are whatever the calling user
// set, and a module's constructor would then run as root.

namespace tessark::registration {

// Removes the module-loading variables from this process's environment, so neither GIO nor a
// host the doctor starts as root sees them. Call when running as root, before GIO is loaded.
void dropModuleLoadingVariables();

}  // namespace tessark::registration
