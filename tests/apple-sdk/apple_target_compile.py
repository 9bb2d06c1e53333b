#!/usr/bin/env python3
"""Replays, as syntax checks, the compile commands CMake writes when this project is configured for
macOS (darwin.toolchain.cmake), once per Apple architecture, and for Objective-C++ once with ARC
and once without. Each file keeps its language, definitions and options (-fapplication-extension
for the app extension's code); added are -Werror, as the macOS workflow builds, and
-Werror=unguarded-availability-new, so a call to an API newer than the deployment target fails.

  apple_target_compile.py <compile_commands.json> --configure SOURCE --cmake CMAKE --generator G
                          --define NAME=VALUE...
      configures SOURCE for macOS into the folder of <compile_commands.json>, afresh.
      With --expect-failure TEXT, succeeds only when that configure fails saying TEXT.
  apple_target_compile.py <compile_commands.json> [--jobs N]
      checks every file and reports each one.
  apple_target_compile.py <compile_commands.json> --control FILE --like NAME --expect TEXT
      compiles FILE with the flags of the project's file whose path ends in NAME and succeeds only
      when that fails with TEXT among the diagnostics: a control that proves the check bites.
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys

ARCHITECTURES = ("arm64", "x86_64")


def syntax_check_commands(entry, source=None):
    """(label, argv) for each architecture and ARC setting the entry's file is checked with."""
    words = shlex.split(entry["command"])
    compiler, words = words[0], words[1:]
    minimum = None
    kept = []
    skip = False
    for index, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word in ("-o", "-arch"):
            skip = True
            continue
        if word == "-c" or word.startswith("--target=") or word == entry["file"]:
            continue
        if word.startswith("-mmacosx-version-min="):
            minimum = word.split("=", 1)[1]
        kept.append(word)
    if minimum is None:
        raise SystemExit(f"{entry['file']}: no -mmacosx-version-min in its command")
    objective = entry["file"].endswith(".mm")
    arc_settings = (("ARC", None), ("no ARC", "-fno-objc-arc")) if objective else (("", None),)
    commands = []
    for architecture in ARCHITECTURES:
        for arc_label, arc_option in arc_settings:
            argv = [compiler, f"--target={architecture}-apple-macos{minimum}", *kept, "-fsyntax-only",
                    "-Werror", "-Werror=unguarded-availability-new"]
            if arc_option:
                argv = [word for word in argv if word != "-fobjc-arc"] + [arc_option]
            argv.append(source or entry["file"])
            commands.append((" ".join(filter(None, (architecture, arc_label))), argv))
    return commands


def run(entry, label, argv):
    result = subprocess.run(argv, cwd=entry["directory"], capture_output=True, text=True)
    return entry, label, result


def check_all(entries, jobs):
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run, entry, label, argv)
                   for entry in entries for label, argv in syntax_check_commands(entry)]
        for future in futures:
            entry, label, result = future.result()
            name = os.path.relpath(entry["file"], SOURCE_ROOT)
            if result.returncode == 0:
                print(f"ok    {label:<16} {name}")
            else:
                failures += 1
                print(f"FAIL  {label:<16} {name}\n{result.stderr}")
    print(f"{len(futures) - failures} of {len(futures)} compiles passed "
          f"({len(entries)} files, architectures {', '.join(ARCHITECTURES)})")
    return 1 if failures else 0


def check_control(entries, control, like, expected):
    matches = [entry for entry in entries if entry["file"].endswith(like)]
    if not matches:
        raise SystemExit(f"no compiled file ends in {like}")
    failures = 0
    for label, argv in syntax_check_commands(matches[0], os.path.abspath(control)):
        result = subprocess.run(argv, cwd=matches[0]["directory"], capture_output=True, text=True)
        bit = result.returncode != 0 and expected in result.stderr
        print(f"{'ok' if bit else 'FAIL':<5} {label:<16} {control}: "
              + ("failed as it must" if bit else f"expected a failure with {expected!r}"))
        if not bit:
            failures += 1
            print(result.stderr)
    return 1 if failures else 0


def configure(arguments):
    build = os.path.dirname(os.path.abspath(arguments.compile_commands))
    shutil.rmtree(build, ignore_errors=True)
    command = [arguments.cmake, "-S", arguments.configure, "-B", build, "-G", arguments.generator,
               "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", *[f"-D{definition}" for definition in arguments.define]]
    result = subprocess.run(command, capture_output=True, text=True)
    print(result.stdout)
    print(result.stderr, file=sys.stderr)
    if arguments.expect_failure:
        # CMake wraps its messages' lines, so the text is looked for with its spaces evened out.
        said = " ".join(result.stderr.split())
        refused = result.returncode != 0 and " ".join(arguments.expect_failure.split()) in said
        print("configure failed as it must" if refused else f"expected configure to fail with {arguments.expect_failure!r}")
        return 0 if refused else 1
    if result.returncode != 0 or not os.path.exists(arguments.compile_commands):
        print("configuring the project for macOS failed", file=sys.stderr)
        return 1
    return 0


SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("compile_commands")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--control")
    parser.add_argument("--like")
    parser.add_argument("--expect")
    parser.add_argument("--configure")
    parser.add_argument("--cmake")
    parser.add_argument("--generator")
    parser.add_argument("--define", action="append", default=[])
    parser.add_argument("--expect-failure")
    arguments = parser.parse_args()
    if arguments.configure:
        return configure(arguments)
    with open(arguments.compile_commands) as file:
        # Our own files only: simdjson's source, built beside them as on a Mac, and what its
        # build generates are not held to our warnings.
        build = os.path.dirname(os.path.abspath(arguments.compile_commands))
        entries = [entry for entry in json.load(file)
                   if os.path.abspath(entry["file"]).startswith(SOURCE_ROOT + os.sep)
                   and not os.path.abspath(entry["file"]).startswith(build + os.sep)]
    if not any(entry["file"].endswith(".mm") for entry in entries):
        raise SystemExit("no Objective-C++ among the compile commands: the Apple configuration is wrong")
    if arguments.control:
        return check_control(entries, arguments.control, arguments.like, arguments.expect)
    return check_all(entries, arguments.jobs)


if __name__ == "__main__":
    sys.exit(main())
