#!/usr/bin/env python3
"""Runs the benchmarks against a build directory (it builds nothing) and prints each figure beside
its target, with the peer games' beside ザクリモ's where they do the same.

    bench/run_benchmarks.py BUILD_DIR [--runs N] [--skip-peers] [--skip-pacing] [--no-xvfb]
                                      [--startup-runs N]

Side by side (on an Xvfb display of its own, no window manager, software rendering): ザクリモ and,
when installed, GNOME's swell-foop and KDE's klickety, each started afresh --runs times (default 5),
alternating, in a scratch home with a private session bus. Each run: the window's appearance; CPU
at rest with the pointer still, of the program and of the X server; CPU of the first 10 s from
launch; CPU while the board is clicked every half second; peak resident memory; for ザクリモ, the
main thread's CPU per frame from its frame log (ZAKURIMO_FRAME_CPU_LOG), for the frames after each
click and for the title's fade-in. The medians are printed, with ザクリモ's figure as a multiple of
each peer's.

ザクリモ alone: start-up to the first loaded title frame (ZAKURIMO_REPORT_FRAMES), CPU per resting
frame (frame_bench), the game logic alone (logic_bench) and frame pacing over 60 s. The machine
alone (machine_floor, music_floor): the CPU of a 60 Hz wake-up, of writing one picture after a
frame's sleep, and of the title music played alone by SDL_mixer. Without Xvfb (--no-xvfb, or Xvfb
missing) only these run, on SDL's dummy video driver. Sound always goes to
SDL's dummy audio driver. Exit code 1 when a target is missed, 2 when something could not be run.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# No byte-code caches in the source folders; the player tests' knowledge of the screens is shared.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "player"))

import harness  # noqa: E402
from bench_compare import CLICK_PERIOD_S, compare  # noqa: E402
from bench_programs import PEERS, SCREEN, Game  # noqa: E402
from bench_report import Report  # noqa: E402
from bench_session import Failure, MapWatch  # noqa: E402

# Start-up and memory: no worse than before the frame path's rewrite (110–133 ms and 34.3 MiB on
# the development machine), with room for the spread of a shared machine.
STARTUP_TARGET_MS = 140.0
MEMORY_TARGET_MIB = 35.0
IDLE_TARGET = 0.5
IDLE_SERVER_TARGET = 0.1
CLICKED_TARGET = 2.0
SMALL_FRAME_TARGET_US = 300.0
FULL_FRAME_TARGET_US = 600.0
REST_FRAME_TARGET_US = 2000.0
REST_FRAME_AIM_US = 1000.0
LOGIC_TARGET_US = 20.0
PACING_FRAMES = 3600
PACING_TOLERANCE = 2


class Runner:
    """The program and the benchmark binaries of the build folder, for the figures of ザクリモ alone."""

    def __init__(self, build, display_name):
        self.build = build
        self.display_name = display_name
        self.game = build / "zakurimo"
        self.data = build / "data.bin"
        for needed in (self.game, self.data, build / "data_src" / "graphics"):
            if not needed.exists():
                raise Failure(f"{needed} is missing: build the project first")

    def environment(self, extra=None):
        env = dict(os.environ)
        env["SDL_AUDIODRIVER"] = "dummy"
        if self.display_name is not None:
            env["DISPLAY"] = self.display_name
            env.pop("SDL_VIDEODRIVER", None)
        else:
            env.pop("DISPLAY", None)
            env["SDL_VIDEODRIVER"] = "dummy"
        env.update(extra or {})
        return env

    def run_game(self, loaded_frames):
        """Runs the game until `loaded_frames` frames with everything loaded have been presented.
        Returns (microseconds from spawn to the first loaded frame, frames in the 60 s from it)."""
        with tempfile.TemporaryDirectory(prefix="zakurimo-bench-") as scratch:
            shutil.copy(self.data, Path(scratch) / "data.bin")
            env = self.environment({"ZAKURIMO_EXIT_AFTER_LOADED_FRAMES": str(loaded_frames),
                                    "ZAKURIMO_REPORT_FRAMES": "1"})
            err_path = Path(scratch) / "stderr.txt"
            with open(err_path, "w") as err:
                spawned_us = time.monotonic_ns() // 1000
                process = subprocess.Popen([str(self.game)], cwd=scratch, env=env, stdout=subprocess.DEVNULL,
                                           stderr=err)
                try:
                    code = process.wait()
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
            text = err_path.read_text(errors="replace")
            if code != 0:
                raise Failure(f"the game ended with {code}:\n{text}")
            report = re.search(r"zakurimo-frames: presented=(\d+) loaded_at_us=(-?\d+) first_loaded_60s=(\d+)", text)
            if not report:
                raise Failure("the game printed no frame report:\n" + text)
            return int(report.group(2)) - spawned_us, int(report.group(3))

    def benchmark_json(self, name, extra_args=()):
        exe = self.build / "bench" / name
        if not exe.exists():
            raise Failure(f"{exe} is missing: build the project first")
        out = subprocess.run([str(exe), "--benchmark_format=json", *extra_args], env=self.environment(),
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure(f"{name} failed:\n{out.stderr}")
        return {b["name"]: b for b in json.loads(out.stdout)["benchmarks"]}


def progress(text):
    print(text, flush=True)


def game_alone(runner, args, report):
    # Start-up: one warm-up run (page cache), then the measured ones.
    runner.run_game(1)
    startups = [runner.run_game(1)[0] / 1000.0 for _ in range(args.startup_runs)]
    median = statistics.median(startups)
    report.game_only("Start-up to the first loaded title frame",
                     f"{median:.0f} ms ({min(startups):.0f}–{max(startups):.0f}, {len(startups)} runs)",
                     f"≤ {STARTUP_TARGET_MS:.0f} ms", median <= STARTUP_TARGET_MS)

    # CPU per resting frame on the real platform; the game logic alone over the recording platform.
    frames = runner.benchmark_json("frame_bench")
    for label, key in (("title", "BM_TitleFrame"), ("play", "BM_PlayFrame")):
        thread = next(b for n, b in frames.items() if n.startswith(key + "/"))
        process = next(b for n, b in frames.items() if n.startswith(key + "_process/"))
        us = thread["cpu_time"]
        report.game_only(f"CPU per resting {label} frame (frame_bench, main thread)",
                         f"{us / 1000:.2f} ms (all threads {process['cpu_time'] / 1000:.2f})",
                         f"< {REST_FRAME_TARGET_US / 1000:.0f} ms, aim {REST_FRAME_AIM_US / 1000:.0f}",
                         us < REST_FRAME_TARGET_US)
    # Microseconds a frame: the median of five repetitions, steadier on a shared machine.
    logic = runner.benchmark_json("logic_bench", ["--benchmark_repetitions=5",
                                                  "--benchmark_report_aggregates_only=true"])
    for label, key in (("title", "BM_TitleFrame"), ("play", "BM_PlayFrame")):
        us = logic[key + "_median"]["cpu_time"] / 1000.0
        report.game_only(f"Game logic per {label} frame (logic_bench)", f"{us:.1f} µs",
                         f"< {LOGIC_TARGET_US:.0f} µs", us < LOGIC_TARGET_US)


def machine_floor(runner, report):
    """What the machine charges any 60 Hz program before its work: the floor under the idle and
    full-frame figures, which differ from machine to machine far more than the game's own work."""
    exe = runner.build / "bench" / "machine_floor"
    if not exe.exists():
        raise Failure(f"{exe} is missing: build the project first")
    out = subprocess.run([str(exe)], capture_output=True, text=True)
    found = re.search(r"wake_us=([\d.]+) write_ms=([\d.]+) copy_ms=([\d.]+)", out.stdout)
    if out.returncode != 0 or not found:
        raise Failure(f"machine_floor failed:\n{out.stdout}{out.stderr}")
    wake_us, write_ms, copy_ms = (float(v) for v in found.groups())
    report.game_only("This machine: CPU of one 60 Hz wake-up, nothing done",
                     f"{wake_us:.0f} µs ({wake_us * 60 / 1e4:.2f} % of a core at 60 a second)", "", None)
    report.game_only("This machine: one 800 × 600 picture written / copied after a frame's sleep",
                     f"{write_ms:.2f} / {copy_ms:.2f} ms", "", None)
    # The title music, played alone the way the game plays it: what the idle title costs before
    # the game wakes or draws at all.
    exe = runner.build / "bench" / "music_floor"
    music = runner.build / "data_src" / "bgm" / "title.mp3"
    if not exe.exists() or not music.exists():
        raise Failure(f"{exe} or {music} is missing: build the project first")
    out = subprocess.run([str(exe), str(music)], capture_output=True, text=True)
    found = re.search(r"music_percent=([\d.]+)", out.stdout)
    if out.returncode != 0 or not found:
        raise Failure(f"music_floor failed:\n{out.stdout}{out.stderr}")
    report.game_only("This machine: the title music alone (SDL_mixer, dummy device)",
                     f"{float(found.group(1)):.2f} % of a core", "", None)


