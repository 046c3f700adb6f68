"""Installs the build into a fresh prefix and builds the C host with nothing but the compiler and
what pkg-config says about ptiolite there, then runs it on the samples."""

from packaging import install, parse_arguments, pkg_config_host


def main():
    arguments = parse_arguments(__doc__, "cc", "pkg-config")
    prefix = install(arguments.cmake, arguments.build_dir, f"{arguments.work}/prefix")
    pkg_config_host(arguments, prefix, f"{arguments.work}/host")


if __name__ == "__main__":
    main()
