#pragma once

// Our stand-in for the app-extension host's entry point (NSExtensionMain on macOS).

#include <functional>
#include <memory>

#include "platform/extension_context.h"

namespace tessark {

// Makes an instance of the extension's principal class; called once for every request.
using PrincipalClassFactory = std::function<std::unique_ptr<ExtensionRequestHandling>()>;

// Hands the process over to the extension host and returns its exit status. The arguments are
// accepted as the platform's entry point takes them and are not interpreted.
//
// On Linux the host is a long-lived native-messaging port on the standard streams:
// - It first takes over standard output: frames go to a private copy of it, and descriptors 1
//   and 2 are pointed at /dev/null, so a stray write anywhere in the process can never land in
//   the middle of a frame. SIGPIPE and SIGXFSZ are ignored, so a reader that goes away or a
//   file-size limit reached while staging is a failed write, not the end of the process.
// - Each frame read from standard input (4-byte native-order length, 1 to 64 MiB of JSON) is one
//   request: a context whose single input item carries the parsed message, of any JSON type,
//   under kExtensionMessageKey. A fresh principal instance handles it, and the message of the
//   item it completed with is written back as one frame. Replies go out one per request, in
//   request order, each whole before the next frame is read.
// - A body that is not JSON still makes a request, with an input item that has no message; its
//   reply frame is the JSON null, as is the reply of a request answered without a message, so
//   the sender can always pair replies with requests.
// - End of input between frames ends the port with status 0. A frame that cannot be read (a
//   zero or oversized length, input ending inside a frame, a read error) ends it with status 1,
//   as does a reply that cannot be written; nothing more is written in either case, and every
//   earlier reply is already out whole.
//
// On macOS the host is the system's: the factory is kept and the process goes to NSExtensionMain,
// which makes the principal class the bundle's Info.plist names (SafariWebExtensionHandler, our
// Objective-C class) for Safari's messages. That class maps each NSExtensionContext onto an
// ExtensionContext, has a fresh principal from the factory handle it, and completes Safari's
// request exactly once with the items of the first completion, or with one bare item when there
// was none.
int extensionMain(int argc, char** argv, const PrincipalClassFactory& makePrincipal);

}  // namespace tessark
