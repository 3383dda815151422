"""Runs the real game under Xvfb and drives it like a player: xdotool for the pointer and keys,
screenshots read straight from the X server, checks on pixels, exit codes and files."""

import ctypes
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def _die_with_parent():
    """For the children (Xvfb, the game): killed when this script dies, even by a ctest timeout."""
    libc = ctypes.CDLL(None)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def close_to(a, b, tolerance):
    return all(abs(a[k] - b[k]) <= tolerance for k in range(3))


# ---------------------------------------------------------------- pictures

class Picture:
    """A screenshot (or any picture) as raw RGB bytes."""

    def __init__(self, width, height, data, path=None):
        self.width, self.height, self.data, self.path = width, height, data, path

    @staticmethod
    def load(path, alpha=False):
        """Reads a picture file through imagemagick; with alpha, data holds RGBA."""
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
        width, height = (int(v) for v in size.stdout.split()[:2])
        data = subprocess.run(["convert", path, "-depth", "8", "rgba:-" if alpha else "rgb:-"],
                              capture_output=True, check=True).stdout
        return Picture(width, height, data, path)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region_differs(self, other, x1, y1, x2, y2, step=4, threshold=24):
        """Number of sampled pixels in the box whose colour moved by more than threshold."""
        changed = 0
        for y in range(y1, y2, step):
            for x in range(x1, x2, step):
                a, b = self.pixel(x, y), other.pixel(x, y)
                if max(abs(a[k] - b[k]) for k in range(3)) > threshold:
                    changed += 1
        return changed

    def same_region(self, other, x1, y1, x2, y2):
        """Whether the box holds exactly the same pixels in both pictures."""
        if self.width != other.width:
            return False
        for y in range(y1, y2):
            a = (y * self.width + x1) * 3
            b = (y * self.width + x2) * 3
            if self.data[a:b] != other.data[a:b]:
                return False
        return True

    def mean(self, x1, y1, x2, y2, step=2):
        total, count = [0, 0, 0], 0
        for y in range(y1, y2, step):
            for x in range(x1, x2, step):
                p = self.pixel(x, y)
                for k in range(3):
                    total[k] += p[k]
                count += 1
        return tuple(t / count for t in total)

    def count(self, predicate, x1, y1, x2, y2, step=1):
        """Number of pixels in the box whose colour satisfies predicate((r, g, b))."""
        n = 0
        for y in range(y1, y2, step):
            for x in range(x1, x2, step):
                if predicate(self.pixel(x, y)):
                    n += 1
        return n

    def save(self, path):
        """Writes the picture as an RGB PNG (zlib only, no imagemagick)."""
        rows = bytearray()
        stride = self.width * 3
        for y in range(self.height):
            rows.append(0)
            rows += self.data[y * stride:(y + 1) * stride]

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 3)) +
                    chunk(b"IEND", b""))
        self.path = path


# ---------------------------------------------------------------- X server access

class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XConnection:
    """A connection of our own to the display, for fast screenshots (XGetImage): a few
    milliseconds each where imagemagick's import takes a third of a second."""

    def __init__(self, display_name):
        self.lib = ctypes.CDLL("libX11.so.6")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler.argtypes = [_XErrorHandler]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        # A window that goes away between two calls must not end the test process (Xlib's default
        # handler exits): errors only make the call fail.
        self._handler = _XErrorHandler(lambda display, event: 0)
        lib.XSetErrorHandler(self._handler)
        self.display = lib.XOpenDisplay(display_name.encode())
        check(self.display, "cannot open display " + display_name)

    def size(self, window):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.lib.XGetGeometry(self.display, int(window), ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        return w.value, h.value

    def grab(self, window):
        """The window's pixels as a Picture, or None when it cannot be read."""
        size = self.size(window)
        if not size:
            return None
        width, height = size
        image = self.lib.XGetImage(self.display, int(window), 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        im = image.contents
        try:
            if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000:
                raise Failure(f"unexpected screenshot format: {im.bits_per_pixel} bits, red mask {im.red_mask:x}")
            stride = im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * height)
            if stride != width * 4:
                raw = b"".join(raw[y * stride:y * stride + width * 4] for y in range(height))
            rgb = bytearray(width * height * 3)
            rgb[0::3] = raw[2::4]
            rgb[1::3] = raw[1::4]
            rgb[2::3] = raw[0::4]
        finally:
            self.lib.XFree(im.data)
            self.lib.XFree(image)
        return Picture(width, height, bytes(rgb))

    def root(self):
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        return self.lib.XDefaultRootWindow(self.display)

    def cover(self, x, y, width, height, pixel):
        """Maps a plain window of one colour (a pixel value of the screen's visual) at (x, y) over
        whatever lies there; returns it for uncover."""
        lib = self.lib
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        window = lib.XCreateSimpleWindow(self.display, self.root(), x, y, width, height, 0, pixel, pixel)
        check(window, "cannot create a covering window")
        lib.XMapRaised(self.display, window)
        lib.XSync(self.display, 0)
        return window

    def uncover(self, window):
        self.lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XDestroyWindow(self.display, window)
        self.lib.XSync(self.display, 0)

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None


_SETUP_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "setup.sh")
_FONT_FILE = re.compile(r"\.(pcf|bdf|pfa|pfb)(\.gz)?$")


