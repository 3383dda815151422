"""The ranking screen from the title: ten rows of the saved table in their places' colours; the
erase button asks in a message box, "いいえ" keeps everything, "はい" empties the table on the
screen and save.dat to its header and 280 zero bytes and says so in a second box; the back button
returns to the title."""

import struct

from harness import check, close_to
import zakurimo_player as zp

ROW_COLOURS = [(252, 176, 63), (160, 160, 160), (160, 72, 48)] + [(255, 255, 255)] * 7
HEADER = b"SAVEQWZ0\x13\x01"
ERASED = HEADER + bytes(280)


def saved_table():
    scores = [98765432, 8765432, 765432, 65432, 5432, 432, 32, 2, 1, 1]
    dates = [(2020 + i, 1 + i, 10 + i, 10 + i, 20 + i, 30 + i) for i in range(10)]
    return HEADER + struct.pack("<10i", *scores) + b"".join(struct.pack("<6i", *d) for d in dates)


def row_box(i):
    return 100, 100 + 40 * i, 700, 124 + 40 * i


def row_pixels(picture, i):
    """Pixels of row i's text colour in its band."""
    x1, y1, x2, y2 = row_box(i)
    return picture.count(lambda p: close_to(p, ROW_COLOURS[i], 12), x1, y1, x2, y2)


def ten_rows(picture):
    return all(row_pixels(picture, i) > 150 for i in range(10))


def scenario(ctx):
    table = saved_table()
    game = ctx.start(save=table)
    game.move(*zp.PARK)
    ctx.idle_title(game)
    game.click(*zp.RANKING_ITEM, park=zp.PARK)
    game.wait_for("ranking", lambda p: zp.ranking_heading_shown(p) and ten_rows(p), timeout=10)
    before = game.wait_steady("ranking-steady")
    check(ten_rows(before), "the ranking does not show ten rows in their colours: " +
          str([row_pixels(before, i) for i in range(10)]))

    # Erase, answered "いいえ" (Escape): nothing changes.
    game.click(*zp.SHUFFLE)
    box = game.find_message_box()
    check(game.window_name(box) == "ザクリモ", f"the box's caption is {game.window_name(box)!r}")
    game.keep(ctx.display.connection.grab(box), "erase-question")
    check("セーブデータを消去してよろしいですか？？\n消去すると二度と戻せません。" in game.stderr(),
          "the erase question is not the one asked for: " + game.stderr())
    game.answer_box(box, "Escape")
    game.move(*zp.PARK)
    kept = game.wait_steady("erase-declined")
    check(game.file("save.dat") == table, "save.dat changed although the erase was declined")
    check(all(kept.region_differs(before, *row_box(i), step=2) == 0 for i in range(10)),
          "the rows changed although the erase was declined")

    # Erase, answered "はい" (Return), then the box that tells it is done.
    game.click(*zp.SHUFFLE)
    box = game.find_message_box()
    game.answer_box(box, "Return")
    done = game.find_message_box()
    game.keep(ctx.display.connection.grab(done), "erase-done")
    check("セーブデータを消去しました。" in game.stderr(), "no message that the data was erased: " + game.stderr())
    check(game.file("save.dat") == ERASED, f"save.dat after the erase: {game.file('save.dat')!r}")
    game.answer_box(done, "Return")
    game.move(*zp.PARK)
    erased = game.wait_steady("erased")
    check(ten_rows(erased), "the erased ranking does not show ten rows")
    # Every row lost its numbers (all zeros now), so every row's picture changed.
    changed = [erased.region_differs(before, *row_box(i), step=2) for i in range(10)]
    check(all(n > 10 for n in changed), f"rows that still show their old numbers: {changed}")
    check(game.file("save.dat") == ERASED, "save.dat changed after the second box")

    # Back to the title.
    game.click(*zp.BACK, park=zp.PARK)
    game.wait_for("title-again", ctx.knowledge.title_shown, timeout=10)
    game.key("Escape")
    check(game.wait_exit(10) == 0, "Escape did not end the game with 0")
    check(game.file("save.dat") == ERASED, "save.dat changed at the end")


if __name__ == "__main__":
    zp.main(scenario)