def side_by_side(runner, display, args, report):
    programs = [Game(runner.build)]
    for peer in PEERS:
        if args.skip_peers:
            continue
        if peer.installed():
            programs.append(peer)
        else:
            report.note(f"{peer.name} is not installed: no figures beside ザクリモ's "
                        f"(apt-get install --no-install-recommends {peer.name})")
    report.peers([p.name for p in programs[1:]])
    watch = MapWatch(display.name)
    try:
        progress(f"Side by side: {', '.join(p.name for p in programs)}, {args.runs} runs each, alternating")
        medians = compare(programs, display, display.process.pid, watch, args.runs, random.Random(7), progress)
    finally:
        watch.close()
    game = medians["ザクリモ"]
    report.row("Launch → window mapped (ms)", medians, "mapped_ms", "{:.0f}")
    report.row("Idle title / main screen, pointer still (% of one core)", medians, "idle", "{:.2f}",
               f"≤ {IDLE_TARGET}", game["idle"] <= IDLE_TARGET, ratio=True,
               detail="main thread {idle_main:.2f}")
    report.row("  X server meanwhile (% of one core)", medians, "idle_server", "{:.2f}",
               f"≤ {IDLE_SERVER_TARGET}", game["idle_server"] <= IDLE_SERVER_TARGET)
    report.row(f"Board clicked every {CLICK_PERIOD_S} s (% of one core)", medians, "clicked", "{:.1f}",
               f"≤ {CLICKED_TARGET:.0f}", game["clicked"] <= CLICKED_TARGET, ratio=True,
               detail="main thread {clicked_main:.1f}")
    report.row("  X server meanwhile (% of one core)", medians, "clicked_server", "{:.1f}")
    klickety = medians.get("klickety")
    report.row("CPU seconds of the first 10 s from launch", medians, "first_10s_s", "{:.2f}",
               "≤ klickety's" if klickety else "≤ klickety's (not run)", game["first_10s_s"] <= klickety["first_10s_s"] if klickety else None, ratio=True)
    report.row("Main-thread CPU, changed frame, small damage (ms)", medians, "click_frame_us", "{:.2f}",
               f"≤ {SMALL_FRAME_TARGET_US / 1000}", game["click_frame_us"] <= SMALL_FRAME_TARGET_US,
               scale=1e-3, detail="{click_frames:.0f} frames a run")
    report.row("Main-thread CPU, full frame: title fade-in (ms)", medians, "fade_frame_us", "{:.2f}",
               f"≤ {FULL_FRAME_TARGET_US / 1000}", game["fade_frame_us"] <= FULL_FRAME_TARGET_US, scale=1e-3)
    report.row("Peak resident memory (MiB)", medians, "peak_mib", "{:.1f}",
               f"≤ {MEMORY_TARGET_MIB:.0f}", game["peak_mib"] <= MEMORY_TARGET_MIB)


