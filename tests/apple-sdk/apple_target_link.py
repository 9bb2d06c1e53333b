#!/usr/bin/env python3
"""The Mach-O link: the project's own CMake build for Darwin (darwin-link.toolchain.cmake), linked
here into universal arm64 and x86_64 programs against text stubs of macOS's libraries, then read
back with LLVM's Mach-O tools. It shows that every symbol the programs import is one the system
exports (as our stubs state it), what they load, and how the bundle is laid out and signed; not
how dyld, the sandbox or Apple's signature checks treat them, which only a Mac can show.

  apple_target_link.py build WORK --source DIR --cmake CMAKE --simdjson DIR --cli11 DIR --googletest DIR
                               --libcxx DIR --web-extension DIR --app-group GROUP
      makes WORK/sdk (our sysroot with libc++'s stubs generated from Debian's libc++ 16), builds
      GoogleTest for Darwin and installs it into WORK/googletest, as Homebrew installs it on a Mac,
      configures WORK/build afresh and builds the three programs and the test programs the macOS
      workflow builds, signing through the stand-in codesign.
  apple_target_link.py check WORK --web-extension DIR
      checks every slice of the three programs against the table below, and the bundle; and every
      slice of the test programs for what any program of ours must show.
  apple_target_link.py signing WORK --web-extension DIR
      checks the signing calls the build made.
  apple_target_link.py control NAME WORK
      builds a faulty variant of a program (see CONTROLS) and succeeds only when the link or the
      check refuses it as it must.
"""
import argparse
import hashlib
import json
import os
import plistlib
import re
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ARCHITECTURES = ("arm64", "x86_64")
MINIMUM_MACOS = "15.0"
BUNDLE = "extension/TessarkExtension.appex"

SYSTEM = "/usr/lib/libSystem.B.dylib"
LIBCXX = "/usr/lib/libc++.1.dylib"
OBJC = "/usr/lib/libobjc.A.dylib"
FOUNDATION = "/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation"
CORE_FOUNDATION = "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation"
APPKIT = "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit"
SAFARI = "/System/Library/Frameworks/SafariServices.framework/Versions/A/SafariServices"
# What each program must show in every slice: the libraries it loads, exactly (the Objective-C
# runtime and CoreFoundation too where it uses them: a linker loads a public library that
# Foundation re-exports directly), the names it must import, and the Objective-C classes it must
# define. The principal class is named only in the bundle's Info.plist, so nothing but this keeps
# a link that dropped it from passing. The setup tool calls no framework: it links the platform
# library that carries them, and loads none of them only because it is linked -dead_strip_dylibs.
TABLE = {
    "host/TessarkNativeHost": {
        "loads": {SYSTEM, LIBCXX, OBJC, FOUNDATION, APPKIT},
        "imports": {"_OBJC_CLASS_$_NSWorkspace"}, "classes": set()},
    "registration/tessark-native-host-setup": {
        "loads": {SYSTEM, LIBCXX},
        "imports": set(), "classes": set()},
    f"{BUNDLE}/Contents/MacOS/TessarkExtension": {
        "loads": {SYSTEM, LIBCXX, OBJC, FOUNDATION, CORE_FOUNDATION, APPKIT, SAFARI},
        "imports": {"_NSExtensionMain", "_SFExtensionMessageKey", "_OBJC_CLASS_$_NSWorkspace"},
        "classes": {"SafariWebExtensionHandler"}},
}
# The C library's names that Apple's headers bind to other symbols: an import of the plain name
# means a header without the variant, which would bind the old ABI on a Mac (32-bit inodes).
VARIANTS = {
    "x86_64": {name: f"{name}$INODE64" for name in
               ("_stat", "_fstat", "_lstat", "_fstatat", "_opendir", "_fdopendir", "_readdir", "_rewinddir")},
    "arm64": {},
}
for architecture in ARCHITECTURES:
    VARIANTS[architecture]["_realpath"] = "_realpath$DARWIN_EXTSN"


