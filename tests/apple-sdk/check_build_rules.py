#!/usr/bin/env python3
"""Checks the build rules CMake generates for macOS (the configuration darwin.toolchain.cmake
makes, with a web extension's folder and an app group): every program is signed with the hardened
runtime, the extension bundle with the entitlements generated for the group, and the web
extension's files are copied into the bundle before it is signed, since files added afterwards
would break the seal. Nothing is built or signed here; this reads what a Mac's build would run.

With a provisioning profile named, it must be copied into the bundle before it is signed too.

Usage: check_build_rules.py <macOS build folder> <web extension folder> <app group> [profile]
"""
import os
import sys


def commands_of(build):
    """Every command line of the generated build files, in order, per file."""
    per_file = {}
    for folder, _, files in os.walk(build):
        for name in files:
            if name in ("build.make", "build.ninja"):
                path = os.path.join(folder, name)
                with open(path) as file:
                    text = file.read()
                per_file[path] = [part.strip() for line in text.splitlines() for part in line.split("&&")]
    return per_file


def main():
    build, web_extension, group = sys.argv[1:4]
    profile = sys.argv[4] if len(sys.argv) > 4 else None
    bundle = os.path.join(build, "extension", "TessarkExtension.appex")
    entitlements = os.path.join(build, "extension", "TessarkExtension.entitlements")
    signed = {
        os.path.join(build, "host", "TessarkNativeHost"): None,
        os.path.join(build, "registration", "tessark-native-host-setup"): None,
        bundle: entitlements,
    }
    problems = []
    per_file = commands_of(build)
    for path, wanted_entitlements in signed.items():
        signings = [(file, index, command) for file, commands in per_file.items()
                    for index, command in enumerate(commands)
                    if command.startswith("codesign ") and command.endswith(" " + path)]
        if len(signings) != 1:
            problems.append(f"{path}: {len(signings)} signing commands, expected one")
            continue
        file, index, command = signings[0]
        words = command.split()
        if "--options" not in words or words[words.index("--options") + 1] != "runtime":
            problems.append(f"{path} is not signed with the hardened runtime: {command}")
        given = words[words.index("--entitlements") + 1] if "--entitlements" in words else None
        if given != wanted_entitlements:
            problems.append(f"{path} is signed with entitlements {given}, expected {wanted_entitlements}")
        if path == bundle:
            contents = {"the web extension": f"copy_directory {web_extension} {bundle}/Contents/Resources"}
            if profile:
                contents["the provisioning profile"] = f"copy {profile} {bundle}/Contents/embedded.provisionprofile"
            for what, copy in contents.items():
                copies = [at for at, earlier in enumerate(per_file[file]) if earlier.endswith(copy)]
                if not copies or copies[0] > index:
                    problems.append(f"{what} is not copied into {bundle} before it is signed")
    with open(entitlements) as file:
        if f"<string>{group}</string>" not in file.read():
            problems.append(f"{entitlements} does not name the app group {group}")
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(signed)} programs signed with the hardened runtime; the web extension copied in before the bundle is signed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
