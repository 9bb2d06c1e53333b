#include "platform/linux/gio_library_linux.h"

namespace tessark {

void* gioLibrary() {
  // GLib and GObject come in as GIO's own dependencies, so this handle resolves their symbols too.
  static void* const library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  return library;
}

}  // namespace tessark
