"""The real program as a screen reader sees it, over AT-SPI.

Run inside a private D-Bus session (dbus-run-session) with Debian's
/usr/bin/python3 (pyatspi): starts its own Xvfb, JACK server, JACK MIDI peer
and accessibility bus, then the program under LANG=C.UTF-8 (Chinese); reads
the window's tree and the File menu, records on and off through the menu,
chooses the peer in the device list, plays a key and the mute strip through
their press actions and moves the transposition, and checks what the peer
hears. Then, on the same servers, the program again under LANG=en_US.UTF-8:
the English names. Stops everything it started.

Usage: screen_reader_test.py PROGRAM RECORDER
"""

import os
import subprocess
import sys
import tempfile
import time

from atspi_rig import Peer, Processes, is_note_off, is_note_on, start_xvfb, wait_for

PROGRAM, RECORDER = sys.argv[1], sys.argv[2]
TAG = "tonwick-a11y-%d" % os.getpid()
PEER = TAG + "-peer"
PEER_PORT = PEER + ":in"
TRANSPOSE = 36
# The one command line of a private JACK server, the tests' and the scripts'.
PRIVATE_JACKD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib", "private-jackd.sh")

# The names a screen reader gets, in the program's two languages.
NAMES = [  # (Chinese, English, role)
    ("设备", "Device", "ROLE_COMBO_BOX"),
    ("乐器", "Instrument", "ROLE_COMBO_BOX"),
    ("键位", "Key layout", "ROLE_COMBO_BOX"),
    ("音域", "Range", "ROLE_COMBO_BOX"),
    ("音调", "Pitch", "ROLE_SLIDER"),
    ("音量", "Volume", "ROLE_SLIDER"),
    ("演奏家Lumo", "Player Lumo", "ROLE_PUSH_BUTTON"),
    ("Power", "Power", "ROLE_PUSH_BUTTON"),
    ("消音板", "Mute strip", "ROLE_PUSH_BUTTON"),
    ("钢琴键盘", "Piano keyboard", "ROLE_PANEL"),
]
# The File menu's items in their order, and the title's word while recording.
FILE_MENU = {
    "zh": (["录制", "保存演奏…", "播放 MIDI 文件…", "停止", "关闭"], "录制中"),
    "en": (["Record", "Save Performance…", "Play MIDI File…", "Stop", "Close"], "Recording"),
}
TITLE = "Tonwick1.0"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def find_application(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is None:
            continue
        try:
            for child in application:
                if child is not None and child.name == TITLE:
                    return child
        except Exception:  # a program that has just ended may still be listed
            continue
    return None


def states(pyatspi, accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def start_program(processes, workdir, language, log_name):
    """The program with the desktop's language as its only guide (no
    --lang): Chinese under the C locale, English under an English one."""
    environment = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_MESSAGES", "LANGUAGE")}
    environment["LANG"] = language
    program_log = open(os.path.join(workdir, log_name), "w")
    return processes.start([PROGRAM], stdout=program_log, stderr=program_log, cwd=workdir, env=environment)


def walk(accessible, depth=0):
    yield accessible
    if depth > 25:
        return
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def press(pyatspi, accessible, action="Press"):
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if not check(action in names, "%s offers %s (has %s)" % (accessible.name, action, names)):
        return
    check(actions.doAction(names.index(action)), "%s's %s is done" % (accessible.name, action))


def strike_until_heard(pyatspi, key, peer, note, timeout=10):
    """Presses the key every 300 ms until its note-on arrives: the first may
    come before the new device is ready."""
    heard = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        press(pyatspi, key)
        heard += peer.take(8, 0.3)
        if any(is_note_on(m, note) for m in heard):
            return heard
    return heard


def heard_again(peer, act, count, timeout, attempts=3):
    """What the peer hears after `act`, done again while it hears nothing: a
    burst sent in one JACK period is lost whole when the peer misses that
    period (an xrun on a busy machine)."""
    for _ in range(attempts):
        peer.forget()
        act()
        heard = peer.take(count, timeout)
        if heard:
            heard += peer.take(1 << 16, 0.3)  # anything more is a fault too
            return heard
    return []


def choose_device(pyatspi, devices, port):
    """As a keyboard user does: open the list, arrow down to the entry, Enter."""
    press(pyatspi, devices, "ShowMenu")
    entries = wait_for(lambda: devices.childCount and devices.getChildAtIndex(0), 5)
    names = wait_for(lambda: [entries.getChildAtIndex(i).name for i in range(entries.childCount)], 5)
    if not check(port in names, "the device list offers %s (%s)" % (port, names)):
        return
    for _ in range(names.index(port) - names.index(devices.description)):
        pyatspi.Registry.generateKeyboardEvent(0xff54, None, pyatspi.KEY_SYM)  # Down
        time.sleep(0.1)
    pyatspi.Registry.generateKeyboardEvent(0xff0d, None, pyatspi.KEY_SYM)  # Return
    check(wait_for(lambda: devices.description == port, 5), "%s chosen: the list says %r" % (port, devices.description))


def run(workdir):
    processes = Processes()
    log = open(os.path.join(workdir, "servers.log"), "w")
    try:
        display = start_xvfb(processes, log)
        os.environ.update({
            "DISPLAY": display,
            "JACK_DEFAULT_SERVER": TAG,
            "JACK_NO_START_SERVER": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        os.environ.pop("WAYLAND_DISPLAY", None)
        processes.start(["sh", PRIVATE_JACKD, TAG, "1024", "no-realtime"], stdout=log, stderr=log)
        if subprocess.run(["jack_wait", "-w", "-t", "10"], stdout=log, stderr=log).returncode != 0:
            raise RuntimeError("the JACK server did not start")
        peer = Peer(processes, log, RECORDER, PEER)
        processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=log, stderr=log)

        program = start_program(processes, workdir, "C.UTF-8", "program.log")

        import pyatspi  # after DISPLAY and the session bus are set
        from gi.repository import GLib

        window = wait_for(lambda: find_application(pyatspi), 20, step=0.2)
        if not check(window is not None, "the program's window is on the accessibility bus"):
            return
        by_name, keys = check_tree(pyatspi, window)
        check_file_menu(pyatspi, window, "zh")
        check_playing(pyatspi, by_name, keys, peer)
        check_renaming(pyatspi, GLib, by_name, keys, peer)

        press(pyatspi, by_name["Power"])
        if not check(wait_for(lambda: program.poll() is not None, 10) and program.returncode == 0,
                     "Power pressed over AT-SPI ends the program (%s)" % program.returncode):
            return

        program = start_program(processes, workdir, "en_US.UTF-8", "program-en.log")
        window = wait_for(lambda: find_application(pyatspi), 20, step=0.2)
        if not check(window is not None, "the program started under LANG=en_US.UTF-8 is on the accessibility bus"):
            return
        by_name = check_english(pyatspi, window)
        check_file_menu(pyatspi, window, "en")
        if "Power" in by_name:
            press(pyatspi, by_name["Power"])
            check(wait_for(lambda: program.poll() is not None, 10) and program.returncode == 0,
                  "Power ends the English program (%s)" % program.returncode)
    finally:
        processes.stop_all()
        log.close()


def check_tree(pyatspi, window):
    """Names, roles and values as a screen reader reads them."""
    elements = list(walk(window))
    by_name = {}
    for element in elements:
        by_name.setdefault(element.name, element)

    check_names(pyatspi, by_name, [(chinese, role) for chinese, _, role in NAMES])
    unnamed = [e.getRoleName() for e in elements
               if e.getState().contains(pyatspi.STATE_FOCUSABLE) and e.getState().contains(pyatspi.STATE_SHOWING)
               and not e.name.strip()]
    check(not unnamed, "no focusable object without a name (%s)" % unnamed)

    transpose = by_name["音调"].queryValue()
    check(transpose.currentValue == TRANSPOSE and by_name["音调"].description == "C",
          "音调 is at %s, described %r" % (transpose.currentValue, by_name["音调"].description))
    check(by_name["音量"].queryValue().currentValue == 63, "音量 is at 63")

    board = by_name["钢琴键盘"]
    keys = [board.getChildAtIndex(i) for i in range(board.childCount)]
    check(len(keys) == 65 and all(k.getRole() == pyatspi.ROLE_PUSH_BUTTON for k in keys),
          "the board has 65 keys, all buttons (%d)" % len(keys))
    check(len({k.name for k in keys}) == 65, "the 65 keys have 65 names")
    check([keys[0].name, keys[1].name, keys[24].name, keys[64].name] == ["C2", "升C2 黑键", "C4", "E7"],
          "keys 0, 1, 24, 64 are %s" % [keys[0].name, keys[1].name, keys[24].name, keys[64].name])
    x, y, width, height = keys[24].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(width > 0 and height > 0, "key 24 has a place on screen (%d,%d %dx%d)" % (x, y, width, height))
    return by_name, keys


def check_names(pyatspi, by_name, names):
    for name, role in names:
        element = by_name.get(name)
        check(element is not None and element.getRole() == getattr(pyatspi, role),
              "%s is there with its role (%s)" % (name, element.getRoleName() if element else "missing"))


def check_english(pyatspi, window):
    """Under an English desktop language: the same controls, English names."""
    by_name = {}
    for element in walk(window):
        by_name.setdefault(element.name, element)
    check_names(pyatspi, by_name, [(english, role) for _, english, role in NAMES])
    left = [chinese for chinese, english, _ in NAMES if chinese != english and chinese in by_name]
    check(not left, "no Chinese name is left among the controls (%s)" % left)
    strip = by_name.get("Mute strip")
    check(strip is not None and strip.description == "Stops every sounding note",
          "the mute strip is described %r" % (strip.description if strip else None))
    board = by_name.get("Piano keyboard")
    keys = [board.getChildAtIndex(i).name for i in (0, 1, 24)] if board and board.childCount == 65 else []
    check(keys == ["C2", "C sharp 2 black key", "C4"], "keys 0, 1, 24 are %s" % keys)
    return by_name


def check_file_menu(pyatspi, window, language):
    """The File menu as a screen reader reads it: its items by name, and the
    recording item's check mark, set and cleared through the menu. Qt 6.4
    lists the items while the menu is closed too, but marks them showing
    only once it is open; it passes the checked state, not a checkable one."""
    expected, recording_word = FILE_MENU[language]
    children = [window.getChildAtIndex(i) for i in range(window.childCount)]
    bars = [c for c in children if c is not None and c.getRole() == pyatspi.ROLE_MENU_BAR]
    menus = [bars[0].getChildAtIndex(i) for i in range(bars[0].childCount)] if bars else []
    file_menu = next((m for m in menus if m is not None and m.name == "File"), None)
    if not check(file_menu is not None, "the menu bar has File (%s)" % [m.name for m in menus if m is not None]):
        return
    press(pyatspi, file_menu, "ShowMenu")
    popup = file_menu.getChildAtIndex(0) if file_menu.childCount else None
    opened = popup is not None and wait_for(lambda: "showing" in states(pyatspi, popup), 5)
    check(opened, "File opens its menu over AT-SPI")
    if popup is None:
        return
    items = [popup.getChildAtIndex(i) for i in range(popup.childCount)]
    check([i.name for i in items] == expected and all(i.getRole() == pyatspi.ROLE_MENU_ITEM for i in items),
          "the File menu's items: %s" % [(i.name, i.getRoleName()) for i in items])
    check(all("showing" in states(pyatspi, i) for i in items), "the open menu shows its items")
    if len(items) != len(expected):
        return
    record, stop = items[0], items[3]
    check("enabled" not in states(pyatspi, stop) and "enabled" in states(pyatspi, record),
          "%s is disabled while no file plays, %s enabled" % (stop.name, record.name))
    check(not any("checked" in states(pyatspi, i) for i in items), "no item is checked before recording")

    press(pyatspi, record)  # the action triggers it and leaves the menu open
    check(wait_for(lambda: "checked" in states(pyatspi, record), 5),
          "%s is checked after its action (%s)" % (record.name, sorted(states(pyatspi, record))))
    title = wait_for(lambda: window.name.startswith("%s - %s 0:" % (TITLE, recording_word)) and window.name, 5)
    check(title, "the window's title says it records: %r" % window.name)

    # A click ends the recording and closes the menu, as for a sighted user.
    x, y, width, height = record.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"])
    check(wait_for(lambda: "checked" not in states(pyatspi, record), 5),
          "a click on %s clears its check mark" % record.name)
    check(wait_for(lambda: window.name == TITLE, 5), "the title is %r again (%r)" % (TITLE, window.name))
    check(wait_for(lambda: "showing" not in states(pyatspi, popup), 5), "and the menu has closed")


def check_playing(pyatspi, by_name, keys, peer):
    """A key's and the mute strip's press actions, and typing, heard at the peer."""
    choose_device(pyatspi, by_name["设备"], PEER_PORT)
    peer.forget()
    heard = strike_until_heard(pyatspi, keys[24], peer, TRANSPOSE + 24)
    check(any(is_note_on(m, TRANSPOSE + 24) for m in heard), "key C4 pressed over AT-SPI is heard: %s" % heard)

    # Typing still plays, once, with the accessibility bridge on (Qt may
    # pass keys over the bus first). The window gets the X focus, as a
    # window manager would give it.
    window_ids = subprocess.run(["xdotool", "search", "--name", "^Tonwick1.0$"], capture_output=True,
                                text=True).stdout.split()
    check(len(window_ids) == 1 and subprocess.run(["xdotool", "windowfocus", "--sync", window_ids[0]]).returncode == 0,
          "the window takes the X focus (%s)" % window_ids)
    typed = heard_again(peer, lambda: pyatspi.Registry.generateKeyboardEvent(0x35, None, pyatspi.KEY_SYM),
                        2, 1.5)  # "5": key 24, note 60
    check([m for m in typed if m[0] & 0xF0 == 0x90 and m[2] > 0] == [[0x90, TRANSPOSE + 24, 63]],
          "a typed 5 sounds note 60 once: %s" % typed)

    offs = heard_again(peer, lambda: press(pyatspi, by_name["消音板"]), 65, 3)
    check(len(offs) == 65 and all(is_note_off(m, TRANSPOSE + k) for k, m in enumerate(offs)),
          "the mute strip's press sends 65 note-offs, %d to %d (%d heard)" % (TRANSPOSE, TRANSPOSE + 64, len(offs)))



def check_renaming(pyatspi, GLib, by_name, keys, peer):
    """A new transposition renames the keys, and a screen reader is told."""
    transpose = by_name["音调"].queryValue()
    # A screen reader learns of new names and descriptions from events.
    changed = []
    listener = lambda event: changed.append((event.type, event.source.name))
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name",
                                           "object:property-change:accessible-description")
    transpose.currentValue = TRANSPOSE + 1
    check(wait_for(lambda: by_name["音调"].description == "C#", 5), "音调 moved to 37 says C#")
    check(wait_for(lambda: keys[0].name == "升C2", 5), "key 0 is now named %r" % keys[0].name)
    context = GLib.MainContext.default()
    key_names = {k.name for k in keys}

    def told():
        while context.iteration(False):
            pass
        renamed = {name for kind, name in changed if kind.endswith("accessible-name")} & key_names
        return len(renamed) == 65 and any(kind.endswith("accessible-description") for kind, _ in changed)

    wait_for(told, 5)
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-name",
                                             "object:property-change:accessible-description")
    renamed = {name for kind, name in changed if kind.endswith("accessible-name")} & key_names
    check(len(renamed) == 65 and "升C2" in renamed, "screen readers are told of 65 new key names (%d)" % len(renamed))
    check(any(kind.endswith("accessible-description") and name == "音调" for kind, name in changed),
          "and of 音调's new description")
    peer.forget()
    heard = strike_until_heard(pyatspi, keys[23], peer, TRANSPOSE + 24)
    check(keys[23].name == "C4" and any(is_note_on(m, TRANSPOSE + 24) for m in heard),
          "key 23, now %r, sounds note 60" % keys[23].name)


def main():
    with tempfile.TemporaryDirectory(prefix="tonwick-a11y-") as workdir:
        try:
            run(workdir)
        except Exception as error:  # a rig that did not start is a failure too
            failures.append(repr(error))
            print("FAIL", repr(error))
        if failures:
            for name in ("servers.log", "program.log"):
                path = os.path.join(workdir, name)
                if os.path.exists(path):
                    print("---- %s\n%s" % (name, open(path, errors="replace").read()[-4000:]))
    print("%d failure(s)%s" % (len(failures), "".join("\n  " + f for f in failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
