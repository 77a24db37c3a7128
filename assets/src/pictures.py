"""Every picture of the game, drawn with the shared helpers.

Each picture function returns (body, defs) for an SVG canvas of the size
it is registered with.  all_pictures() lists them as (file, w, h, svg).
"""

from artlib import svg_doc
from pics_hand import register as reg_hand
from pics_tools import register as reg_tools, work_masks
from pics_menus import register as reg_menus
from pics_popups import register as reg_popups
from pics_guide import register as reg_guide

REGISTRY = []


def pic(name, w, h):
    def deco(fn):
        REGISTRY.append((name, w, h, fn))
        return fn
    return deco


for r in (reg_hand, reg_tools, reg_menus, reg_popups, reg_guide):
    r(pic)


def all_pictures():
    out = []
    seen = set()
    for name, w, h, fn in REGISTRY:
        assert name not in seen, name
        seen.add(name)
        res = fn()
        body, defs = res if isinstance(res, tuple) else (res, "")
        out.append((name, w, h, svg_doc(w, h, body, defs)))
    return out


def all_work_masks():
    """The working part of every held tool, as (file, w, h, svg)."""
    return [(name, w, h, svg_doc(w, h, body, defs)) for name, w, h, body, defs in work_masks()]
