#!/usr/bin/env python3
"""Draws the include graph of src/ by folder and checks its layers.

Usage: check-layers.py [--dot] [SRC]

Prints one line per folder with the folders it includes (and how many
includes), or the graph in Graphviz form with --dot. Fails (exit 1) when a
core file includes a window header, or when folders include each other in
a circle; the circle is printed with one include that closes each step.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Include roots, in the order the compiler searches them.
ROOTS = ("core", "gui")


def folder_of(path):
    return os.path.dirname(path)


def read_includes(src):
    """(file, included file) pairs, both relative to src, for every include
    that names a file of src."""
    files = []
    for top, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                files.append(os.path.relpath(os.path.join(top, name), src))
    known = set(files)
    pairs = []
    for path in sorted(files):
        with open(os.path.join(src, path), encoding="utf-8") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            candidates = [os.path.normpath(os.path.join(folder_of(path), included))]
            candidates += [os.path.join(root, included) for root in ROOTS]
            target = next((c for c in candidates if c in known), None)
            if target and target != path:
                pairs.append((path, target))
    return pairs


def circles(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main(argv):
    dot = "--dot" in argv
    args = [a for a in argv if a != "--dot"]
    src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    pairs = read_includes(src)

    edges, counts, example = {}, {}, {}
    for path, target in pairs:
        a, b = folder_of(path), folder_of(target)
        edges.setdefault(a, set())
        edges.setdefault(b, set())
        if a == b:
            continue
        edges[a].add(b)
        counts[(a, b)] = counts.get((a, b), 0) + 1
        example.setdefault((a, b), (path, target))

    if dot:
        print("digraph src {")
        for (a, b), n in sorted(counts.items()):
            print(f'  "{a}" -> "{b}" [label="{n}"];')
        print("}")
    else:
        for a in sorted(edges):
            uses = ", ".join(f"{b} ({counts[(a, b)]})" for b in sorted(edges[a]))
            print(f"{a} -> {uses or '(nothing)'}")

    failed = False
    for path, target in pairs:
        if path.startswith("core/") and not target.startswith("core/"):
            print(f"error: {path} includes the window's {target}", file=sys.stderr)
            failed = True
    for component in circles(edges):
        print("error: these folders include each other in a circle: " + ", ".join(component), file=sys.stderr)
        for a in component:
            for b in sorted(edges[a]):
                if b in component:
                    path, target = example[(a, b)]
                    print(f"  {a} -> {b}: {path} includes {target}", file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
