# The Debian package: `cpack -G DEB` in the build folder makes
# tessark-browser-bridge_<version>_<arch>.deb from what `cmake --install` puts under /usr, so
# every program an install(TARGETS ...) rule declares is in it, with the manual pages and the
# bash completion (doc/). No maintainer script registers the host with a browser: that needs the
# extension ids, which only the user knows, so the description says how to run the setup tool
# instead. The prerm removes the system-wide registrations of the package's own programs when the
# package is removed; it is generated with their installed folder, and tests/package_prerm_test.sh
# runs it against the system-wide folders of a private mount namespace.
#
# Two builds of one commit give the same .deb, byte for byte: the programs carry no build paths
# (-ffile-prefix-map, cmake/TessarkOptions.cmake), CPack sorts the members, makes them root's and
# dates them from SOURCE_DATE_EPOCH (cmake/SourceDate.cmake), and everything gzipped is gzipped
# with -n.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(TESSARK_PACKAGE_NAME tessark-browser-bridge)
set(TESSARK_PACKAGE_MAINTAINER "Zentravik <tessark@zentravik.com>" CACHE STRING
  "Maintainer field of the Debian package")
set(TESSARK_PACKAGE_DOC_DIR share/doc/${TESSARK_PACKAGE_NAME})

# Debian wants the copyright file and a compressed changelog beside the documentation.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
              ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${TESSARK_PACKAGE_DOC_DIR})
# The pages the README links to, where its links lead.
install(FILES ${PROJECT_SOURCE_DIR}/doc/registration.md ${PROJECT_SOURCE_DIR}/doc/behaviour.md
              ${PROJECT_SOURCE_DIR}/doc/macos.md ${PROJECT_SOURCE_DIR}/doc/packaging.md
        DESTINATION ${TESSARK_PACKAGE_DOC_DIR}/doc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TESSARK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSARK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Where the package puts the programs (the install(TARGETS ... DESTINATION bin) rules): the prerm
# calls the setup tool there and removes only manifests naming the programs there.
set(TESSARK_PACKAGE_BIN_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/bin)
set(TESSARK_PACKAGE_PRERM ${CMAKE_BINARY_DIR}/packaging/prerm)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/prerm.in ${TESSARK_PACKAGE_PRERM} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Stripped as dh_strip does, by a script of ours on the staging folder (see there).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/strip.cmake)
set(CPACK_TESSARK_STRIP ${CMAKE_STRIP})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/CPackProjectConfig.cmake.in
               ${CMAKE_BINARY_DIR}/packaging/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/CPackProjectConfig.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser bridge of the Tessark screenshot application")
set(CPACK_PACKAGE_DESCRIPTION [=[Lets a browser extension hand page captures to the Tessark screenshot
application and read its viewport presets: TessarkNativeHost, the
native-messaging host that Chrome, Chromium, Microsoft Edge, Brave, Vivaldi and
Firefox start for each message; TessarkExtension, which answers the same
messages over a long-lived port; tessark-native-host-setup, which registers
them with browsers and says what keeps a browser from reaching them; and
tessark-url-launcher (in /usr/libexec/tessark), which hands each capture to the
application and outlives the host while the desktop brings the application up.

Installing the package registers nothing, since the extension ids come from
the extensions themselves. Register for the current user (or system-wide as
root, with --system) and check the result with:
  tessark-native-host-setup register --extension-id <extension id>
  tessark-native-host-setup doctor
Removing the package removes the system-wide registrations; per-user ones are
the users' own files: each user removes theirs with
  tessark-native-host-setup unregister]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GIO is loaded with dlopen() when a capture is opened, so the library scan cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libglib2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TESSARK_PACKAGE_PRERM})

include(CPack)
