#!/usr/bin/env python3
"""Checks the extension bundle's generated Info.plist: what Safari and the system read in it.
With --app-group, also that the bundle names that group. With --entitlements, that the
entitlements are the sandbox and outgoing network, plus that group when one is given, and nothing
else.

Usage: check_info_plist.py <Info.plist> <deployment target> [--app-group GROUP] [--entitlements FILE]
"""
import argparse
import plistlib
import sys

APP_GROUP_KEY = "TessarkApplicationGroup"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("plist")
    parser.add_argument("deployment_target")
    parser.add_argument("--app-group")
    parser.add_argument("--entitlements")
    arguments = parser.parse_args()
    path = arguments.plist
    with open(path, "rb") as file:
        info = plistlib.load(file)
    expected = {
        "CFBundlePackageType": "XPC!",
        "CFBundleIdentifier": "com.zentravik.tessark.Extension",
        "CFBundleExecutable": "TessarkExtension",
        # The containing application must state the same, or Safari hides the extension.
        "LSMinimumSystemVersion": arguments.deployment_target,
        "NSExtension": {
            "NSExtensionPointIdentifier": "com.apple.Safari.web-extension",
            # The bare Objective-C class name: no module prefix, it is not a Swift class.
            "NSExtensionPrincipalClass": "SafariWebExtensionHandler",
        },
        # Present only when the build names an app group.
        APP_GROUP_KEY: arguments.app_group,
    }
    wrong = [f"{key}: {info.get(key)!r}, expected {value!r}" for key, value in expected.items() if info.get(key) != value]
    leftovers = [f"{key}: {value!r}" for key, value in info.items() if isinstance(value, str) and "@" in value]
    problems = wrong + [f"unreplaced variable in {entry}" for entry in leftovers]
    if arguments.entitlements:
        with open(arguments.entitlements, "rb") as file:
            entitlements = plistlib.load(file)
        wanted = {
            "com.apple.security.app-sandbox": True,
            "com.apple.security.network.client": True,
        }
        if arguments.app_group:
            wanted["com.apple.security.application-groups"] = [arguments.app_group]
        if entitlements != wanted:
            problems.append(f"{arguments.entitlements}: {entitlements!r}, expected {wanted!r}")
    for problem in problems:
        print(f"{path}: {problem}")
    if problems:
        return 1
    print(f"{path}: {len(expected)} keys as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
