#!/usr/bin/env python3
"""Configures this project for macOS (darwin.toolchain.cmake), as a Release build, with simdjson 4
reached one of the three ways cmake/AppleSimdjson.cmake takes, and reads what a Mac's build would
run: the programs link simdjson's static archive, the one that way provides; no file is compiled
with simdjson's development checks, which simdjson 4 adds to its targets' definitions; and our
files reach simdjson's headers as system headers, so its warnings don't fail our -Werror build:
those that include it are compiled for both Apple architectures, as apple_target_compile.py does.

  check_simdjson_linking.py WAY --simdjson-source DIR --work DIR --cmake CMAKE --generator G
                            --define NAME=VALUE...
WAY is homebrew (a prefix installed with Homebrew's flags: a shared library and
libsimdjson_static.a), static (a prefix holding a static library only) or source (simdjson's
source tree, compiled in the build).
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout, result.stderr, sep="\n")
        raise SystemExit(f"failed: {' '.join(command)}")
    return result.stdout


def install(arguments, prefix, shared):
    run([arguments.cmake, f"-DSOURCE={arguments.simdjson_source}", f"-DPREFIX={prefix}",
         f"-DSHARED={'ON' if shared else 'OFF'}", "-P", os.path.join(HERE, "install_simdjson.cmake")])


def is_ours(file, build):
    """Whether a compiled file is one of this project's sources (not simdjson's, not generated)."""
    file = os.path.realpath(file)
    return file.startswith(SOURCE_ROOT + os.sep) and not file.startswith(os.path.realpath(build) + os.sep)


def link_files(build):
    for folder, _, files in os.walk(build):
        for name in files:
            if name in ("build.ninja", "link.txt"):
                with open(os.path.join(folder, name)) as file:
                    yield file.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("way", choices=("homebrew", "static", "source"))
    parser.add_argument("--simdjson-source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--define", action="append", default=[])
    arguments = parser.parse_args()
    arguments.simdjson_source = os.path.realpath(arguments.simdjson_source)

    build = os.path.join(arguments.work, "build")
    prefix = os.path.join(arguments.work, "prefix")
    defines = [*arguments.define, "CMAKE_BUILD_TYPE=Release", f"TESSARK_LIPO={HERE}/packages/lipo"]
    if arguments.way == "source":
        defines.append(f"TESSARK_SIMDJSON_SOURCE_DIR={arguments.simdjson_source}")
        archive = os.path.join(build, "simdjson", "libsimdjson.a")
        include = os.path.join(arguments.simdjson_source, "include")
    else:
        install(arguments, prefix, shared=arguments.way == "homebrew")
        defines.append(f"simdjson_DIR={prefix}/lib/cmake/simdjson")
        archive = os.path.join(prefix, "lib", "libsimdjson_static.a" if arguments.way == "homebrew" else "libsimdjson.a")
        include = os.path.join(prefix, "include")
    compile_commands = os.path.join(build, "compile_commands.json")
    run([sys.executable, os.path.join(HERE, "apple_target_compile.py"), compile_commands,
         "--configure", SOURCE_ROOT, "--cmake", arguments.cmake, "--generator", arguments.generator,
         *[f"--define={definition}" for definition in defines]])

    problems = []
    # Ninja names files in the build folder relative to it.
    names = (archive, os.path.relpath(archive, build))
    if not any(name in text for text in link_files(build) for name in names):
        problems.append(f"no program links {archive}")
    with open(compile_commands) as file:
        entries = json.load(file)
    for entry in entries:
        words = shlex.split(entry["command"])
        checks = [word for word in words if re.fullmatch(r"-DSIMDJSON_DEVELOPMENT_CHECKS(=.*)?", word)]
        if any(word != "-DSIMDJSON_DEVELOPMENT_CHECKS=0" for word in checks):
            problems.append(f"{entry['file']} is compiled with simdjson's development checks")
        ours = is_ours(entry["file"], build)
        included = [words[index + 1] if word == "-I" else word[2:]
                    for index, word in enumerate(words) if word.startswith("-I")]
        if ours and include in included:
            problems.append(f"{entry['file']} reaches simdjson's headers with -I, not as system headers")
    # simdjson 4's headers are not clean under our warnings: our files that include them must
    # still compile for every Apple architecture with -Werror (and simdjson 4's new element type).
    sys.path.insert(0, HERE)
    import apple_target_compile
    compiles = 0
    for entry in entries:
        if not is_ours(entry["file"], build):
            continue
        with open(entry["file"], errors="replace") as source:
            if "<simdjson.h>" not in source.read():
                continue
        for label, argv in apple_target_compile.syntax_check_commands(entry):
            compiles += 1
            result = subprocess.run(argv, cwd=entry["directory"], capture_output=True, text=True)
            if result.returncode != 0:
                problems.append(f"{entry['file']} ({label}) does not compile against simdjson 4:\n{result.stderr}")
    if not compiles:
        problems.append("none of our files including simdjson.h was compiled")
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{arguments.way}: {len(entries)} compile commands without simdjson's development checks, "
              f"simdjson's headers as system headers, the programs linked with {archive}; "
              f"{compiles} Apple-target compiles of our files that include simdjson passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