def pacing(runner, report):
    _, in_minute = runner.run_game(PACING_FRAMES + 120)
    report.game_only("Frames presented in 60 s", str(in_minute), f"{PACING_FRAMES} ± {PACING_TOLERANCE}",
                     abs(in_minute - PACING_FRAMES) <= PACING_TOLERANCE)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path)
    parser.add_argument("--runs", type=int, default=5, help="alternating runs of each program side by side")
    parser.add_argument("--skip-peers", action="store_true", help="run ザクリモ alone in the side-by-side runs")
    parser.add_argument("--skip-pacing", action="store_true", help="leave out the 60 s pacing run")
    parser.add_argument("--no-xvfb", action="store_true",
                        help="SDL's dummy video driver, and no side-by-side runs (they need a display)")
    parser.add_argument("--startup-runs", type=int, default=11)
    args = parser.parse_args()

    # Stopped from outside as by Ctrl-C: every program started so far is ended on the way out.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    display = None
    report = Report()
    try:
        use_xvfb = not args.no_xvfb and shutil.which("Xvfb") and shutil.which("xdotool")
        if use_xvfb:
            display = harness.Display(*SCREEN)
        runner = Runner(args.build.resolve(), display.name if display else None)
        where = f"Xvfb {display.name}" if display else "SDL's dummy video driver"
        # The figures are CPU-bound: on a machine busy with other work (or hyperthreads shared with
        # it) they come out higher; the load average says how busy it was.
        progress(f"Running against {runner.build} on {where}, software rendering, dummy audio; "
                 f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs.")
        game_alone(runner, args, report)
        machine_floor(runner, report)
        if display:
            side_by_side(runner, display, args, report)
        else:
            report.note("side-by-side figures left out: they need Xvfb and xdotool")
        if not args.skip_pacing:
            pacing(runner, report)
    except Failure as failure:
        print(f"run_benchmarks: {failure}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("run_benchmarks: interrupted", file=sys.stderr)
        return 2
    finally:
        if display:
            display.close()

    progress(f"(load average at the end {os.getloadavg()[0]:.1f})\n")
    report.print()
    return 0 if report.all_met() else 1


if __name__ == "__main__":
    sys.exit(main())
