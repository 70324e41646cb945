"""docs/python.md's reference made current with the package: each
function's heading gets the signature it has now, and each list of keywords
(the options a function takes, from the command's option table) the
entries its docstring has now. The rest of a section is written by hand and
checked against the docstring by python/tests/test_api_docs.py.

Run with an interpreter that imports the built package, from the root of
the clone:

    build/venv/bin/python scripts/python_reference.py
"""
import inspect
import re
import sys
from pathlib import Path

import eos80

PAGE = Path(__file__).resolve().parents[1] / "docs" / "python.md"
HEADING = r"^### `eos80\.(\w+)\(([^\n]*)\)`\n(.*?)(?=^##|\Z)"
BULLET = r"^- `(\w+=.*?)`: (.*)$"


def reference_sections(page):
    """{name: (signature as documented, the section's text)} of the
    reference's ### headings."""
    text = page[page.index("\n## Reference"):]
    found = {}
    for m in re.finditer(HEADING, text, re.M | re.S):
        found[m.group(1)] = (m.group(2), m.group(3))
    return found


def is_ufunc(f):
    """A ufunc, or the package's wrapper of one (for xarray and dask)."""
    return type(inspect.unwrap(f)).__name__ == "ufunc"


def signature(name):
    """The arguments as the function gives them: a ufunc's from its
    docstring's own line ("density(S, T, P)"), a function's by inspect."""
    f = getattr(eos80, name)
    if is_ufunc(f):
        # numpy's line first, then ours.
        m = re.fullmatch(rf"{name}\((.*)\)", inspect.cleandoc(f.__doc__).split("\n\n")[1])
        assert m, f"{name}: no signature line in its docstring"
        return m.group(1)
    # A class by its constructor, without the "-> None" of its __init__.
    sig = inspect.signature(f).replace(return_annotation=inspect.Signature.empty)
    return str(sig)[1:-1]


def words(text):
    """Text as a reader sees it: one space between words, no Markdown code
    marks or list bullets."""
    return " ".join(text.replace("`", "").split())


def docstring_parts(name):
    """What of a docstring the page must say: its paragraphs of prose, the
    rows of its Parameters (name, meaning), its Returns, its keyword
    entries ("name=FORM", help), and its examples' lines."""
    f = getattr(eos80, name)
    doc = inspect.cleandoc(f.__doc__)
    if is_ufunc(f):
        doc = doc.split("\n\n", 2)[2]  # after numpy's line and our signature line
    prose, rows, returns, entries, examples = [], [], [], [], []
    section = None
    for para in re.split(r"\n\s*\n", doc):
        lines = para.split("\n")
        if len(lines) >= 2 and re.fullmatch(r"-+", lines[1].strip()):
            section, lines = lines[0].strip(), lines[2:]
        if not lines:
            continue
        if lines[0].lstrip().startswith(">>>"):
            examples += [x.strip() for x in lines if x.strip()]
            continue
        if section == "Parameters":
            for m in re.finditer(r"^(\w+) : .*\n((?:    .*\n?)+)", "\n".join(lines) + "\n", re.M):
                rows.append((m.group(1), " ".join(m.group(2).split())))
            continue
        if section == "Returns":
            returns.append(" ".join(" ".join(lines).split()))
            continue
        if section == "Example":
            examples += [x.strip() for x in lines if x.strip()]
            continue
        # Keyword entries: an indented "name=FORM: help" and its lines.
        head, indented = [], []
        for x in lines:
            (indented if x.startswith("    ") else head).append(x)
        if indented:
            if head:
                prose.append(words("\n".join(head)))
            entry = None
            for x in indented:
                m = re.match(r"    (\w+=.*?): (.*)", x)
                if m and not x.startswith("     "):
                    entry = [m.group(1), m.group(2)]
                    entries.append(entry)
                else:
                    entry[1] += " " + x.strip()
            continue
        prose.append(words(para))
    return prose, rows, returns, entries, examples


def bullets(entries):
    return "".join(f"- `{name}`: {help}\n" for name, help in entries)


def current(page):
    """The page with each heading's signature and each list of keywords as
    the package has them now."""
    at = page.index("\n## Reference")
    head, text = page[:at], page[at:]

    def section(m):
        name, body = m.group(1), m.group(3)
        if name not in eos80.__all__:
            return m.group(0)
        entries = docstring_parts(name)[3]
        listed = list(re.finditer(r"(?:" + BULLET + r"\n)+", body, re.M))
        if entries and not listed:
            raise SystemExit(f"{name}: its docstring lists keywords; give its section a list "
                             "(a line - `name=FORM`: help) for them to go in")
        if listed:
            body = body[:listed[0].start()] + bullets(entries) + body[listed[0].end():]
        return f"### `eos80.{name}({signature(name)})`\n" + body

    return head + re.sub(HEADING, section, text, flags=re.M | re.S)


if __name__ == "__main__":
    old = PAGE.read_text()
    new = current(old)
    if new != old:
        PAGE.write_text(new)
        print(f"{PAGE}: made current")
    missing = [n for n in eos80.__all__ if n not in reference_sections(new)]
    if missing:
        sys.exit(f"{PAGE}: no section for {', '.join(missing)}: write one")