def set_up_font_path():
    """The server's built-in fonts, then only the X font folders that the set-up's own packages
    install. SDL's message boxes draw with X core fonts: a font that the set-up leaves out, but that
    someone once installed on this machine by hand, must not hide the gap here."""
    with open(_SETUP_SCRIPT, encoding="utf-8") as f:
        listed = re.search(r"ZAKURIMO_PACKAGES=\((.*?)\)", f.read(), re.S)
    check(listed, "no package list in " + _SETUP_SCRIPT)
    packages = [word for line in listed.group(1).splitlines() for word in line.split("#")[0].split()]
    folders = []
    for package in packages:
        files = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True).stdout.split()
        for name in files:
            folder = os.path.dirname(name)
            if _FONT_FILE.search(name) and folder not in folders and os.path.exists(os.path.join(folder, "fonts.dir")):
                folders.append(folder)
    return ",".join(["built-ins"] + folders)


class Display:
    """An Xvfb server on a display number that Xvfb picks itself (-displayfd), so tests that run at
    the same time never race for one. It sees the fonts of set_up_font_path() alone."""

    def __init__(self, width=1920, height=1200):
        read_end, write_end = os.pipe()
        # -noreset: otherwise the server resets when its last client leaves and the pointer jumps.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-noreset",
             "-nolisten", "tcp", "-fp", set_up_font_path()],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,), preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.time()
            check(left > 0 and self.process.poll() is None, "Xvfb did not start")
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                piece = os.read(read_end, 16)
                check(piece, "Xvfb did not tell its display number")
                number += piece
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.connection = XConnection(self.name)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def x(self, *args, timeout=20):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=timeout)

    def top_windows(self):
        """(id, name, width, height) of every mapped top-level window, from xwininfo."""
        out = self.x("xwininfo", "-root", "-children").stdout
        windows = []
        for line in out.splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) (.*?): \(.*\)\s+(\d+)x(\d+)\+', line)
            if m:
                windows.append((int(m.group(1), 16), m.group(2), int(m.group(3)), int(m.group(4))))
        viewable = []
        for w in windows:
            state = self.x("xwininfo", "-id", str(w[0])).stdout
            if "IsViewable" in state:
                viewable.append(w)
        return viewable

    def close(self):
        self.connection.close()
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# ---------------------------------------------------------------- the game

