"""Links the C host with the MSVC-style linker against the installed ptiolite.lib, the way a host
of another compiler links the DLL, and runs it on the samples.

The host's objects come from the target's C compiler and use PtIOLiteC.h alone; the C runtime
they call is the compiler's own, linked from its archives. What ptiolite gives the linker is
ptiolite.lib and nothing else: no GNU import library, no linker of its own toolchain."""
import pathlib

from packaging import C_HOST, fresh, install, parse_arguments, run, run_host

# The C runtime of the compiler's objects, and what it imports from the system.
RUNTIME_ARCHIVES = ["libmingw32.a", "libgcc.a", "libgcc_eh.a", "libmoldname.a", "libmingwex.a",
                    "libmsvcrt.a", "libkernel32.a"]


def compiler_file(cc, name):
    return pathlib.Path(run([cc, f"-print-file-name={name}"]).strip())


def main():
    arguments = parse_arguments(__doc__, "cc", "lld-link")

    prefix = install(arguments.cmake, arguments.build_dir, f"{arguments.work}/prefix")
    definitions = (prefix / "lib" / "ptiolite.def").read_text()
    if "PtIOLite_GetQdrFileFacts" not in definitions or "_Z" in definitions:
        raise AssertionError("ptiolite.def is not the C interface's:\n" + definitions)

    host = fresh(f"{arguments.work}/host")
    objects = host / "HostMain.obj"
    run([arguments.cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic",
         f"-I{prefix / 'include'}", "-c", C_HOST, "-o", objects])
    program = host / "ptiolite_c_host.exe"
    startup = [compiler_file(arguments.cc, name) for name in ("crt2.o", "crtbegin.o")]
    folders = {compiler_file(arguments.cc, name).parent for name in RUNTIME_ARCHIVES}
    run([arguments.lld_link, "/nologo", f"/out:{program}", "/subsystem:console",
         "/entry:mainCRTStartup",
         # The runtime's startup code names the image base as its own linker does.
         "/alternatename:__image_base__=__ImageBase",
         *[f"/libpath:{folder}" for folder in sorted(folders)],
         *startup, objects, prefix / "lib" / "ptiolite.lib", *RUNTIME_ARCHIVES,
         compiler_file(arguments.cc, "crtend.o")])
    run_host(program, arguments.samples, arguments.emulator, sorted(prefix.glob("bin/*.dll")))


if __name__ == "__main__":
    main()