def tool(name):
    path = shutil.which(f"{name}-16")
    if not path:
        raise SystemExit(f"{name}-16 is missing: install llvm-16 (scripts/install-dependencies.sh --with-objc)")
    return path


def run(argv, **options):
    return subprocess.run(argv, capture_output=True, text=True, **options)


def output_of(argv):
    result = run(argv)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} failed:\n{result.stderr}")
    return result.stdout


# --- The SDK: our sysroot, with libc++'s stubs made from Debian's libc++ 16 ----------------------

def exported_names(library):
    """The names a shared library defines, as Mach-O spells them (a leading underscore)."""
    text = output_of([tool("llvm-nm"), "-D", "--defined-only", "--format=just-symbols", library])
    return {"_" + line.split("@")[0] for line in text.split() if line}


def tbd_document(install_name, names):
    lines = ["--- !tapi-tbd", "tbd-version: 4", "targets: [ x86_64-macos, arm64-macos ]",
             f"install-name: '{install_name}'"]
    lines += ["exports:", "  - targets: [ x86_64-macos, arm64-macos ]", "    symbols: ["]
    lines += [f"      '{name}'," for name in names]
    lines[-1] = lines[-1].rstrip(",") + " ]"
    return "\n".join(lines + ["..."]) + "\n"


def write_libcxx_stub(path):
    """Apple's libc++.1.dylib exports libc++abi's names as its own, so a program loads only it;
    Debian's libc++ 16 and libc++abi 16 are the same code for the same ABI, so their exports stand
    for Apple's. Darwin's mbstate_t is, like glibc's, a typedef of __mbstate_t, so the mangled
    names need no mapping."""
    folder = "/usr/lib/llvm-16/lib"
    names = set()
    for library in ("libc++.so.1", "libc++abi.so.1"):
        names.update(exported_names(os.path.join(folder, library)))
    # A linker knows a stub by its first line, so the note that it is made here comes after it.
    note = "# GENERATED by apple_target_link.py from Debian's libc++ 16: a stub of Apple's libc++."
    with open(path, "w") as file:
        file.write(tbd_document(LIBCXX, sorted(names)).replace("\n", f"\n{note}\n", 1))


def make_sdk(work):
    sysroot = os.path.join(HERE, "sysroot")
    sdk = os.path.join(work, "sdk")
    os.makedirs(os.path.join(sdk, "usr", "lib"))
    os.symlink(os.path.join(sysroot, "usr", "include"), os.path.join(sdk, "usr", "include"))
    os.symlink(os.path.join(sysroot, "System"), os.path.join(sdk, "System"))
    for name in os.listdir(os.path.join(sysroot, "usr", "lib")):
        os.symlink(os.path.join(sysroot, "usr", "lib", name), os.path.join(sdk, "usr", "lib", name))
    write_libcxx_stub(os.path.join(sdk, "usr", "lib", "libc++.tbd"))
    return sdk


def make_tools(work):
    """lipo for clang's driver, which joins the slices with it; codesign, our stand-in."""
    tools = os.path.join(work, "tools")
    os.makedirs(tools)
    os.symlink(tool("llvm-lipo"), os.path.join(tools, "lipo"))
    os.symlink(os.path.join(HERE, "codesign"), os.path.join(tools, "codesign"))
    return tools


def build_environment(work):
    environment = dict(os.environ)
    environment["PATH"] = os.path.join(work, "tools") + os.pathsep + environment["PATH"]
    environment["TESSARK_CODESIGN_LOG"] = os.path.join(work, "codesign.log")
    environment.pop("LIBRARY_PATH", None)  # no folder of this machine's libraries in a Mac's link
    return environment


