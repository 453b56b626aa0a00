#!/usr/bin/env python3
"""Names the sources that clash in the unity build (cmake/QWunity.cmake).

The sources of a batch are compiled as one unit, so two of them must not
give one name to two file-local things: functions, constants, types and
aliases in an anonymous namespace, `static` functions and variables, and
macros.  The compiler refuses most such pairs, but not all: a file-local
function of one file can quietly become the better overload for a call in
another (`f(ixFile*)` beside `f(const ixFile*)`).  So every shared name is
reported, overloads included, and mended by renaming one side (or by listing
a file in the CMake cache variable QW_UNITY_ALONE).

Reads the definitions that start a line (the project's layout); a macro or
an alias written identically in both files is no clash.

  scripts/unity-clashes.py [BUILD_DIR]     (default: build-test)

Prints "TARGET NAME FILE FILE..." for each clash and exits 1 if there is one.
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DECLARATION = re.compile(
    r"^(?:template\s*<.*>\s*)?(?:(?:static|constexpr|const|inline|thread_local)\s+)*"
    r"[\w:<>,*& ]+?[\s*&]+(\w+)\s*(?:\(|=|\{|\[|;)")
TYPE = re.compile(r"^(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
MACRO = re.compile(r"^#\s*define\s+(\w+)")
# Further names of a declaration list: ", kB = 2".
MORE_NAMES = re.compile(r",\s*(\w+)\s*=")


def local_names(path):
    """The file-local names a source defines: name -> its defining line
    (kept only for macros and aliases, which may repeat word for word)."""
    names = {}
    anonymous = 0
    with open(path, encoding="latin-1") as source:
        for line in source:
            if re.match(r"^namespace\s*\{", line):
                anonymous += 1
                continue
            if anonymous and re.match(r"^\}\s*//\s*namespace\s*$", line):
                anonymous -= 1
                continue
            m = MACRO.match(line)
            if m:
                names[m.group(1)] = line.strip()
                continue
            if not (anonymous or line.startswith("static ")):
                continue
            if line[:1] in " \t/#}" or line.startswith("using namespace"):
                continue
            m = ALIAS.match(line)
            if m:
                names[m.group(1)] = line.strip()
                continue
            m = TYPE.match(line) or DECLARATION.match(line)
            if m and m.group(1) != "operator":
                names[m.group(1)] = None
                if "=" in line and "(" not in line.split("=")[0]:
                    for more in MORE_NAMES.findall(line):
                        names[more] = None
    return names


def batches(build):
    """(target, [sources from the project root]) for every batch."""
    unity = os.path.join(build, "unity")
    for target in sorted(os.listdir(unity)):
        folder = os.path.join(unity, target)
        for batch in sorted(os.listdir(folder)):
            with open(os.path.join(folder, batch)) as f:
                members = [line.split('"')[1] for line in f if line.startswith("#include")]
            yield target, members


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-test")
    if not os.path.isdir(os.path.join(build, "unity")):
        print(f"{build} has no unity batches (configured with QW_UNITY=OFF?)")
        return 0
    clashes = 0
    for target, members in batches(build):
        owners = collections.defaultdict(list)
        for member in members:
            if not os.path.exists(os.path.join(ROOT, member)):
                continue  # gone since the build was configured
            for name, text in local_names(os.path.join(ROOT, member)).items():
                owners[name].append((member, text))
        for name, places in sorted(owners.items()):
            if len(places) < 2:
                continue
            texts = {text for _, text in places}
            if len(texts) == 1 and None not in texts:
                continue  # the same macro or alias, written alike
            clashes += 1
            print(target, name, " ".join(member for member, _ in places))
    if clashes:
        print(f"{clashes} names defined file-locally in more than one source of a unity batch: "
              "rename one side (scripts/unity-clashes.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
