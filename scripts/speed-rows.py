#!/usr/bin/python3
"""Times the program beside its anchors, arms alternated in every round on the same pinned cores.

Rows (each prints every round with the machine's 1-minute load beside it, then the median and the
minimum of each arm and their ratios):

  startup     the program's first paint beside the reference window of the same controls in the same
              font (bench/ui/reference/ControlsWindow.cpp, built here when missing), each started with
              ZT_REPORT_FIRST_PAINT=quit: wall time from the start to its report of the first paint's
              start, and its CPU time (every thread) to there; and the same to the end of that paint
              (children painted and flushed: "first paint done"), where callgrind-startup.sh cuts its
              count. A Qt window's children paint after the window's own paint event, the program's
              boxes draw their pictures before it, so the end of the paint is where both have drawn.
              Each program twice: on the project's settings, a settings folder of ten entries as the
              program's earlier start left it (each program arm starts once on it first, which also
              fills the caches, as scripts/callgrind-startup.sh does), copied afresh for every start;
              and ("NAME fresh") on fresh settings, an empty settings folder at every start, as a
              user's first start meets it. Needs a display: without DISPLAY an X server of its own is
              started (Xvfb 1600x1000, openbox).
  batch       the six-step batch of ARTICLES real-sized articles (bench_batch_six_steps_once, a
              benchmark build) beside bench/batch_reference.py: wall and CPU time (user + system of the
              process and its threads), results removed between runs. The script does four of the six
              steps (the word list, blanks at line ends, blank lines, full width); it neither removes
              tags nor inserts keywords from each article's top words. So each build also runs those
              same four steps ("NAME four"), the like-for-like figure beside the six-step one.
  full-folder the same batch program over many small files into an empty result folder and then again
              into the full one it left (bench_BatchFullFolder, 10,000 files, the disk flushed before
              each batch); the ratio is full / empty. Its anchor is what the file system charges for
              replacing the same files: the same benchmark copies the results with `cp -r` into an
              empty folder and then over the full one, on the same disk in the same run (a build whose
              benchmark does not is timed all the same); the program's ratio is to stay within cp's
              ratio + 0.1.
  close       the program closed right after a key at the end of a saved source text of SOURCE_MB
              megabytes of UTF-8 (a side file of about 1.3x that in UTF-16), timed from the close request
              to the end of the process, beside `cp` of the side file and `sync` of the copy. Each program
              starts 3.5 s after its settings folder was copied, as a user's side file (saved at an
              earlier close) was last changed well before the start (a build that took a digest read at
              start for such a file has it so; the program reads the side file it replaces during the
              close, beside the write of the new one). Needs xdotool, Xvfb and openbox
              (scripts/install-deps.sh xdotool openbox xvfb xauth).
  top-words   the top TOP words of TEXT_BYTES of Chinese text (the Chinese Debian FAQ repeated, as
              UTF-8), each in a fresh process: bench_top_words_once (a benchmark build) beside
              python3-jieba segmenting the same text and counting its words of two characters or
              more; wall and CPU time of the whole process, its start and its dictionary included.
  json-walk   bench_Json (a 5 MB document: parsed from text, and read from its file and parsed) and
              bench_FolderWalker (100,000 files in 1,000 folders) of two or more builds (--build
              NAME=BUILD_FOLDER, the first is the anchor), the median of each run's repetitions.

Usage: scripts/speed-rows.py ROW [--rounds N] [--cores 0-2] [--load N] [--program NAME=PATH ...]
                                 [--build NAME=FOLDER ...] [--work FOLDER] [--articles 10000]
                                 [--source-mb 104] [--text-bytes 1000000] [--top 10]
--cores pins every arm (taskset); --load N keeps N busy loops running on the other cores meanwhile,
to measure as on a loaded machine (the load is printed beside every round either way). --program adds
program arms (another build's program) to startup and close; --build names the build folders of
json-walk and where batch, full-folder and top-words find their programs (default: now=build/release).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def cpu_list(listed):
    cores = set()
    for part in listed.split(","):
        a, _, b = part.partition("-")
        cores.update(range(int(a), int(b or a) + 1))
    return cores


class BusyLoops:
    """N processes spinning on the cores outside the pinned ones: a machine kept at a known load."""

    def __init__(self, count, pinned):
        others = sorted(set(range(os.cpu_count())) - pinned) or sorted(pinned)
        self.procs = [subprocess.Popen(["taskset", "-c", ",".join(map(str, others)), "sh", "-c",
                                        "while :; do :; done"]) for _ in range(count)]
        if count:
            print(f"{count} busy loops on cores {','.join(map(str, others))}; waiting 30 s for the load to rise")
            time.sleep(30)

    def stop(self):
        for p in self.procs:
            p.kill()
            p.wait()


class XServer:
    """The DISPLAY given, or an Xvfb of its own with openbox."""

    def __init__(self):
        self.procs = []
        if os.environ.get("DISPLAY"):
            return
        n = 90
        while os.path.exists(f"/tmp/.X{n}-lock"):
            n += 1
        self.procs.append(subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.environ["DISPLAY"] = f":{n}"
        time.sleep(1)
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        time.sleep(2)
        print(f"display :{n} (Xvfb and openbox, started for this run)")

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
            p.wait()


def run_timed(cmd, cores, env=None, cwd=None):
    """Runs cmd pinned; returns (wall s, CPU s of the process and its threads, exit status)."""
    start = time.perf_counter()
    proc = subprocess.Popen(["taskset", "-c", cores] + cmd, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, proc.returncode


def summary(results, anchor, unit, scale=1.0):
    """results: {arm: {measure: [values]}}. Prints median and minimum of each, and ratios to anchor."""
    measures = list(next(iter(results.values())).keys())
    for m in measures:
        print(f"\n{m} ({unit}):")
        a_med = statistics.median(results[anchor][m])
        a_min = min(results[anchor][m])
        for arm, by in results.items():
            med, low = statistics.median(by[m]), min(by[m])
            ratio = "" if arm == anchor else f"   {arm} / {anchor}: {med / a_med:.2f}x by median, {low / a_min:.2f}x by minimum"
            print(f"  {arm:12} median {med * scale:9.1f}  min {low * scale:9.1f}{ratio}")


def rotated(arms, round_index):
    k = round_index % len(arms)
    return arms[k:] + arms[:k]


def timed_rounds(args, arms, scale, unit, before_each=None):
    """Runs every arm (name, command) once a round, alternated; returns {arm: {"wall", "CPU": [s]}}.
    Each round is printed with the load, times in unit (scale per second)."""
    results = {name: {"wall": [], "CPU": []} for name, _ in arms}
    for r in range(args.rounds):
        line = [f"round {r + 1:3}  load {load():5.2f}"]
        for name, cmd in rotated(arms, r):
            if before_each:
                before_each()
            wall, cpu, status = run_timed(cmd, args.cores)
            if status != 0:
                sys.exit(f"{name} failed ({status})")
            results[name]["wall"].append(wall)
            results[name]["CPU"].append(cpu)
            line.append(f"{name} {wall * scale:7.2f} {unit} ({cpu * scale:7.2f} CPU)")
        print("  ".join(line), flush=True)
    return results


def print_times_faster(results, anchor, builds):
    """How many times faster each build's program is than the anchor arm, by median and by minimum."""
    print(f"\n{anchor} / program (how many times faster the program is):")
    for name, _ in builds:
        for m in ("wall", "CPU"):
            a_med, p_med = statistics.median(results[anchor][m]), statistics.median(results[name][m])
            a_min, p_min = min(results[anchor][m]), min(results[name][m])
            print(f"  {name:12} {m:5} {a_med / p_med:6.2f}x by median, {a_min / p_min:6.2f}x by minimum")


