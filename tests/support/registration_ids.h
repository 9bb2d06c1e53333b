#pragma once

// The extensions the setup tool's tests register, shared so that every room's tests speak of the
// same ones.

#include "registration/registry/host_manifest.h"

namespace tessark::registration {

inline constexpr char kChromiumId[] = "hhamfkfahmcllpfnipkdpjicdbjhfdob";
inline constexpr char kOtherChromiumId[] = "abcdefghijklmnopabcdefghijklmnop";
inline constexpr char kFirefoxId[] = "tessark@zentravik.com";

// A registration naming extensions of both families, and one more of Chromium's.
inline HostRegistration registrationWithBothIds() {
  return {kHostName, "/opt/tessark/bin/TessarkNativeHost", {kChromiumId, kFirefoxId, kOtherChromiumId}};
}

}  // namespace tessark::registration
