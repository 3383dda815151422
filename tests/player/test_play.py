"""Stage 1 in the real window: the board slides in after the fade; clicking a group removes it
(the board shows exactly what removal, falling and column closing give) and the score text counts
up; the shuffle button slides the board out and back with the same jewels and one shuffle less;
"タイトル画面へ戻る" opens its dialog, "いいえ" closes it, "はい" returns to the title. Jewels that
have come to rest are drawn exactly on their cells."""

import time

from harness import Failure, check
import zakurimo_player as zp


def stage_one_board(board):
    """100 jewels of kinds 1 and 5 in columns 1 to 10, rows 5 to 14; nothing else."""
    for row in range(1, 15):
        for column in range(1, 24):
            c = board[(row - 1) * 23 + column - 1]
            inside = row >= 5 and column <= 10
            if (c in "15") != inside or (not inside and c != "."):
                return False
    return True


def settled(board):
    """No jewel above an empty cell, no empty column left of a jewel."""
    columns = [[board[r * 23 + c] for r in range(14)] for c in range(23)]
    heights = []
    for column in columns:
        stacked = "".join(column).lstrip(".")
        if "." in stacked:
            return False
        heights.append(len(stacked))
    return all(heights[i] > 0 or heights[i + 1] == 0 for i in range(22))


def falling_move(board):
    """The first cell of the smallest group whose removal moves the most jewels."""
    best = None
    for size, cell in zp.groups(board, 1, 5):
        if size < 2:
            continue
        after = zp.after_removal(board, *cell)
        moved = sum(1 for a, b in zip(board, after) if b != "." and a != b)
        if moved and (best is None or (-moved, size) < best[0]):
            best = ((-moved, size), cell)
    return best[1] if best else None


def scenario(ctx):
    k = ctx.knowledge
    # The same boards every run.
    game = ctx.start(extra_env={"ZAKURIMO_RANDOM_SEED": "20261218"})
    game.move(*zp.PARK)
    ctx.idle_title(game)
    game.click(*zp.START, park=zp.PARK)

    # The fade to black, the fade-in with the board out of view, then the slide: the HUD shows
    # while the jewels come down from above (nothing yet in row 14, something in rows 1 to 4).
    sliding = None
    deadline = time.time() + 15
    while time.time() < deadline:
        picture = game.grab()
        if not zp.play_hud_shown(picture):
            continue
        bottom_empty = all(k.cell_is(picture, 14, c, 0, k.EXACT) for c in range(1, 11))
        top_used = any(not k.cell_is(picture, r, c, 0, k.EXACT) for r in range(1, 5) for c in range(1, 11))
        if bottom_empty and top_used and sliding is None:
            sliding = game.keep(picture, "stage-1-sliding-in")
        if not bottom_empty and stage_one_board(k.read_board(picture, k.EXACT)):
            break
    else:
        raise Failure("stage 1's board did not come to rest")
    check(sliding is not None, "the board appeared without sliding in")
    board = ctx.read_board(game, "stage-1", expect=stage_one_board)
    # A fresh stage lies exactly on its cells.
    check(k.read_board(game.grab(), k.EXACT) == board, "the new stage's jewels are not exactly on their cells")

    # Two moves, each a small group with jewels above it, so that something falls.
    for move in (1, 2):
        cell = falling_move(board)
        check(cell is not None, "stage 1 has no group with jewels above it")
        expected = zp.after_removal(board, *cell)
        score_before = game.grab()
        game.click(*zp.cell_centre(*cell), park=zp.PARK)
        try:
            board = ctx.read_board(game, f"move-{move}", expect=lambda b: b == expected, timeout=10)
        except Failure:
            raise Failure(f"move {move} at {cell}: the board does not show the removal\nexpected:\n"
                          f"{zp.grid_text(expected)}\nshown:\n{zp.grid_text(k.read_board(game.grab()))}")
        game.wait_for(f"move-{move}-score", lambda p: p.region_differs(score_before, *zp.SCORE_BOX, step=2) > 10,
                      timeout=5)
    # Jewels that fell or moved left come to rest on their cells, not a pixel beside them.
    # (Checked last, so that a fault here leaves the other checks their say.)
    at_rest = game.wait_steady("moves-at-rest", zp.BOARD_BOX)
    exact = k.read_board(at_rest, k.EXACT)
    off_cell = [(r + 1, c + 1) for r in range(14) for c in range(23) if exact[r * 23 + c] != board[r * 23 + c]]

    # The shuffle: the board slides out of view, then back with the same jewels, one shuffle less.
    before = game.grab()
    counts = zp.kind_counts(board)
    game.click(*zp.SHUFFLE, park=zp.PARK)
    game.wait_for("shuffle-out", lambda p: k.read_board(p, k.EXACT) == "." * 322, timeout=5)
    shuffled = ctx.read_board(game, "shuffled", expect=lambda b: zp.kind_counts(b) == counts and settled(b),
                              timeout=10)
    check(game.grab().region_differs(before, *zp.SHUFFLE_LABEL_BOX, step=2) > 10, "the shuffle count did not change")

    # The back-to-title dialog: "いいえ" closes it and play goes on; "はい" leads to the title.
    game.click(*zp.BACK, park=zp.PARK)
    game.wait_for("back-dialog", zp.heading_shown, timeout=5)
    game.move(*zp.NO)
    game.wait_for("back-dialog-no-lit",
                  lambda p: p.count(lambda c: zp.close_to(c, zp.HOVER_LABEL, 40), 330, 430, 470, 470, step=2) > 50,
                  timeout=5)
    game.click(*zp.NO, park=zp.PARK)
    game.wait_for("back-dialog-closed", lambda p: not zp.heading_shown(p) and k.read_board(p) == shuffled, timeout=5)
    game.click(*zp.BACK, park=zp.PARK)
    game.wait_for("back-dialog-again", zp.heading_shown, timeout=5)
    game.click(*zp.OVERLAY, park=zp.PARK)
    game.wait_for("back-at-title", k.title_shown, timeout=10)
    check(game.alive(), "the game ended")

    check(not off_cell, f"jewels that fell are drawn a pixel off their cells once at rest: {off_cell[:10]} "
          f"(screenshot {at_rest.path})")


if __name__ == "__main__":
    zp.main(scenario)