class Game:
    """The real executable in a temporary working directory, on a display (or on none)."""

    def __init__(self, executable, data, display, shots, with_data=True, extra_env=None, save=None):
        self.display = display
        self.shots = shots
        os.makedirs(shots, exist_ok=True)
        self.workdir = tempfile.mkdtemp(prefix="zakurimo-player-")
        if with_data:
            shutil.copy(data, os.path.join(self.workdir, "data.bin"))
        if save is not None:
            with open(os.path.join(self.workdir, "save.dat"), "wb") as f:
                f.write(save)
        env = display.env() if display else dict(os.environ)
        if not display:
            env.pop("DISPLAY", None)
        env.pop("ZAKURIMO_RANDOM_SEED", None)
        if display:
            env.pop("SDL_VIDEODRIVER", None)  # the X11 window on our display, whatever the caller uses
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        env.update(extra_env or {})
        self.stderr_path = os.path.join(self.workdir, "stderr.txt")
        self.stderr_file = open(self.stderr_path, "wb")
        self.started = time.time()
        self.process = subprocess.Popen([executable], cwd=self.workdir, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr_file, preexec_fn=_die_with_parent)
        self.window = None

    # ---- process ----
    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {timeout} s")

    def alive(self):
        return self.process.poll() is None

    def expect_alive(self):
        check(self.alive(), f"the game ended early with {self.process.returncode}; stderr: {self.stderr()}")

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def file(self, name):
        path = os.path.join(self.workdir, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.stderr_file.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    # ---- X ----
    def x(self, *args, timeout=20):
        return self.display.x(*args, timeout=timeout)

    def game_windows(self):
        return self.x("xdotool", "search", "--onlyvisible", "--class", "zakurimo").stdout.split()

    def find_window(self, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.expect_alive()
            ids = self.game_windows()
            if ids:
                self.window = ids[0]
                return self.window
            time.sleep(0.05)
        raise Failure("no game window appeared")

    def caption(self):
        out = self.x("xprop", "-id", self.window, "_NET_WM_NAME").stdout
        return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""

    def geometry(self):
        size = self.display.connection.size(self.window)
        check(size is not None, "the game window has no geometry")
        return size

    def move(self, px, py):
        self.x("xdotool", "mousemove", "--window", self.window, str(px), str(py))

    def click(self, px, py, rest=0.05, hold=0.08, park=None):
        """Moves to (px, py), lets the game see the pointer there with the button up for a few
        frames (every zone arms its click only then), presses and releases the left button, held
        for a few frames; with park, moves the pointer on to park at once. The button goes through
        XTEST, as a real mouse's would."""
        args = ["xdotool", "mousemove", "--window", self.window, str(px), str(py), "sleep", str(rest),
                "mousedown", "1", "sleep", str(hold), "mouseup", "1"]
        if park:
            args += ["mousemove", "--window", self.window, str(park[0]), str(park[1])]
        self.x(*args)

    def press_here(self, hold=0.08):
        """Presses and releases the left button where the pointer already is."""
        self.x("xdotool", "mousedown", "1", "sleep", str(hold), "mouseup", "1")

    def key(self, name, hold=0.1):
        """A key held long enough for the game's once-a-frame look at the keyboard."""
        self.x("xdotool", "windowfocus", "--sync", self.window)
        self.x("xdotool", "keydown", name, "sleep", str(hold), "keyup", name)

    # ---- message boxes ----
    def find_message_box(self, timeout=15):
        """The id of a message box (a dialog window that is not the game's) once one is shown."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.expect_alive()
            for window, _, _, _ in self.display.top_windows():
                if str(window) == str(self.window):
                    continue
                kind = self.x("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE").stdout
                if "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
                    return window
            time.sleep(0.1)
        raise Failure("no message box appeared")

    def window_name(self, window):
        out = self.x("xprop", "-id", str(window), "_NET_WM_NAME").stdout
        return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""

    def answer_box(self, box, key, timeout=10):
        """Answers a message box from the keyboard (it has no focus of its own without a window
        manager) and waits for it to go away."""
        self.x("xdotool", "windowfocus", "--sync", str(box))
        self.x("xdotool", "keydown", key, "sleep", "0.05", "keyup", key)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if all(w[0] != box for w in self.display.top_windows()):
                return
            time.sleep(0.05)
        raise Failure(f"the message box did not close on {key}")

    def resize(self, width, height):
        self.x("xdotool", "windowsize", "--sync", self.window, str(width), str(height))

    # ---- screenshots ----
    def grab(self):
        """The window's picture now, kept nowhere."""
        self.expect_alive()
        picture = self.display.connection.grab(self.window)
        check(picture is not None, "cannot read the game window")
        return picture

    _kept = {}  # screenshots saved so far, by folder: the games of one scenario number on

    def keep(self, picture, label):
        """Saves a screenshot in the scenario's folder for a person to look at."""
        number = Game._kept.get(self.shots, 0) + 1
        Game._kept[self.shots] = number
        picture.save(os.path.join(self.shots, f"{number:03d}-{label}.png"))
        return picture

    def shot(self, label):
        return self.keep(self.grab(), label)

    def wait_for(self, label, condition, timeout=15, interval=0.03, keep=True):
        """Screenshots until condition(picture) holds; keeps the one that satisfied it (unless told
        not to), or the last one when it never did."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            last = self.grab()
            if condition(last):
                return self.keep(last, label) if keep else last
            time.sleep(interval)
        if last is not None:
            self.keep(last, label + "-timed-out")
        raise Failure(f"timed out after {timeout} s waiting for: {label}"
                      f" (last screenshot {last.path if last else 'none'})")

    def wait_steady(self, label, box=(0, 0, 800, 600), timeout=15, apart=0.06):
        """Waits until two screenshots taken a few frames apart hold the same pixels in the box."""
        deadline = time.time() + timeout
        previous = self.grab()
        while time.time() < deadline:
            time.sleep(apart)
            current = self.grab()
            if current.same_region(previous, *box):
                return self.keep(current, label)
            previous = current
        self.keep(previous, label + "-timed-out")
        raise Failure(f"the picture did not come to rest within {timeout} s: {label}")


# ---------------------------------------------------------------- scenario entry point

def run(scenario, executable, data, shots):
    """Runs scenario(display, new_game) with a fresh screenshot folder and exits with 1 when it
    fails. new_game(**kwargs) starts the executable, with a copy of data, on the display (or, with
    on_display=False, on none); every game and the display are ended afterwards, whatever happens."""
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots, exist_ok=True)
    print("screenshots:", shots, flush=True)
    started = time.time()
    display = Display()
    games = []

    def new_game(**kwargs):
        on_display = kwargs.pop("on_display", True)
        game = Game(executable, data, display if on_display else None, shots, **kwargs)
        games.append(game)
        return game

    try:
        scenario(display, new_game)
    except Exception as failure:
        if isinstance(failure, Failure):
            print("FAILED:", failure, flush=True)
        else:
            print("FAILED:\n" + traceback.format_exc(), flush=True)
        for game in games:
            text = game.stderr() if os.path.exists(game.stderr_path) else ""
            if text:
                print("game stderr:\n" + text, flush=True)
        sys.exit(1)
    finally:
        for game in games:
            game.close()
        display.close()
    print(f"passed in {time.time() - started:.1f} s; screenshots: {shots}", flush=True)
