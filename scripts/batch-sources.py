#!/usr/bin/env python3
"""Packs a target's C++ sources into batches that compile as one file.

usage: batch-sources.py OUT_DIR SIZE LIST_FILE [KEPT_READINGS]

LIST_FILE names one source a line. Writes OUT_DIR/batch_<n>.cpp (only when
its text changes, so that the build keeps the object of an unchanged batch),
removes batches left from a longer list, and writes OUT_DIR/packing.cmake,
which sets QOR_BATCHES to the batches and QOR_ALONE to the sources that
stay alone.

KEPT_READINGS, when given, is a file where the readings of the tree's
files are kept between runs, each for as long as its file is unchanged:
every target's run reads the headers of the whole tree.

A batch names its sources by their path from the top of the tree, found
through the target's include path (the tree's top, or the folder's layer
view), so that every header a source includes is reached by one path and a
batch reads the same in every clone.

Files of one batch share one translation unit, so two of them must not both
define a name at namespace scope (the helpers of anonymous namespaces are
the usual case), and one file's helper must not capture a name another file
uses. What a file leaves behind for the files after it (a macro it does not
undefine, a using-directive at file scope) cannot harm a file that comes
before it: such a file goes last in its batch, one to a batch.

The reading is lexical and errs on the side of a conflict: two files that
might clash are put in different batches.
"""
import copy
import hashlib
import os
import pickle
import re
import sys

BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)
LINE_COMMENT = re.compile(r"//[^\n]*")
RAW_STRING = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"')
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
IDENT = re.compile(r"[A-Za-z_]\w*")
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)", re.M)
UNDEF = re.compile(r"^\s*#\s*undef\s+([A-Za-z_]\w*)", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])', re.M)
DIRECTIVE = re.compile(r"^\s*#[^\n]*(?:\\\n[^\n]*)*", re.M)
TYPE_HEAD = re.compile(r"(?:template\s*<[^;{]*?>\s*)?(?:typedef\s+)?"
                       r"(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+([A-Za-z_]\w*)")
# "r (*name)(...)": a pointer to a function, by typedef or as a variable.
FUNCTION_POINTER = re.compile(r"[^(]*\(\s*\*\s*([A-Za-z_]\w*)\s*\)\s*\(")
KEYWORDS = set("""alignas alignof asm auto bool break case catch char class const constexpr
consteval constinit const_cast continue decltype default delete do double dynamic_cast else
enum explicit export extern false float for friend goto if inline int long mutable namespace
new noexcept nullptr operator private protected public register reinterpret_cast return short
signed sizeof static static_assert static_cast struct switch template this thread_local throw
true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
override final size_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t""".split())


def strip(text):
    text = RAW_STRING.sub('""', text)
    text = BLOCK_COMMENT.sub(" ", text)
    text = LINE_COMMENT.sub("", text)
    return STRING.sub('""', text)


def later_declarators(head):
    """The names after the first of "int a = 1, b = 2, *c": each piece
    after a comma outside brackets starts with its name."""
    pieces, depth, start = [], 0, 0
    for i, c in enumerate(head):
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        elif c == "," and depth == 0:
            pieces.append(head[start:i])
            start = i + 1
    if not pieces:
        return set()
    pieces.append(head[start:])
    names = set()
    for piece in pieces[1:]:
        m = re.match(r"\s*[*&\s]*([A-Za-z_]\w*)\s*(?:$|[=\[{(])", piece)
        if m:
            names.add(m.group(1))
    return names