def build(arguments):
    work = os.path.abspath(arguments.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    sdk = make_sdk(work)
    tools = make_tools(work)
    third_party = os.path.join(work, "third-party")
    os.makedirs(third_party)
    os.symlink(arguments.cli11, os.path.join(third_party, "CLI"))
    toolchain = [f"-DCMAKE_TOOLCHAIN_FILE={HERE}/darwin-link.toolchain.cmake",
                 f"-DTESSARK_APPLE_SDK_LINK_SYSROOT={sdk}", f"-DTESSARK_APPLE_SDK_TOOLS={tools}",
                 f"-DTESSARK_APPLE_SDK_LIBCXX={arguments.libcxx}", "-DCMAKE_BUILD_TYPE=Release"]
    # GoogleTest as Homebrew installs it (static libraries, its CMake package), but universal and
    # linked against our stubs like everything else here.
    googletest_build = os.path.join(work, "googletest-build")
    googletest = os.path.join(work, "googletest")
    steps = [[arguments.cmake, "-S", arguments.googletest, "-B", googletest_build, "-G", "Unix Makefiles",
              *toolchain, f"-DCMAKE_INSTALL_PREFIX={googletest}", "-DBUILD_SHARED_LIBS=OFF"],
             [arguments.cmake, "--build", googletest_build, "-j2"],
             [arguments.cmake, "--install", googletest_build]]
    # The tests are listed when ctest runs them, not after each link: nothing here can run them.
    steps.append([arguments.cmake, "-S", arguments.source, "-B", os.path.join(work, "build"), "-G", "Unix Makefiles",
                  *toolchain, f"-DTESSARK_APPLE_SDK_THIRD_PARTY={third_party}",
                  f"-DGTest_DIR={googletest}/lib/cmake/GTest",
                  "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                  f"-DTESSARK_SIMDJSON_SOURCE_DIR={arguments.simdjson}",
                  f"-DTESSARK_WEB_EXTENSION_RESOURCES={arguments.web_extension}",
                  f"-DTESSARK_APP_GROUP={arguments.app_group}",
                  "-DTESSARK_BUILD_TESTS=ON", "-DTESSARK_WERROR=ON"])
    # Everything the workflow builds on a Mac: the programs, and the tests with their support.
    steps.append([arguments.cmake, "--build", os.path.join(work, "build"), "-j2"])
    environment = build_environment(work)
    for step in steps:
        print("+", shlex.join(step), flush=True)
        if subprocess.run(step, env=environment).returncode != 0:
            return 1
    return 0


# --- Reading a program back ---------------------------------------------------------------------

def load_commands(path):
    """Each load command of a thin Mach-O file as a dict of its fields."""
    commands = []
    for line in output_of([tool("llvm-otool"), "-l", path]).splitlines():
        line = line.strip()
        if line.startswith("Load command"):
            commands.append({})
        elif commands and line:
            key, _, value = line.partition(" ")
            commands[-1].setdefault(key, value.strip())
    return commands


def slice_problems(path, architecture, expected):
    """What is wrong with one thin slice, as sentences; none when it shows all it must."""
    problems = []
    header = output_of([tool("llvm-otool"), "-hv", path]).split("\n")[-2].split()
    if "EXECUTE" not in header:
        problems.append("is not an executable (MH_EXECUTE)")
    if "PIE" not in header:
        problems.append("is not position-independent (no PIE flag)")
    commands = load_commands(path)
    kinds = [command.get("cmd") for command in commands]
    builds = [command for command in commands if command.get("cmd") == "LC_BUILD_VERSION"]
    if len(builds) != 1 or builds[0].get("platform") != "1":
        problems.append("has no LC_BUILD_VERSION for macOS")
    elif builds[0].get("minos") != MINIMUM_MACOS:
        problems.append(f"is built for macOS {builds[0].get('minos')}, not {MINIMUM_MACOS} (LC_BUILD_VERSION minos)")
    if "LC_MAIN" not in kinds:
        problems.append("has no entry point (LC_MAIN)")
    if "LC_CODE_SIGNATURE" not in kinds:
        problems.append("carries no signature (LC_CODE_SIGNATURE): an arm64 Mac starts no unsigned program")
    loads = {command["name"].split(" (offset")[0] for command in commands
             if command.get("cmd") in ("LC_LOAD_DYLIB", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB")}
    for name in sorted(loads):
        if not name.startswith(("/usr/lib/", "/System/")):
            problems.append(f"loads {name}, which is not the system's (only /usr/lib and /System)")
    if expected["loads"] is not None and (loads - expected["loads"] or expected["loads"] - loads):
        problems.append(f"loads {sorted(loads)}, expected {sorted(expected['loads'])}")
    imports = set(output_of([tool("llvm-nm"), "-u", "--format=just-symbols", path]).split())
    for name in sorted(expected["imports"] - imports):
        problems.append(f"does not import {name}")
    for plain, variant in VARIANTS[architecture].items():
        if plain in imports:
            problems.append(f"imports {plain} where Apple's headers bind {variant}")
    classes = set(re.findall(r"^\s+name\s+0x[0-9a-f]+ (\S+)$",
                             output_of([tool("llvm-objdump"), "--macho", "--objc-meta-data", path]), re.M))
    for name in sorted(expected["classes"] - classes):
        problems.append(f"defines no Objective-C class {name}")
    return problems


def program_problems(work, path, expected):
    """Every slice of a universal program checked thin: llvm-otool reads only the first."""
    architectures = output_of([tool("llvm-lipo"), "-archs", path]).split()
    problems = []
    if sorted(architectures) != sorted(ARCHITECTURES):
        problems.append(f"{path}: holds {architectures}, expected {list(ARCHITECTURES)}")
    slices = os.path.join(work, "slices")
    os.makedirs(slices, exist_ok=True)
    for architecture in architectures:
        thin = os.path.join(slices, f"{os.path.basename(path)}.{architecture}")
        output_of([tool("llvm-lipo"), "-thin", architecture, path, "-output", thin])
        found = slice_problems(thin, architecture, expected)
        print(f"{'ok' if not found else 'FAIL':<5} {architecture:<7} {os.path.relpath(path, work)}")
        problems += [f"{path} ({architecture}) {problem}" for problem in found]
    return problems


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def files_below(folder):
    return {os.path.relpath(os.path.join(parent, name), folder)
            for parent, _, names in os.walk(folder) for name in names}


def bundle_problems(bundle, web_extension):
    problems = []
    contents = os.path.join(bundle, "Contents")
    try:
        with open(os.path.join(contents, "Info.plist"), "rb") as file:
            info = plistlib.load(file)
    except (OSError, plistlib.InvalidFileException) as error:
        return [f"{bundle}: no readable Contents/Info.plist ({error})"]
    wanted = {"CFBundleExecutable": "TessarkExtension", "CFBundlePackageType": "XPC!",
              "LSMinimumSystemVersion": MINIMUM_MACOS}
    for key, value in wanted.items():
        if info.get(key) != value:
            problems.append(f"{bundle}: Info.plist has {key} = {info.get(key)!r}, expected {value!r}")
    extension = info.get("NSExtension", {})
    if extension.get("NSExtensionPrincipalClass") != "SafariWebExtensionHandler":
        problems.append(f"{bundle}: Info.plist names principal class {extension.get('NSExtensionPrincipalClass')!r}")
    if not os.path.isfile(os.path.join(contents, "MacOS", "TessarkExtension")):
        problems.append(f"{bundle}: no Contents/MacOS/TessarkExtension")
    missing = files_below(web_extension) - files_below(os.path.join(contents, "Resources"))
    if missing:
        problems.append(f"{bundle}: Contents/Resources lacks the web extension's {sorted(missing)}")
    return problems


def compile_commands(build_folder):
    with open(os.path.join(build_folder, "compile_commands.json")) as file:
        return json.load(file)


def test_program_problems(work, build_folder):
    """Each test program the build compiled a tests/*_test.cpp for is there, universal, and shows
    in every slice what any program of ours must (the libraries it loads may be any of the
    system's: a test links what the code it tests needs)."""
    sources = {os.path.basename(entry["file"]) for entry in compile_commands(build_folder)
               if re.search(r"/tests/[^/]+_test\.cpp$", entry["file"])}
    problems = [] if sources else ["no test program was built"]
    anything = {"loads": None, "imports": set(), "classes": set()}
    for source in sorted(sources):
        program = os.path.join(build_folder, "tests", source[:-len(".cpp")])
        if not os.path.isfile(program):
            problems.append(f"{program}: not built")
            continue
        problems += program_problems(work, program, anything)
    return problems


def extension_library_problems(build_folder):
    """Every library of ours that the extension links is compiled with -fapplication-extension, as
    its own code is: the compiler refuses a call unavailable to app extensions only there."""
    link = os.path.join(build_folder, "extension", "CMakeFiles", "TessarkExtension.dir", "link.txt")
    with open(link) as file:
        words = shlex.split(file.read().splitlines()[0])
    targets = {"TessarkExtension"} | {re.sub(r"^lib|\.a$", "", os.path.basename(word)) for word in words
                                      if re.search(r"(^|/)libtessark_[^/]*\.a$", word)}
    problems = []
    for entry in compile_commands(build_folder):
        words = entry["command"].split()
        output = words[words.index("-o") + 1] if "-o" in words else ""
        found = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        if found and found.group(1) in targets and "-fapplication-extension" not in words:
            problems.append(f"{entry['file']} is compiled for {found.group(1)}, which the extension links, "
                            "without -fapplication-extension")
    if len(targets) < 2:
        problems.append(f"{link} names no library of ours")
    return problems


def check(arguments):
    work = os.path.abspath(arguments.work)
    build_folder = os.path.join(work, "build")
    problems = []
    for path, expected in TABLE.items():
        problems += program_problems(work, os.path.join(build_folder, path), expected)
    problems += bundle_problems(os.path.join(build_folder, BUNDLE), arguments.web_extension)
    problems += extension_library_problems(build_folder)
    problems += test_program_problems(work, build_folder)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(TABLE)} programs and the test programs, {len(ARCHITECTURES)} slices each, and the bundle "
              "as a Mac's build makes them")
    return 1 if problems else 0


# --- Signing ------------------------------------------------------------------------------------

def signing(arguments):
    """The build's codesign calls, as the stand-in recorded them: each program once, after its
    link, with the hardened runtime, ad hoc without a time stamp; entitlements on the bundle alone;
    the bundle sealed after its program, Info.plist and web extension were inside; nothing
    changed after its signing."""
    work = os.path.abspath(arguments.work)
    build_folder = os.path.join(work, "build")
    with open(os.path.join(work, "codesign.log")) as file:
        calls = [json.loads(line) for line in file]
    signed = {
        os.path.join(build_folder, "host", "TessarkNativeHost"): None,
        os.path.join(build_folder, "registration", "tessark-native-host-setup"): None,
        os.path.join(build_folder, BUNDLE): os.path.join(build_folder, "extension", "TessarkExtension.entitlements"),
    }
    problems = []
    for path, entitlements in signed.items():
        mine = [call for call in calls if os.path.abspath(call["arguments"][-1]) == os.path.abspath(path)]
        if len(mine) != 1:
            problems.append(f"{path}: signed {len(mine)} times, expected once")
            continue
        words = mine[0]["arguments"]
        options = dict(zip(words, words[1:]))
        if options.get("--options") != "runtime":
            problems.append(f"{path}: not signed with the hardened runtime: {words}")
        if options.get("--sign") != "-" or "--timestamp" in words:
            problems.append(f"{path}: an ad hoc signature takes --sign - and no --timestamp: {words}")
        if options.get("--entitlements") != entitlements:
            problems.append(f"{path}: signed with entitlements {options.get('--entitlements')}, expected {entitlements}")
        sealed = mine[0]["contents"]
        if path.endswith(".appex"):
            needed = {"Contents/Info.plist", "Contents/MacOS/TessarkExtension"}
            needed |= {os.path.join("Contents/Resources", name) for name in files_below(arguments.web_extension)}
            if needed - set(sealed):
                problems.append(f"{path}: signed before {sorted(needed - set(sealed))} was in place")
        # What was signed is what the build left: a program linked again, or a file added to the
        # bundle, after its signing would break the seal.
        now = {".": digest(path)} if os.path.isfile(path) else {
            name: digest(os.path.join(path, name)) for name in files_below(path)}
        for name in sorted(set(now) | set(sealed)):
            if now.get(name) != sealed.get(name):
                problems.append(f"{path}: {name} changed after it was signed, breaking the seal")
    unexpected = [call["arguments"][-1] for call in calls
                  if os.path.abspath(call["arguments"][-1]) not in {os.path.abspath(path) for path in signed}]
    if unexpected:
        problems.append(f"signed what no rule should: {unexpected}")
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(signed)} programs signed once each, ad hoc with the hardened runtime; the bundle with "
              "its entitlements, sealed whole")
    return 1 if problems else 0


