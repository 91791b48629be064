#!/usr/bin/env python3
"""Frees the entries of JACK servers that are gone from JACK's registry.

JACK keeps every server of the machine in one registry in /dev/shm with room
for eight, and frees an entry only when a server of the same name starts
again. A server killed outright (a crash, a test that plays one, a run cut
short) keeps its entry, so after eight of them no jackd starts again ("Too
many servers already active") until the machine restarts. This does for
every name what jackd does for its own: under JACK's own lock, an entry
whose process no longer exists is cleared, in place, so that processes
that still map the registry keep seeing the same one. Anything that does
not look like the registry of jackd 1.9 is left alone.
"""
import ctypes
import mmap
import os
import struct
import sys

REGISTRY = "/dev/shm/jack-shm-registry"
SEMAPHORE_KEY = 0x282929  # the key libjack locks its registry with
MAGIC = 0x4A41434B  # "JACK"
SERVERS = 8
HEADER = 24  # magic, protocol, type, size, header length, entry length
SERVER_ENTRY = 264  # pid_t and a name of 257 bytes, padded


class SemBuf(ctypes.Structure):
    _fields_ = [("sem_num", ctypes.c_ushort), ("sem_op", ctypes.c_short), ("sem_flg", ctypes.c_short)]


class TimeSpec(ctypes.Structure):
    _fields_ = [("tv_sec", ctypes.c_long), ("tv_nsec", ctypes.c_long)]


SEM_UNDO = 0x1000


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        return False  # another user's process: it exists
    return False


def free_gone_servers(registry):
    freed = []
    for slot in range(SERVERS):
        at = HEADER + slot * SERVER_ENTRY
        (pid,) = struct.unpack_from("<i", registry, at)
        if pid > 0 and gone(pid):
            name = bytes(registry[at + 4 : at + SERVER_ENTRY]).split(b"\0", 1)[0].decode(errors="replace")
            registry[at : at + SERVER_ENTRY] = bytes(SERVER_ENTRY)
            freed.append(f"{name} (process {pid})")
    return freed


def main():
    try:
        fd = os.open(REGISTRY, os.O_RDWR)
    except OSError:
        return 0  # none yet, or not ours to change: jackd says what it finds
    with os.fdopen(fd, "r+b") as file:
        size = os.fstat(file.fileno()).st_size
        if size < HEADER + SERVERS * SERVER_ENTRY:
            return 0
        registry = mmap.mmap(file.fileno(), size)
        magic, _protocol, _type, _size, header_length, _entry = struct.unpack_from("<IHxxiiii", registry, 0)
        if magic != MAGIC or header_length != HEADER + SERVERS * SERVER_ENTRY:
            return 0
        libc = ctypes.CDLL(None, use_errno=True)
        semaphore = libc.semget(SEMAPHORE_KEY, 0, 0)
        if semaphore < 0:
            return 0  # no process has used JACK since the machine started
        # libjack holds the lock only for a moment; a start never waits long for it.
        if libc.semtimedop(semaphore, ctypes.byref(SemBuf(0, -1, SEM_UNDO)), 1, ctypes.byref(TimeSpec(5, 0))) != 0:
            return 0
        try:
            freed = free_gone_servers(registry)
        finally:
            libc.semop(semaphore, ctypes.byref(SemBuf(0, 1, SEM_UNDO)), 1)
        registry.close()
    for entry in freed:
        print(f"JACK registry: freed the entry of {entry}, which is gone", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
