#!/usr/bin/env python3
"""The web page against the native game on this machine, in one run: the size of the page's
files (raw and gzip), the time from navigation to the first frame in headless Chromium, and the
frames per second and the game's CPU time per frame of level 1 under a golden script, at a fixed
frame time so that both draw as fast as they can.

The cost of a frame is taken between two runs of the same script, one LONG frames and one SHORT,
so that starting and loading fall out. Natively the game's thread is timed as headless (the game
alone) and its process in a window under Xvfb (with Mesa drawing on the CPU); on the page the
time inside the browser's frame callbacks (the game, and WebGL's commands, which SwiftShader
draws in another process).

usage: bench/web-bench.py PAGE_DIR NATIVE_SLING
"""

import gzip
import os
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import web_page  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "tests", "golden", "scripts", "aim_throw.txt")
DT = "0.016666668"
SHORT, LONG = 300, 900


def sizes(page):
    print("page files          raw KiB   gzip KiB")
    for name in ("sling.wasm", "sling.data", "sling.js", "page.js", "index.html", "service-worker.js"):
        with open(os.path.join(page, name), "rb") as f:
            data = f.read()
        print(f"  {name:18}{len(data) / 1024:8.0f}{len(gzip.compress(data, 9)) / 1024:11.0f}")


def native_run(sling, frames, windowed):
    """Wall seconds and CPU seconds of the children (user + system) of one native run."""
    command = [sling, "--script", SCRIPT, "--frames", str(frames), "--dt", DT, "--seed", "7", "--prefs", ":memory:"]
    if windowed:
        command = ["xvfb-run", "-a", "-s", "-screen 0 1400x1200x24"] + command + ["--window", "540x960"]
    else:
        command.append("--headless")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def page_run(browser, server, script, frames):
    """Milliseconds from the first frame to the last, and inside the frames, of one page run."""
    browser.open(web_page.run_url(server, script=script, frames=frames, dt=DT, seed=7, prefs="memory"))
    browser.wait_for("window.slingExitCode !== undefined", 300, "the run's end")
    return browser.evaluate("[Module.lastFrameAt - Module.firstFrameAt, Module.frameMilliseconds]")


def per_frame(short, long):
    return [(b - a) / (LONG - SHORT) for a, b in zip(short, long)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page, sling = sys.argv[1], os.path.abspath(sys.argv[2])
    sizes(page)
    server = web_page.Server(page)
    browser = web_page.Browser()
    try:
        browser.open(web_page.run_url(server, prefs="memory"))
        first = browser.wait_for("window.Module && Module.firstFrameAt", 120, "the first frame")
        print(f"navigation to first frame: {first:.0f} ms (headless Chromium, files from 127.0.0.1)")
        with open(SCRIPT) as f:
            script = server.add_file("bench.txt", f.read())
        wall, inside = per_frame(page_run(browser, server, script, SHORT), page_run(browser, server, script, LONG))
    finally:
        browser.close()
        server.close()
    print(f"level 1 (script {os.path.basename(SCRIPT)}), frames {SHORT + 1}-{LONG}:")
    print(f"  page (WebGL 2 in SwiftShader)      {1000 / wall:7.1f} fps   {inside:6.2f} ms CPU a frame in the game")
    for windowed, what in ((False, "native headless (no drawing)"), (True, "native window (Mesa, Xvfb)")):
        short, long = native_run(sling, SHORT, windowed), native_run(sling, LONG, windowed)
        wall, cpu = per_frame(short, long)
        print(f"  {what:33}{1 / wall:7.1f} fps   {cpu * 1000:6.2f} ms CPU a frame in the process")


if __name__ == "__main__":
    main()
