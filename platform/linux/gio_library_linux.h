#pragma once

// GIO, loaded on first use rather than linked: programs and paths that never talk to the desktop
// (a host answering a small question, say) don't pay for loading it, and a machine without it
// is reported rather than kept from starting.

#include <dlfcn.h>

namespace tessark {

// The library, loaded once and never unloaded (GLib does not support it); null when missing.
void* gioLibrary();

// Looks up one entry point, typed as the GIO headers declare it; false when it is missing.
template <typename Function>
bool lookUpGio(const char* name, Function& function) {
  void* library = gioLibrary();
  function = library != nullptr ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
  return function != nullptr;
}

}  // namespace tessark