# --- Controls -----------------------------------------------------------------------------------

def link_command(build_folder, target_folder, target):
    """The link command CMake wrote for a target, as words, and the folder it runs in."""
    folder = os.path.join(build_folder, target_folder)
    with open(os.path.join(folder, "CMakeFiles", f"{target}.dir", "link.txt")) as file:
        return shlex.split(file.read().splitlines()[0]), folder


def only_architecture(words, architecture):
    """A link command for one architecture: its -arch pairs replaced by one."""
    kept = []
    words = iter(words)
    for word in words:
        if word == "-arch":
            next(words)
            if "-arch" not in kept:
                kept += ["-arch", architecture]
        else:
            kept.append(word)
    return kept


def with_output(words, output):
    at = words.index("-o")
    return words[:at + 1] + [output] + words[at + 2:]


def control_mac_source_left_out(work, build_folder, controls):
    """The host linked without one of its _mac sources (the URL opener), as a source list that
    forgot it would: the link must fail on the names that source defines."""
    words, folder = link_command(build_folder, "host", "TessarkNativeHost")
    archive = next(word for word in words if word.endswith("libtessark_handoff.a"))
    thin = os.path.join(controls, "libtessark_handoff.a")
    output_of([tool("llvm-lipo"), "-thin", "arm64", os.path.join(folder, archive), "-output", thin])
    output_of([tool("llvm-ar"), "d", thin, "url_opener_mac.mm.o"])
    words = [thin if word == archive else word for word in words]
    result = run(with_output(only_architecture(words, "arm64"), os.path.join(controls, "host")), cwd=folder,
                 env=build_environment(work))
    refused = result.returncode != 0 and "undefined symbol: tessark::systemUrlOpener()" in result.stderr
    return refused, result.stderr


