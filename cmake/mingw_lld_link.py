#!/usr/bin/env python3
"""Links a mingw-w64 program with LLVM's lld instead of GNU ld.

The link launcher of the Windows build: it gets the whole link command. GNU ld
takes 30 s to link the Windows unit tests and 50 s for the window's program,
serially at the end of each build; lld links the same objects and libraries
in about a second. Debian's mingw g++ has the path of GNU ld built in and
ignores -fuse-ld, so the driver is asked for the linker command it would run
(-###), and that command runs with lld, which reads GNU ld's options for PE
targets (-m i386pep). Without lld, or where the command is not a plain link,
the command runs as given.
"""
import os
import shlex
import shutil
import subprocess
import sys


def linker_command(command, lld):
    probe = subprocess.run(command + ["-###"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        return None
    for line in probe.stderr.splitlines():
        args = shlex.split(line)
        if not args or os.path.basename(args[0]) != "collect2":
            continue
        out = [lld]
        skip_next = False
        for arg in args[1:]:
            if skip_next:
                skip_next = False
            elif arg == "-plugin":
                skip_next = True  # GCC's LTO plugin and its options are GNU ld's own
            elif arg.startswith("-plugin-opt="):
                pass
            elif arg.startswith("@"):
                return None  # a response file the driver deletes when it exits
            else:
                out.append(arg)
        return out
    return None


def main():
    command = sys.argv[1:]
    lld = shutil.which("ld.lld")
    linker = linker_command(command, lld) if lld else None
    if linker is None:
        os.execvp(command[0], command)
    os.execv(linker[0], linker)


if __name__ == "__main__":
    main()
