"""Installs the build into a fresh prefix and builds the C host with nothing but the compiler and
what pkg-config says about ptiolite there, then runs it on the samples."""

from packaging import C_HOST, fresh, install, parse_arguments, pkg_config, run, run_host


def main():
    arguments = parse_arguments(__doc__, "cc", "pkg-config")

    prefix = install(arguments.cmake, arguments.build_dir, f"{arguments.work}/prefix")
    pc_dir = next(prefix.rglob("ptiolite.pc")).parent
    cflags = pkg_config(arguments.pkg_config, pc_dir, "--cflags")
    libs = pkg_config(arguments.pkg_config, pc_dir, "--libs")
    # The flags name the prefix, wherever it lies, never the build tree.
    for word in cflags + libs:
        path = word[2:] if word[:2] in ("-I", "-L") else word
        if "/" in path and not path.startswith(str(prefix)):
            raise AssertionError(f"pkg-config names a folder outside the prefix: {word}")
    windows = arguments.emulator is not None
    host = fresh(f"{arguments.work}/host") / ("ptiolite_c_host.exe" if windows else
                                                "ptiolite_c_host")
    run([arguments.cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", *arguments.flags,
         *cflags, C_HOST, "-o", host, *libs, *(["-static"] if windows else [])])
    libraries = sorted(prefix.glob("bin/*.dll")) if windows else [pc_dir.parent / "libptiolite.so"]
    run_host(host, arguments.samples, arguments.emulator, libraries)


if __name__ == "__main__":
    main()