def control_name_no_stub_exports(work, build_folder, controls):
    """The host with a call to pipe2, which Linux has and macOS does not: no stub exports it."""
    words, folder = link_command(build_folder, "host", "TessarkNativeHost")
    source = os.path.join(HERE, "controls", "linux_only_call.cpp")
    target = next(word for word in words if word.startswith("--target="))
    sysroot = words[words.index("-isysroot") + 1]
    obj = os.path.join(controls, "linux_only_call.o")
    compiled = run([words[0], target, "-isysroot", sysroot, "-arch", "arm64", f"-mmacosx-version-min={MINIMUM_MACOS}",
                    "-c", source, "-o", obj])
    if compiled.returncode != 0:
        return False, compiled.stderr
    words = only_architecture(words, "arm64")
    words.insert(words.index("-o"), obj)
    result = run(with_output(words, os.path.join(controls, "host")), cwd=folder, env=build_environment(work))
    return result.returncode != 0 and "undefined symbol: pipe2" in result.stderr, result.stderr


def control_homebrew_dylib(work, build_folder, controls):
    """The host linked against Homebrew's shared simdjson as well: it links, and the check refuses it."""
    words, folder = link_command(build_folder, "host", "TessarkNativeHost")
    stub = os.path.join(controls, "libsimdjson.tbd")
    with open(stub, "w") as file:
        file.write(tbd_document("/opt/homebrew/opt/simdjson/lib/libsimdjson.26.dylib", ["_simdjson_stand_in"]))
    words.insert(words.index("-o"), stub)
    program = os.path.join(controls, "TessarkNativeHost")
    linked = run(with_output(words, program), cwd=folder, env=build_environment(work))
    if linked.returncode != 0:
        return False, linked.stderr
    problems = program_problems(os.path.join(work, "controls"), program, TABLE["host/TessarkNativeHost"])
    message = "loads /opt/homebrew/opt/simdjson/lib/libsimdjson.26.dylib, which is not the system's"
    return any(message in problem for problem in problems), "\n".join(problems)


