#!/usr/bin/env python3
"""Checks that every include in src/ runs downward and closes no cycle.

Floors, bottom to top: conventions, platform, storage, network, bootstrap. A
file may include its own folder and the folders below it. A unit is a
folder's header and source of one name (network/catalogue.hpp and .cpp); no
two units may reach each other through their includes.

Prints one line per fault, "<file>:<line>: <what>", and exits with 1 when
there is any. Usage: check-layers.py [source root, default src]
"""
import pathlib
import re
import sys

FLOORS = ["conventions", "platform", "storage", "network", "bootstrap"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SUFFIXES = {".hpp", ".cpp", ".in"}


def unit_of(relative):
    """'network/catalogue.hpp' -> 'network/catalogue' (app_identity.cpp.in too)."""
    name = relative.split(".", 1)[0]
    return name


def read_includes(root):
    """(file, line number, included path) for every quoted include under root."""
    found = []
    for path in sorted(root.rglob("*")):
        if not path.is_file() or path.suffix not in SUFFIXES:
            continue
        relative = path.relative_to(root).as_posix()
        for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(text)
            if match:
                found.append((relative, number, match.group(1)))
    return found


def upward_arrows(includes):
    faults = []
    for file, number, target in includes:
        source_floor = file.split("/", 1)[0]
        target_floor = target.split("/", 1)[0]
        if source_floor not in FLOORS:
            faults.append(f"{file}:{number}: in no floor (expected one of {', '.join(FLOORS)})")
            continue
        if target_floor not in FLOORS:
            continue  # generated headers and the like carry no floor
        if FLOORS.index(target_floor) > FLOORS.index(source_floor):
            faults.append(f'{file}:{number}: includes "{target}": {source_floor} may not include {target_floor}')
    return faults


def cycles(includes):
    """Cycles between units, each shown as its arrows with file and line."""
    edges = {}
    for file, number, target in includes:
        a, b = unit_of(file), unit_of(target)
        if a != b:
            edges.setdefault(a, {}).setdefault(b, (file, number, target))
    # Tarjan's strongly connected components, iteratively.
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    faults = []
    for component in components:
        members = set(component)
        arrows = [
            f'{file}:{number}: includes "{target}"'
            for a in component
            for b, (file, number, target) in sorted(edges.get(a, {}).items())
            if b in members
        ]
        faults.append(f"include cycle between {', '.join(component)}: " + "; ".join(arrows))
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")
    includes = read_includes(root)
    faults = upward_arrows(includes) + cycles(includes)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s) in {root}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
