"""Writes scene and template JSON the way the content files are laid out: one object per block, its
components one per line, so a diff shows what changed. Used by the factory generators (tools/factory3 ... tools/factory10)."""

import json


def _line(value):
    return json.dumps(value, separators=(", ", ": "))


def _object(o, indent):
    pad = " " * indent
    keys = [k for k in o if k not in ("components", "children", "set")]
    lines = [pad + "{" + ", ".join(_line(k) + ": " + _line(o[k]) for k in keys)]
    tail = []
    if "components" in o:
        comps = (",\n" + pad + "   ").join(_line(c) for c in o["components"])
        tail.append(pad + ' "components": [\n' + pad + "   " + comps + "]")
    if "set" in o:
        tail.append(pad + ' "set": ' + _line(o["set"]))
    if "children" in o:
        kids = ",\n".join(_object(c, indent + 2) for c in o["children"])
        tail.append(pad + ' "children": [\n' + kids + "]")
    if tail:
        lines[0] += ("," if keys else "")
        return lines[0] + "\n" + ",\n".join(tail) + "}"
    return lines[0] + "}"


def dumps_template(root):
    return _object(root, 0) + "\n"


def dumps_scene(name, objects):
    body = ",\n".join(_object(o, 2) for o in objects)
    return '{"name": ' + _line(name) + ', "objects": [\n' + body + "\n]}\n"


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
