#!/usr/bin/env python3
"""Checks the extension bundle's generated Info.plist: what Safari and the system read in it.

Usage: check_info_plist.py <Info.plist> <deployment target>
"""
import plistlib
import sys


def main():
    path, deployment_target = sys.argv[1], sys.argv[2]
    with open(path, "rb") as file:
        info = plistlib.load(file)
    expected = {
        "CFBundlePackageType": "XPC!",
        "CFBundleIdentifier": "com.zentravik.tessark.Extension",
        "CFBundleExecutable": "TessarkExtension",
        # The containing application must state the same, or Safari hides the extension.
        "LSMinimumSystemVersion": deployment_target,
        "NSExtension": {
            "NSExtensionPointIdentifier": "com.apple.Safari.web-extension",
            # The bare Objective-C class name: no module prefix, it is not a Swift class.
            "NSExtensionPrincipalClass": "SafariWebExtensionHandler",
        },
    }
    wrong = [f"{key}: {info.get(key)!r}, expected {value!r}" for key, value in expected.items() if info.get(key) != value]
    leftovers = [f"{key}: {value!r}" for key, value in info.items() if isinstance(value, str) and "@" in value]
    for problem in wrong + [f"unreplaced variable in {entry}" for entry in leftovers]:
        print(f"{path}: {problem}")
    if wrong or leftovers:
        return 1
    print(f"{path}: {len(expected)} keys as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
