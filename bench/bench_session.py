"""Starting the measured programs on the benchmark display, each in a fresh home of its own with a
private session bus, and reading their CPU time and memory from the kernel."""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

from harness import XConnection, _die_with_parent


class Failure(Exception):
    pass


# ---------------------------------------------------------------- the kernel's accounts

def process_cpu_ns(pid):
    """CPU time of the whole process (every thread, live or ended) in nanoseconds, from its
    CPU-time clock: exact, where /proc/<pid>/stat counts in 10 ms ticks (0.1 % of a core over
    10 s, too coarse for the idle figures)."""
    return time.clock_gettime_ns((~pid << 3) | 2)  # the kernel's process clock id: CPUCLOCK_SCHED


def thread_cpu_ns(pid, tid):
    """CPU time of one thread in nanoseconds, from the scheduler's account (the kernel keeps thread
    CPU-time clocks to their own process)."""
    with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
        return int(f.read().split()[0])


def peak_resident_kib(pid):
    """The process's peak resident memory so far (VmHWM, the counter ru_maxrss reports at exit)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise Failure(f"no VmHWM for process {pid}")


# ---------------------------------------------------------------- windows appearing

_MAP_NOTIFY = 19
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class MapWatch:
    """Tells when a top-level window is mapped on the display (MapNotify on the root window): the
    moment a program's window appears, with no window manager in between."""

    def __init__(self, display_name):
        self.x = XConnection(display_name)
        lib = self.x.lib
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSelectInput(self.x.display, lib.XDefaultRootWindow(self.x.display), _SUBSTRUCTURE_NOTIFY_MASK)
        lib.XFlush(self.x.display)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)

    def _events(self):
        lib = self.x.lib
        while lib.XPending(self.x.display):
            lib.XNextEvent(self.x.display, self.event)
            yield self.event.raw

    def forget(self):
        """Drops the events so far (windows of earlier programs)."""
        for _ in self._events():
            pass

    def wait(self, alive, timeout=20):
        """(window id, monotonic ns) of the first window of at least 100 x 100 mapped from now on
        (helper windows of a pixel or two do not count), or None if alive() turns false first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and alive():
            for raw in self._events():
                if int.from_bytes(raw[0:4], "little") != _MAP_NOTIFY:
                    continue
                seen = time.monotonic_ns()
                # XMapEvent: type, serial, send_event, display, event, window, override_redirect.
                window = int.from_bytes(raw[40:48], "little")
                override = int.from_bytes(raw[48:52], "little")
                size = self.x.size(window)
                if not override and size and size[0] >= 100 and size[1] >= 100:
                    return window, seen
            time.sleep(0.002)
        return None

    def close(self):
        self.x.close()


# ---------------------------------------------------------------- programs in fresh homes

def _stop_group(process, grace=5):
    """Ends a process started in a session of its own, with everything it started there."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class Home:
    """A scratch home with its XDG folders and a private session bus, so that no first-run state,
    saved settings or desktop service of an earlier run (or of the machine) reaches a program."""

    def __init__(self, display_name):
        self.dir = tempfile.mkdtemp(prefix="zakurimo-bench-")
        self.runtime = os.path.join(self.dir, "run")
        for sub in ("config", "data", "cache", "run"):
            os.makedirs(os.path.join(self.dir, sub), mode=0o700)
        self.display_name = display_name
        self.bus = None
        self.bus_address = None
        try:
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                 f"--address=unix:dir={self.runtime}"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
                env=self.environment(), preexec_fn=_die_with_parent)
            self.bus_address = self.bus.stdout.readline().decode().strip()
            if not self.bus_address:
                raise Failure("the private session bus did not start")
        except BaseException:
            self.close()
            raise

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def environment(self, extra=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir,
               "XDG_CONFIG_HOME": self.path("config"), "XDG_DATA_HOME": self.path("data"),
               "XDG_CACHE_HOME": self.path("cache"), "XDG_RUNTIME_DIR": self.runtime}
        for name in ("LANG", "LC_ALL"):
            if name in os.environ:
                env[name] = os.environ[name]
        if self.display_name:
            env["DISPLAY"] = self.display_name
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(extra or {})
        return env

    def close(self):
        if self.bus:
            _stop_group(self.bus)
            self.bus.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Program:
    """One program started in a Home, in a session of its own: stopping it ends whatever it
    started as well (also when the benchmark is interrupted)."""

    def __init__(self, argv, home, extra_env=None):
        self.home = home
        self.stderr_path = home.path("stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.spawned_ns = time.monotonic_ns()
            self.process = subprocess.Popen(argv, cwd=home.dir, env=home.environment(extra_env),
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                            start_new_session=True, preexec_fn=_die_with_parent)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def since_spawn(self):
        return (time.monotonic_ns() - self.spawned_ns) / 1e9

    def sleep_until(self, seconds_after_spawn):
        left = seconds_after_spawn - self.since_spawn()
        if left > 0:
            time.sleep(left)

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self, grace=5):
        """SIGTERM to the program, then to the rest of its session; returns its exit code."""
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            deadline = time.monotonic() + grace
            while self.alive() and time.monotonic() < deadline:
                time.sleep(0.02)
        _stop_group(self.process, grace=1)
        return self.process.returncode
