# The extension bundle's Info.plist and entitlements, generated on every system so that their keys
# can be checked off Apple too. Used by extension/CMakeLists.txt, and by the checks in script mode.
#
# tessark_extension_bundle_files(<app group or empty> <output folder>) writes
#   <output folder>/TessarkExtension-Info.plist from extension/Info.plist.in, and, with an app group,
#   <output folder>/TessarkExtension.entitlements: extension/TessarkExtension.entitlements plus the
#   com.apple.security.application-groups entitlement holding that group.
# It sets TESSARK_EXTENSION_INFO_PLIST and TESSARK_EXTENSION_ENTITLEMENTS in the caller's scope.
# Expects TESSARK_EXTENSION_EXECUTABLE, TESSARK_EXTENSION_SIGNING_IDENTIFIER,
# TESSARK_BUNDLE_VERSION and CMAKE_OSX_DEPLOYMENT_TARGET to be set.

set(TESSARK_EXTENSION_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The key of Info.plist through which the extension learns its app group at run time: the group
# is data sealed into the bundle by the signature, and the program is the same with or without one.
set(TESSARK_APP_GROUP_INFO_KEY TessarkApplicationGroup)

function(tessark_extension_bundle_files group output_dir)
  set(entitlements "${TESSARK_EXTENSION_SOURCE_DIR}/TessarkExtension.entitlements")
  set(TESSARK_APP_GROUP_INFO_PLIST_ENTRY "")
  if(NOT group STREQUAL "")
    # An application-group identifier is "<TeamID>.<name>" (or "group.<name>"): letters, digits,
    # dots and hyphens, which also keeps the XML below well formed.
    if(NOT group MATCHES "^[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9-]+)+$")
      message(FATAL_ERROR "TESSARK_APP_GROUP \"${group}\" is not an app group identifier such as "
                          "<TeamID>.com.zentravik.tessark")
    endif()
    set(TESSARK_APP_GROUP_INFO_PLIST_ENTRY
        "<key>${TESSARK_APP_GROUP_INFO_KEY}</key>\n\t<string>${group}</string>")
    file(READ "${entitlements}" text)
    string(FIND "${text}" "</dict>" end REVERSE)
    if(end EQUAL -1)
      message(FATAL_ERROR "${entitlements} holds no dictionary")
    endif()
    string(SUBSTRING "${text}" 0 ${end} head)
    string(SUBSTRING "${text}" ${end} -1 tail)
    set(entitlements "${output_dir}/TessarkExtension.entitlements")
    # Written through configure_file so that the file changes, and the bundle is signed again,
    # only when its text does.
    file(WRITE "${entitlements}.new"
         "${head}\t<key>com.apple.security.application-groups</key>\n\t<array>\n\t\t<string>${group}</string>\n\t</array>\n${tail}")
    configure_file("${entitlements}.new" "${entitlements}" COPYONLY)
  endif()
  set(plist "${output_dir}/TessarkExtension-Info.plist")
  configure_file("${TESSARK_EXTENSION_SOURCE_DIR}/Info.plist.in" "${plist}" @ONLY)
  set(TESSARK_EXTENSION_INFO_PLIST "${plist}" PARENT_SCOPE)
  set(TESSARK_EXTENSION_ENTITLEMENTS "${entitlements}" PARENT_SCOPE)
endfunction()
