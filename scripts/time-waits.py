#!/usr/bin/python3
"""Times how long the real window keeps the user waiting during edits of large texts.

A prober asks the program's main window every 50 ms to answer (a drag position of the X
drag-and-drop protocol, which the window answers from its event loop) and records how long each
answer took; a request is sent only once the last was answered. For each action below the script reports
the longest wait, how many waits were longer than 200 ms, and the time until the program idled again
(its threads quiet for a second or more). Actions, each in a program started afresh with a settings
folder of its own:

  paste    Ctrl+V of a text of PASTE_MB megabytes (UTF-8; lines of mixed Chinese and ASCII) into the
           source box, then Ctrl+Z, then Ctrl+Y
  longline Ctrl+V of a text of LINE_MB megabytes without a line break (timed for 20 s at most: a
           window that keeps redrawing the line never idles)
  filter   the 整行过滤 tool window opened while its saved source text is FILTER_MB megabytes; also the
           time until its window is shown
  start    the program started while the main window's saved source text is START_MB megabytes, timed
           from the moment its window shows

Usage: scripts/time-waits.py [--program PATH] [--paste-mb 600] [--line-mb 26] [--filter-mb 600]
                             [--start-mb 600] [--only paste,longline,filter,start] [--shots FOLDER]
Needs xdotool, xclip, openbox and Xvfb (scripts/install-deps.sh xdotool xclip openbox xvfb xauth);
without DISPLAY it starts an X server of its own (1600x1000) with openbox.
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE = "这是一行用来测量等待时间的原文 The quick brown fox 0123456789\r\n"

# ---- Xlib through ctypes: the ping and its answer ---------------------------------------------------


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33


class Prober:
    """Asks a window every 50 ms to answer, on a connection of its own; keeps (send time, wait).

    The request is a drag position of the drag-and-drop protocol (XdndPosition, from a window of
    the prober's own, over a point of the window that takes no drop): the program answers each with
    a status message from its event loop, so the wait is how long the loop was held."""

    def __init__(self, window, at=(600, 20)):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in ("XDefaultRootWindow", "XInternAtom", "XCreateSimpleWindow"):
            getattr(x, f).restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("cannot open the display")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.atoms = {n: x.XInternAtom(self.dpy, n.encode(), 0)
                      for n in ("XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndActionCopy",
                                "text/x-zt-probe")}
        self.source = x.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 1, 1, 0, 0, 0)
        self.window = window
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x.XTranslateCoordinates(self.dpy, window, self.root, at[0], at[1], ctypes.byref(rx), ctypes.byref(ry),
                                ctypes.byref(child))
        self.point = (rx.value << 16) | ry.value
        self.fd = x.XConnectionNumber(self.dpy)
        self.samples = []  # (time sent, seconds until answered)
        self.stop = False
        self.send("XdndEnter", [self.source, 5 << 24, self.atoms["text/x-zt-probe"], 0, 0])
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def send(self, message, data):
        ev = XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = self.window
        ev.xclient.message_type = self.atoms[message]
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.l[i] = v
        self.x.XSendEvent(self.dpy, self.window, 0, 0, ctypes.byref(ev))
        self.x.XFlush(self.dpy)

    def run(self):
        x = self.x
        while not self.stop:
            sent = time.monotonic()
            self.send("XdndPosition", [self.source, 0, self.point, 0, self.atoms["XdndActionCopy"]])
            answered = False
            while not answered and not self.stop:
                while x.XPending(self.dpy):
                    got = XEvent()
                    x.XNextEvent(self.dpy, ctypes.byref(got))
                    if got.type == CLIENT_MESSAGE and got.xclient.message_type == self.atoms["XdndStatus"]:
                        answered = True
                if not answered:
                    select.select([self.fd], [], [], 0.01)
            now = time.monotonic()
            if answered:
                self.samples.append((sent, now - sent))
            time.sleep(max(0.0, 0.05 - (now - sent)))

    def close(self):
        self.stop = True
        self.thread.join()
        self.send("XdndLeave", [self.source, 0, 0, 0, 0])

    def waits(self, start, end):
        return [w for t, w in self.samples if start <= t <= end]


# ---- the program --------------------------------------------------------------------------------------


def cpu_ns(pid):
    """CPU time of all the program's threads (the clipboard is read on a thread of its own)."""
    total = None
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total = (total or 0) + int(f.read().split()[0])
            except OSError:
                pass
    except OSError:
        return None
    return total


def wait_idle(pid, quiet=1.0, limit=300):
    """Waits until the program has been quiet (under 5 ms CPU per 10 ms) for `quiet` seconds;
    returns the time of its last busy moment."""
    last = cpu_ns(pid)
    busy = quiet_since = time.monotonic()
    start = busy
    while last is not None:
        time.sleep(0.01)
        t = cpu_ns(pid)
        now = time.monotonic()
        if t is None:
            break
        if t - last > 5_000_000:
            busy = quiet_since = now
        last = t
        if now - quiet_since >= quiet or now - start > limit:
            break
    return busy


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def find_window(pid, name, timeout=120):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = xdo("search", "--onlyvisible", "--pid", str(pid), "--name", name)
        if out:
            return int(out.split()[0])
        time.sleep(0.05)
    return None


class Program:
    def __init__(self, program, work, side_files=(), probe_at_once=False):
        self.config = os.path.join(work, "config")
        shutil.rmtree(self.config, ignore_errors=True)
        folder = os.path.join(self.config, "zeltrac")
        os.makedirs(os.path.join(folder, "ini"))
        with open(os.path.join(folder, "软件配置.ini"), "wb") as f:
            f.write(b"\xff\xfe" + "[主界面]\r\n已提醒_右上角选项=1\r\n".encode("utf-16-le"))
        for name, make in side_files:
            make(os.path.join(folder, "ini", name))
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=self.config)
        self.proc = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        self.window = find_window(self.proc.pid, "Zeltrac")
        if not self.window:
            sys.exit("the main window did not appear")
        self.shown = time.monotonic()
        if probe_at_once:
            self.prober = Prober(self.window)
            wait_idle(self.proc.pid, 2.0)
            return
        wait_idle(self.proc.pid)
        self.prober = Prober(self.window)

    def measure(self, label, action, quiet=1.0, limit=300):
        start = time.monotonic()
        extra = action() or ""
        end = wait_idle(self.proc.pid, quiet, limit)
        waits = self.prober.waits(start, max(end, start))
        longest = max(waits, default=0.0)
        long_waits = sorted((w for w in waits if w > 0.2), reverse=True)
        shown = ", ".join(f"{w:.1f}" for w in long_waits[:6]) or "-"
        print(f"| {label} | {longest * 1000:.0f} ms | {len(long_waits)} ({shown}) | {end - start:.1f} s | {extra}")
        sys.stdout.flush()

    def report_start(self, label):
        """The waits from the window's first showing until the program idled (see probe_at_once)."""
        end = time.monotonic()
        waits = self.prober.waits(self.shown, end)
        long_waits = sorted((w for w in waits if w > 0.2), reverse=True)
        shown = ", ".join(f"{w:.1f}" for w in long_waits[:6]) or "-"
        print(f"| {label} | {max(waits, default=0.0) * 1000:.0f} ms | {len(long_waits)} ({shown}) | "
              f"{end - self.shown:.1f} s | ")
        sys.stdout.flush()

    def close(self):
        self.prober.close()
        self.proc.kill()
        self.proc.wait()


