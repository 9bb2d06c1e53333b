# Generates the extension bundle's Info.plist and entitlements for one app group, as a build with
# -DTESSARK_APP_GROUP=<group> does, into OUTPUT_DIR.
#   cmake -DGROUP=<group> -DOUTPUT_DIR=<dir> -DSIGNING_IDENTIFIER=<id> -DVERSION=<v>
#         -DDEPLOYMENT_TARGET=<macOS version> -P generate_bundle_files.cmake
set(TESSARK_EXTENSION_EXECUTABLE TessarkExtension)
set(TESSARK_EXTENSION_SIGNING_IDENTIFIER "${SIGNING_IDENTIFIER}")
set(TESSARK_BUNDLE_VERSION "${VERSION}")
set(CMAKE_OSX_DEPLOYMENT_TARGET "${DEPLOYMENT_TARGET}")
include(${CMAKE_CURRENT_LIST_DIR}/../../extension/bundle_files.cmake)
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
tessark_extension_bundle_files("${GROUP}" "${OUTPUT_DIR}")