class Reading:
    """What one source defines at namespace scope and what it uses."""

    def __init__(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        text = strip(raw)
        # A file that sets the toolkit's options before including it cannot
        # start from a header that included it already, nor share a batch.
        self.sets_toolkit = any(n.startswith("JUCE_") for n in DEFINE.findall(text))
        self.includes = INCLUDE.findall(LINE_COMMENT.sub("", raw))
        # What the file leaves in scope for the files after it.
        left = set(DEFINE.findall(text)) - set(UNDEF.findall(text))
        self.leaves = {"macro " + name for name in left}
        code = DIRECTIVE.sub(" ", text)
        self.uses = set(IDENT.findall(code))
        self.local = set()    # anonymous namespace or static: clashes with any use
        self.local_in = {}    # the namespace a local name is in ("" at the top) -> names
        self.declared = set()  # other namespace-scope names: clash with a second definition
        self.in_namespace = {}  # "a::b" (or "" at the top) -> the names declared there
        self._scan(code)

    def _scan(self, code):
        # One statement at a time at namespace scope; bodies are skipped.
        stack = []  # ("anon" | "ns" | "body", namespace name or "")
        start = 0
        for i, c in enumerate(code):
            if c == "{":
                head = code[start:i]
                entry = ("body", "")
                m = re.search(r"\bnamespace\s*([\w:]*)\s*$", head)
                if m:
                    entry = ("ns", m.group(1)) if m.group(1) else ("anon", "")
                elif re.search(r'\bextern\s*""\s*$', head):
                    entry = ("ns", "")
                elif all(k != "body" for k, _ in stack):
                    self._statement(head, stack)
                stack.append(entry)
                start = i + 1
            elif c == "}":
                if stack:
                    stack.pop()
                start = i + 1
            elif c == ";":
                if all(k != "body" for k, _ in stack):
                    self._statement(code[start:i], stack)
                start = i + 1

    def _statement(self, head, stack):
        head = head.strip()
        if not head:
            return
        m = re.match(r"using\s+namespace\s+([\w:]+)", head)
        if m:
            self.leaves.add("namespace " + m.group(1).lstrip(":"))
            return
        local = any(k == "anon" for k, _ in stack) or \
            re.match(r"(?:\w+\s+)*static\b", head) is not None
        # A type the statement itself declares, not one it names on the way
        # (a parameter's "struct x *"); an enumeration without a name
        # declares only its enumerators.
        m = TYPE_HEAD.match(head)
        names = {m.group(1)} if m else set()
        pointer = FUNCTION_POINTER.match(head)
        m = re.match(r"using\s+([A-Za-z_]\w*)\s*=", head)
        if m:
            names = {m.group(1)}
        elif re.match(r"(?:typedef\s+)?enum\b(?!\s+(?:class\s+|struct\s+)?[A-Za-z_])", head):
            return
        elif pointer and not names:
            names.add(pointer.group(1))
        elif re.match(r"using\b", head):
            # A using-declaration brings one name of its namespace; the
            # namespace's using-directive brings it too.
            m = re.match(r"using\s+(?:typename\s+)?([\w:]+)::(\w+)\s*$", head)
            self.leaves.add("namespace " + m.group(1).lstrip(":") if m else "using " + head)
            if m:
                names.add(m.group(2))  # and declares it here
        elif not names and not re.match(r"template\s*<\s*>", head):
            # The declared name: the last unqualified identifier before the
            # first parenthesis, initialiser or end.
            # A lone name before the parenthesis is a macro's use (TEST).
            cut = re.split(r"[(=\[{]", head, maxsplit=1)[0]
            m = re.search(r"(?<!::)(?<!\.)\b([A-Za-z_]\w*)\s*(?:<[^<>]*>)?\s*$", cut)
            lone = re.fullmatch(r"\s*[A-Za-z_]\w*\s*", cut) and "(" in head
            if m and m.group(1) not in KEYWORDS and not (lone and m.group(1).isupper()):
                names.add(m.group(1))
                names |= later_declarators(head)
        names -= KEYWORDS
        if local:
            self.local |= names
            path = "::".join(n for _, n in stack if n)
            self.local_in.setdefault(path, set()).update(names)
            return
        self.declared |= names
        path = "::".join(n for _, n in stack if n)
        self.in_namespace.setdefault(path, set()).update(names)


class XHeaders:
    """Whether a source reaches the X headers, itself or through the
    project's headers: their macros (None, Bool, KeyPress, Status...) would
    rewrite the names of every file after it in a batch."""

    def __init__(self, top):
        self.top = top
        self.known = {}
        self.included = {}
        self.texts = {}

    def _resolve(self, name, here):
        for base in (here, self.top, os.path.join(self.top, "tests")):
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(path):
                return path
        return None

    def headers(self, path):
        """The project headers a file includes, itself or through them."""
        if path in self.included:
            return self.included[path]
        self.included[path] = set()  # a cycle reaches nothing new
        out = set()
        for header in self._includes(path):
            out.add(header)
            out |= self.headers(header)
        self.included[path] = out
        return out

    def _text(self, path):
        """The file without its line comments, read once."""
        if path not in self.texts:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.texts[path] = LINE_COMMENT.sub("", f.read())
            except OSError:
                self.texts[path] = ""
        return self.texts[path]

    def _includes(self, path):
        found = (self._resolve(inc[1:-1], os.path.dirname(path))
                 for inc in INCLUDE.findall(self._text(path)) if inc.startswith('"'))
        return [h for h in found if h]

    def reached(self, path):
        """(reaches the X headers, sets the toolkit's options) for a file
        and the project headers it includes."""
        if path in self.known:
            return self.known[path]
        self.known[path] = (False, False)  # a cycle reaches nothing new
        text = self._text(path)
        x11 = any(inc.startswith("<X11/") for inc in INCLUDE.findall(text))
        # The toolkit's option for its X headers brings them too.
        sets = any(n.startswith("JUCE_") for n in DEFINE.findall(text))
        for header in self._includes(path):
            hx, hs = self.reached(header)
            x11, sets = x11 or hx, sets or hs
        self.known[path] = (x11 or sets, sets)
        return self.known[path]


class Kept:
    """Readings kept between runs, each for as long as its file's time and
    size are those it was read at."""

    def __init__(self, path):
        self.path = path
        self.readings = {}
        self.changed = False
        # Readings made by another version of this script are not kept.
        with open(__file__, "rb") as f:
            self.version = hashlib.sha256(f.read()).hexdigest()
        if path:
            try:
                with open(path, "rb") as f:
                    version, readings = pickle.load(f)
                if version == self.version:
                    self.readings = readings
            except (OSError, pickle.PickleError, EOFError, AttributeError, ValueError, TypeError):
                self.readings = {}

    def reading(self, path):
        st = os.stat(path)
        stamp = (st.st_mtime_ns, st.st_size)
        kept = self.readings.get(path)
        if kept and kept[0] == stamp:
            return kept[1]
        reading = Reading(path)
        self.readings[path] = (stamp, reading)
        self.changed = True
        return reading

    def save(self):
        if not (self.path and self.changed):
            return
        partial = self.path + ".partial"
        with open(partial, "wb") as f:
            pickle.dump((self.version, self.readings), f, protocol=pickle.HIGHEST_PROTOCOL)
        os.replace(partial, self.path)


def conflict(a, b):
    if a.local & b.uses or b.local & a.uses:
        return True
    return bool(a.declared & b.declared)


def nested(a, b):
    """Whether two files that leave names in scope can share a batch: one
    leaves nothing the other does not leave itself, so the later of them
    sees nothing it would not see alone."""
    return a.leaves <= b.leaves or b.leaves <= a.leaves


class Headers:
    """The names the project's headers declare, by namespace: what a
    using-directive left by one file brings into the files after it."""

    def __init__(self, top, kept):
        self.top = top
        self.names = {}
        self.declared_by = {}  # header -> namespace -> the names it declares there
        for folder, dirs, files in os.walk(top):
            dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
            for f in files:
                if f.endswith(".h"):
                    header = os.path.normpath(os.path.join(folder, f))
                    reading = kept.reading(header)
                    for path, names in reading.in_namespace.items():
                        self.names.setdefault(path, set()).update(names)
                    self.declared_by[header] = reading.in_namespace
        self.top_level = self.names.get("", set())
        self.every = set().union(*self.names.values()) if self.names else set()

    def shadowed(self, reading):
        """Whether a file's own helper bears the name of something a header
        declares in the helper's namespace or one around it: before a header
        another file includes, the helper makes the header's uses of the name
        ambiguous; after it, the header's declaration makes the file's own
        calls ambiguous. A header's name in a namespace inside the helper's
        is found first by the code there, and the helper's by the code
        around it."""
        for path, names in reading.local_in.items():
            parts = path.split("::") if path else []
            for depth in range(len(parts) + 1):
                if names & self.names.get("::".join(parts[:depth]), set()):
                    return True
        return False

    def brought(self, reading):
        """The names a file's using-directives bring, or None when one of
        them brings a namespace not declared here."""
        out = set()
        for leave in reading.leaves:
            if leave.startswith("macro "):
                continue
            names = self.names.get(leave[len("namespace "):]) if leave.startswith("namespace ") else None
            if names is None:
                return None
            out |= names
        return out


def own_copy(reading):
    """A reading the packing may add to without changing the kept one."""
    out = copy.copy(reading)
    out.leaves = set(reading.leaves)
    return out


def pack(paths, size, headers, kept):
    readings = {p: own_copy(kept.reading(p)) for p in paths}
    brought = {p: headers.brought(r) for p, r in readings.items()}
    # A file whose own helper a header's declaration would make ambiguous
    # stays alone, and so does one whose using-directive brings what no
    # reading knows.
    # One that reaches the X headers goes last in its batch, the only one
    # there that leaves anything behind.
    x11 = XHeaders(headers.top)
    for p, r in readings.items():
        reaches, sets = x11.reached(p)
        r.sets_toolkit = sets
        if reaches:
            r.leaves.add("macro <X11>")
    shadows = {p: headers.shadowed(r) or r.sets_toolkit or
               (brought[p] is None and bool(r.local & headers.every))
               for p, r in readings.items()}

    # A file after a using-directive calls a name the directive brings that
    # the top level, or its own helper, bears as well: alone it compiles, so
    # what it includes declares only one of them; a batch-mate may not bring
    # a header that declares the other.
    def danger(p):
        r = readings[p]
        out = []
        if brought[p]:
            out.append(("", brought[p] & headers.top_level & r.uses))
            for leave in r.leaves:
                if leave.startswith("namespace "):
                    ns = leave[len("namespace "):]
                    out.append((ns, r.local & headers.names.get(ns, set()) & r.uses))
        return [(ns, names) for ns, names in out if names]
    dangers = {p: danger(p) for p in paths}
    reach = {p: x11.headers(p) for p in paths}

    def brings(o, risks, besides):
        for ns, names in risks:
            if readings[o].in_namespace.get(ns, set()) & names:
                return True
            for h in reach[o] - besides:
                if headers.declared_by.get(h, {}).get(ns, set()) & names:
                    return True
        return False

    def fits(p, batch):
        r = readings[p]
        for o in batch:
            if brings(o, dangers[p], reach[p]) or brings(p, dangers[o], reach[o]):
                return False
        if shadows[p] or any(shadows[o] for o in batch):
            return False
        if len(batch) >= size or any(conflict(r, readings[o]) for o in batch):
            return False
        for o in batch:
            ro = readings[o]
            if not (r.leaves or ro.leaves):
                continue
            if "macro <X11>" in r.leaves | ro.leaves and r.leaves and ro.leaves:
                return False
            if r.leaves and ro.leaves:
                # Two that bring what no reading knows cannot both go last.
                if brought[p] is None or brought[o] is None or not nested(r, ro):
                    return False
            if brought[p] is None or brought[o] is None:
                continue  # that one goes last, after everything else
            # The file after a directive calls what the directive brings;
            # a batch-mate's name among those it calls makes the call
            # ambiguous, or picks another overload.
            if brought[p] & (ro.local | ro.declared) & r.uses or \
                    brought[o] & (r.local | r.declared) & ro.uses:
                return False
        return True

    batches = []
    window = 8  # how far back a file may join a batch: keeps folders together
    for p in paths:
        for batch in batches[-window:]:
            if fits(p, batch):
                batch.append(p)
                break
        else:
            batches.append([p])

    # Files that leave nothing first; then the others, each leaving at least
    # what the one before it left; one whose directive brings what no reading
    # knows last of all.
    def order(p):
        return ("macro <X11>" in readings[p].leaves, brought[p] is None, len(readings[p].leaves), p)
    own = [p for p in paths if readings[p].sets_toolkit]
    return [sorted(batch, key=order) for batch in batches], own


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    out_dir, size, list_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    kept = Kept(sys.argv[4] if len(sys.argv) == 5 else None)
    with open(list_file, encoding="utf-8") as f:
        paths = sorted(line.strip() for line in f if line.strip())
    os.makedirs(out_dir, exist_ok=True)
    made, alone = [], []
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    groups, own = pack(paths, size, Headers(top, kept), kept)
    kept.save()
    for group in groups:
        if len(group) == 1:
            alone.append(group[0])
            continue
        path = os.path.join(out_dir, "batch_%d.cpp" % len(made))
        lines = ["// Generated by the build: these sources compiled as one file.\n"]
        lines += ['#include "%s"\n' % os.path.relpath(p, top) for p in group]
        write_if_changed(path, "".join(lines))
        made.append(path)
    for name in os.listdir(out_dir):
        path = os.path.join(out_dir, name)
        if name.startswith("batch_") and path not in made:
            os.remove(path)
    write_if_changed(os.path.join(out_dir, "packing.cmake"),
                     'set(QOR_BATCHES "%s")\nset(QOR_ALONE "%s")\nset(QOR_OWN_TOOLKIT "%s")\n'
                     % (";".join(made), ";".join(alone), ";".join(own)))


if __name__ == "__main__":
    main()
