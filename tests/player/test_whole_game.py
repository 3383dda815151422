"""A whole game in the real window, played by a scripted player from the title through the six
stages to the ranking, which must then hold the final score with the date and time it was reached.

The random numbers are made reproducible with ZAKURIMO_RANDOM_SEED. zk_seed_search plays the same
seed over the recording platform with the same player and writes the plan: the board before each
action and the action. Here the player reads every board off the screen, checks that it is the
board of the plan, chooses its move itself and checks that it is the plan's, and makes it with the
pointer. So the real program must show, after every move, exactly the board that the game rules
give, and take every click where the picture shows it."""

import datetime
import os
import struct
import subprocess
import time

from harness import Failure, check, close_to
import zakurimo_player as zp

# The play rows left uncovered by the stage-clear overlay's and the game-over dialog's texts.
ROWS_BESIDE_OVERLAY = (1, 2, 3, 4, 9, 13, 14)
ROWS_BESIDE_DIALOG = (1, 2, 3, 4, 14)

# With the pointer resting on the back-to-title button, its highlight shows whenever play is idle:
# no fade, no overlay, no dialog, no roulette. The row sampled lies below the label.
# (The points popup appears right of and below the pointer, clear of that row.)
IDLE_POINTER = (300, 540)
IDLE_PIXEL = (150, 568)
BUTTON_LIT = (201, 255, 255)  # the face (127, 223, 255) plus (191, 191, 31) at 100 / 255

PANEL_LIGHT = (255, 236, 156)  # the roulette panel's top edge, rows 3 and 4 of the panel
MARKER_RED = lambda p: p[0] >= 170 and p[1] <= 120 and p[2] <= 130


def load_plan(path):
    steps, seed, score = [], None, None
    with open(path) as f:
        lines = [line.rstrip("\n") for line in f]
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if words[0] == "seed":
            seed = int(words[1])
        elif words[0] == "score":
            score = int(words[1])
        elif words[0] == "board":
            stage, shuffles, points, board = int(words[1]), int(words[2]), int(words[3]), words[4]
            action = lines[i + 1].split()
            steps.append({"stage": stage, "shuffles": shuffles, "score": points, "board": board, "action": action})
            i += 1
        i += 1
    check(seed is not None and score is not None and steps, "the plan is incomplete")
    return seed, score, steps


def panel_top(picture):
    """The roulette panel's top edge, or None where no panel shows."""
    for y in range(120, 240):
        if all(close_to(picture.pixel(x, y), PANEL_LIGHT, 14) for x in (300, 400, 500)):
            return y - 3
    return None


def marker_x(picture, top):
    """Centre of the upper roulette marker (its round head lies 8 to 12 rows below top + 21)."""
    xs = [x for y in range(top + 29, top + 34) for x in range(290, 511) if MARKER_RED(picture.pixel(x, y))]
    return sum(xs) / len(xs) if len(xs) >= 8 else None


