"""A resized window (xdotool windowsize) shows the whole 800 x 600 picture scaled to fit, bars at
the sides when the shapes differ, and maps the pointer back to picture positions: the menu lights
up under the pointer up to the zones' very edges, clicks start the game and remove the group
under the pointer; the bars are outside the picture."""

import math

from harness import Failure, check, close_to
import zakurimo_player as zp


class View:
    """Where the picture lies in a window of the given size."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.scale = min(width / 800, height / 600)
        self.left = (width - math.floor(800 * self.scale)) // 2
        self.top = (height - math.floor(600 * self.scale)) // 2

    def window_point(self, px, py):
        """A window pixel that shows picture pixel (px, py): the first whose picture position, by
        the scale, falls in that pixel."""
        return (self.left + math.ceil(px * self.scale - 1e-9), self.top + math.ceil(py * self.scale - 1e-9))

    def picture_of(self, wx, wy):
        return (math.floor((wx - self.left) / self.scale), math.floor((wy - self.top) / self.scale))


def shows_title(picture, view, knowledge):
    """The title logo at its scaled place: each sampled logo pixel at the window pixel that shows it
    (a pixel either way for the scaler's rounding)."""
    good = 0
    points = knowledge.title_points[::3]
    for x, y, colour in points:
        wx, wy = view.window_point(x, y)
        if any(close_to(picture.pixel(wx + dx, wy + dy), colour, 4) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
               if 0 <= wx + dx < picture.width and 0 <= wy + dy < picture.height):
            good += 1
    return good >= 0.9 * len(points)


def scenario(ctx):
    k = ctx.knowledge
    game = ctx.start(extra_env={"ZAKURIMO_RANDOM_SEED": "4242"})
    game.move(*zp.PARK)
    ctx.idle_title(game)

    # Screenshots need the whole window on the screen.
    game.x("xdotool", "windowmove", "--sync", game.window, "0", "0")
    for size in ((1000, 750), (1200, 750), (700, 700)):
        view = View(*size)
        game.resize(*size)
        check(game.geometry() == size, f"the window is {game.geometry()}, not {size}")
        game.move(*view.window_point(*zp.PARK))
        game.wait_for(f"title-{size[0]}x{size[1]}", lambda p: p.width == size[0] and shows_title(p, view, k),
                      timeout=5)
        picture = game.wait_steady(f"title-{size[0]}x{size[1]}-steady")
        at = view.window_point

        def lit(p):
            items = zp.lit_items(p, picture, at)
            check(len(items) <= 1, f"several items lit: {items}")
            return items[0] if items else None

        bars = [(x, y) for x in (0, view.left - 1, size[0] - 1) for y in (0, size[1] // 2, size[1] - 1)] if view.left \
            else [(x, y) for x in (0, size[0] // 2, size[0] - 1) for y in (0, view.top - 1, size[1] - 1)]
        if view.left or view.top:
            check(all(picture.pixel(x, y) == (0, 0, 0) for x, y in bars), "the bars beside the picture are not black")
        # The pointer over each item, on both sides of the zones' edges, and in the bars.
        cases = [((400, 270), 0), ((400, 320), 1), ((400, 370), 2), ((201, 251), 0), ((200, 270), None),
                 ((599, 289), 0), ((600, 289), None), ((300, 290), None), ((300, 301), 1)]
        for (px, py), want in cases:
            wx, wy = view.window_point(px, py)
            if view.picture_of(wx, wy) != (px, py):
                continue  # shrunk, the window has no pixel for that picture pixel
            game.move(wx, wy)
            try:
                game.wait_for(f"{size[0]}x{size[1]}-pointer-{px}-{py}", lambda p: lit(p) == want, timeout=3,
                              keep=want is not None and (px, py) == (400, 270))
            except Failure:
                raise Failure(f"window {size}, pointer at window ({wx}, {wy}) = picture ({px}, {py}): item "
                              f"{lit(game.grab())} lit, expected {want}")
        if view.left:
            # In the bar left of the picture, level with an item: outside the picture, nothing lit.
            game.move(view.left // 2, view.window_point(400, 270)[1])
            game.wait_for("pointer-in-bar", lambda p: lit(p) is None, timeout=3, keep=False)

    # Play in the scaled window: the start item, then a group clicked at its scaled place. The
    # board is read at the picture's own size, where the sprites can be recognised.
    view = View(1000, 750)
    game.resize(1000, 750)
    game.click(*view.window_point(*zp.START), park=view.window_point(*zp.PARK))
    game.wait_for("play-scaled", lambda p: p.width == 1000 and
                  close_to(p.pixel(*view.window_point(755, 550)), (127, 223, 255), 10), timeout=10)
    game.resize(800, 600)
    board = ctx.read_board(game, "stage-1", expect=lambda b: b.count(".") == 222)
    cell = zp.largest_group(board)
    expected = zp.after_removal(board, *cell)
    game.resize(1000, 750)
    # A pixel inside the cell near its top-left corner: a wrong mapping would miss the cell.
    cx, cy = zp.cell_origin(*cell)
    game.click(*view.window_point(cx + 3, cy + 3), park=view.window_point(*zp.PARK))
    game.resize(800, 600)
    try:
        ctx.read_board(game, "scaled-click", expect=lambda b: b == expected, timeout=10)
    except Failure:
        raise Failure(f"the click at the scaled place of cell {cell} did not remove its group\nexpected:\n"
                      f"{zp.grid_text(expected)}\nshown:\n{zp.grid_text(k.read_board(game.grab()))}")
    game.key("Escape")
    check(game.wait_exit(10) == 0, "Escape did not end the game with 0")


if __name__ == "__main__":
    zp.main(scenario)
