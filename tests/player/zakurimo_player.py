"""What a player of ザクリモ knows about its screens: where things are, how the board looks, how to
tell the screens apart, and the greedy choice of move that the seed search simulates too."""

import argparse
import os
import time

import harness
from harness import Failure, Picture, check, close_to

# Picture positions (800 x 600).
START = (400, 270)          # "ゲームスタート"
RANKING_ITEM = (400, 320)   # "ハイスコアランキング"
QUIT = (400, 370)           # "おしまい"
MENU_Y = (250, 300, 350)    # the items' highlight boxes (200, y)-(600, y + 40)
BACK = (200, 550)           # "タイトル画面へ戻る" (play and ranking)
SHUFFLE = (600, 550)        # "シャッフル × %02d"; "セーブデータを消去" on the ranking screen
OVERLAY = (400, 400)        # "はい", "次のステージへ", "ハイスコアランキングへ"
NO = (400, 450)             # "いいえ"
STOP = (400, 352)           # "ストップ!!" with the roulette panel at rest
PARK = (5, 590)             # on no zone and off the board
SCORE_BOX = (474, 14, 746, 52)
SHUFFLE_LABEL_BOX = (418, 530, 766, 568)
BOARD_BOX = (32, 64, 768, 512)

HOVER_LABEL = (255, 191, 63)


def is_white(p):
    return p[0] >= 245 and p[1] >= 245 and p[2] >= 245


def cell_origin(row, column):
    return 32 * column, 32 * row + 32


def cell_centre(row, column):
    return 32 * column + 16, 32 * row + 48


class Knowledge:
    """The game's pictures from the data sources, to recognise sprites and the title on screen."""

    def __init__(self, graphics_dir):
        self.graphics_dir = graphics_dir
        self.parts = Picture.load(os.path.join(graphics_dir, "parts.png"), alpha=True)
        self.check = Picture.load(os.path.join(graphics_dir, "check.png"), alpha=True)
        self.title = Picture.load(os.path.join(graphics_dir, "title.png"), alpha=True)
        # Points sampled in each cell, away from its edges (the frame's border, neighbours' glides).
        self.points = [(dx, dy) for dy in (6, 11, 16, 21, 26) for dx in (6, 11, 16, 21, 26)]
        # references[parity][kind]: the colour of each point of a resting sprite over the tile that
        # lies under a cell of that parity (the 64-pixel tile spans two cells each way).
        self.references = {}
        for py in (0, 1):
            for px in (0, 1):
                per_kind = []
                for kind in range(7):
                    colours = []
                    for dx, dy in self.points:
                        s = self._rgba(self.parts, 32 * kind + dx, dy)
                        t = self._rgba(self.check, 32 * px + dx, 32 * py + dy)
                        a = s[3] / 255.0
                        colours.append(tuple(int(round(s[k] * a + t[k] * (1 - a))) for k in range(3)))
                    per_kind.append(colours)
                self.references[(px, py)] = per_kind
        # Opaque pixels of the title logo (drawn at (0, 80)), a sparse sample.
        self.title_points = []
        for y in range(0, self.title.height, 5):
            for x in range(0, self.title.width, 7):
                p = self._rgba(self.title, x, y)
                if p[3] == 255:
                    self.title_points.append((x, y + 80, p[:3]))
        check(len(self.title_points) > 200, "the title picture has too few opaque pixels")

    @staticmethod
    def _rgba(picture, x, y):
        i = (y * picture.width + x) * 4
        return tuple(picture.data[i:i + 4])

    # ---- the board ----
    # A resting sprite matches its reference at 19 or more of the 25 points; any other sprite, even
    # a few pixels off, at 15 at most, so a few points hidden by the cursor change nothing.
    MATCH = 19
    EXACT = ((0, 0),)
    # Where a jewel may be drawn once it has come to rest: on its cell, or a pixel off it on the
    # side it glides from (from above when it fell, from the right when its column closed up),
    # as the glide approaches the cell without ever reaching it exactly.
    AT_REST = ((0, 0), (0, -1), (1, 0), (1, -1))
    # Nearly at rest: up to four pixels off on those sides.
    NEAR_REST = AT_REST + ((0, -2), (0, -3), (0, -4), (2, 0), (3, 0), (4, 0), (2, -1), (3, -1), (4, -1))

    def cell_score(self, picture, row, column, kind, shifts=AT_REST):
        """How many sample points of the cell match the sprite of kind at rest (the best shift)."""
        ref = self.references[((column - 1) % 2, (row - 1) % 2)][kind]
        ox, oy = cell_origin(row, column)
        data, width = picture.data, picture.width
        best = 0
        for sx, sy in shifts:
            n = 0
            for (dx, dy), (er, eg, eb) in zip(self.points, ref):
                i = ((oy + dy + sy) * width + ox + dx + sx) * 3
                if abs(data[i] - er) <= 24 and abs(data[i + 1] - eg) <= 24 and abs(data[i + 2] - eb) <= 24:
                    n += 1
            if n >= self.MATCH:
                return n
            best = max(best, n)
        return best

    def cell_is(self, picture, row, column, kind, shifts=AT_REST):
        return self.cell_score(picture, row, column, kind, shifts) >= self.MATCH

    def cell_kind(self, picture, row, column, shifts=AT_REST):
        """The kind a resting cell shows, or None when it looks like no sprite at rest (moving,
        covered by text or the cursor)."""
        for kind in range(7):
            if self.cell_is(picture, row, column, kind, shifts):
                return kind
        return None

    def read_board(self, picture, shifts=AT_REST):
        """The 14 x 23 board as the plan writes it: '.' empty, '1'..'6', '?' not recognised."""
        text = []
        for row in range(1, 15):
            for column in range(1, 24):
                kind = self.cell_kind(picture, row, column, shifts)
                text.append("?" if kind is None else ("." if kind == 0 else str(kind)))
        return "".join(text)

    def board_mismatches(self, picture, board, rows=range(1, 15), shifts=AT_REST):
        """Cells (row, column) of the given rows that do not show what board says."""
        wrong = []
        for row in rows:
            for column in range(1, 24):
                c = board[(row - 1) * 23 + column - 1]
                if not self.cell_is(picture, row, column, 0 if c == "." else int(c), shifts):
                    wrong.append((row, column))
        return wrong

    # ---- screens ----
    def title_shown(self, picture):
        """The title logo drawn whole and unfaded."""
        good = sum(1 for x, y, colour in self.title_points if close_to(picture.pixel(x, y), colour, 3))
        return good >= 0.95 * len(self.title_points)

    def title_brightness(self, picture):
        """Mean brightness of the logo's pixels relative to the logo itself (1.0 unfaded)."""
        seen = sum(sum(picture.pixel(x, y)) for x, y, _ in self.title_points)
        full = sum(sum(colour) for _, _, colour in self.title_points)
        return seen / max(full, 1)


