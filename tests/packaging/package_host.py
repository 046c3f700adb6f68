"""Builds the CPack package of the build (.deb on Linux, .zip on Windows), installs or unpacks
it into an empty folder, holds its files to the expected list, and builds and runs hosts against what it
holds: the C host through pkg-config and through the CMake package, and qdrinfo itself; for the
.deb also the Python package, the manual page, the completion, its control data and lintian."""
import fnmatch
import gzip
import os
import pathlib
import shutil
import subprocess

from packaging import (C_HOST, build_python, emulated, fresh, listing, parse_arguments,
                       pkg_config_host, run, run_host)

FORGEMONT_VERSION = "12.3.0.0007"


def expected_contents(path):
    return [line for line in pathlib.Path(path).read_text().splitlines()
            if line and not line.startswith("#")]


def check_contents(root, patterns):
    files = listing(root)
    unmatched = [name for name in files if not any(fnmatch.fnmatchcase(name, pattern)
                                                   for pattern in patterns)]
    missing = [pattern for pattern in patterns if not fnmatch.filter(files, pattern)]
    if unmatched or missing or len(files) != len(patterns):
        raise AssertionError("the package holds\n  %s\nunexpected: %s\nmissing: %s" % (
            "\n  ".join(files), unmatched, missing))


def install_deb(package, root):
    """Installs the .deb with dpkg into root, a fresh system of its own (unpacked, since its
    maintainer scripts would run the build machine's ldconfig), and gives the folder that holds
    exactly the package's files, which must be those that dpkg lists for it."""
    database = root / "var" / "lib" / "dpkg"
    for folder in ("info", "updates", "triggers"):
        (database / folder).mkdir(parents=True)
    (database / "status").touch()
    # The fresh system has none of the packages the .deb depends on.
    run(["dpkg", f"--root={root}", "--force-depends", "--force-not-root", "--log=/dev/null",
         "--unpack", package], env=dict(os.environ, HOME=str(root)))
    listed = [name.lstrip("/") for name in
              run(["dpkg", f"--root={root}", "--listfiles", "ptiolite"]).splitlines()]
    listed = sorted(name for name in listed
                    if (root / name).is_symlink() or not (root / name).is_dir())
    files = [name for name in listing(root) if not name.startswith("var/")]
    if listed != files:
        raise AssertionError(f"dpkg lists {listed}, the root holds {files}")
    shutil.rmtree(root / "var")
    return root


def cmake_host(arguments, prefix, work):
    """The C host built by CMake with find_package(PtIOLite) in the package's prefix."""
    work = fresh(work)
    configure = [arguments.cmake, "-S", C_HOST.parent, "-B", work, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release", f"-DCMAKE_PREFIX_PATH={prefix}",
                 # A cross build searches packages only below its target's root.
                 f"-DPtIOLite_DIR={prefix / 'lib' / 'cmake' / 'PtIOLite'}"]
    if arguments.toolchain:
        configure.append(f"-DCMAKE_TOOLCHAIN_FILE={arguments.toolchain}")
    run(configure)
    run([arguments.cmake, "--build", work])
    windows = arguments.emulator is not None
    program = work / ("ptiolite_c_host.exe" if windows else "ptiolite_c_host")
    libraries = (sorted(prefix.glob("bin/*.dll")) if windows else
                 [prefix / "lib" / "libptiolite.so"])
    run_host(program, arguments.samples, arguments.emulator, libraries)


