"""The programs the benchmark compares, ザクリモ and the two puzzle games of its kind that Debian
ships (GNOME's swell-foop, KDE's klickety): how each starts in a fresh home, how a player brings
up a board, and which cells of it the clicks go to."""

import os
import shutil
import subprocess
import time

import zakurimo_player as zp
from bench_session import Failure

# The pointer waits here, outside every window, while a program starts and rests.
PARK = (1270, 1014)
SCREEN = (1280, 1024)

# Software rendering for everyone, and no accessibility bus (GTK would start one on the private
# session bus): the same conditions for each program.
COMMON_ENV = {"LIBGL_ALWAYS_SOFTWARE": "1", "NO_AT_BRIDGE": "1", "SDL_AUDIODRIVER": "dummy"}

# The same stage 1 every run: with this seed its two kinds lie so that a dozen moves in a row each
# make a few jewels fall (stage 1 boards allow a dozen at most; zk_seed_search --plan shows them).
GAME_SEED = "181"
GAME_JEWELS = 100


def xdotool(display_name, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display_name), capture_output=True,
                          text=True)


def click(display_name, window, x, y):
    """Moves to (x, y) of the window, lets a frame or two pass with the button up (as a hand
    would: ザクリモ's buttons arm on a pointer seen there unpressed), then presses and releases.
    Returns the monotonic time in ns just before the press."""
    xdotool(display_name, "mousemove", "--window", str(window), str(x), str(y))
    time.sleep(0.05)
    pressed = time.monotonic_ns()
    xdotool(display_name, "mousedown", "1", "sleep", "0.08", "mouseup", "1")
    return pressed


def _find(executable):
    return shutil.which(executable) or shutil.which(executable, path="/usr/games")


class Peer:
    """A peer game: started with its defaults from a fresh home, except for the settings named
    here; its board is a grid of cells in window coordinates."""

    is_game = False

    def __init__(self, name, executable, env, settings, board, clicked_rows):
        self.name, self.executable, self.env, self.settings = name, _find(executable), env, settings
        self.x0, self.y0, self.cell, self.columns, self.rows = board
        self.clicked_rows = clicked_rows

    def installed(self):
        return self.executable is not None

    def start(self, home):
        for relative, text in self.settings.items():
            path = home.path(*relative.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return [self.executable], dict(COMMON_ENV, **self.env)

    def board_clicks(self, display_name, window, connection, count, rng):
        """Cells picked at random in the lower rows, where jewels stay longest as they fall."""
        clicks = []
        for _ in range(count):
            row, column = rng.choice(self.clicked_rows), rng.randrange(self.columns)
            clicks.append((self.x0 + self.cell * column + self.cell // 2, self.y0 + self.cell * row + self.cell // 2))
        return clicks


PEERS = [
    # GSettings in a key file of the fresh home: past the first-run welcome screen (shown only on
    # a first start), and the 15 x 10 board, since the default 6 x 5 one is cleared by a few
    # clicks; everything else (theme, three colours, animations) as shipped.
    Peer("swell-foop", "swell-foop", {"GSETTINGS_BACKEND": "keyfile"},
         {"config/glib-2.0/settings/keyfile": "[org/gnome/swell-foop]\nfirst-run=false\nsize='normal'\n"},
         board=(5, 51, 50, 15, 10), clicked_rows=range(5, 10)),
    # KDE's defaults: the 10 x 16 board, sounds on (there is no sound device, as for ザクリモ's
    # dummy driver).
    Peer("klickety", "klickety", {"QT_QUICK_BACKEND": "software"}, {},
         board=(39, 58, 26, 10, 16), clicked_rows=range(8, 16)),
]


def small_fall_move(board):
    """A move whose fall is small: of the groups whose removal makes a jewel fall without emptying
    a column, the smallest (then the one with the fewest falling jewels); None when there is none."""
    best = None
    bottom_gaps = board[13 * 23:].count(".")
    for size, cell in zp.groups(board, 1, 5):
        if size < 2:
            continue
        after = zp.after_removal(board, *cell)
        moved = sum(1 for a, b in zip(board, after) if b != "." and a != b)
        key = (size, moved)
        if moved and after[13 * 23:].count(".") == bottom_gaps and (best is None or key < best[0]):
            best = (key, cell)
    return best[1] if best else None


class Game:
    """ザクリモ itself, from the build folder, with the frame log of its test hooks."""

    is_game = True
    name = "ザクリモ"

    def __init__(self, build):
        self.build = build
        self.knowledge = zp.Knowledge(str(build / "data_src" / "graphics"))

    def installed(self):
        return True

    def start(self, home):
        shutil.copy(self.build / "data.bin", home.path("data.bin"))
        env = dict(COMMON_ENV, ZAKURIMO_RANDOM_SEED=GAME_SEED, ZAKURIMO_REPORT_FRAMES="1",
                   ZAKURIMO_FRAME_CPU_LOG=home.path("frames.txt"),
                   # Ends a run left behind by a benchmark that died (two minutes of frames).
                   ZAKURIMO_EXIT_AFTER_LOADED_FRAMES=str(120 * 60))
        return [str(self.build / "zakurimo")], env

    def read_board(self, connection, window, timeout=15):
        """The stage's board once it is fully recognised and steady on screen."""
        previous = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            picture = connection.grab(window)
            board = self.knowledge.read_board(picture) if picture else None
            if board and "?" not in board and sum(c != "." for c in board) == GAME_JEWELS:
                if board == previous:
                    return board
                previous = board
            time.sleep(0.05)
        raise Failure("ザクリモ's stage 1 board did not come to rest on screen")

    def board_clicks(self, display_name, window, connection, count, rng):
        """From the title: "ゲームスタート", then moves planned on the board as read from the
        screen, each removing a group so that a few jewels fall."""
        click(display_name, window, *zp.START)
        xdotool(display_name, "mousemove", "--window", str(window), *map(str, zp.PARK))
        board = self.read_board(connection, window)
        clicks = []
        for _ in range(count):
            cell = small_fall_move(board)
            if cell is None:
                raise Failure(f"ザクリモ's stage 1 allows only {len(clicks)} moves with a small fall:\n"
                              + zp.grid_text(board))
            clicks.append(zp.cell_centre(*cell))
            board = zp.after_removal(board, *cell)
        return clicks
