"""The rig of the screen-reader test: a private X server, the processes the
test starts (and stops), and a JACK MIDI peer that reports what it hears."""

import ctypes
import os
import queue
import signal
import subprocess
import threading
import time


def wait_for(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def die_with_the_test():
    """Child processes get SIGTERM should the test itself be killed."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Processes:
    """What the test started, stopped in reverse order. A JACK server killed
    before it has ended (it waits for its clients) keeps its entry in JACK's
    server registry, and eight such entries stop any new server: every
    process is given time to end by itself."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, preexec_fn=die_with_the_test, **kwargs)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                if process.stdin:
                    process.stdin.close()  # the JACK peer closes its client and ends
                    try:
                        process.wait(5)
                    except subprocess.TimeoutExpired:
                        pass
                process.terminate()
                try:
                    process.wait(20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_xvfb(processes, log):
    """A private X server; -displayfd answers with the display it took."""
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                    pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    answer = b""
    with os.fdopen(read_end, "rb") as reader:
        while not answer.endswith(b"\n"):
            byte = reader.read(1)
            if not byte:
                break
            answer += byte
    if not answer.strip():
        raise RuntimeError("Xvfb did not start")
    return ":" + answer.decode().strip()


class Peer:
    """The JACK MIDI peer: what it hears, as lists of byte values."""

    def __init__(self, processes, log, recorder, client):
        self.process = processes.start([recorder, client], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=log, text=True)
        self.messages = queue.Queue()
        ready = self.process.stdout.readline().strip()
        if ready != "ready":
            raise RuntimeError("the JACK peer did not start: %r" % ready)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.messages.put([int(byte, 16) for byte in line.split()])

    def take(self, count, timeout):
        """Up to `count` messages arriving within `timeout` seconds."""
        received = []
        deadline = time.monotonic() + timeout
        while len(received) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            try:
                received.append(self.messages.get(timeout=left))
            except queue.Empty:
                break
        return received

    def forget(self):
        self.take(1 << 16, 0.3)


def is_note_on(message, note):
    return len(message) == 3 and message[0] & 0xF0 == 0x90 and message[1] == note and message[2] > 0


def is_note_off(message, note):
    return len(message) == 3 and message[1] == note and (
        message[0] & 0xF0 == 0x80 or (message[0] & 0xF0 == 0x90 and message[2] == 0))
