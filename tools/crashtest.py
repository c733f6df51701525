#!/usr/bin/env python3
"""Crash safety of install and uninstall: kill zelt-pack at a random moment.

Makes a demo with `zelt-pack demo`, adds large files to copy (a few of tens of MiB)
and a large text file to patch to its lists, then, trial after trial, runs
`zelt-pack install` on a fresh copy of the original game folder (or `uninstall` on
a fresh copy of the installed one, or either walk on a copy of a partly installed
one: some files translated, others not), kills it with SIGKILL at a random moment of
the run, and checks every game file: byte for byte its version before the walk or
after it (present or absent as one of the two states has it). Then the
next `zelt-pack status` must bring the whole folder (files and folders) to exactly
its state before or after the walk, with no temporary, undo or journal file left,
and the two walks must then both run and exit 0 (install then uninstall, or the
reverse), each ending with exactly the state it should.

Usage: tools/crashtest.py --zelt-pack build/tools/zelt-pack [--trials 200]
       [--big-files 3] [--big-mib 24] [--seed N] [--work DIR] [--keep]
A fifth of the trials kill an install, a fifth an uninstall, a fifth each an install
and an uninstall that start from the partly installed folder, and a fifth an upgrade
from version 1.0 installed to 1.1 (the demo's second version, with big files of its own:
one the same, one rewritten, the others dropped, one new, and the big text translated on
other lines), whose folder must end exactly as 1.0 or as 1.1 installed. Exit status 1 when any game
file was found cut, corrupted or missing. Python 3 standard library only.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def sha1_file(path):
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def snapshot(folder, folders=False):
    """Relative path (with /) -> SHA-1 of every file below folder (and "<dir>" for
    each folder when folders is true)."""
    state = {}
    for root, dirs, files in os.walk(folder):
        if folders:
            for name in dirs:
                path = os.path.join(root, name)
                state[os.path.relpath(path, folder).replace(os.sep, "/") + "/"] = "<dir>"
        for name in files:
            path = os.path.join(root, name)
            state[os.path.relpath(path, folder).replace(os.sep, "/")] = sha1_file(path)
    return state


def ini_entry(index, tag, file, patch="null", file_sha="null", patch_sha="null", patched_sha="null"):
    return (f"\r\n[FILE_{index}]\r\nTag={tag}\r\nFile={file}\r\nPatchFile={patch}\r\n"
            f"FileSHA1={file_sha}\r\nPatchFileSHA1={patch_sha}\r\nFilePatchedSHA1={patched_sha}\r\n")


def append_entries(ini_path, entries):
    """Adds entries (INI texts) to a list's source and raises its FilesCount."""
    with open(ini_path, "rb") as f:
        text = f.read().decode("cp1252")
    marker = "FilesCount="
    at = text.index(marker) + len(marker)
    end = at
    while end < len(text) and text[end].isdigit():
        end += 1
    count = int(text[at:end])
    body = "".join(e(count + i) for i, e in enumerate(entries))
    text = text[:at] + str(count + len(entries)) + text[end:] + body
    with open(ini_path, "wb") as f:
        f.write(text.encode("cp1252"))


def big_text(lines):
    return "".join(f'"DRX_Token_{i:06d}"\t"English text number {i} of the chapter"\r\n'
                   for i in range(lines)).encode("cp1252")


def make_patch(lines, every, forward):
    """Patch records for every `every`-th line: English -> French, or back."""
    records = [f">{(lines + every - 1) // every}\r\n"]
    for i in range(0, lines, every):
        en = f'"DRX_Token_{i:06d}"\t"English text number {i} of the chapter"'
        fr = f'"DRX_Token_{i:06d}"\t"Texte français numéro {i} du chapitre"'
        old, new = (en, fr) if forward else (fr, en)
        records.append(f"@{i + 1}\r\n-{old}\r\n+{new}\r\n\\\r\n")
    return "".join(records).encode("cp1252")


