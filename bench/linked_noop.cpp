// Does nothing, linked the way the host is (libstdc++, libsimdjson, immediate binding): the
// benchmark times it next to the host's small request to show how much of that request is the
// mere loading of those libraries, which no change to the host's own code can remove.
#include <simdjson.h>

int main(int argc, char**) {
  // Never taken; keeps a real use of simdjson so the library stays a dependency.
  if (argc > 1000) return simdjson::validate_utf8("", 0) ? 0 : 1;
  return 0;
}
