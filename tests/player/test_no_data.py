"""Without data.bin in its working directory the program tells why, on standard error and in a
message box, before it opens any window of its own, and ends with exit code -1 (255)."""

import time

from harness import check
import zakurimo_player as zp

MESSAGE = ("ザクリモ: data.bin ファイルが見つかりませんでした。\n"
           "ゲームを動作させるにはdata.bin のファイルが必要です。\n"
           "data.binのファイルが存在していても\n"
           "ダウンロードした圧縮ファイルを解凍していない可能性があります。\n")


def scenario(ctx):
    # With no display at all: no box can be shown, the message still reaches standard error.
    game = ctx.new_game(on_display=False, with_data=False)
    started = time.time()
    code = game.wait_exit(10)
    took = time.time() - started
    check(code == 255, f"exit code {code} without data.bin and without a display, expected 255")
    check(took < 5, f"it took {took:.1f} s to give up")
    check(MESSAGE in game.stderr(), "the archive message is not on standard error: " + repr(game.stderr()))
    check(game.file("save.dat") is None, "save.dat was created although the game never started")

    # On a display: the message box is the only window, and answering it ends the program.
    game = ctx.new_game(with_data=False)
    box = game.find_message_box()
    check(MESSAGE in game.stderr(), "the archive message is not on standard error: " + repr(game.stderr()))
    check(not game.game_windows(), "the game opened its window before telling that data.bin is missing")
    windows = ctx.display.top_windows()
    check([w[0] for w in windows] == [box], f"other windows besides the message box: {windows}")
    check(game.window_name(box) == "ザクリモ", f"the box's caption is {game.window_name(box)!r}")
    game.keep(ctx.display.connection.grab(box), "message-box")
    started = time.time()
    game.answer_box(box, "Return")
    code = game.wait_exit(10)
    check(code == 255, f"exit code {code} after the box was answered, expected 255")
    check(time.time() - started < 5, "the program did not end soon after the box")
    check(not game.game_windows(), "a game window appeared after the box")
    check(game.file("save.dat") is None, "save.dat was created although the game never started")


if __name__ == "__main__":
    zp.main(scenario)