def check_deb(arguments, package, root):
    """What only the .deb has: control data, the library's SONAME, Python, documents, lintian."""
    usr = root / "usr"
    control = run(["dpkg-deb", "--info", package])
    python_version = run([build_python(arguments.build_dir), "-c",
                          "import sys; print('%d.%d' % sys.version_info[:2])"]).strip()
    for field in ("Package: ptiolite", "Depends: ", "libc6", f"python3 (>= {python_version})",
                  "Maintainer: "):
        if field not in control:
            raise AssertionError(f"no {field!r} in the control data:\n{control}")
    shlibs = run(["dpkg-deb", "--info", package, "shlibs"]).split()
    if shlibs[:3] != ["libptiolite", "1", "ptiolite"]:
        raise AssertionError(f"shlibs: {shlibs}")
    dynamic = run(["readelf", "-d", usr / "lib" / "libptiolite.so.1.0.0"])
    if "Library soname: [libptiolite.so.1]" not in dynamic:
        raise AssertionError("the library's SONAME:\n" + dynamic)
    for program in [usr / "bin" / "qdrinfo", *usr.glob("lib/python3/dist-packages/*/*.so")]:
        dynamic = run(["readelf", "-d", program])
        if "(RUNPATH)" in dynamic or "(RPATH)" in dynamic:
            raise AssertionError(f"{program} keeps a run path")

    # The package's programs find the library as they would in /usr/lib.
    environment = dict(os.environ, LD_LIBRARY_PATH=str(usr / "lib"), TZ="UTC")
    said = run([usr / "bin" / "qdrinfo", "--json", f"{arguments.samples}/forgemont.qdr"],
               env=environment)
    if f'"text":"{FORGEMONT_VERSION}"' not in said:
        raise AssertionError("qdrinfo of the package: " + said)
    packages = usr / "lib" / "python3" / "dist-packages"
    script = ("import ptiolite, sys; print(ptiolite.__file__); "
              "print(ptiolite.forgemont_version(sys.argv[1]).text)")
    said = run([build_python(arguments.build_dir), "-c", script, f"{arguments.samples}/forgemont.qdr"],
               env=dict(environment, PYTHONPATH=str(packages)), cwd=root).split()
    if said != [str(packages / "ptiolite" / "__init__.py"), FORGEMONT_VERSION]:
        raise AssertionError(f"the package's Python: {said}")

    with gzip.open(usr / "share" / "man" / "man1" / "qdrinfo.1.gz", "rt") as page:
        if not page.read().startswith(".\\\""):
            raise AssertionError("qdrinfo.1.gz is no manual page")
    run(["man", "--warnings", "-l", "-Tutf8", "-Z", usr / "share/man/man1/qdrinfo.1.gz"])
    completion = usr / "share" / "bash-completion" / "completions" / "qdrinfo"
    offered = run(["bash", "-c", f'source "{completion}"; COMP_WORDS=(qdrinfo --j); '
                   'COMP_CWORD=1; _qdrinfo; printf "%s\\n" "${COMPREPLY[@]}"']).split()
    if offered != ["--json", "--jobs"]:
        raise AssertionError(f"completion of --j: {offered}")

    said = subprocess.run([arguments.lintian, "--pedantic", "--fail-on", "error,warning,pedantic",
                           package], capture_output=True, text=True)
    tags = [line for line in said.stdout.splitlines() if line[:2] in ("E:", "W:", "P:")]
    if said.returncode != 0 or tags:
        raise AssertionError("lintian:\n" + said.stdout + said.stderr)


def main():
    arguments = parse_arguments(__doc__, "cc", "pkg-config", "cpack", "contents",
                                optional=("toolchain", "lintian"))
    work = pathlib.Path(arguments.work)
    packages = fresh(work / "package")
    run([arguments.cpack, "--config", f"{arguments.build_dir}/CPackConfig.cmake", "-B",
         packages])
    built = sorted(packages.glob("*.deb")) + sorted(packages.glob("*.zip"))
    if len(built) != 1:
        raise AssertionError(f"cpack made {built}")
    package = built[0]

    unpacked = fresh(work / "unpacked")
    if package.suffix == ".deb":
        root, prefix = install_deb(package, unpacked), unpacked / "usr"
    else:
        run([arguments.cmake, "-E", "tar", "xf", package], cwd=unpacked)
        tops = list(unpacked.iterdir())
        if len(tops) != 1 or not tops[0].is_dir():
            raise AssertionError(f"the .zip holds {tops} at its top, not one folder")
        root = prefix = tops[0]
    check_contents(root, expected_contents(arguments.contents))

    pkg_config_host(arguments, prefix, work / "pkg-config-host")
    cmake_host(arguments, prefix, work / "cmake-host")
    if package.suffix == ".deb":
        check_deb(arguments, package, root)
    else:
        # A relative name: a Windows program may take an argument that starts with / for an
        # option.
        said = run(emulated(arguments.emulator, prefix / "bin" / "qdrinfo.exe") +
                   ["--json", "forgemont.qdr"], cwd=arguments.samples)
        if f'"text":"{FORGEMONT_VERSION}"' not in said:
            raise AssertionError("qdrinfo.exe of the package: " + said)


if __name__ == "__main__":
    main()
