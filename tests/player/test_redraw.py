"""The picture comes back whole at once whenever the window may have lost it, although a resting
picture sends nothing to the display from one frame to the next: a window that covered part or
all of the game's window goes away; the window is resized (the picture scaled); it is given back
its own size; and a covering window goes away from the scaled window too."""

import math
import time

from harness import check
import zakurimo_player as zp

MAGENTA = 0xFF00FF


def same(a, b):
    return a.width == b.width and a.height == b.height and a.data == b.data


def scaled_matches(picture, reference):
    """Every sampled window pixel of a scaled window shows the reference pixel under it (or one
    beside it, for the scaler's rounding)."""
    scale = min(picture.width / 800, picture.height / 600)
    left = (picture.width - math.floor(800 * scale)) // 2
    top = (picture.height - math.floor(600 * scale)) // 2
    good = total = 0
    for wy in range(top + 2, top + math.floor(600 * scale) - 2, 7):
        for wx in range(left + 2, left + math.floor(800 * scale) - 2, 7):
            px, py = int((wx - left) / scale), int((wy - top) / scale)
            total += 1
            seen = picture.pixel(wx, wy)
            if any(max(abs(seen[k] - reference.pixel(px + dx, py + dy)[k]) for k in range(3)) <= 4
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1) if 0 <= px + dx < 800 and 0 <= py + dy < 600):
                good += 1
    return good >= 0.995 * total


def magenta_in(picture, x1, y1, x2, y2):
    return picture.count(lambda p: p == (255, 0, 255), x1, y1, x2, y2, step=4)


# The title at rest changes nothing, so without the window's events the picture never comes back;
# with them it comes back within a frame or two. The wait is only a bound for a busy machine.
REDRAW_WAIT = 10.0


def cover_and_uncover(game, label, box, expect, timeout=REDRAW_WAIT):
    """Covers `box` of the window with a magenta window, checks that the cover shows, takes it away
    and waits for `expect` to hold for the window's picture."""
    connection = game.display.connection
    x, y, w, h = box
    cover = connection.cover(x, y, w, h, MAGENTA)
    try:
        time.sleep(0.1)
        # The screen, not the game's window: an X server gives nothing for a window's covered part.
        covered = game.keep(connection.grab(connection.root()), f"{label}-covered")
        check(magenta_in(covered, x, y, x + w, y + h) > 0, f"{label}: the covering window does not show")
    finally:
        connection.uncover(cover)
    uncovered = time.time()
    picture = game.wait_for(f"{label}-uncovered", expect, timeout=timeout, interval=0.01)
    return time.time() - uncovered, picture


def scenario(ctx):
    game = ctx.start(extra_env={"ZAKURIMO_RANDOM_SEED": "4242"})
    game.x("xdotool", "windowmove", "--sync", game.window, "0", "0")
    game.move(*zp.PARK)
    ctx.idle_title(game)
    reference = game.wait_steady("title-at-rest")

    for label, box in (("part", (150, 120, 300, 200)), ("all", (0, 0, 800, 600))):
        cover_and_uncover(game, f"{label}-covered-800x600", box, lambda p: same(p, reference))

    # Resized: the whole picture, scaled, at once; back at its size, the very same picture.
    game.resize(1000, 750)
    scaled = game.wait_for("resized-1000x750", lambda p: p.width == 1000 and scaled_matches(p, reference),
                           timeout=REDRAW_WAIT, interval=0.01)
    scaled = game.wait_steady("resized-at-rest", box=(0, 0, 1000, 750))
    check(scaled_matches(scaled, reference), "the scaled window does not show the whole picture")
    cover_and_uncover(game, "covered-1000x750", (100, 100, 500, 400), lambda p: same(p, scaled))
    game.resize(800, 600)
    game.wait_for("back-to-800x600", lambda p: same(p, reference), timeout=REDRAW_WAIT, interval=0.01)

    game.key("Escape")
    check(game.wait_exit(10) == 0, "Escape did not end the game with 0")


if __name__ == "__main__":
    zp.main(scenario)
