#!/usr/bin/env python3
"""Fails when a file of the core includes a header of a folder above its own.

The core's folders, lowest first. A folder may include only its own headers
and those of the folders its CMakeLists.txt USES, and it may use only folders
earlier in this order, so every arrow points down. failure.h sits at the
core's top: every folder above text/ includes it.

    layering_check.py SOURCE_DIR
"""

import pathlib
import re
import sys

ORDER = ["text", "failure", "coords", "files", "track", "formats", "run", "settings"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
FOLDER_CALL = re.compile(r"kld2kml_core_folder\((\w+)(.*?)\)", re.DOTALL)


def folders_used(core):
    """Each folder's USES list, read from the calls that make the folders' libraries."""
    used = {}
    for cmake in [core / "CMakeLists.txt", *core.glob("*/CMakeLists.txt")]:
        for name, arguments in FOLDER_CALL.findall(cmake.read_text()):
            words = arguments.split()
            used[name] = set(words[words.index("USES") + 1:]) if "USES" in words else set()
    return used


def folder_of_header(include):
    """The folder a header named in an include belongs to, or None for one outside the core."""
    if include == "failure.h":
        return "failure"
    first = include.split("/")[0]
    return first if "/" in include and first in ORDER else None


def main():
    core = pathlib.Path(sys.argv[1]) / "src" / "core"
    used = folders_used(core)
    faults = []
    for folder in ORDER:
        if folder not in used:
            faults.append(f"{folder}: no library is made for it")
            continue
        for lower in used[folder]:
            if lower not in ORDER or ORDER.index(lower) >= ORDER.index(folder):
                faults.append(f"{folder}: USES {lower}, which is not below it")
    for source in sorted(core.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        relative = source.relative_to(core)
        folder = "failure" if len(relative.parts) == 1 else relative.parts[0]
        for include in INCLUDE.findall(source.read_text(encoding="utf-8")):
            header_folder = folder_of_header(include)
            if header_folder is None:
                faults.append(f"{relative}: includes \"{include}\", which names no folder of the core")
            elif header_folder != folder and header_folder not in used.get(folder, set()):
                faults.append(f"{relative}: includes \"{include}\" of {header_folder}/, "
                              f"which {folder}/ does not stand above")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
