#!/usr/bin/env python3
"""Checks that every #include "layer/..." in src/ and tests/ points down the layers (or stays
in its own layer), and that only src/gui/ includes Qt. Prints each offending line; exits 1 when
there is one."""
import pathlib
import re
import sys

# Each layer and the layers below it that it may use.
BELOW = {
    "platform": set(),
    "util": {"platform"},
    "zip": {"platform", "util"},
    "profile": {"platform", "util", "zip"},
    "folderlist": {"platform", "util", "zip", "profile"},
    "delivery": {"platform", "util", "zip", "profile"},
    "system": {"platform", "util", "zip", "profile"},
    "run": {"platform", "util", "zip", "profile", "folderlist", "delivery", "system"},
    "tools": {"platform", "util", "zip", "profile", "folderlist", "delivery", "system", "run"},
    "cli": {"platform", "util", "zip", "profile", "folderlist", "delivery", "system", "run",
            "tools"},
    "gui": {"platform", "util", "zip", "profile", "folderlist", "delivery", "system", "run",
            "tools"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT = re.compile(r"^Q[A-Za-z]*(/|$)")


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    problems = []
    for top in ("src", "tests", "bench", "fuzz"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or "build" in path.parts:
                continue
            rel = path.relative_to(root)
            layer = rel.parts[1] if top in ("src", "tests") and len(rel.parts) > 2 else None
            allowed = BELOW.get(layer, set(BELOW)) | ({layer} if layer else set())
            if top in ("bench", "fuzz") or layer not in BELOW:
                allowed = set(BELOW)  # programs on top of the layers may use any of them
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(2)
                first = target.split("/")[0]
                if QT.match(target) and layer != "gui":
                    problems.append(f"{rel}:{number}: Qt outside src/gui/: {line.strip()}")
                elif match.group(1) == '"' and first in BELOW and first not in allowed:
                    problems.append(f"{rel}:{number}: {layer} must not include {first}/: "
                                    f"{line.strip()}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
