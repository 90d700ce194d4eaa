#!/usr/bin/env python3
"""Checks the include rules between the source folders.

A folder may include only itself and the folders below it; the lower folders
and the cores include no Qt Widgets header, so os-admin and the cores link
no widget library. Usage: layers.py SRC_DIR [--self-test]. Exits 1 and names
every offending line when a rule is broken.
"""
import os
import re
import sys
import tempfile

LOW = ["fb", "base", "platform", "db"]
CORES = ["assets/core", "registers/core", "reports/engine", "reports/export", "reports/core", "provision"]
WINDOWS = ["assets", "reports", "reports/windows", "registers", "audit", "people"]

# What each folder may include besides itself.
ALLOWED = {
    "fb": [],
    "base": ["fb"],
    "platform": ["base", "fb"],
    "db": ["platform", "base", "fb"],
    "updates": LOW,
    "login": LOW,
    "assets/core": LOW,
    "reports/engine": LOW,
    "reports/export": LOW + ["reports/engine"],
    "reports/core": LOW + ["reports/engine", "assets/core"],
    "registers/core": LOW + ["updates"],
    "provision": LOW + ["assets/core"],
    "forms": LOW + ["reports/engine"],
    "shell": LOW + ["updates", "login", "forms", "reports/engine"],
    "admin": LOW + ["updates", "login"] + CORES,
    "cli": LOW + ["updates", "login", "admin"] + CORES,
}
for w in WINDOWS:
    ALLOWED[w] = LOW + ["updates", "login", "forms", "shell"] + CORES + [x for x in WINDOWS if x != w]
ALLOWED["app"] = LOW + ["updates", "login", "forms", "shell"] + CORES + WINDOWS

NO_WIDGETS = ["fb", "base", "platform", "db", "updates", "login", "admin", "cli"] + CORES

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(rel):
    """The layer folder of a file path relative to src (longest match)."""
    parts = rel.split("/")
    if len(parts) >= 3 and "/".join(parts[:2]) in ALLOWED:
        return "/".join(parts[:2])
    return parts[0] if parts[0] in ALLOWED else None


def widget_headers():
    names = set()
    for d in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"):
        if os.path.isdir(d):
            names.update(f for f in os.listdir(d) if f.startswith("Q") and "." not in f)
    names.add("QtWidgets")
    return names


def check(src, widgets):
    problems = []
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".in")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src)
            own = folder_of(rel)
            if own is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == '"' and "/" in target:
                        other = folder_of(target)
                        if other and other != own and other not in ALLOWED[own]:
                            problems.append(f"{rel}:{n}: {own} may not include {target}")
                    elif kind == "<" and own in NO_WIDGETS:
                        base = target.split("/")[-1]
                        if base in widgets or target.startswith("QtWidgets"):
                            problems.append(f"{rel}:{n}: {own} may not include the widget header <{target}>")
    return problems


def self_test(widgets):
    # Planted faults must be found, a clean tree must pass.
    cases = [
        ("db/a.h", '#include "forms/b.h"\n', True),
        ("assets/core/a.cpp", '#include "assets/osedit.h"\n', True),
        ("base/a.cpp", "#include <QWidget>\n", True),
        ("reports/engine/a.cpp", "#include <QtWidgets/QDialog>\n", True),
        ("forms/a.cpp", '#include "db/dataset.h"\n#include <QWidget>\n', False),
        ("cli/a.cpp", '#include "admin/installation.h"\n', False),
        ("admin/a.cpp", '#include "cli/batchlogin.h"\n', True),
        ("provision/a.cpp", '#include "admin/installation.h"\n', True),
        ("assets/a.cpp", '#include "provision/nextyear.h"\n', False),
    ]
    failed = 0
    for rel, text, should_fail in cases:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            found = bool(check(tmp, widgets))
            if found != should_fail:
                print(f"self-test: {rel} with {text.strip()!r}: expected {'a fault' if should_fail else 'no fault'}")
                failed += 1
    return failed


def main():
    src = sys.argv[1]
    widgets = widget_headers()
    if "--self-test" in sys.argv:
        failed = self_test(widgets)
        print("layer rules self-test:", "failed" if failed else "passed")
        return 1 if failed else 0
    problems = check(src, widgets)
    for p in problems:
        print(p)
    print(f"layer rules: {len(problems)} broken" if problems else "layer rules: kept")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
