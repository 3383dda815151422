"""Start-up as a player sees it: the loading screen with its growing bar, then the title fading in
from black; the window is captioned "ザクリモ" and shows an 800 x 600 picture; a missing save.dat
is created with its 290 bytes; Escape ends the program with exit code 0.

The sounds' decoding is slowed down (slow_sound_loads.c, preloaded) so that the loading screen
stays up long enough to be watched on any machine."""

import os
import time

from harness import Failure, Picture, check, close_to
import zakurimo_player as zp

BAR = (0, 255, 192)
EMPTY_SAVE = b"SAVEQWZ0\x13\x01" + bytes(280)


def bar_width(picture):
    """Width of the loading bar, read on its bottom row (below the percentage text)."""
    width = 0
    while width < picture.width and close_to(picture.pixel(width, 598), BAR, 8):
        width += 1
    return width


def opaque_points(picture, x1, y1, x2, y2, step):
    """(x, y, colour) of the opaque pixels of a part of an RGBA picture, sampled."""
    points = []
    for y in range(y1, y2, step):
        for x in range(x1, x2, step):
            i = (y * picture.width + x) * 4
            if picture.data[i + 3] == 255:
                points.append((x - x1, y - y1, tuple(picture.data[i:i + 3])))
    return points


def shows_at(picture, points, left, top):
    """Whether the screen shows those points with the part's top-left corner at (left, top);
    points off the screen are left out."""
    on = [(x + left, y + top, c) for x, y, c in points if 0 <= x + left < 800 and 0 <= y + top < 600]
    good = sum(1 for x, y, c in on if close_to(picture.pixel(x, y), c, 4))
    return len(on) >= 20 and good >= 0.9 * len(on)


def scenario(ctx):
    graphics = ctx.knowledge.graphics_dir
    sign = opaque_points(Picture.load(os.path.join(graphics, "wait.png"), alpha=True), 0, 0, 200, 120, 3)
    mascot_sheet = Picture.load(os.path.join(graphics, "nukeran.png"), alpha=True)
    mascots = [opaque_points(mascot_sheet, 40 * f, 0, 40 * f + 40, 80, 2) for f in range(6)]

    game = ctx.new_game(extra_env={"LD_PRELOAD": ctx.args.slow_loads, "ZAKURIMO_TEST_SOUND_DELAY_MS": "250",
                                      "ASAN_OPTIONS": "verify_asan_link_order=0"})
    game.find_window()

    # The loading screen, pass by pass, until the title begins to show.
    loading, fade, widths, frames_seen = [], [], [], set()
    deadline = time.time() + 30
    while time.time() < deadline:
        picture = game.grab()
        brightness = ctx.knowledge.title_brightness(picture)
        if brightness > 0.03:
            fade.append(brightness)
            if ctx.knowledge.title_shown(picture):
                game.keep(picture, "title")
                break
            if len(fade) % 6 == 1:
                game.keep(picture, "title-fading-in")
            continue
        width = bar_width(picture)
        text = picture.count(zp.is_white, 250, 570, 550, 595, step=2)
        if text < 20:
            continue  # the black frame between the loading screen and the title
        check(not fade, "the loading screen came back after the title had begun to show")
        loading.append(picture)
        widths.append(width)
        # The sign and the mascot stand centred on the bar's end.
        if not shows_at(picture, sign, width - 100, 360):
            raise Failure(f"no loading sign centred on the bar's end at x {width} "
                          f"(screenshot {game.keep(picture, 'bad-sign').path})")
        frames = [f for f in range(6) if shows_at(picture, mascots[f], width - 20, 488)]
        if not frames:
            raise Failure(f"no mascot on the bar's end at x {width} (screenshot {game.keep(picture, 'bad-mascot').path})")
        frames_seen.update(frames)
        if len(loading) % 8 == 1:
            game.keep(picture, "loading")
    else:
        raise Failure("the title did not appear")

    print(f"{len(loading)} loading screens seen, bar from {widths[0] if widths else '-'} to "
          f"{widths[-1] if widths else '-'} pixels, mascot frames {sorted(frames_seen)}; the title faded in over "
          f"{len(fade)} screenshots", flush=True)
    check(len(loading) >= 5, f"only {len(loading)} loading screens were seen")
    check(widths == sorted(widths), f"the loading bar shrank: {widths}")
    check(widths[-1] > widths[0] and widths[-1] <= 800, f"the loading bar did not grow: {widths}")
    check(len(frames_seen) >= 2, f"the mascot did not move: frames {sorted(frames_seen)}")
    texts = {loading[i].data[(570 * 800) * 3:(595 * 800) * 3] for i in range(len(loading))}
    check(len(texts) >= 2, "the percentage never changed")

    # The title fades in from black: growing brightness, through many steps, to the full picture.
    check(len(fade) >= 8, f"the title appeared in {len(fade)} screenshots, not by a fade")
    check(fade[0] < 0.5, f"the title's first frame was already at {fade[0]:.2f} of its brightness")
    check(all(b >= a - 0.02 for a, b in zip(fade, fade[1:])), f"the fade-in went back: {fade}")

    check(game.caption() == "ザクリモ", f"window caption {game.caption()!r}")
    check("zakurimo" in game.x("xprop", "-id", game.window, "WM_CLASS").stdout, "the window's class is not zakurimo")
    check(game.geometry() == (800, 600), f"window size {game.geometry()}")
    picture = game.grab()
    check((picture.width, picture.height) == (800, 600), f"picture size {picture.width} x {picture.height}")
    check(game.file("save.dat") == EMPTY_SAVE, f"save.dat after the first start: {game.file('save.dat')!r}")

    game.key("Escape")
    check(game.wait_exit(10) == 0, f"Escape ended the game with {game.process.returncode}")
    check(game.file("save.dat") == EMPTY_SAVE, "save.dat changed at the end")


if __name__ == "__main__":
    zp.main(scenario)