def control_macos_14_slice(work, build_folder, controls):
    """A host whose arm64 slice is linked for macOS 14 beside a good x86_64 slice: the check reads
    every slice, so it must refuse the second."""
    words, folder = link_command(build_folder, "host", "TessarkNativeHost")
    words = [word.replace(f"-mmacosx-version-min={MINIMUM_MACOS}", "-mmacosx-version-min=14.0")
                 .replace(f"-apple-macos{MINIMUM_MACOS}", "-apple-macos14.0")
             for word in only_architecture(words, "arm64")]
    old = os.path.join(controls, "host.arm64")
    linked = run(with_output(words, old), cwd=folder, env=build_environment(work))
    if linked.returncode != 0:
        return False, linked.stderr
    good = os.path.join(controls, "host.x86_64")
    output_of([tool("llvm-lipo"), "-thin", "x86_64", os.path.join(build_folder, "host", "TessarkNativeHost"),
               "-output", good])
    program = os.path.join(controls, "TessarkNativeHost")
    output_of([tool("llvm-lipo"), "-create", good, old, "-output", program])
    problems = program_problems(os.path.join(work, "controls"), program, TABLE["host/TessarkNativeHost"])
    return any("(arm64) is built for macOS 14.0" in problem for problem in problems), "\n".join(problems)


