"""The side-by-side runs: ザクリモ and each installed peer, one after another, round after round,
each run a fresh start measured the same way (the window's appearance, CPU at rest, CPU of the
first 10 s, CPU while the board is clicked, peak memory) and, for ザクリモ, the main thread's CPU
per frame from its frame log."""

import statistics
import time

from bench_programs import PARK, click, xdotool
from bench_session import Failure, Home, Program, peak_resident_kib, process_cpu_ns, thread_cpu_ns

IDLE_FROM_S = 3.0     # settled by then: loaded, faded in, first-start work done
FIRST_S = 10.0        # the idle window ends here too, with the "first 10 s" figure
CLICKS = 12
CLICK_PERIOD_S = 0.5
# Loaded frames 0 to 50 are the title's fade-in (alpha 255 down to 5, 5 a frame): full frames.
FADE_FRAMES = range(1, 50)
# Frames presented in this time after a press: the removal, the fall and the points fading out,
# each of them a changed frame with small damage.
AFTER_CLICK_S = 0.4


class Sample:
    """CPU of the program (all threads), of its main thread and of the X server over a window."""

    def __init__(self, pid, server_pid):
        self.pid, self.server_pid = pid, server_pid
        self.start = self._now()

    def _now(self):
        return (time.monotonic_ns(), process_cpu_ns(self.pid), thread_cpu_ns(self.pid, self.pid), process_cpu_ns(self.server_pid))

    def percent(self, prefix):
        end = self._now()
        wall = end[0] - self.start[0]
        share = [(end[i] - self.start[i]) / wall * 100 for i in (1, 2, 3)]
        return {prefix: share[0], prefix + "_main": share[1], prefix + "_server": share[2]}


def _frame_log(home):
    with open(home.path("frames.txt")) as f:
        return [(int(t), int(c), l == "1") for t, c, l in (line.split() for line in f)]


def _game_figures(home, running, pressed):
    """Start-up and CPU per frame (µs) from ザクリモ's report and frame log."""
    report = [line for line in running.stderr().splitlines() if line.startswith("zakurimo-frames:")]
    if not report:
        raise Failure("ザクリモ printed no frame report:\n" + running.stderr()[-2000:])
    loaded_at_us = int(report[-1].split("loaded_at_us=")[1].split()[0])
    frames = _frame_log(home)
    loaded = [cpu for _, cpu, is_loaded in frames if is_loaded]
    fade = [loaded[i] / 1000 for i in FADE_FRAMES if i < len(loaded)]
    after = [cpu / 1000 for t, cpu, _ in frames
             if any(p < t * 1000 <= p + AFTER_CLICK_S * 1e9 for p in pressed)]
    if len(fade) < len(FADE_FRAMES) or not after:
        raise Failure(f"ザクリモ's frame log is short: {len(fade)} fade-in frames, {len(after)} after clicks")
    return {"startup_ms": (loaded_at_us * 1000 - running.spawned_ns) / 1e6,
            "fade_frame_us": statistics.median(fade), "click_frame_us": statistics.median(after),
            "click_frames": len(after)}


def run_once(program, display, server_pid, watch, rng):
    """One fresh start of the program, measured; returns its figures."""
    home = Home(display.name)
    running = None
    try:
        argv, env = program.start(home)
        xdotool(display.name, "mousemove", *map(str, PARK))
        watch.forget()
        running = Program(argv, home, env)
        mapped = watch.wait(running.alive)
        if mapped is None:
            raise Failure(f"{program.name} showed no window:\n{running.stderr()[-2000:]}")
        window, mapped_ns = mapped
        figures = {"mapped_ms": (mapped_ns - running.spawned_ns) / 1e6}

        # At rest, the pointer still (outside the window); the first 10 s from launch.
        running.sleep_until(IDLE_FROM_S)
        idle = Sample(running.pid, server_pid)
        running.sleep_until(FIRST_S)
        figures["first_10s_s"] = process_cpu_ns(running.pid) / 1e9
        figures.update(idle.percent("idle"))

        # A board clicked every half second.
        clicks = program.board_clicks(display.name, window, watch.x, CLICKS, rng)
        busy = Sample(running.pid, server_pid)
        pressed = []
        for k, (x, y) in enumerate(clicks):
            time.sleep(max(0.0, busy.start[0] / 1e9 + k * CLICK_PERIOD_S - time.monotonic()))
            pressed.append(click(display.name, window, x, y))
        time.sleep(max(0.0, busy.start[0] / 1e9 + CLICKS * CLICK_PERIOD_S - time.monotonic()))
        figures.update(busy.percent("clicked"))
        figures["clicks"] = len(clicks)
        figures["peak_mib"] = peak_resident_kib(running.pid) / 1024

        code = running.stop()
        if program.is_game:
            if code != 0:
                raise Failure(f"ザクリモ ended with {code}:\n{running.stderr()[-2000:]}")
            figures.update(_game_figures(home, running, pressed))
        return figures
    finally:
        if running:
            running.stop()
        home.close()


def compare(programs, display, server_pid, watch, runs, rng, progress):
    """Runs every program `runs` times, alternating, telling each run's main figures; returns
    {name: {figure: median over the runs}}."""
    per_run = {p.name: [] for p in programs}
    for round_number in range(runs):
        for program in programs:
            figures = run_once(program, display, server_pid, watch, rng)
            per_run[program.name].append(figures)
            progress(f"  round {round_number + 1}/{runs}, {program.name}: idle {figures['idle']:.2f} %, "
                     f"X server {figures['idle_server']:.2f} %; clicked {figures['clicked']:.1f} %; "
                     f"first 10 s {figures['first_10s_s']:.2f} s")
    return {name: {key: statistics.median(r[key] for r in runs_of) for key in runs_of[0]}
            for name, runs_of in per_run.items()}
