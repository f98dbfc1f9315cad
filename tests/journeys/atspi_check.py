"""Reads Calvex's actions over the accessibility bus (AT-SPI), as a screen reader does, and presses
one through its action. Exits non-zero with a message when something is missing."""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# How long the check waits for what it looks for: generous, since the machine may be busy with a
# build; a passing check never waits that long.
PATIENCE = 60.0

# Action names are read through the call that Debian 12's Atspi has; it calls it deprecated.
warnings.simplefilter("ignore", DeprecationWarning)


def find_app(name, patience=PATIENCE):
    end = time.time() + patience
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name().lower() == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, found):
    try:
        count = node.get_child_count()
    except Exception:  # an object that went away while the tree was read
        return
    found.append(node)
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, found)


def objects(app):
    found = []
    walk(app, found)
    return found


def buttons(app):
    result = {}
    for node in objects(app):
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name():
            result[node.get_name()] = node
    return result


def actions(node):
    if "Action" not in node.get_interfaces():
        return []
    return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]


def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def main():
    app = find_app("calvex")
    if app is None:
        sys.exit("calvex is not on the accessibility bus")
    want = ["Library", "New Equation", "Simplify Equation", "About", "Minimise", "Close Calvex",
            "Close Library", "Edit",
            "Delete", "Compute", "Circle area"]
    end = time.time() + PATIENCE
    while True:
        seen = buttons(app)
        missing = [name for name in want if name not in seen]
        if not missing or time.time() > end:
            break
        time.sleep(0.3)
    if missing:
        sys.exit("no push button named: %s (seen: %s)" % (", ".join(missing), ", ".join(sorted(seen))))
    # An enabled button can be pressed; a disabled one (Edit, Delete and Compute before a title is
    # chosen) offers no press.
    for name in want:
        if enabled(seen[name]) != ("Press" in actions(seen[name])):
            sys.exit("%s: enabled %s, actions %s" % (name, enabled(seen[name]), actions(seen[name])))
    print("buttons:", len(seen))
    # Pressing "Simplify Equation" through its action opens the simplify window, whose box the
    # screen reader names.
    target = seen["Simplify Equation"]
    Atspi.Action.do_action(target, actions(target).index("Press"))
    end = time.time() + PATIENCE
    while time.time() < end:
        names = [node.get_name() for node in objects(app)
                 if node.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY)]
        if "Equation" in names and "ShowSteps" in buttons(app):
            print("pressed: the simplify window opened")
            return
        time.sleep(0.3)
    sys.exit("pressing Simplify Equation through its action opened no simplify window")


main()
