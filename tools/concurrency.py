#!/usr/bin/env python3
"""One walk at a time: two instances of the program at once on one game folder.

Makes the crash test's demo (tools/crashtest.py: large files to copy, a large text
file to patch, files in folders the game lacks), then, trial after trial, lays the
game folder out as it is before the translation or with it, starts two instances a
random moment apart, waits for both, and checks the game folder: it must be exactly
the folder without the translation or exactly the folder with it (files and folders),
with nothing of a walk left.
Three cases, each run --trials times:
  two-windows           two windows (offscreen, their dialogs answered: wait for the
                        folder, click the enabled walk button, close the outcome)
  window-and-zelt-pack  a window beside zelt-pack install, uninstall or status
  two-zelt-pack         zelt-pack beside zelt-pack (a walk beside a walk or status)
Each instance gets a generous timeout; one that hangs counts as a failure.

Usage: tools/concurrency.py --zelt-pack build/tools/zelt-pack --window build/app/ZELT_Install
       [--trials 50] [--big-mib 4] [--seed N] [--cases two-windows,...] [--keep]
Exit status 1 when any trial left a mixed folder, a walk's file, or a hung instance.
Python 3 standard library only.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crashtest  # noqa: E402  (the demo and the folder snapshots)

CASES = ("two-windows", "window-and-zelt-pack", "two-zelt-pack")
TIMEOUT = 180


def launch(args, demo, data, game, who):
    """Starts one instance: "window" or a zelt-pack command."""
    env = dict(os.environ, HOME=os.path.join(demo, "home"), QT_QPA_PLATFORM="offscreen")
    if who == "window":
        env["ZELT_TEST_ANSWERS"] = "always:Attendre|always:OK|click-walk|close|close"
        env["ZELT_TEST_GAME_MANIFEST"] = args.manifest
        command = [args.window]
    else:
        command = [args.zelt_pack, who, "--manifest", args.manifest, "--data", data, "--game", game]
    # The output goes to a file: a pipe that nobody reads while the other instance is
    # waited for would stop this one in the middle of its walk, holding the folder.
    log = tempfile.TemporaryFile()
    process = subprocess.Popen(command, cwd=os.path.join(demo, "archive"), env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    process.log = log
    return process


def trial(args, rng, case, demo, data, game, states):
    installed = rng.random() < 0.5
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(args.installed if installed else args.pristine, game)
    walk = "uninstall" if installed else "install"
    if case == "two-windows":
        pair = ["window", "window"]
    elif case == "window-and-zelt-pack":
        pair = ["window", rng.choice([walk, "status", "install", "uninstall"])]
        rng.shuffle(pair)
    else:
        pair = [walk, rng.choice([walk, "status", "install", "uninstall"])]
        rng.shuffle(pair)
    first = launch(args, demo, data, game, pair[0])
    time.sleep(rng.uniform(0, args.spread))
    second = launch(args, demo, data, game, pair[1])
    results = []
    deadline = time.monotonic() + TIMEOUT
    for who, process in zip(pair, (first, second)):
        try:
            process.wait(timeout=max(1, deadline - time.monotonic()))
            code = process.returncode
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            code = None
        process.log.seek(0)
        results.append((who, code, process.log.read().decode("utf-8", "replace")))
        process.log.close()
    now = crashtest.snapshot(game, True)
    before, after = states
    end = "not installed" if now == before else "installed" if now == after else "mixed"
    hung = [who for who, code, _ in results if code is None]
    waited = sum("autre installation" in out for _, _, out in results)
    return end, hung, waited, pair, results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zelt-pack", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--trials", type=int, default=50)
    parser.add_argument("--big-mib", type=int, default=4)
    parser.add_argument("--spread", type=float, default=0.6,
                        help="the second instance starts up to this many seconds later")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--keep", action="store_true", help="keep the demo folder")
    parser.add_argument("--tail", type=int, default=3000, help="characters of a failed instance's output shown")
    args = parser.parse_args()
    args.zelt_pack = os.path.abspath(args.zelt_pack)
    args.window = os.path.abspath(args.window)
    # What the crash test's demo needs of its options.
    args.big_files, args.text_lines = 2, 20000
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="zelt-concurrency-")
    failed = False
    try:
        data, args.pristine, args.installed = crashtest.prepare(args, work)[:3]
        demo = os.path.join(work, "demo")
        game = os.path.join(demo, "sourcemods", "DRX")
        states = (crashtest.snapshot(args.pristine, True), crashtest.snapshot(args.installed, True))
        for case in args.cases.split(","):
            ends = {"not installed": 0, "installed": 0, "mixed": 0}
            hangs = waits = 0
            for number in range(args.trials):
                end, hung, waited, pair, results = trial(args, rng, case, demo, data, game, states)
                ends[end] += 1
                hangs += bool(hung)
                waits += waited
                if end == "mixed" or hung:
                    failed = True
                    print(f"{case} trial {number}: {end}, hung {hung}, {pair}")
                    for who, code, output in results:
                        print(f"--- {who} (exit {code})\n{output[-args.tail:]}")
            print(f"{case}: {args.trials} trials, {ends['not installed']} folders left without "
                  f"the translation, {ends['installed']} with it, {ends['mixed']} mixed, {hangs} with a hung "
                  f"instance; an instance waited for the folder {waits} times")
    finally:
        if args.keep:
            print(f"demo kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
