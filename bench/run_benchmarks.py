#!/usr/bin/env python3
"""Runs the benchmarks against a build directory (it builds nothing) and prints the figures with
their targets: start-up to the first loaded title frame, CPU per frame (real platform, software
renderer; and the game logic alone over the recording platform), peak resident memory of the
running game, and frame pacing over 60 s.

    bench/run_benchmarks.py BUILD_DIR [--no-xvfb] [--skip-pacing] [--startup-runs N]

The real program runs in a scratch directory holding a copy of BUILD_DIR/data.bin, on an Xvfb
display of its own (a free display number is picked) unless --no-xvfb is given or Xvfb is missing,
in which case SDL's dummy video driver is used. Sound always goes to SDL's dummy audio driver. The
program's test-only switches ZAKURIMO_EXIT_AFTER_LOADED_FRAMES and ZAKURIMO_REPORT_FRAMES
(platform/sdl/test_hooks.h) end each run and report its frames. Exit code 1 when a target is
missed, 2 when something could not be run.
"""

import argparse
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

STARTUP_TARGET_MS = 160.0
FRAME_TARGET_US = 2000.0
FRAME_AIM_US = 1000.0
LOGIC_TARGET_US = 20.0
MEMORY_TARGET_MB = 40.0
PACING_FRAMES = 3600
PACING_TOLERANCE = 2


class Failure(Exception):
    pass


