#!/usr/bin/env python3
"""Runs clang-tidy over the project's own translation units, re-checking only what changed.

A unit is checked once per source file (a file compiled into two targets is the same code). In
a unity build the units are CMake's unity sources, each including several of the project's
files; clang-tidy then reports findings in those files as it does in headers (.clang-tidy's
HeaderFilterRegex). Their #include of .cpp files is how unity builds work, so
bugprone-suspicious-include is left out there and checked here instead, over the project's
own files.
Its result is keyed by everything that can change what clang-tidy says about it: the
clang-tidy version, the .clang-tidy file, the compile command, and the contents of the
source and of every header the build recorded for it (ninja's dependency log), with the
clone's own folder taken out of paths and contents, so that a clone elsewhere (CI's) finds the
results of this one. A unit that
was clean under the same key is not checked again; findings are never cached, so they show
on every run until they are mended.

Usage: tidy_cached.py ROOT BUILD_DIR JOBS CACHE_DIR   (findings on stdout; exit 1 on any)
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def main():
    root, build, jobs, cache = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    build = os.path.abspath(build)
    os.makedirs(cache, exist_ok=True)
    own = re.compile(re.escape(root) + r"/(src|sim|tests|bench|fuzz)/.*\.cpp$")
    unity = re.compile(re.escape(build) + r"/.*/Unity/unity_[0-9]+_cxx\.cxx$")
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    units = {}
    for e in entries:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if (own.match(path) or unity.match(path)) and path not in units:
            units[path] = e

    deps = read_ninja_deps(build)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read()
    file_hashes = {}
    root_bytes = root.encode()

    def local(text):
        return text.replace(root, "<root>")

    def content_hash(p):
        h = file_hashes.get(p)
        if h is None:
            try:
                with open(p, "rb") as f:
                    # Generated files (unity sources, moc output) name the clone's folder.
                    h = hashlib.sha256(f.read().replace(root_bytes, b"<root>")).hexdigest()
            except OSError:
                h = "missing"
            file_hashes[p] = h
        return h

    todo, cached = [], 0
    for path, e in sorted(units.items()):
        args = e.get("arguments") or shlex.split(e["command"])
        out = output_of(args, e["directory"])
        key = hashlib.sha256()
        key.update(version.encode())
        key.update(config)
        key.update(local("\0".join(args)).encode())
        key.update(content_hash(path).encode())
        recorded = deps.get(out)
        if recorded is None:
            # No dependency record (never built): always check.
            todo.append((path, None))
            continue
        # In the order of the clone-free names: a clone under /tmp sorts before /usr, one under
        # /work after it.
        for d in sorted(recorded, key=local):
            key.update(local(d).encode())
            key.update(content_hash(d).encode())
        digest = key.hexdigest()
        if os.path.exists(os.path.join(cache, digest)):
            cached += 1
        else:
            todo.append((path, digest))

    print(f"clang-tidy: {len(units)} translation units, {cached} unchanged since a clean check, "
          f"{len(todo)} to check, {jobs} in parallel", file=sys.stderr, flush=True)

    def check(item):
        path, digest = item
        extra = ["--checks=-bugprone-suspicious-include"] if unity.match(path) else []
        r = subprocess.run(["clang-tidy", "-quiet", "-p", build, *extra, path],
                           capture_output=True, text=True, errors="replace")
        text = r.stdout + r.stderr
        clean = r.returncode == 0 and not re.search(r": (warning|error): ", text)
        if clean and digest:
            open(os.path.join(cache, digest), "w").close()
        return clean, text

    ok = not suspicious_includes(root)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for clean, text in pool.map(check, todo):
            ok = ok and clean
            if text.strip():
                sys.stdout.write(text if text.endswith("\n") else text + "\n")
                sys.stdout.flush()
    return 0 if ok else 1


def suspicious_includes(root):
    """bugprone-suspicious-include over the project's own files: an #include of a .cpp file."""
    found = False
    listed = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"], capture_output=True,
                            text=True).stdout.split()
    pattern = re.compile(r'^\s*#\s*include\s*[<"]([^">]+\.(?:c|cc|cpp|cxx))[">]')
    for name in listed:
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = pattern.match(line)
                if m:
                    found = True
                    print(f"{root}/{name}:{n}:1: error: suspicious #include of file with "
                          f"'.cpp' extension [bugprone-suspicious-include]")
    return found


def output_of(args, directory):
    for i, a in enumerate(args):
        if a == "-o" and i + 1 < len(args):
            return os.path.normpath(os.path.join(directory, args[i + 1]))
    return None


def read_ninja_deps(build):
    """Object file -> the headers the compiler reported for it in the last build."""
    r = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True,
                       errors="replace")
    deps, current = {}, None
    for line in r.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            # "path/to/obj.o: #deps 123, deps mtime 456 (VALID)"
            name = line.split(": #deps", 1)[0]
            current = set()
            deps[os.path.normpath(os.path.join(build, name))] = current
        elif current is not None:
            current.add(os.path.normpath(os.path.join(build, line.strip())))
    return deps


if __name__ == "__main__":
    sys.exit(main())