def patched_text(lines, every):
    out = []
    for i in range(lines):
        if i % every == 0:
            out.append(f'"DRX_Token_{i:06d}"\t"Texte français numéro {i} du chapitre"\r\n')
        else:
            out.append(f'"DRX_Token_{i:06d}"\t"English text number {i} of the chapter"\r\n')
    return "".join(out).encode("cp1252")


def prepare(args, work):
    demo = os.path.join(work, "demo")
    subprocess.run([args.zelt_pack, "demo", demo], check=True, stdout=subprocess.DEVNULL)
    data = os.path.join(demo, "archive", "DRX")
    game = os.path.join(demo, "sourcemods", "DRX")
    # The demo game's version, whatever manifest zelt-pack was built with.
    args.manifest = os.path.join(demo, "archive", "DRX", "game-version.sha1")
    lists = os.path.join(demo, "lists")
    rng = random.Random(args.seed)

    install, uninstall = [], []
    # In a folder that the game has: the installer creates no folders.
    for i in range(args.big_files):
        rel = f"sound\\vo\\big_{i}_fr.wav"
        path = os.path.join(data, "sound", "vo", f"big_{i}_fr.wav")
        with open(path, "wb") as f:
            f.write(rng.randbytes(args.big_mib << 20))
        digest = sha1_file(path)
        install.append(lambda n, rel=rel, d=digest: ini_entry(n, "$A", rel, file_sha=d))
        uninstall.append(lambda n, rel=rel, d=digest: ini_entry(n, "$D", rel, file_sha=d))
    # A small file in folders that the game lacks: the installer makes them, the
    # removal takes them away again.
    os.makedirs(os.path.join(data, "resource", "fr", "extra"), exist_ok=True)
    extra = os.path.join(data, "resource", "fr", "extra", "notes_fr.txt")
    with open(extra, "wb") as f:
        f.write(b"Notes de traduction\r\n" * 200)
    extra_sha = sha1_file(extra)
    install.append(lambda n: ini_entry(n, "$A", "resource\\fr\\extra\\notes_fr.txt",
                                       file_sha=extra_sha))
    uninstall.append(lambda n: ini_entry(n, "$D", "resource\\fr\\extra\\notes_fr.txt",
                                         file_sha=extra_sha))
    # A big text file of the game, patched in place and back.
    lines, every = args.text_lines, 7
    original = big_text(lines)
    with open(os.path.join(game, "resource", "drx_big_english.txt"), "wb") as f:
        f.write(original)
    for name, forward in (("drx_big.patch", True), ("drx_big.unpatch", False)):
        with open(os.path.join(data, "patches", name), "wb") as f:
            f.write(make_patch(lines, every, forward))
    orig_sha = hashlib.sha1(original).hexdigest()
    new_sha = hashlib.sha1(patched_text(lines, every)).hexdigest()
    p_sha = sha1_file(os.path.join(data, "patches", "drx_big.patch"))
    u_sha = sha1_file(os.path.join(data, "patches", "drx_big.unpatch"))
    # FilePatchedSHA1: the file once patched, which the walk checks after its change.
    install.append(lambda n: ini_entry(n, "$P", "resource\\drx_big_english.txt",
                                       "patches\\drx_big.patch", orig_sha, p_sha, new_sha))
    uninstall.append(lambda n: ini_entry(n, "$P", "resource\\drx_big_english.txt",
                                         "patches\\drx_big.unpatch", new_sha, u_sha, orig_sha))
    for name, entries in (("zelt_install", install), ("zelt_uninstall", uninstall)):
        ini = os.path.join(lists, name + ".ini")
        append_entries(ini, entries)
        subprocess.run([args.zelt_pack, "convert", ini, os.path.join(data, name)], check=True,
                       stdout=subprocess.DEVNULL)

    # Version 1.1 (the demo's archive-1.1, labelled 1.1) with big files too: the first
    # one the same as 1.0's (an upgrade leaves it alone), the second rewritten, the
    # others dropped, one new; the big text translated on other lines (an upgrade patches
    # it back, then again).
    data11 = os.path.join(demo, "archive-1.1", "DRX")
    install11, uninstall11 = [], []
    for i in range(args.big_files + 1):
        name = f"big_{i}_fr.wav" if i < args.big_files else "big_new_fr.wav"
        if 1 < i < args.big_files:
            continue
        rel = "sound\\vo\\" + name
        path = os.path.join(data11, "sound", "vo", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if i == 0:
            shutil.copyfile(os.path.join(data, "sound", "vo", name), path)
        else:
            with open(path, "wb") as f:
                f.write(rng.randbytes(args.big_mib << 20))
        digest = sha1_file(path)
        install11.append(lambda n, rel=rel, d=digest: ini_entry(n, "$A", rel, file_sha=d))
        uninstall11.append(lambda n, rel=rel, d=digest: ini_entry(n, "$D", rel, file_sha=d))
    every11 = 5
    for name, forward in (("drx_big.patch", True), ("drx_big.unpatch", False)):
        with open(os.path.join(data11, "patches", name), "wb") as f:
            f.write(make_patch(lines, every11, forward))
    new11_sha = hashlib.sha1(patched_text(lines, every11)).hexdigest()
    p11_sha = sha1_file(os.path.join(data11, "patches", "drx_big.patch"))
    u11_sha = sha1_file(os.path.join(data11, "patches", "drx_big.unpatch"))
    install11.append(lambda n: ini_entry(n, "$P", "resource\\drx_big_english.txt",
                                         "patches\\drx_big.patch", orig_sha, p11_sha, new11_sha))
    uninstall11.append(lambda n: ini_entry(n, "$P", "resource\\drx_big_english.txt",
                                           "patches\\drx_big.unpatch", new11_sha, u11_sha,
                                           orig_sha))
    for name, entries in (("zelt_install", install11), ("zelt_uninstall", uninstall11)):
        ini = os.path.join(data11, name + ".ini")
        append_entries(ini, entries)
        subprocess.run([args.zelt_pack, "convert", ini, os.path.join(data11, name)], check=True,
                       stdout=subprocess.DEVNULL)

    pristine = os.path.join(work, "pristine")
    installed = os.path.join(work, "installed")
    partly = os.path.join(work, "partly")
    installed11 = os.path.join(work, "installed-1.1")
    shutil.copytree(game, pristine)
    shutil.copytree(game, installed)
    # A first install warms the page cache; the durations are those of the runs after it.
    warm = os.path.join(work, "warm")
    shutil.copytree(game, warm)
    subprocess.run([args.zelt_pack, "install", "--manifest", args.manifest, "--data", data,
                    "--game", warm],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(warm)
    durations = {}
    for kind, folder in (("install", installed), ("uninstall", None)):
        target = folder
        if kind == "uninstall":
            target = os.path.join(work, "roundtrip")
            shutil.copytree(installed, target)
        durations[kind] = timed_walk(args, data, kind, target)
    # Partly installed, as by a backup put back or a removal half done by hand: the big
    # text file and one big added file translated, the rest as shipped.
    shutil.copytree(pristine, partly)
    for rel in ("resource/drx_big_english.txt", "sound/vo/big_0_fr.wav"):
        shutil.copyfile(os.path.join(installed, rel), os.path.join(partly, rel))
    for kind in ("install", "uninstall"):
        target = os.path.join(work, "from-partly")
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(partly, target)
        durations[kind + "-partly"] = timed_walk(args, data, kind, target)
        want = installed if kind == "install" else pristine
        if snapshot(target, True) != snapshot(want, True):
            sys.exit(f"crashtest: {kind} from the partly installed folder does not end as it "
                     f"should")
    shutil.rmtree(os.path.join(work, "from-partly"))
    if snapshot(os.path.join(work, "roundtrip"), True) != snapshot(pristine, True):
        sys.exit("crashtest: install then uninstall does not give back the original game")
    if snapshot(installed)["resource/drx_big_english.txt"] != new_sha:
        sys.exit("crashtest: the big text file was not patched as expected")
    # 1.1 installed, and the upgrade from 1.0 that must end exactly there.
    shutil.copytree(pristine, installed11)
    timed_walk(args, data11, "install", installed11)
    target = os.path.join(work, "upgraded")
    shutil.copytree(installed, target)
    durations["upgrade"] = timed_walk(args, data11, "install", target)
    if snapshot(target, True) != snapshot(installed11, True):
        sys.exit("crashtest: the upgrade from 1.0 does not end as 1.1 installed afresh")
    shutil.rmtree(target)
    return data, pristine, installed, partly, durations, data11, installed11


def timed_walk(args, data, kind, game):
    """Runs a walk that must succeed; its duration in seconds."""
    start = time.monotonic()
    run = subprocess.run([args.zelt_pack, kind, "--manifest", args.manifest, "--data", data,
                          "--game", game], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if run.returncode != 0:
        sys.exit(f"crashtest: {kind} without a kill failed ({run.returncode}): "
                 f"{run.stderr.decode(errors='replace')}")
    return time.monotonic() - start


def check(game, before, after):
    """Problems (file, what) and leftovers of a killed run."""
    now = snapshot(game)
    problems, leftovers = [], []
    for path in sorted(set(before) | set(after)):
        states = {before.get(path), after.get(path)}  # None stands for "absent"
        if now.get(path) not in states:
            what = "absent" if path not in now else "neither original nor installed"
            problems.append((path, what))
    for path in sorted(set(now) - set(before) - set(after)):
        leftovers.append(path)
    return problems, leftovers


def walk(args, data, kind, game):
    return subprocess.run([args.zelt_pack, kind, "--manifest", args.manifest, "--data", data,
                           "--game", game], stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def recover(args, data, game, before, after):
    """After a kill: `zelt-pack status`, then both walks. Problems found, and which
    state the status run left ("before" or "after")."""
    problems = []
    run = walk(args, data, "status", game)
    if run.returncode != 0:
        problems.append(f"status exit {run.returncode}: {run.stderr.decode(errors='replace')}")
    now = snapshot(game, True)
    state = "before" if now == before else "after" if now == after else None
    if state is None:
        extra = sorted(set(now) - set(before) - set(after))
        odd = sorted(p for p in set(now) | set(before) if now.get(p) != before.get(p) and
                     now.get(p) != after.get(p))
        problems.append(f"after status neither before nor after (left: {', '.join(extra)}; "
                        f"differing: {', '.join(odd)})")
        return problems, None
    return problems, state


def both_walks(args, data, game, pristine_state, installed_state):
    """From the pristine or the installed state: the walk that applies, then the other."""
    problems = []
    now = snapshot(game, True)
    order = ["install", "uninstall"] if now == pristine_state else ["uninstall", "install"]
    for kind in order:
        run = walk(args, data, kind, game)
        want = installed_state if kind == "install" else pristine_state
        if run.returncode != 0:
            problems.append(f"{kind} exit {run.returncode}: {run.stderr.decode(errors='replace')}")
        elif snapshot(game, True) != want:
            problems.append(f"{kind} did not end with the expected folder")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zelt-pack", required=True)
    parser.add_argument("--trials", type=int, default=200)
    parser.add_argument("--big-files", type=int, default=3)
    parser.add_argument("--big-mib", type=int, default=24)
    parser.add_argument("--text-lines", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--work", default=None, help="folder for the demo (default: a temporary one)")
    parser.add_argument("--keep", action="store_true", help="keep the folder of a failed trial")
    args = parser.parse_args()
    args.zelt_pack = os.path.abspath(args.zelt_pack)
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 30)
    work = args.work or tempfile.mkdtemp(prefix="zelt-crash-")
    os.makedirs(work, exist_ok=True)
    print(f"crashtest: seed {args.seed}, {args.trials} trials, {args.big_files} x {args.big_mib} MiB "
          f"+ {args.text_lines} lines of text, work folder {work}")
    try:
        data, pristine, installed, partly, durations, data11, installed11 = prepare(args, work)
        # Each kind of trial: the walk, the folder it starts from, the states before and
        # after it, its data folder.
        kinds = {"install": ("install", pristine, "pristine", "installed", data),
                 "uninstall": ("uninstall", installed, "installed", "pristine", data),
                 "install-partly": ("install", partly, "partly", "installed", data),
                 "uninstall-partly": ("uninstall", partly, "partly", "pristine", data),
                 "upgrade": ("install", installed, "installed", "installed-1.1", data11)}
        folders = {"pristine": pristine, "installed": installed, "partly": partly,
                   "installed-1.1": installed11}
        files = {name: snapshot(folder) for name, folder in folders.items()}
        whole = {name: snapshot(folder, True) for name, folder in folders.items()}
        ends = {"before": 0, "after": 0}
        recovery_failed = 0
        print("crashtest: clean runs take " +
              ", ".join(f"{k} {v:.2f} s" for k, v in durations.items()))
        rng = random.Random(args.seed)
        failed = 0
        killed = {kind: 0 for kind in kinds}
        finished = {kind: 0 for kind in kinds}
        leftover_trials, leftover_files = 0, 0
        for trial in range(args.trials):
            kind = list(kinds)[trial % len(kinds)]
            command, source, start_name, end_name, kind_data = kinds[kind]
            before, after = files[start_name], files[end_name]
            game = os.path.join(work, "trial")
            shutil.rmtree(game, ignore_errors=True)
            shutil.copytree(source, game)
            delay = rng.uniform(0, durations[kind] * 1.05)
            proc = subprocess.Popen([args.zelt_pack, command, "--manifest", args.manifest,
                                     "--data", kind_data, "--game", game],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
                killed[kind] += 1
            else:
                finished[kind] += 1
            proc.wait()
            problems, leftovers = check(game, before, after)
            if leftovers:
                leftover_trials += 1
                leftover_files += len(leftovers)
                print(f"  trial {trial} ({kind}, kill at {delay:.3f} s): leftover temporary "
                      f"files (before the status run): {', '.join(leftovers)}")
            later, state = recover(args, kind_data, game, whole[start_name], whole[end_name])
            if state:
                ends[state] += 1
                # After an upgrade cut short, 1.1's archive: the removal of whichever
                # version is there, then its installation.
                later += both_walks(args, kind_data, game, whole["pristine"],
                                    whole["installed-1.1" if kind == "upgrade" else "installed"])
            if later:
                recovery_failed += 1
                print(f"  TRIAL {trial} ({kind}, kill at {delay:.3f} s) RECOVERY FAILED: " +
                      "; ".join(later))
            if problems:
                failed += 1
                print(f"  TRIAL {trial} ({kind}, kill at {delay:.3f} s) FAILED: " +
                      "; ".join(f"{p}: {w}" for p, w in problems))
                if args.keep:
                    keep = os.path.join(work, f"failed-{trial}")
                    shutil.move(game, keep)
                    print(f"    kept in {keep}")
        shutil.rmtree(os.path.join(work, "trial"), ignore_errors=True)
        print(f"crashtest: {args.trials} trials: " +
              "; ".join(f"{kind} killed {killed[kind]}, ended before the kill {finished[kind]}"
                        for kind in kinds))
        print(f"crashtest: {failed} trials with a game file cut, corrupted or missing; right "
              f"after the kill, {leftover_trials} trials had {leftover_files} files of the walk "
              f"(journal, undo copies, temporary files) for the status run to remove")
        print(f"crashtest: after the next status run: {ends['before']} folders as before the "
              f"walk, {ends['after']} as after it; {recovery_failed} trials where the status "
              f"run, the state it left or the two walks after it failed")
        return 1 if failed or recovery_failed else 0
    finally:
        if not args.work and not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