def free_display():
    for number in range(70, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise Failure("no free X display number")


class Xvfb:
    """An Xvfb server of our own for the duration of the runs."""

    def __init__(self):
        self.number = free_display()
        self.process = subprocess.Popen(
            ["Xvfb", f":{self.number}", "-screen", "0", "1024x768x24", "-noreset", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise Failure("Xvfb did not start")
            time.sleep(0.05)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Runner:
    def __init__(self, build, display):
        self.build = build
        self.display = display
        self.game = build / "zakurimo"
        self.data = build / "data.bin"
        for needed in (self.game, self.data):
            if not needed.exists():
                raise Failure(f"{needed} is missing: build the project first")

    def environment(self, extra=None):
        env = dict(os.environ)
        env["SDL_AUDIODRIVER"] = "dummy"
        if self.display is not None:
            env["DISPLAY"] = f":{self.display}"
            env.pop("SDL_VIDEODRIVER", None)
        else:
            env.pop("DISPLAY", None)
            env["SDL_VIDEODRIVER"] = "dummy"
        env.update(extra or {})
        return env

    def run_game(self, loaded_frames, drive=None):
        """Runs the game until `loaded_frames` frames with everything loaded have been presented.
        Returns (microseconds from spawn to the first loaded frame, frames in the 60 s from it,
        peak resident memory in KiB)."""
        with tempfile.TemporaryDirectory(prefix="zakurimo-bench-") as scratch:
            shutil.copy(self.data, Path(scratch) / "data.bin")
            env = self.environment({"ZAKURIMO_EXIT_AFTER_LOADED_FRAMES": str(loaded_frames),
                                    "ZAKURIMO_REPORT_FRAMES": "1"})
            err_path = Path(scratch) / "stderr.txt"
            ended = {}

            def alive():
                # Reaps the game itself once it ends (so its resource usage is ours to read).
                if not ended:
                    pid, status, usage = os.wait4(process.pid, os.WNOHANG)
                    if pid != 0:
                        ended.update(status=status, usage=usage)
                return not ended

            with open(err_path, "w") as err:
                spawned_us = time.monotonic_ns() // 1000
                process = subprocess.Popen([str(self.game)], cwd=scratch, env=env, stdout=subprocess.DEVNULL,
                                           stderr=err)
                if drive:
                    drive(alive)
                if not ended:
                    _, status, usage = os.wait4(process.pid, 0)
                    ended.update(status=status, usage=usage)
            code, usage = os.waitstatus_to_exitcode(ended["status"]), ended["usage"]
            text = err_path.read_text(errors="replace")
            if code != 0:
                raise Failure(f"the game ended with {code}:\n{text}")
            report = re.search(r"zakurimo-frames: presented=(\d+) loaded_at_us=(-?\d+) first_loaded_60s=(\d+)", text)
            if not report:
                raise Failure("the game printed no frame report:\n" + text)
            return int(report.group(2)) - spawned_us, int(report.group(3)), usage.ru_maxrss

    def benchmark_json(self, name, extra_args=()):
        exe = self.build / "bench" / name
        if not exe.exists():
            raise Failure(f"{exe} is missing: build the project first")
        out = subprocess.run([str(exe), "--benchmark_format=json", *extra_args], env=self.environment(),
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure(f"{name} failed:\n{out.stderr}")
        return {b["name"]: b for b in json.loads(out.stdout)["benchmarks"]}


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=f":{display}"), capture_output=True,
                          text=True)


def play_a_while(display):
    """Drives the game under Xvfb: "ゲームスタート" once the title shows, then clicks over the
    board and the shuffle button, so memory is measured over title and play."""
    def drive(alive):
        window = None
        deadline = time.monotonic() + 10
        while window is None and time.monotonic() < deadline and alive():
            found = xdotool(display, "search", "--class", "zakurimo").stdout.split()
            window = found[-1] if found else None
            time.sleep(0.1)
        if window is None:
            return
        time.sleep(2.0)  # loading and the title's fade-in
        xdotool(display, "mousemove", "--window", window, "400", "270", "click", "1")
        rng = random.Random(7)
        while alive():
            time.sleep(0.25)
            x, y = (600, 550) if rng.random() < 0.05 else (rng.randrange(48, 760), rng.randrange(80, 500))
            xdotool(display, "mousemove", "--window", window, str(x), str(y), "click", "1")
    return drive


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path)
    parser.add_argument("--no-xvfb", action="store_true", help="use SDL's dummy video driver instead of Xvfb")
    parser.add_argument("--skip-pacing", action="store_true", help="leave out the 60 s pacing run")
    parser.add_argument("--startup-runs", type=int, default=11)
    args = parser.parse_args()

    xvfb = None
    results = []  # (figure, measured text, target text, met)
    try:
        if not args.no_xvfb and shutil.which("Xvfb"):
            xvfb = Xvfb()
        display = xvfb.number if xvfb else None
        runner = Runner(args.build.resolve(), display)
        where = f"Xvfb :{display}" if xvfb else "SDL dummy video driver"
        # The figures are CPU-bound: on a machine busy with other work (or hyperthreads shared with
        # it) they come out higher; the load average says how busy it was.
        print(f"Running against {runner.build} on {where}, software renderer, dummy audio; "
              f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs.\n", flush=True)

        # Start-up: one warm-up run (page cache), then the measured ones.
        runner.run_game(1)
        startups = [runner.run_game(1)[0] / 1000.0 for _ in range(args.startup_runs)]
        median = statistics.median(startups)
        results.append(("Start-up to the first loaded title frame",
                        f"median {median:.0f} ms (min {min(startups):.0f}, max {max(startups):.0f}, {len(startups)} runs)",
                        f"< {STARTUP_TARGET_MS:.0f} ms", median < STARTUP_TARGET_MS))

        # CPU per frame on the real platform; the game logic alone over the recording platform.
        frames = runner.benchmark_json("frame_bench")
        for label, key in (("title", "BM_TitleFrame"), ("play", "BM_PlayFrame")):
            thread = next(b for n, b in frames.items() if n.startswith(key + "/"))
            process = next(b for n, b in frames.items() if n.startswith(key + "_process/"))
            us = thread["cpu_time"]
            results.append((f"CPU per {label} frame (software renderer, main thread)",
                            f"{us:.0f} µs (all threads {process['cpu_time']:.0f} µs)",
                            f"< {FRAME_TARGET_US:.0f} µs, aim {FRAME_AIM_US:.0f} µs", us < FRAME_TARGET_US))
        # Microseconds a frame: the median of five repetitions, steadier on a shared machine.
        logic = runner.benchmark_json("logic_bench", ["--benchmark_repetitions=5",
                                                      "--benchmark_report_aggregates_only=true"])
        for label, key in (("title", "BM_TitleFrame"), ("play", "BM_PlayFrame")):
            us = logic[key + "_median"]["cpu_time"] / 1000.0
            results.append((f"Game logic per {label} frame (recording platform)", f"{us:.1f} µs",
                            f"< {LOGIC_TARGET_US:.0f} µs", us < LOGIC_TARGET_US))

        # Peak memory over 20 s of title and, under Xvfb, play.
        _, _, peak_kib = runner.run_game(1200, play_a_while(display) if xvfb else None)
        peak_mb = peak_kib / 1024.0
        results.append(("Peak resident memory" + (" (title and play, 20 s)" if xvfb else " (title, 20 s)"),
                        f"{peak_mb:.1f} MiB", f"< {MEMORY_TARGET_MB:.0f} MB", peak_mb < MEMORY_TARGET_MB))

        if not args.skip_pacing:
            _, in_minute, _ = runner.run_game(PACING_FRAMES + 120)
            results.append(("Frames presented in 60 s", str(in_minute), f"{PACING_FRAMES} ± {PACING_TOLERANCE}",
                            abs(in_minute - PACING_FRAMES) <= PACING_TOLERANCE))
    except Failure as failure:
        print(f"run_benchmarks: {failure}", file=sys.stderr)
        return 2
    finally:
        if xvfb:
            xvfb.close()

    print(f"(load average at the end {os.getloadavg()[0]:.1f})")
    width = max(len(r[0]) for r in results)
    for figure, measured, target, met in results:
        print(f"{figure:<{width}}  {measured:<44}  target {target:<24} {'ok' if met else 'MISSED'}")
    return 0 if all(r[3] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
