// A shared object that only leaves a mark when loaded: its constructor creates the file named by
// TESSARK_TEST_MODULE_MARK. Put where GIO looks for modules, it shows whether GIO loaded it.

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void markLoaded() {
  const char* mark = std::getenv("TESSARK_TEST_MODULE_MARK");
  if (mark == nullptr) return;
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

}  // namespace
