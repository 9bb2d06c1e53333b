/*
 * Runs the native-messaging host once and exits with its status.
 */
#include "host/native_host.h"

int main() { return tessark::host::runNativeHost(); }