def write_lines(path, megabytes, encoding):
    data = LINE.encode("utf-8")
    count = megabytes * 1024 * 1024 // len(data)
    with open(path, "wb") as f:
        if encoding == "utf-16-le":
            f.write((LINE * count).encode("utf-16-le"))
        else:
            chunk = data * 4096
            for _ in range(count // 4096):
                f.write(chunk)
            f.write(data * (count % 4096))


def hold_clipboard(path):
    """xclip keeps serving the file's text as the clipboard until another program takes it."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i", path], check=True)
    time.sleep(0.5)


def click_source(win):
    # The source box's middle at the design size, as in scripts/time-large-source.sh.
    xdo("windowactivate", "--sync", str(win))
    xdo("mousemove", "--window", str(win), "235", "560", "click", "1")
    time.sleep(0.3)


def key(combo):
    xdo("key", "--clearmodifiers", combo)


def shot(folder, name):
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], capture_output=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", default=os.path.join(ROOT, "build/release/zeltrac"))
    ap.add_argument("--paste-mb", type=int, default=600)
    ap.add_argument("--line-mb", type=int, default=26)
    ap.add_argument("--filter-mb", type=int, default=600)
    ap.add_argument("--start-mb", type=int, default=600)
    ap.add_argument("--only", default="paste,longline,filter,start")
    ap.add_argument("--shots", default="")
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"build {args.program} first (scripts/run.sh, or cmake --build build/release --target zeltrac)")
    for tool in ("xdotool", "xclip", "openbox", "Xvfb"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: scripts/install-deps.sh xdotool xclip openbox xvfb xauth")
    work = tempfile.mkdtemp(prefix="zt-time-waits-")
    started = []
    try:
        if not os.environ.get("DISPLAY"):
            n = 90
            while os.path.exists(f"/tmp/.X{n}-lock"):
                n += 1
            started.append(subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            os.environ["DISPLAY"] = f":{n}"
            time.sleep(1)
            started.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
            time.sleep(2)
        print(f"program {args.program}, display {os.environ['DISPLAY']}")
        print("| action | longest wait | waits over 200 ms (s) | until idle |")
        print("|---|---|---|---|")
        only = args.only.split(",")
        if "paste" in only:
            text = os.path.join(work, "paste.txt")
            write_lines(text, args.paste_mb, "utf-8")
            hold_clipboard(text)
            p = Program(args.program, work)
            click_source(p.window)
            p.measure(f"Ctrl+V of {args.paste_mb} MB", lambda: key("ctrl+v"), quiet=2.0)
            shot(args.shots, "paste")
            p.measure("Ctrl+Z right after it", lambda: key("ctrl+z"), quiet=2.0)
            shot(args.shots, "undo")
            p.measure("Ctrl+Y after that", lambda: key("ctrl+y"), quiet=2.0)
            shot(args.shots, "redo")
            p.close()
            os.remove(text)
        if "longline" in only:
            text = os.path.join(work, "line.txt")
            with open(text, "wb") as f:
                f.write(("这是没有换行的一行 text " * (args.line_mb * 1024 * 1024 // 33)).encode("utf-8"))
            hold_clipboard(text)
            p = Program(args.program, work)
            click_source(p.window)
            p.measure(f"Ctrl+V of {args.line_mb} MB without a line break", lambda: key("ctrl+v"), quiet=3.0,
                      limit=20)
            shot(args.shots, "longline")
            p.close()
            os.remove(text)
        if "filter" in only:
            name = "[整行过滤]Varnix火花编辑框待处理文本"
            p = Program(args.program, work, [(name, lambda path: write_lines(path, args.filter_mb, "utf-16-le"))])

            def open_filter():
                start = time.monotonic()
                # The banner's 整行过滤 link (the design layout's second tool slot).
                xdo("windowactivate", "--sync", str(p.window))
                xdo("mousemove", "--window", str(p.window), *os.environ.get("ZT_FILTER_AT", "1088 40").split(), "click", "1")
                win = find_window(p.proc.pid, "整行过滤", timeout=300)
                shot(args.shots, "filter-shown")
                return f"window shown after {time.monotonic() - start:.1f} s" if win else "no window"

            p.measure(f"整行过滤 opened, saved text {args.filter_mb} MB", open_filter, quiet=2.0)
            shot(args.shots, "filter-filled")
            p.close()
        if "start" in only:
            name = "[主界面]Varnix火花编辑框原文"
            p = Program(args.program, work, [(name, lambda path: write_lines(path, args.start_mb, "utf-16-le"))],
                        probe_at_once=True)
            p.report_start(f"started, saved source text {args.start_mb} MB")
            shot(args.shots, "start-filled")
            p.close()
    finally:
        for proc in reversed(started):
            proc.kill()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