def scenario(ctx):
    shots = ctx.args.shots
    plan_path = os.path.join(shots, "plan.txt")
    search = subprocess.run([ctx.args.seed_search, "--seed", str(ctx.args.seed), "--plan", plan_path],
                            capture_output=True, text=True, timeout=60)
    check(search.returncode == 0,
          f"seed {ctx.args.seed} no longer clears the game over the recording platform ({search.stderr.strip()}); "
          "find a new one with zk_seed_search --from 1 --tries 50000 --max-game-overs 2 --max-seconds 125 "
          "and set it in tests/player/CMakeLists.txt")
    print(search.stdout.strip(), flush=True)
    seed, final_score, steps = load_plan(plan_path)
    knowledge = ctx.knowledge

    game = ctx.start(extra_env={"ZAKURIMO_RANDOM_SEED": str(seed)})
    ctx.idle_title(game)
    game.click(*zp.START, park=zp.PARK)

    # The points popup ("＋%d", white, right of and below the pointer of the award) hides the cells
    # under it while it fades (51 frames); they are checked once it has gone.
    popups = []

    def hidden_cells():
        now = time.time()
        popups[:] = [p for p in popups if now - p[1] < 1.0]
        cells = set()
        for (x1, y1, x2, y2), _ in popups:
            for row in range(1, 15):
                for column in range(1, 24):
                    if 32 * column < x2 and 32 * column + 32 > x1 and 32 * row + 32 < y2 and 32 * row + 64 > y1:
                        cells.add((row, column))
        return cells

    def note_popup(x, y, points):
        width = 36 + 18 * len(str(points))
        popups.append(((x + 16, y - 4, x + 24 + width, y + 42), time.time()))

    def wait_board(n, step, rows, keep, idle=False):
        board = step["board"]
        seen = {}

        def shows(picture):
            hidden = hidden_cells()
            # Nearly at rest is enough: the game takes the next click whatever the glides do.
            wrong = knowledge.board_mismatches(picture, board, rows, knowledge.NEAR_REST)
            seen["wrong"] = [cell for cell in wrong if cell not in hidden]
            if idle and not seen["wrong"] and not close_to(picture.pixel(*IDLE_PIXEL), BUTTON_LIT, 12):
                seen["wrong"] = ["(the back-to-title button is not lit: play is not idle)"]
            return not seen["wrong"]

        try:
            game.wait_for(f"step{n:03d}-{step['action'][0]}", shows, timeout=25, interval=0.01, keep=keep)
        except Failure as failure:
            picture = game.grab()
            raise Failure(f"{failure}\nstep {n} of stage {step['stage']} ({' '.join(step['action'])}): the screen "
                          f"does not show the planned board at {seen.get('wrong', [])[:12]}\nplanned:\n"
                          f"{zp.grid_text(board)}\nshown:\n{zp.grid_text(knowledge.read_board(picture))}")

    def stop_roulette(slot):
        # The stop button moves with the panel: wait for the panel to rest at y 192.
        def resting(picture):
            top = panel_top(picture)
            resting.tops = (resting.tops + [top])[-2:]
            return len(resting.tops) == 2 and all(t is not None and 189 <= t <= 193 for t in resting.tops)
        resting.tops = []
        game.wait_for("roulette-panel", resting, timeout=15, interval=0.05)
        game.move(*zp.STOP)
        # Then wait for the marker to come from outside into the rightmost slot, 12 pixels deep;
        # it stays in the slot for half a second.
        outside = False
        deadline = time.time() + 15
        while time.time() < deadline:
            picture = game.grab()
            x = marker_x(picture, 192)
            if x is not None and x < slot + 12:
                outside = True
            if outside and x is not None and x >= slot + 12:
                game.press_here()
                game.keep(picture, "roulette-stop")
                game.move(*IDLE_POINTER)
                return
        raise Failure("the roulette marker never came into the rightmost slot")

    clicks = 0
    stage_started = True
    after_roulette = False
    spent = {}
    for n, step in enumerate(steps):
        action = step["action"]
        kind = action[0]
        step_started = time.time()
        if kind in ("click", "roulette", "shuffle"):
            keep = stage_started or kind != "click" or clicks % 10 == 0
            # After a roulette the board is whole before the panel has left; wait for idle play.
            wait_board(n, step, range(1, 15), keep, idle=after_roulette)
            stage_started = after_roulette = False
            board = step["board"]
            if kind == "click":
                clicks += 1
                cell = (int(action[1]), int(action[2]))
                mine = zp.largest_group(board)
                check(mine == cell, f"step {n}: the player chose {mine}, the seed search {cell}")
                game.click(*zp.cell_centre(*cell), park=zp.PARK)
                if n + 1 < len(steps):
                    note_popup(*zp.cell_centre(*cell), steps[n + 1]["score"] - step["score"])
            elif kind == "roulette":
                cell = (int(action[1]), int(action[2]))
                check(zp.largest_group(board) is None and zp.largest_group(board, 6, 6) == cell,
                      f"step {n}: the player would not start the roulette at {cell}")
                game.click(*zp.cell_centre(*cell), park=zp.PARK)
                stop_roulette(int(action[3]))
                after_roulette = True
            else:
                check(zp.largest_group(board) is None, f"step {n}: a shuffle planned with a pair on the board")
                game.click(*zp.SHUFFLE, park=zp.PARK)
        elif kind == "retry":
            after_roulette = False
            wait_board(n, step, ROWS_BESIDE_DIALOG, False)
            game.wait_for(f"step{n:03d}-game-over", zp.heading_shown, timeout=10)
            game.click(*zp.OVERLAY, park=zp.PARK)
            stage_started = True
        elif kind in ("next", "ranking"):
            after_roulette = False
            wait_board(n, step, ROWS_BESIDE_OVERLAY, False)
            wide = kind == "ranking"
            game.wait_for(f"step{n:03d}-stage-{step['stage']}-cleared",
                          lambda p: zp.label_shown(p, 202 if wide else 274, 598 if wide else 526), timeout=15)
            entered = datetime.datetime.now().replace(microsecond=0)
            game.click(*zp.OVERLAY, park=zp.PARK)
            stage_started = True
        else:
            raise Failure(f"unknown action in the plan: {action}")
        total, count = spent.get(kind, (0.0, 0))
        spent[kind] = (total + time.time() - step_started, count + 1)
    print("time per action, waiting for its board included: " +
          ", ".join(f"{k} {count} x {total / count:.2f} s" for k, (total, count) in sorted(spent.items())), flush=True)

    game.wait_for("ranking", zp.ranking_heading_shown, timeout=15)
    shown = datetime.datetime.now().replace(microsecond=0)

    deadline = time.time() + 5
    save = game.file("save.dat")
    while time.time() < deadline and (save is None or len(save) != 290 or struct.unpack_from("<i", save, 10)[0] == 0):
        time.sleep(0.05)
        save = game.file("save.dat")
    check(save is not None and len(save) == 290, f"save.dat holds {None if save is None else len(save)} bytes")
    check(save[:10] == b"SAVEQWZ0\x13\x01", f"save.dat header {save[:10]!r}")
    scores = struct.unpack_from("<10i", save, 10)
    dates = [struct.unpack_from("<6i", save, 50 + 24 * i) for i in range(10)]
    check(scores[0] == final_score, f"the ranking's first score is {scores[0]}, the game's {final_score}")
    check(all(s == 0 for s in scores[1:]) and all(d == (0,) * 6 for d in dates[1:]),
          "places 2 to 10 are not empty")
    check(dates[0][0] >= 2000 and 1 <= dates[0][1] <= 12 and 1 <= dates[0][2] <= 31, f"the entry's date {dates[0]}")
    when = datetime.datetime(*dates[0])
    check(entered - datetime.timedelta(seconds=2) <= when <= shown + datetime.timedelta(seconds=2),
          f"the score was entered with {when}, not between {entered} and {shown}")
    print(f"final score {final_score} entered {when}; {clicks} clicks", flush=True)

    game.key("Escape")
    check(game.wait_exit(10) == 0, "Escape on the ranking did not end the game with 0")


if __name__ == "__main__":
    zp.main(scenario)
