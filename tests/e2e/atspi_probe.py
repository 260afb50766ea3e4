"""Reads the desktop as a screen reader does, over AT-SPI, for the tests.
Run with the test's DISPLAY and DBUS_SESSION_BUS_ADDRESS (the bus the
program runs on, whose accessibility bus it asks for).

    atspi_probe.py tree APP      prints the accessible tree of the
                                 application named APP as JSON
    atspi_probe.py events [--positions] TYPE...
                                 prints one JSON line per event of those
                                 types ("ready" first) until stdin closes:
                                 the event, its source and the object it
                                 names, as a screen reader receives them
                                 (with --positions, the object's place in
                                 its set as "position": [place, count],
                                 where it has one)
    atspi_probe.py activate APP NAME ROLE
                                 does the first action of the object
"""

import json
import sys

import pyatspi
from gi.repository import GLib


def describe(acc, depth=0):
    node = {"role": acc.getRoleName(), "name": acc.name or "", "description": acc.description or "",
            "states": sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()),
            "children": []}
    try:
        node["relations"] = {pyatspi.relationToString(r.getRelationType()):
                             [r.getTarget(i).name for i in range(r.getNTargets())]
                             for r in acc.getRelationSet()}
    except Exception:
        node["relations"] = {}
    try:
        action = acc.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        node["actions"] = []
    try:
        text = acc.queryText()
        node["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        hypertext = acc.queryHypertext()
        node["links"] = []
        for i in range(hypertext.getNLinks()):
            link = hypertext.getLink(i)
            node["links"].append([link.getURI(j) for j in range(link.nAnchors)])
    except NotImplementedError:
        pass
    try:
        link = acc.get_hyperlink() if hasattr(acc, "get_hyperlink") else None
        if link is not None and link.get_n_anchors() > 0:
            node["uri"] = link.get_uri(0)
    except Exception:
        pass
    try:
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        node["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    if depth < 40:
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                node["children"].append(describe(child, depth + 1))
    return node


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == name.lower():
            return app
    return None


def find(acc, name, role):
    if acc.name == name and acc.getRoleName() == role:
        return acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        found = child is not None and find(child, name, role)
        if found:
            return found
    return None


def main(argv):
    if argv[0] == "tree":
        app = application(argv[1])
        print(json.dumps(describe(app) if app is not None else None))
    elif argv[0] == "activate":
        app = application(argv[1])
        target = app is not None and find(app, argv[2], argv[3])
        if not target:
            print(json.dumps({"done": False}))
            return
        print(json.dumps({"done": bool(target.queryAction().doAction(0))}))
    elif argv[0] == "events":
        positions = len(argv) > 1 and argv[1] == "--positions"
        if positions:
            argv = argv[1:]

        def named(acc):
            try:
                node = {"role": acc.getRoleName(), "name": acc.name or ""}
                if positions:
                    attributes = dict(a.split(":", 1) for a in acc.getAttributes() if ":" in a)
                    if "posinset" in attributes and "setsize" in attributes:
                        node["position"] = [int(attributes["posinset"]), int(attributes["setsize"])]
                return node
            except Exception:  # gone by the time it is read
                return None

        def on_event(event):
            line = {"type": event.type, "detail1": event.detail1, "source": named(event.source)}
            if isinstance(event.any_data, pyatspi.Accessible):
                line["object"] = named(event.any_data)
            print(json.dumps(line), flush=True)

        for event_type in argv[1:]:
            pyatspi.Registry.registerEventListener(on_event, event_type)

        def on_stdin(*_):
            pyatspi.Registry.stop()
            return False

        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_stdin)
        GLib.idle_add(lambda: print('"ready"', flush=True) and False)
        pyatspi.Registry.start()

if __name__ == "__main__":
    main(sys.argv[1:])
