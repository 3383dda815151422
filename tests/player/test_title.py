"""The title menu under a real pointer: each of the three items lights up (additive highlight box,
orange label) exactly while the pointer is over it, with the zones' edges where the picture has
them; "おしまい" fades the picture out and ends the program with exit code 0."""

import time

from harness import Failure, check
import zakurimo_player as zp

ITEMS = ("ゲームスタート", "ハイスコアランキング", "おしまい")


def scenario(ctx):
    game = ctx.start()
    game.move(*zp.PARK)
    ctx.idle_title(game)
    baseline = game.wait_steady("title-idle")
    check(zp.lit_items(baseline, baseline) == [], "an item is lit with the pointer away")

    # Inside each item, on the edges of its zone, and between the items.
    cases = [((400, 270), [0]), ((400, 320), [1]), ((400, 370), [2]),
             ((201, 251), [0]), ((599, 289), [0]), ((200, 270), []), ((600, 270), []),
             ((400, 290), []), ((400, 295), []), ((400, 300), []), ((300, 301), [1]), ((300, 340), []),
             ((300, 389), [2]), ((300, 390), []), ((400, 120), [])]
    for (x, y), want in cases:
        game.move(x, y)
        try:
            game.wait_for(f"pointer-{x}-{y}", lambda p: zp.lit_items(p, baseline) == want, timeout=3, keep=bool(want))
        except Failure:
            raise Failure(f"with the pointer at ({x}, {y}) the lit items are {zp.lit_items(game.grab(), baseline)}, "
                          f"expected {[ITEMS[i] for i in want]}")

    # "おしまい": the picture fades to black, then the program ends with 0.
    game.move(*zp.PARK)
    game.wait_for("pointer-away", lambda p: zp.lit_items(p, baseline) == [], timeout=3, keep=False)
    game.click(*zp.QUIT)
    clicked = time.time()
    levels = []
    while game.alive() and time.time() - clicked < 10:
        picture = game.display.connection.grab(game.window)
        if picture is None:
            break
        levels.append(ctx.knowledge.title_brightness(picture))
        if len(levels) % 8 == 1:
            game.keep(picture, "fading-out")
        time.sleep(0.02)
    code = game.wait_exit(10)
    took = time.time() - clicked
    check(code == 0, f"おしまい ended the game with {code}")
    # 51 frames of fading at 60 frames a second.
    check(took >= 0.6, f"the game ended {took:.2f} s after おしまい, too soon for its fade")
    check(any(0.2 < level < 0.85 for level in levels), f"no half-dark picture before the end: {levels}")
    check(all(b <= a + 0.02 for a, b in zip(levels, levels[1:])), f"the fade-out brightened: {levels}")


if __name__ == "__main__":
    zp.main(scenario)
