#!/usr/bin/env python3
"""The whole suite once more, against the releases of CLI11, GoogleTest and simdjson that a Mac
gets from Homebrew, which are newer than Debian's: each is built from its source release and
installed into WORK/prefix, as Homebrew installs it, and the project is configured afresh to find
them there before the system's, then built and tested with ctest as the first configure is.

  homebrew_versions.py build WORK --source DIR --cmake CMAKE --cli11 DIR --googletest DIR --simdjson DIR
      installs the three packages into WORK/prefix, configures WORK/build with them (checking that
      each was found there and not in /usr) and builds it.
  homebrew_versions.py test WORK --ctest CTEST
      runs WORK/build's tests.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys

JOBS = "2"

# What each source release is configured with: only the library, no tests, examples or docs of
# its own, and static where it builds a library, so the programs need nothing from the prefix at
# run time.
PACKAGES = {
    "cli11": ("CLI11", ["-DCLI11_BUILD_TESTS=OFF", "-DCLI11_BUILD_EXAMPLES=OFF", "-DCLI11_BUILD_DOCS=OFF",
                        "-DCLI11_PRECOMPILED=OFF"]),
    "googletest": ("GTest", ["-DBUILD_GMOCK=ON", "-DINSTALL_GTEST=ON", "-DBUILD_SHARED_LIBS=OFF"]),
    # The source release carries include/ but not the single header its install would copy:
    # include/ is copied instead (below).
    "simdjson": ("simdjson", ["-DBUILD_SHARED_LIBS=OFF", "-DSIMDJSON_DEVELOPER_MODE=OFF", "-DSIMDJSON_INSTALL=ON",
                              "-DSIMDJSON_SINGLEHEADER=OFF"]),
}


def step(argv):
    print("+", shlex.join(argv), flush=True)
    return subprocess.run(argv).returncode == 0


def build(arguments):
    work = os.path.abspath(arguments.work)
    shutil.rmtree(work, ignore_errors=True)
    prefix = os.path.join(work, "prefix")
    cmake = arguments.cmake
    for name, (_, options) in PACKAGES.items():
        source = getattr(arguments, name)
        folder = os.path.join(work, "packages", name)
        if name == "cli11" and not os.path.exists(os.path.join(source, "fuzz")):
            # CLI11's CMakeLists adds its fuzz folder unconditionally, which a source tree cut
            # down to the library leaves out: a copy of the tree gets an empty one.
            copy = os.path.join(work, "sources", name)
            shutil.copytree(source, copy)
            os.makedirs(os.path.join(copy, "fuzz"))
            open(os.path.join(copy, "fuzz", "CMakeLists.txt"), "w").close()
            source = copy
        for argv in ([cmake, "-S", source, "-B", folder, "-DCMAKE_BUILD_TYPE=Release",
                      f"-DCMAKE_INSTALL_PREFIX={prefix}", *options],
                     [cmake, "--build", folder, "-j", JOBS],
                     [cmake, "--install", folder]):
            if not step(argv):
                return 1
        if name == "simdjson":
            shutil.copytree(os.path.join(source, "include"), os.path.join(prefix, "include"), dirs_exist_ok=True)

    folder = os.path.join(work, "build")
    # No browsers, GNUstep or Apple-target checks: this run is about the libraries alone, and
    # those checks do not depend on them.
    if not step([cmake, "-S", arguments.source, "-B", folder, f"-DCMAKE_PREFIX_PATH={prefix}",
                 "-DTESSARK_WERROR=ON", "-DTESSARK_BROWSER_TESTS=OFF", "-DTESSARK_OBJC_CHECKS=OFF",
                 "-DTESSARK_HOMEBREW_CHECKS=OFF"]):
        return 1
    # Debian's CLI11, GoogleTest and simdjson are installed too: a configure that found one of
    # them would pass while testing nothing new.
    with open(os.path.join(folder, "CMakeCache.txt")) as file:
        cache = file.read()
    for package, _ in PACKAGES.values():
        found = re.search(rf"^{package}_DIR:[A-Z]+=(.*)$", cache, re.M)
        where = found.group(1) if found else "nowhere"
        if not os.path.realpath(where).startswith(os.path.realpath(prefix) + os.sep):
            print(f"{package} was found at {where}, not in {prefix}")
            return 1
        print(f"{package}: {where}")
    return 0 if step([cmake, "--build", folder, "-j", JOBS]) else 1


def test(arguments):
    folder = os.path.join(os.path.abspath(arguments.work), "build")
    return 0 if step([arguments.ctest, "--test-dir", folder, "--output-on-failure", "-j", JOBS,
                      "--timeout", "300"]) else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=("build", "test"))
    parser.add_argument("work")
    parser.add_argument("--source")
    parser.add_argument("--cmake")
    parser.add_argument("--ctest")
    for name in PACKAGES:
        parser.add_argument(f"--{name}")
    arguments = parser.parse_args()
    return {"build": build, "test": test}[arguments.step](arguments)


if __name__ == "__main__":
    sys.exit(main())