# ---- startup -------------------------------------------------------------------------------------

SETTINGS_TEN = ["[主界面]", "已提醒_右上角选项=1", "[功能组]", "功能数=10", "启用多功能=1", "功能组选中项=-1"]
for _i in range(10):
    SETTINGS_TEN += [f"{_i}_索引=14", f"{_i}_启用=真", f"{_i}_分组名=", f"{_i}_空行处理=1"]


def reference_window(build):
    path = os.path.join(build, "bench_controls_window")
    sources = [os.path.join(ROOT, "bench/ui/reference/ControlsWindow.cpp"),
               os.path.join(ROOT, "src/base/ui/FirstPaintReport.cpp")]
    if not os.path.exists(path) or any(os.path.getmtime(s) > os.path.getmtime(path) for s in sources):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], capture_output=True, text=True,
                               check=True).stdout.split()
        subprocess.run(["g++", "-std=c++20", "-O2", "-fPIC", "-I" + os.path.join(ROOT, "src")] + sources +
                       ["-o", path] + flags + ["-I/usr/include/x86_64-linux-gnu/qt6", "-lqscintilla2_qt6"], check=True)
    return path


def first_paint(cmd, cores, env):
    """Starts cmd; returns {"start": (wall s, CPU s), "done": (wall s, CPU s)} of its first paint's two
    reports (its start, and its end once the children are painted and flushed), or None."""
    start = time.perf_counter()
    proc = subprocess.Popen(["taskset", "-c", cores] + cmd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    got = {}
    for line in proc.stderr:
        for key, mark in (("start", "first paint after"), ("done", "first paint done after")):
            if mark in line and key not in got:
                cpu = float(line.split(" ms of CPU")[0].rsplit(" ", 1)[1]) / 1000 if " ms of CPU" in line else float("nan")
                got[key] = (time.perf_counter() - start, cpu)
    proc.wait()
    return got if len(got) == 2 else None


def row_startup(args, programs):
    xs = XServer()
    try:
        # Each program twice: on the project's settings (as its earlier start left them) and on fresh
        # settings (an empty settings folder at every start, as a user's first start meets it).
        arms = [(name, path, "project") for name, path in programs]
        arms += [(name + " fresh", path, "fresh") for name, path in programs]
        arms.append(("reference", reference_window(args.builds[0][1]), "project"))
        work = tempfile.mkdtemp(prefix="zt-speed-startup-")
        template = os.path.join(work, "template", "zeltrac")
        os.makedirs(template)
        with open(os.path.join(template, "软件配置.ini"), "w", encoding="utf-16") as f:
            f.write("\r\n".join(SETTINGS_TEN) + "\r\n")
        measures = {"start": ("wall to first paint", "CPU to first paint"),
                    "done": ("wall to first paint done", "CPU to first paint done")}
        results = {name: {m: [] for pair in measures.values() for m in pair} for name, _, _ in arms}

        def one(name, path, settings):
            env = dict(os.environ, ZT_REPORT_FIRST_PAINT="quit", XDG_CONFIG_HOME=settings)
            return first_paint([path], args.cores, env)

        # A user's start finds the settings folder as the last session left it (its settings saved
        # whole, the key of the temporary files' mark, the icon cache), not as written by hand: each
        # arm starts once on the hand-written folder, and every timed start gets a fresh copy of
        # what that start left. The reference window reads no settings.
        for name, path, settings in arms:  # warm: caches filled
            kept = os.path.join(work, "after-" + name)
            if settings == "project":
                shutil.copytree(template, os.path.join(kept, "zeltrac"))
            else:
                os.makedirs(kept)
            one(name, path, kept)

        def fresh(name, settings):
            cfg = os.path.join(work, "cfg")
            shutil.rmtree(cfg, ignore_errors=True)
            if settings == "project":
                shutil.copytree(os.path.join(work, "after-" + name), cfg)
            else:
                os.makedirs(cfg)
            return cfg

        for r in range(args.rounds):
            line = [f"round {r + 1:3}  load {load():5.2f}"]
            for name, path, settings in rotated(arms, r):
                got = one(name, path, fresh(name, settings))
                if got is None:
                    sys.exit(f"{name}: no first paint reported")
                for key, (wall_name, cpu_name) in measures.items():
                    results[name][wall_name].append(got[key][0])
                    results[name][cpu_name].append(got[key][1])
                line.append(f"{name} {got['start'][0] * 1000:6.1f} ms ({got['start'][1] * 1000:5.1f} CPU), "
                            f"done {got['done'][0] * 1000:6.1f} ({got['done'][1] * 1000:5.1f} CPU)")
            print("  ".join(line), flush=True)
        shutil.rmtree(work, ignore_errors=True)
        summary(results, "reference", "ms", 1000)
    finally:
        xs.stop()


# ---- batch ---------------------------------------------------------------------------------------

def ensure_articles(work, program, count):
    folder = os.path.join(work, f"articles-{count}")
    if not os.path.exists(os.path.join(folder, "词表.txt")):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        subprocess.run([program, "make", folder, str(count)], check=True)
    return folder


def row_batch(args):
    builds = args.builds
    program0 = os.path.join(builds[0][1], "bench_batch_six_steps_once")
    folder = ensure_articles(args.work, program0, args.articles)
    out = os.path.join(folder, "script-results")
    arms = [(name, [os.path.join(b, "bench_batch_six_steps_once"), "run", folder]) for name, b in builds]
    fours = [(f"{name} four", b) for name, b in builds]
    arms += [(name, [os.path.join(b, "bench_batch_six_steps_once"), "run", folder, "four"]) for name, b in fours]
    arms.append(("script", ["/usr/bin/python3", os.path.join(ROOT, "bench/batch_reference.py"),
                            os.path.join(folder, "文章"), out, os.path.join(folder, "词表.txt")]))

    def clear():
        shutil.rmtree(os.path.join(folder, "排版结果"), ignore_errors=True)
        shutil.rmtree(out, ignore_errors=True)

    results = timed_rounds(args, arms, 1, "s", clear)
    summary(results, builds[0][0], "s")
    print_times_faster(results, "script", builds + fours)


# ---- full-folder ---------------------------------------------------------------------------------

def row_full_folder(args):
    import json
    results = {name: {"empty": [], "full": [], "full / empty": []} for name, _ in args.builds}
    copies = {"empty": [], "full": [], "full / empty": []}
    for r in range(args.rounds):
        line = [f"round {r + 1:3}  load {load():5.2f}"]
        for name, build in rotated(args.builds, r):
            got = subprocess.run(["taskset", "-c", args.cores, os.path.join(build, "bench_BatchFullFolder"),
                                  f"--benchmark_filter=BM_BatchIntoFullResultFolder/{args.files}/0/1/",
                                  "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
            c = json.loads(got)["benchmarks"][0]
            empty, full = c["empty_ms"] / 1000, c["full_ms"] / 1000
            results[name]["empty"].append(empty)
            results[name]["full"].append(full)
            results[name]["full / empty"].append(full / empty)
            line.append(f"{name} empty {empty:6.2f} s full {full:6.2f} s ({full / empty:4.2f}x)")
            # The anchor, from a build whose benchmark copies the same results with cp in the same run.
            if "cp_empty_ms" in c:
                ce, cf = c["cp_empty_ms"] / 1000, c["cp_full_ms"] / 1000
                copies["empty"].append(ce)
                copies["full"].append(cf)
                copies["full / empty"].append(cf / ce)
                line.append(f"cp ({name}) empty {ce:6.2f} s full {cf:6.2f} s ({cf / ce:4.2f}x)")
        print("  ".join(line), flush=True)
    anchor = None
    if copies["full / empty"]:
        anchor = statistics.median(copies["full"]) / statistics.median(copies["empty"])
        print(f"\ncp: empty median {statistics.median(copies['empty']):.2f} s, full median "
              f"{statistics.median(copies['full']):.2f} s; full / empty {anchor:.2f}x by medians (per round: median "
              f"{statistics.median(copies['full / empty']):.2f}x, {min(copies['full / empty']):.2f}-"
              f"{max(copies['full / empty']):.2f}x)")
    for name, _ in args.builds:
        by = results[name]
        ratio = statistics.median(by['full']) / statistics.median(by['empty'])
        verdict = ""
        if anchor is not None:
            verdict = (f"; beside cp's {anchor:.2f}x: {ratio - anchor:+.2f} "
                       f"({'within' if ratio <= anchor + 0.1 else 'past'} cp's + 0.1)")
        print(f"{name}: empty median {statistics.median(by['empty']):.2f} s, full median "
              f"{statistics.median(by['full']):.2f} s; full / empty {ratio:.2f}x "
              f"by medians (per round: median {statistics.median(by['full / empty']):.2f}x, "
              f"{min(by['full / empty']):.2f}-{max(by['full / empty']):.2f}x){verdict}")


# ---- close ---------------------------------------------------------------------------------------

def make_source_settings(folder, size_mb):
    os.makedirs(os.path.join(folder, "ini"), exist_ok=True)
    with open(os.path.join(folder, "软件配置.ini"), "wb") as f:
        f.write(b"\xff\xfe" + "[主界面]\r\n已提醒_右上角选项=1\r\n".encode("utf-16-le"))
    line = "这是一行用来测量启动时间的原文 The quick brown fox 0123456789\r\n"
    count = size_mb * 1024 * 1024 // len(line.encode("utf-8"))
    with open(os.path.join(folder, "ini", "[主界面]Varnix火花编辑框原文"), "wb") as f:
        f.write((line * count).encode("utf-16-le"))


def xdotool(*words):
    return subprocess.run(["xdotool"] + list(words), capture_output=True, text=True).stdout.strip()


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return None


def wait_idle(pid, quiet=0.6):
    """Until the process used at most one clock tick of CPU time in each of the last quiet seconds."""
    last, since = cpu_ticks(pid), time.monotonic()
    while last is not None:
        time.sleep(0.1)
        now = cpu_ticks(pid)
        if now is None or now - last > 1:
            since = time.monotonic()
        last = now
        if time.monotonic() - since >= quiet:
            return


def one_close(program, cfg, cores):
    env = dict(os.environ, XDG_CONFIG_HOME=cfg, HOME=os.path.dirname(cfg))
    proc = subprocess.Popen(["taskset", "-c", cores, program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    win = ""
    while not win:
        time.sleep(0.2)
        win = xdotool("search", "--pid", str(proc.pid), "--onlyvisible", "--name", "Zeltrac").split("\n")[0]
        if proc.poll() is not None:
            sys.exit("the program ended before its window showed")
    time.sleep(1)
    wait_idle(proc.pid)
    # Into the source box (its middle at the design size), to the end of the text, and a key there.
    xdotool("windowactivate", "--sync", win, "mousemove", "--window", win, "235", "560", "click", "1",
            "key", "--clearmodifiers", "ctrl+End")
    wait_idle(proc.pid)
    xdotool("key", "--clearmodifiers", "y")
    wait_idle(proc.pid, 0.3)
    start = time.perf_counter()
    subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+F4"], capture_output=True)
    proc.wait()
    return time.perf_counter() - start


def row_close(args, programs):
    xs = XServer()
    try:
        work = tempfile.mkdtemp(prefix="zt-speed-close-", dir=args.work)
        template = os.path.join(work, "template", "zeltrac")
        make_source_settings(template, args.source_mb)
        side = os.path.join(template, "ini", "[主界面]Varnix火花编辑框原文")
        size = os.path.getsize(side)
        print(f"saved source: {size / 2 / 1024 / 1024:.0f} M characters, a side file of {size / 1e6:.0f} MB")
        cfg = os.path.join(work, "home", "cfg")
        # A first close in the template itself leaves what a program's first run makes once (the key of
        # its temporary files' marks), so that every timed close finds a folder as a user's is.
        shutil.copytree(os.path.join(work, "template"), cfg)
        one_close(programs[0][1], cfg, args.cores)
        shutil.rmtree(os.path.join(work, "template"))
        shutil.copytree(cfg, os.path.join(work, "template"))
        side = os.path.join(template, "ini", "[主界面]Varnix火花编辑框原文")
        copy = os.path.join(work, "copy")
        results = {name: {"close": []} for name, _ in programs}
        results["cp + sync"] = {"close": []}

        def cp_sync():
            if os.path.exists(copy):
                os.remove(copy)
            subprocess.run(["sync"])
            start = time.perf_counter()
            subprocess.run(["taskset", "-c", args.cores, "sh", "-c", f"cp '{side}' '{copy}' && sync '{copy}'"],
                           check=True)
            return time.perf_counter() - start

        arms = [(name, path) for name, path in programs] + [("cp + sync", None)]
        for r in range(args.rounds):
            line = [f"round {r + 1:3}  load {load():5.2f}"]
            for name, path in rotated(arms, r):
                if path is None:
                    t = cp_sync()
                else:
                    shutil.rmtree(cfg, ignore_errors=True)
                    shutil.copytree(os.path.join(work, "template"), cfg)
                    copied = time.monotonic()
                    subprocess.run(["sync"])
                    # A user's side file was saved at an earlier close, not just before this start.
                    time.sleep(max(0.0, copied + 3.5 - time.monotonic()))
                    t = one_close(path, cfg, args.cores)
                    saved = os.path.getsize(os.path.join(cfg, "zeltrac", "ini", "[主界面]Varnix火花编辑框原文"))
                    if saved < size:
                        sys.exit(f"{name}: the saved source is cut short ({saved} of {size} bytes)")
                results[name]["close"].append(t)
                line.append(f"{name} {t * 1000:6.0f} ms")
            print("  ".join(line), flush=True)
        shutil.rmtree(work, ignore_errors=True)
        summary(results, "cp + sync", "ms", 1000)
    finally:
        xs.stop()


# ---- top-words -----------------------------------------------------------------------------------

FAQ = "/usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz"

# python3-jieba doing what bench_top_words_once does: the words of the text by its dictionary, the
# COUNT most frequent of two characters or more.
JIEBA_TOP_WORDS = """
import collections, logging, sys
import jieba
jieba.setLogLevel(logging.WARNING)
text = open(sys.argv[1], encoding="utf-8").read()
counts = collections.Counter(w for w in jieba.cut(text) if len(w) >= 2 and not w.isspace())
with open(sys.argv[3], "w", encoding="utf-8") as out:
    out.write("".join(w + "\\n" for w, _ in counts.most_common(int(sys.argv[2]))))
"""


def top_words_text(work, size):
    """The Chinese Debian FAQ (package debian-faq-zh-cn) repeated to size bytes of UTF-8."""
    import gzip
    path = os.path.join(work, f"top-words-{size}.txt")
    if not os.path.exists(path):
        if not os.path.exists(FAQ):
            sys.exit(f"{FAQ} is missing (package debian-faq-zh-cn)")
        with gzip.open(FAQ, "rt", encoding="utf-8") as f:
            faq = f.read()
        text = faq * (size // len(faq.encode("utf-8")) + 1)
        with open(path + ".tmp", "w", encoding="utf-8", newline="") as f:
            f.write(text.encode("utf-8")[:size].decode("utf-8", "ignore"))
        os.rename(path + ".tmp", path)
    return path


def row_top_words(args):
    if subprocess.run(["/usr/bin/python3", "-c", "import jieba"], capture_output=True).returncode != 0:
        sys.exit("python3-jieba is not installed (scripts/install-deps.sh python3-jieba)")
    text = top_words_text(args.work, args.text_bytes)
    out = os.path.join(args.work, "top-words-out")
    arms = [(name, [os.path.join(b, "bench_top_words_once"), text, str(args.top), out + "-" + name])
            for name, b in args.builds]
    arms.append(("jieba", ["/usr/bin/python3", "-c", JIEBA_TOP_WORDS, text, str(args.top), out + "-jieba"]))
    print(f"text: {os.path.getsize(text):,} bytes of UTF-8; the top {args.top} words")
    for name, cmd in arms:  # warm: the files in the page cache, jieba's dictionary cache made
        if run_timed(cmd, args.cores)[2] != 0:
            sys.exit(f"{name} failed")
    results = timed_rounds(args, arms, 1000, "ms")
    summary(results, args.builds[0][0], "ms", 1000)
    print_times_faster(results, "jieba", args.builds)
    for name, _ in args.builds:
        with open(out + "-" + name, encoding="utf-8") as f:
            print(f"  {name:12} top words: {' '.join(f.read().split())}")
    with open(out + "-jieba", encoding="utf-8") as f:
        print(f"  {'jieba':12} top words: {' '.join(f.read().split())}")


# ---- json-walk -----------------------------------------------------------------------------------

def bench_medians(binary, filt, cores, reps):
    import json
    out = subprocess.run(["taskset", "-c", cores, binary, f"--benchmark_filter={filt}",
                          f"--benchmark_repetitions={reps}", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    got = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            got[b["run_name"].split("/")[0]] = (b["real_time"] / 1000, b["cpu_time"] / 1000)  # ms to s
    return got


def row_json_walk(args):
    cases = [("bench_Json", "BM_JsonLoadText$|BM_JsonReadFileAndLoad$"), ("bench_FolderWalker", "BM_WalkTree")]
    results = {}
    for r in range(args.rounds):
        line = [f"round {r + 1:3}  load {load():5.2f}"]
        for name, build in rotated(args.builds, r):
            for binary, filt in cases:
                for case, (real, cpu) in bench_medians(os.path.join(build, binary), filt, args.cores, 5).items():
                    results.setdefault(name, {}).setdefault(case + " wall", []).append(real)
                    results[name].setdefault(case + " CPU", []).append(cpu)
                    line.append(f"{name} {case[3:]} {real * 1000:6.1f}")
        print("  ".join(line), flush=True)
    summary(results, args.builds[0][0], "ms", 1000)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("row", choices=["startup", "batch", "full-folder", "close", "json-walk", "top-words"])
    p.add_argument("--rounds", type=int)
    p.add_argument("--cores", default="0-2")
    p.add_argument("--load", type=int, default=0)
    p.add_argument("--program", action="append", default=[], help="NAME=PATH of a program arm")
    p.add_argument("--build", action="append", default=[], help="NAME=BUILD_FOLDER")
    p.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "zt-speed-rows"))
    p.add_argument("--articles", type=int, default=10000)
    p.add_argument("--files", type=int, default=10000)
    p.add_argument("--source-mb", type=int, default=104)
    p.add_argument("--text-bytes", type=int, default=1000000)
    p.add_argument("--top", type=int, default=10)
    args = p.parse_args()
    args.rounds = args.rounds or {"startup": 24, "batch": 5, "full-folder": 5, "close": 6, "json-walk": 6,
                                 "top-words": 20}[args.row]
    args.builds = [tuple(b.split("=", 1)) for b in args.build] or [("now", os.path.join(ROOT, "build/release"))]
    programs = [tuple(a.split("=", 1)) for a in args.program] or [("program", os.path.join(args.builds[0][1], "zeltrac"))]
    os.makedirs(args.work, exist_ok=True)
    loops = BusyLoops(args.load, cpu_list(args.cores))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        print(f"{args.row}: {args.rounds} rounds, arms pinned to cores {args.cores}, arms alternated "
              f"(load at the start {load():.2f})")
        if args.row == "startup":
            row_startup(args, programs)
        elif args.row == "batch":
            row_batch(args)
        elif args.row == "full-folder":
            row_full_folder(args)
        elif args.row == "close":
            row_close(args, programs)
        elif args.row == "top-words":
            row_top_words(args)
        else:
            row_json_walk(args)
        print(f"\nload at the end {load():.2f}")
    finally:
        loops.stop()


if __name__ == "__main__":
    main()
