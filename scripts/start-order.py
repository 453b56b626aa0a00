#!/usr/bin/env python3
"""Lists the functions the program's start runs, for the link to place
together (cmake/startOrder.txt, read by cmake/QWstartOrder.cmake).

Builds the start-up benchmark's program in a Release tree, runs it once
under callgrind (it ends at the frame's first paint, as the program's own
start does), and names the section each function the program's code ran is
compiled into.  Run it after a change to what the start does; it needs
valgrind.  Usage: scripts/start-order.py [build-dir]   (default build-rel)
"""
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-rel"))
program = os.path.join(build, "bench", "startupProgram")
out_list = os.path.join(root, "cmake", "startOrder.txt")


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


run("cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
    "-DQW_TESTS=OFF", "-DQW_BENCH=ON", stdout=subprocess.DEVNULL)
run("cmake", "--build", build, "--target", "startupProgram")


def functions_run(profile):
    """Names (mangled) of the functions of the program's own object that ran."""
    objects, functions, ran = {}, {}, set()
    current_object = None
    compressed = re.compile(r"\((\d+)\)(?: (.*))?$")

    def name_of(table, text):
        m = compressed.match(text)
        if not m:
            return text
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table.get(m.group(1), "")

    with open(profile, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("ob="):
                current_object = name_of(objects, line[3:].rstrip("\n"))
            elif line.startswith("cob="):
                name_of(objects, line[4:].rstrip("\n"))
            elif line.startswith("cfn="):
                name_of(functions, line[4:].rstrip("\n"))
            elif line.startswith("fn="):
                name = name_of(functions, line[3:].rstrip("\n"))
                if current_object == program:
                    ran.add(re.sub(r"'\d+$", "", name))
    return ran


with tempfile.TemporaryDirectory() as tmp:
    profile = os.path.join(tmp, "callgrind.out")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run("valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile, program,
        env=env, cwd=tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ran = functions_run(profile)

# The sections of every object file in the tree (one per function).
sections = set()
objects = [os.path.join(d, f) for d, _, fs in os.walk(build) for f in fs if f.endswith(".o")]
for i in range(0, len(objects), 200):
    text = subprocess.run(["readelf", "-SW"] + objects[i:i + 200], check=True, capture_output=True,
                          text=True).stdout
    sections.update(re.findall(r"\] (\.text\.\S+)", text))

# A complete-object constructor or destructor is an alias of the base-object
# one, whose section it shares.
aliases = [("C1E", "C2E"), ("D1E", "D2E"), ("C1I", "C2I")]
chosen = set()
for name in ran:
    for candidate in [name] + [name.replace(a, b) for a, b in aliases if a in name]:
        found = [p + candidate for p in (".text.", ".text.hot.", ".text.unlikely.") if p + candidate in sections]
        if found:
            chosen.add(found[0])
            break
# The initialisers that run before main are placed as a whole already.
chosen = sorted(s for s in chosen if not s.startswith(".text.startup."))

with open(out_list, "w") as f:
    f.write("# The functions the program's start runs, by the section each is compiled\n"
            "# into, for cmake/QWstartOrder.cmake.  Made by scripts/start-order.py.\n")
    for s in chosen:
        f.write(s + "\n")
print(f"{len(chosen)} sections of {len(ran)} functions run -> {os.path.relpath(out_list, root)}")
