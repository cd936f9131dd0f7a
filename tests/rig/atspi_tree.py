# The rig's reading side of the accessibility bus, shared by every look at a tree: finds an
# application and walks it. The rig's atspi runs scripts with this folder on the module path.
import sys
import time

import pyatspi


def program(name="طربلون", seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    sys.exit("no application named %s on the accessibility bus" % name)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role=None, name=None, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for node in walk(root):
            if (role is None or node.getRole() == role) and (name is None or node.name == name):
                return node
        time.sleep(0.2)
    sys.exit("nothing with role %s and name %r" % (role, name))


def arabic(text):
    return any("\u0621" <= c <= "\u064a" for c in text)
