/*
 * Gives the platform's extension entry point a factory that builds a default-configured handler
 * per call.
 */
#include <memory>

#include "extension/safari_web_extension_handler.h"
#include "platform/extension_main.h"

int main(int argc, char** argv) {
  return tessark::extensionMain(argc, argv,
                                [] { return std::make_unique<tessark::extension::SafariWebExtensionHandler>(); });
}
