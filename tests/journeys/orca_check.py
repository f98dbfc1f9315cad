"""What Orca says over a whole keyboard task in Calvex: compute a stored equation with "?", the
message box, back to the dialog, simplify with its steps, the wizard, About. Each step presses keys
on the X display and waits until Orca's speech since the keys holds what the step expects (a
pattern over the utterances joined by " | "); nothing is waited for by time. Exits non-zero with
what Orca said when a step is not heard."""
import os
import re
import subprocess
import sys
import time

# How long a step waits for Orca to say what it expects: generous, since the machine may be busy
# with a build; a passing step never waits that long.
PATIENCE = float(os.environ.get("CALVEX_ORCA_PATIENCE", "60"))
# Set, a step not heard is reported and the journey goes on: a whole transcript of an older
# build, to compare with. The journey then still fails at its end.
KEEP_GOING = bool(os.environ.get("CALVEX_ORCA_KEEP_GOING"))
missed = []
TRANSCRIPT = os.environ["CALVEX_SPEECH"]
# Never heard anywhere: a control's name in place of words, a window without a role.
NEVER = re.compile(r"\bImage\d|\bLabel\d|\bfiller\b")


def speech():
    """Every utterance so far."""
    try:
        with open(TRANSCRIPT, encoding="utf-8", errors="replace") as transcript:
            lines = transcript.read().splitlines()
    except FileNotFoundError:
        return []
    said = []
    for line in lines:
        found = re.match(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)?$", line)
        if found:
            said.append(found.group(1).strip())
    return said


def press(keys):
    """Presses keys as xdotool names them; "type:" types a text. A list is pressed in order: the
    program takes the keys in the order they come, so typing needs no wait before its Enter."""
    for action in keys if isinstance(keys, list) else [keys]:
        if action.startswith("type:"):
            subprocess.run(["xdotool", "type", "--delay", "50", action[5:]], check=True)
        else:
            subprocess.run(["xdotool", "key", "--delay", "50"] + action.split(), check=True)


def fail(message):
    if not KEEP_GOING:
        sys.exit(message)
    print("NOT HEARD: " + message)
    missed.append(message)


def hear(pattern, since):
    """Waits until the speech after `since` utterances matches the pattern; returns it joined, or
    None when it never does."""
    end = time.time() + PATIENCE
    while True:
        heard = " | ".join(speech()[since:])
        if re.search(pattern, heard):
            return heard
        if time.time() > end:
            fail("not heard: %s\nheard: %s" % (pattern, heard))
            return None
        time.sleep(0.05)


def step(title, keys, pattern):
    since = len(speech())
    if keys:
        press(keys)
    heard = hear(pattern, since)
    if heard is None:
        return
    wrong = NEVER.search(heard)
    if wrong:
        fail("%s: heard %r: %s" % (title, wrong.group(0), heard))
    shown = " ".join(keys) if isinstance(keys, list) else keys or ""
    print("%-40s %-22s -> %s" % (title, shown, heard))


def tab_to(title, pattern, key="Tab", most=20):
    """Presses the key until Orca names what the pattern matches, each press waited for: the
    focus has moved once Orca names a control."""
    for _ in range(most):
        since = len(speech())
        press(key)
        heard = hear(r"push button|text|label|panel|dialog", since)
        if heard is not None and re.search(pattern, heard):
            print("%-40s %-22s -> %s" % (title, key + "...", heard))
            return
    fail("%s: %s never reached by %s" % (title, pattern, key))


def main():
    # The frame opens on the library; Orca names the window.
    step("Calvex starts", None, r"Kelvodanware Calvex")
    step("read title bar", "Insert+KP_Enter", r"(^| \| )Kelvodanware Calvex$")

    # The strip walks with the arrows as a menu bar does.
    step("F10 reaches the strip", "F10", r"Library push button")
    step("Right moves along the strip", "Right", r"New Equation push button")
    step("Left moves back", "Left", r"Library push button")
    step("Left goes round to the end", "Left", r"Close Calvex push button")

    # Pick the entry; the title says it is selected.
    tab_to("Tab to the title", r"Circle area push button")
    step("Space selects it", "space", r"^selected$")
    tab_to("back to Compute", r"Compute push button", key="shift+Tab")

    # Compute with "?": the dialog, the wanted result, the solver's message box, and the dialog
    # has the keyboard again with its result read whole.
    step("Compute opens the dialog", "space",
         r"Enter numerical data dialog.*Value for r text")
    step("? asks for the wanted result", ["type:?", "Return"], r"result =")
    step("the solver's message", ["type:12.5664", "Return"],
         r"r = 2 gives 12\.5664, and so does r = -2\..*OK push button")
    step("OK: back to the dialog, result whole", "Return", r"Result text\. \| r = 2\.?$")
    step("Tab reaches Done", "Tab", r"Done push button")
    step("Tab reaches Simplify", "Tab", r"Simplify push button")
    step("read title bar in the dialog", "Insert+KP_Enter", r"^Enter numerical data")
    tab_to("Tab back into the result", r"Result text", key="shift+Tab")
    heard = " | ".join(speech()[-3:])
    if not re.search(r"r = 2 selected", heard):
        fail("the result was not read whole when tabbed back into: %s" % heard)
    tab_to("on to Simplify", r"Simplify push button")

    # Simplify: the window says its name and prompt, the steps are told and reached by Tab.
    step("Simplify opens its window", "space",
         r"Simplify Equation panel.*Enter your equation.*Equation text")
    step("Enter shows the steps", "Return",
         r"1 step\. Step1: \(3\.1416\*2\^2\) = 12\.5664")
    step("Tab reaches the step's row", "Tab", r"Step1: \(3\.1416\*2\^2\) = 12\.5664")

    # The wizard: its name and question, each step and the result told.
    step("F10", "F10", r"Library push button")
    step("Right to New Equation", "Right", r"New Equation push button")
    step("the wizard opens", "space",
         r"Equation Wizard panel.*What is the first step for your equation\?.*Step text")
    step("a step is listed", ["type:12 * 11", "Return"], r"Step 1: \(12 \* 11\)")
    tab_to("Tab to Compute", r"Compute push button", key="shift+Tab")
    step("Compute tells the result", "space", r"Result: 132")

    # About: its own name, and its texts are read.
    step("F10", "F10", r"Library push button")
    tab_to("on to About", r"About push button", key="Right")
    step("About opens", "space", r"About Calvex dialog\.? Calvex Standard version, Build 1\.0 .*"
         r"Follow link for more products\..*push button")
    step("read title bar in About", "Insert+KP_Enter", r"^About Calvex$")
    step("Escape closes About", "Escape", r"Kelvodanware Calvex|push button|panel")
    if missed:
        sys.exit("%d steps not heard" % len(missed))
    print("heard it all")


main()