def control_test_name_no_stub_exports(work, build_folder, controls):
    """A test program linked against a libSystem stub without mkfifo, which it calls: the link must
    fail on that name, so a test's call to a name macOS does not export cannot pass here."""
    words, folder = link_command(build_folder, "tests", "host_log_test")
    sysroot = words[words.index("-isysroot") + 1]
    sdk = os.path.join(controls, "sdk")
    shutil.copytree(sysroot, sdk, symlinks=True)
    stub = os.path.join(sdk, "usr", "lib", "libSystem.tbd")
    with open(stub) as file:
        text = file.read()
    os.remove(stub)
    with open(stub, "w") as file:
        file.write(re.sub(r"\b_mkfifo,\s*", "", text))
    words = [sdk if word == sysroot else word for word in only_architecture(words, "arm64")]
    result = run(with_output(words, os.path.join(controls, "host_log_test")), cwd=folder,
                 env=build_environment(work))
    return result.returncode != 0 and "undefined symbol: mkfifo" in result.stderr, result.stderr


CONTROLS = {
    "mac_source_left_out": control_mac_source_left_out,
    "test_name_no_stub_exports": control_test_name_no_stub_exports,
    "name_no_stub_exports": control_name_no_stub_exports,
    "homebrew_dylib": control_homebrew_dylib,
    "macos_14_slice": control_macos_14_slice,
}


def control(arguments):
    work = os.path.abspath(arguments.work)
    controls = os.path.join(work, "controls", arguments.name)
    shutil.rmtree(controls, ignore_errors=True)
    os.makedirs(controls)
    refused, output = CONTROLS[arguments.name](work, os.path.join(work, "build"), controls)
    print(output)
    print(f"{'ok' if refused else 'FAIL'}: {arguments.name} "
          + ("was refused as it must be" if refused else "was not refused for the reason expected"))
    return 0 if refused else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=("build", "check", "signing", "control"))
    parser.add_argument("name", nargs="?", choices=sorted(CONTROLS))
    parser.add_argument("work")
    parser.add_argument("--source")
    parser.add_argument("--cmake")
    parser.add_argument("--simdjson")
    parser.add_argument("--cli11")
    parser.add_argument("--googletest")
    parser.add_argument("--libcxx")
    parser.add_argument("--web-extension")
    parser.add_argument("--app-group")
    arguments = parser.parse_args()
    return {"build": build, "check": check, "signing": signing, "control": control}[arguments.step](arguments)


if __name__ == "__main__":
    sys.exit(main())