def ranking_heading_shown(picture):
    """The ranking's heading, white in the middle of the top band, where the play HUD has nothing."""
    return picture.count(is_white, 260, 25, 540, 75, step=2) > 150


def play_hud_shown(picture):
    """The play HUD: white stage text top left, nothing in the middle of the top band."""
    return picture.count(is_white, 32, 14, 212, 50, step=2) > 80 and \
        picture.count(is_white, 260, 25, 440, 75, step=2) < 10


def heading_shown(picture):
    """A 60-pixel white heading centred at y 200 (a dialog or the stage-clear overlay)."""
    return picture.count(is_white, 150, 200, 650, 262, step=2) > 300


def label_shown(picture, x1=274, x2=526):
    """A white dialog-button label at y 380 (the overlay's button or "はい")."""
    return picture.count(is_white, x1, 381, x2, 416) > 150


def lit_items(picture, baseline, at=lambda x, y: (x, y)):
    """The title items whose highlight box shows, compared with a screenshot of the idle title: a
    strip at the box's left or right end (beside the label; the cursor covers one at most) is the
    baseline plus (63, 191, 255) at 100 / 255, and the label has turned orange. at maps picture
    positions to the screenshot's (for a scaled window)."""
    lit = []
    for i, y in enumerate(MENU_Y):
        shares = []
        for x1 in (202, 586):
            # Two pixels inside the box, clear of its edges, which a scaled picture blurs.
            strip = {at(x, yy) for x in range(x1, x1 + 11, 2) for yy in range(y + 2, y + 39, 4)}
            added = 0
            for x, yy in strip:
                before, now = baseline.pixel(x, yy), picture.pixel(x, yy)
                expect = tuple(min(255, before[k] + (63, 191, 255)[k] * 100 // 255) for k in range(3))
                if close_to(now, expect, 3):
                    added += 1
            shares.append(added / len(strip))
        (lx1, ly1), (lx2, ly2) = at(214, y), at(584, y + 40)
        orange = picture.count(lambda p: close_to(p, HOVER_LABEL, 40), lx1, ly1, lx2, ly2, step=2)
        label_area = (lx2 - lx1) * (ly2 - ly1) / 4
        if max(shares) >= 0.95 and orange > 0.02 * label_area:
            lit.append(i)
        elif max(shares) > 0.3:
            raise Failure(f"item {i} is half lit: {shares} of its box's ends, {orange} orange label pixels")
    return lit


# ---- the greedy player's choice, as the seed search makes it ----

def groups(board, low, high):
    """Groups of the kinds low..high in the board text, each as (size, first cell) with the first
    cell in the scan order (columns from the left, each from the top)."""
    def at(r, c):
        return board[(r - 1) * 23 + c - 1] if 1 <= r <= 14 and 1 <= c <= 23 else "."

    seen = set()
    found = []
    for c in range(1, 24):
        for r in range(1, 15):
            k = at(r, c)
            if k in ".?" or not (low <= int(k) <= high) or (r, c) in seen:
                continue
            stack, size = [(r, c)], 0
            seen.add((r, c))
            while stack:
                y, x = stack.pop()
                size += 1
                for n in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
                    if n not in seen and at(*n) == k:
                        seen.add(n)
                        stack.append(n)
            found.append((size, (r, c)))
    return found


def largest_group(board, low=1, high=5):
    """First cell of the largest group of two or more (ties: the one met first), or None."""
    best = None
    for size, cell in groups(board, low, high):
        if size >= 2 and (best is None or size > best[0]):
            best = (size, cell)
    return best[1] if best else None


def after_removal(board, row, column):
    """The board after the group at (row, column) is removed, the jewels above fall and empty
    columns close up from the right."""
    grid = [[board[(r - 1) * 23 + c - 1] for c in range(1, 24)] for r in range(1, 15)]
    kind = grid[row - 1][column - 1]
    stack = [(row - 1, column - 1)]
    while stack:
        r, c = stack.pop()
        if 0 <= r < 14 and 0 <= c < 23 and grid[r][c] == kind:
            grid[r][c] = "."
            stack += [(r - 1, c), (r + 1, c), (r, c - 1), (r, c + 1)]
    columns = []
    for c in range(23):
        stacked = [grid[r][c] for r in range(14) if grid[r][c] != "."]
        if stacked:
            columns.append(["."] * (14 - len(stacked)) + stacked)
    while len(columns) < 23:
        columns.append(["."] * 14)
    return "".join(columns[c][r] for r in range(14) for c in range(23))


def kind_counts(board):
    return {k: board.count(k) for k in "123456"}


def grid_text(board):
    return "\n".join(board[r * 23:(r + 1) * 23] for r in range(14))


# ---- scenario entry point ----

def main(scenario):
    """Runs scenario(context) with the program's paths from the command line."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--graphics", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--seed-search")
    parser.add_argument("--slow-loads")
    parser.add_argument("--seed", type=int)
    args = parser.parse_args()
    knowledge = Knowledge(args.graphics)

    def body(display, new_game):
        scenario(Context(display, new_game, knowledge, args))

    harness.run(body, args.game, args.data, args.shots)


class Context:
    def __init__(self, display, new_game, knowledge, args):
        self.display, self.new_game, self.knowledge, self.args = display, new_game, knowledge, args

    def start(self, **kwargs):
        """Starts the game and waits for its window."""
        game = self.new_game(**kwargs)
        game.find_window()
        return game

    def idle_title(self, game, timeout=20):
        """Waits for the title, faded in and ready for input."""
        picture = game.wait_for("title", self.knowledge.title_shown, timeout=timeout)
        # The first frame without the overlay comes one frame before the first that takes input.
        time.sleep(0.05)
        return picture

    def read_board(self, game, label, expect=None, timeout=10):
        """Waits for a fully recognised, steady board and returns it."""
        result = {}

        def ok(picture):
            board = self.knowledge.read_board(picture)
            if "?" in board or (expect and not expect(board)):
                return False
            if result.get("board") == board:
                return True
            result["board"] = board
            return False

        game.wait_for(label, ok, timeout=timeout, interval=0.05)
        return result["board"]
