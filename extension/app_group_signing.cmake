# Whether the app group named can be granted to the extension as it will be signed. The system
# grants a group only when the signature allows it:
#   - <TeamID>.<name> (a Team ID is 10 upper-case letters or digits) needs no registration or
#     provisioning profile on macOS 15, but the Team ID must be the signing team's;
#   - group.<name> must be authorised by a provisioning profile embedded in the bundle;
#   - an ad hoc signature has no Team ID, so no group can be granted to it: the extension then
#     falls back to its own container at run time.
# A name the system could never grant stops configure; an ad hoc build with a group warns.

# tessark_check_app_group_signing(<group or empty> <codesign identity> <profile or empty>)
function(tessark_check_app_group_signing group identity profile)
  if(profile AND NOT EXISTS "${profile}")
    message(FATAL_ERROR "TESSARK_PROVISIONING_PROFILE (${profile}) does not exist")
  endif()
  if(group STREQUAL "")
    return()
  endif()
  if(group MATCHES "^group\\.")
    if(NOT profile)
      message(FATAL_ERROR "TESSARK_APP_GROUP ${group} is a group.<name> app group, which only a "
                          "provisioning profile can authorise: name the profile with "
                          "TESSARK_PROVISIONING_PROFILE, or use a <TeamID>.<name> group, which needs none.")
    endif()
  elseif(group MATCHES "^([A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9])\\.")
    set(group_team "${CMAKE_MATCH_1}")
    # A Developer ID identity names its team at the end of its name, e.g.
    # "Developer ID Application: Name (TEAMID1234)"; a certificate's hash names none.
    if(identity MATCHES "\\(([A-Z0-9]+)\\)$" AND NOT CMAKE_MATCH_1 STREQUAL group_team)
      message(FATAL_ERROR "TESSARK_APP_GROUP ${group} belongs to the team ${group_team}, but "
                          "TESSARK_CODESIGN_IDENTITY signs for the team ${CMAKE_MATCH_1}: the system "
                          "grants a <TeamID>.<name> group only to code signed by that team.")
    endif()
  else()
    message(FATAL_ERROR "TESSARK_APP_GROUP ${group} is neither <TeamID>.<name> (a Team ID of 10 "
                        "upper-case letters or digits, e.g. ABCDE12345.com.zentravik.tessark) nor "
                        "group.<name> with a provisioning profile (TESSARK_PROVISIONING_PROFILE).")
  endif()
  if(identity STREQUAL "-")
    message(WARNING "TESSARK_APP_GROUP is set but the build signs ad hoc, without a Team ID, so no "
                    "app group can be granted: the extension will fall back to its own container. "
                    "Name a Developer ID identity with TESSARK_CODESIGN_IDENTITY.")
  endif()
endfunction()
