"""What the package tests share: running a step and saying what failed, installing the build into
a fresh prefix, and building and running the C host against what a package holds."""
import argparse
import os
import pathlib
import shlex
import shutil
import subprocess

HERE = pathlib.Path(__file__).resolve().parent
C_HOST = HERE.parent / "host" / "c" / "HostMain.c"


def run(command, **options):
    """Runs command; on failure raises with the command and everything it said."""
    command = [str(part) for part in command]
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        raise AssertionError("failed (%d): %s\n%s%s" % (done.returncode, shlex.join(command),
                                                        done.stdout, done.stderr))
    return done.stdout


def fresh(folder):
    """An empty folder at folder, whatever was there before."""
    folder = pathlib.Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def install(cmake, build_dir, prefix):
    run([cmake, "--install", build_dir, "--prefix", fresh(prefix)])
    return pathlib.Path(prefix)


def parse_arguments(description, *tools, optional=()):
    """The arguments every package test takes, where the build is and how to run the target's
    programs, and the tools named (each an option, "--cc" for "cc"; required unless listed in
    optional)."""
    parser = argparse.ArgumentParser(description=description)
    for tool in tools:
        parser.add_argument(f"--{tool}", required=True)
    for tool in optional:
        parser.add_argument(f"--{tool}")
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--work", required=True, help="a folder of the test's own")
    parser.add_argument("--samples", required=True)
    parser.add_argument("--emulator", help="runs the target's programs (Wine for Windows): its "
                        "words separated by semicolons")
    parser.add_argument("--flag", action="append", default=[], dest="flags",
                        help="a compiler flag for the host (a sanitizer the library needs)")
    return parser.parse_args()


def build_python(build_dir):
    """The interpreter that the build made its Python module for, from the build's cache (the
    module's folder is configured after the tests')."""
    for line in (pathlib.Path(build_dir) / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("Python_EXECUTABLE:"):
            return line.partition("=")[2]
    raise AssertionError(f"{build_dir} builds no Python module")


def pkg_config(program, pc_dir, *queries):
    """The words pkg-config gives for ptiolite, searching pc_dir alone, as a user points it at a
    prefix of their own."""
    environment = dict(os.environ, PKG_CONFIG_LIBDIR=str(pc_dir))
    environment.pop("PKG_CONFIG_PATH", None)
    return shlex.split(run([program, *queries, "ptiolite"], env=environment))


def pkg_config_host(arguments, prefix, work):
    """Builds the C host with nothing but the compiler and what pkg-config says about ptiolite
    in prefix, and runs it on the samples."""
    prefix = pathlib.Path(prefix)
    pc_dir = next(prefix.rglob("ptiolite.pc")).parent
    cflags = pkg_config(arguments.pkg_config, pc_dir, "--cflags")
    libs = pkg_config(arguments.pkg_config, pc_dir, "--libs")
    # The flags name the prefix, wherever it lies, never the build tree.
    for word in cflags + libs:
        path = word[2:] if word[:2] in ("-I", "-L") else word
        if "/" in path and not path.startswith(str(prefix)):
            raise AssertionError(f"pkg-config names a folder outside the prefix: {word}")
    windows = arguments.emulator is not None
    host = fresh(work) / ("ptiolite_c_host.exe" if windows else "ptiolite_c_host")
    run([arguments.cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", *arguments.flags,
         *cflags, C_HOST, "-o", host, *libs, *(["-static"] if windows else [])])
    libraries = sorted(prefix.glob("bin/*.dll")) if windows else [pc_dir.parent / "libptiolite.so"]
    run_host(host, arguments.samples, arguments.emulator, libraries)


def emulated(emulator, program):
    """The command that runs program, through the emulator where there is one."""
    return emulator.split(";") + [program] if emulator else [program]


def run_host(program, samples, emulator=None, libraries=()):
    """Runs a host program on the samples folder. A Windows one finds its DLLs beside it, as an
    installed application would; a Linux one finds the libraries of an unusual prefix by the
    loader's path. Gives what the host printed; fails with it when a check did."""
    program = pathlib.Path(program)
    environment = dict(os.environ)
    if emulator:
        for dll in libraries:
            shutil.copy(dll, program.parent)
    else:
        folders = sorted({str(pathlib.Path(library).parent) for library in libraries})
        environment["LD_LIBRARY_PATH"] = os.pathsep.join(folders)
    command = emulated(emulator, program)
    output = run(command + [samples], env=environment)
    if not output.rstrip().endswith("0 failed"):
        raise AssertionError("the host did not finish its checks:\n" + output)
    return output


def listing(root):
    """Every file and symbolic link below root, as paths relative to it, sorted."""
    root = pathlib.Path(root)
    return sorted(str(path.relative_to(root)) for path in root.rglob("*")
                  if path.is_file() or path.is_symlink())
