#!/usr/bin/env python3
"""The web page's tests (make test), in Debian's headless Chromium: the page loads without
complaints and shows the main menu as the native game draws it; the canvas fills a phone's
screen at its pixel ratio and follows a resize; a scripted tap starts level 1 and a finger on the
page draws the sling; the bot wins level 1; a reload keeps the stored level; the page's traces
of the golden scripts give the native ones' events at the same frames; the page plays offline
after a first visit.

usage: tools/web-test.py PAGE_DIR NATIVE_SLING
"""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOLDEN = os.path.join(ROOT, "tests", "golden")
DT = "0.016666668"  # the native runs' 1/60 s, written so that it reads back as the same float
SEED = 7  # the golden runs' seed
SCRIPT_FRAMES = 600  # as tools/golden-traces.sh runs the scripts
START = "at 0.5 click /UI/StartPanel/Play\n"
# What must happen at the same frames on the page as natively: the game's states and panels, the
# statistics of levels started, won and lost, the deaths (the effects they leave) and the bot's
# results.
KEY_KINDS = ("state", "panel", "analytics", "effect", "autoplay")
# Chromium deprecates the browser's sound node that SDL 2 plays through; the only warning allowed.
KNOWN_WARNINGS = ("The ScriptProcessorNode is deprecated",)

failures = []


def check(name, ok, detail=""):
    print(f"web: {name}: {'ok' if ok else 'FAILED'}" + (f" ({detail})" if detail else ""), flush=True)
    if not ok:
        failures.append(name)


def complaints(browser):
    """The page's console errors and warnings since the last call, without the known one."""
    found = [f"{level}: {text}" for level, text in browser.console if not text.startswith(KNOWN_WARNINGS)]
    browser.console.clear()
    return found


def key_events(lines):
    picked = []
    for e in lines:
        if e["kind"] not in KEY_KINDS:
            continue
        if e["kind"] == "effect":
            e = {"frame": e["frame"], "kind": "effect", "name": e["name"]}
        elif e["kind"] == "autoplay":
            e = {k: v for k, v in e.items() if k not in ("memory_mib", "time")}
        picked.append(e)
    return picked


def masked(line):
    """The line with its memory figures masked, as tools/golden-traces.sh records them."""
    line = re.sub(r'"memory_mib":[0-9.e+-]+', '"memory_mib":0', line)
    return re.sub(r", [0-9.]+ MiB\)", ", MiB)", line)


def first_difference(page, native):
    """'' when the traces agree line for line, else where and how they first differ."""
    for i, (a, b) in enumerate(zip(page, native)):
        if masked(a) != masked(b):
            return f"line {i + 1}: page {a} / native {b}"
    if len(page) < len(native):
        return f"line {len(page) + 1}: the page's trace ends, the native one goes on with {native[len(page)]}"
    if len(page) > len(native):
        return f"line {len(native) + 1}: the native trace ends, the page's goes on with {page[len(native)]}"
    return ""


def run_page(browser, server, timeout=240, **params):
    """Runs the page to its end with the given parameters; its trace lines."""
    browser.open(web_page.run_url(server, seed=SEED, dt=DT, trace=1, **params))
    browser.wait_for("window.slingExitCode !== undefined", timeout, "the run's end")
    return browser.evaluate("slingTrace()").splitlines()


def wait_trace(browser, needle, timeout, what):
    browser.wait_for(f"typeof slingTrace == 'function' && slingTrace().includes({json.dumps(needle)})", timeout, what)
    return browser.evaluate("slingTrace()").splitlines()


# Compares the two PNG screenshots in the page: whether the page's is not blank, and how far it is
# from the native one in the region of the menu's panel (mean difference per channel, 0-255).
COMPARE = """(async () => {
  const pixels = async (b64) => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    c.drawImage(bitmap, 0, 0);
    return c.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const page = await pixels(PAGE), native = await pixels(NATIVE);
  if (page.width != native.width || page.height != native.height) return {size: [page.width, page.height]};
  const [x0, y0, x1, y1] = REGION.map((f, i) => Math.round(f * (i % 2 ? page.height : page.width)));
  let sum = 0, n = 0, mean = 0, square = 0;
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) for (let c = 0; c < 3; c++) {
    const i = (y * page.width + x) * 4 + c, v = page.data[i];
    sum += Math.abs(v - native.data[i]); mean += v; square += v * v; n++;
  }
  mean /= n;
  return {difference: sum / n, spread: Math.sqrt(square / n - mean * mean)};
})()"""
MENU_REGION = [0.0, 0.0, 1.0, 0.5]  # the title, the level's number and the row of levels


def test_menu(browser, server, sling, scratch):
    lines = run_page(browser, server, frames=60, prefs="memory")
    found = complaints(browser)
    check("the page loads without errors or warnings", not found, "; ".join(found))
    check("the page's trace shows the main menu", '"value":"Main"' in "".join(lines))
    shot = browser.screenshot()
    native = os.path.join(scratch, "native.png")
    subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1400x1200x24", sling, "--screenshot", native, "--frames", "60",
                    "--window", "540x960", "--prefs", ":memory:"], check=True, capture_output=True, timeout=120)
    with open(native, "rb") as f:
        native_b64 = base64.b64encode(f.read()).decode()
    result = browser.evaluate(COMPARE.replace("PAGE", json.dumps(base64.b64encode(shot).decode()))
                              .replace("NATIVE", json.dumps(native_b64)).replace("REGION", json.dumps(MENU_REGION)))
    with open(os.path.join(scratch, "page.png"), "wb") as f:
        f.write(shot)
    ok = "difference" in result and result["spread"] > 20 and result["difference"] < 12
    check("the canvas shows the main menu as the native game draws it", ok, json.dumps(result))


def test_phone_screen(browser, server):
    # A phone held upright at three device pixels a CSS pixel, then a window that grows.
    browser.call("Emulation.setDeviceMetricsOverride", {"width": 360, "height": 740, "deviceScaleFactor": 3,
                                                        "mobile": True}, session=True)
    try:
        browser.open(web_page.run_url(server, prefs="memory"))
        browser.wait_for("window.Module && Module.frames > 3", 60, "the first frames")
        size = browser.evaluate("[canvas.width, canvas.height]")
        check("the canvas fills a phone's screen at its pixel ratio", size == [1080, 2220], str(size))
        browser.call("Emulation.setDeviceMetricsOverride", {"width": 400, "height": 800, "deviceScaleFactor": 3,
                                                            "mobile": True}, session=True)
        size = browser.wait_for("canvas.width == 1200 && [canvas.width, canvas.height]", 10, "the resize")
        check("the canvas follows the window's size", size == [1200, 2400], str(size))
    finally:
        browser.call("Emulation.setDeviceMetricsOverride", {"width": 540, "height": 960, "deviceScaleFactor": 1,
                                                            "mobile": False}, session=True)


def test_offline(browser, server):
    browser.open(web_page.run_url(server, prefs="memory"))
    browser.wait_for("navigator.serviceWorker.controller != null", 60, "the service worker's hold on the page")
    browser.wait_for("window.Module && Module.frames > 3", 60, "the first frames")
    server.stop()  # the last test: nothing answers from here on
    browser.open(web_page.run_url(server, prefs="memory"))
    try:
        browser.wait_for("window.Module && Module.frames > 3", 60, "the offline page's frames")
        check("the page plays offline after the first visit", True)
    except web_page.PageError as e:
        check("the page plays offline after the first visit", False, str(e))
    browser.console.clear()  # the offline page's failed requests


def test_start_and_touch(browser, server):
    script = server.add_file("start.txt", START)
    lines = run_page(browser, server, script=script, frames=60, prefs="memory")
    check("a scripted tap on Play starts level 1", '"name":"LevelStarted_0"' in "".join(lines) and
          any('"value":"Play"' in line for line in lines))
    # A finger held on the playing field draws the sling, as the mouse does natively.
    browser.open(web_page.run_url(server, script=script, prefs="memory", trace=1))
    wait_trace(browser, '"value":"gameplay"', 60, "level 1's panel")
    browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": 270, "y": 480}]},
                 session=True)
    try:
        wait_trace(browser, "sounds/draw", 20, "the sling drawn")
        drawn = True
    except web_page.PageError:
        drawn = False
    browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []}, session=True)
    check("a finger on the page reaches the game's pointer", drawn)
    scrolled = browser.evaluate("[window.scrollX, window.scrollY, visualViewport.scale]")
    check("a finger never scrolls or zooms the page", scrolled == [0, 0, 1], str(scrolled))
    found = complaints(browser)
    check("no errors or warnings while playing", not found, "; ".join(found))


def test_bot_and_reload(browser, server):
    # The page's own storage this time: the win is kept.
    lines = wait_trace_run(browser, server)
    won = [json.loads(line) for line in lines if '"kind":"autoplay"' in line]
    check("the bot wins level 1 on the page", bool(won) and won[-1]["won"], lines[-1] if lines else "no trace")
    with open(os.path.join(GOLDEN, "bot_level_1.jsonl")) as f:
        native = f.read().splitlines()
    page_keys = key_events(web_page.trace_lines("\n".join(lines)))
    native_keys = key_events(web_page.trace_lines("\n".join(native)))
    check("the bot's level 1 has the native run's events at the same frames", page_keys == native_keys,
          first_difference([json.dumps(e) for e in page_keys], [json.dumps(e) for e in native_keys]))
    report_lines("the bot's level 1", lines, native)
    # The level to play next, as the win stored it; Play on the reloaded page starts that one.
    stored = [json.loads(line)["value"] for line in lines if '"key":"LastLevelIndex"' in line][-1]
    script = server.add_file("start.txt", START)
    after = "".join(run_page(browser, server, script=script, frames=60))
    check("a reload keeps the stored level", stored == 2 and f'"name":"LevelStarted_{stored - 1}"' in after,
          f"stored {stored}")
    found = complaints(browser)
    check("no errors or warnings while the bot plays", not found, "; ".join(found))


def wait_trace_run(browser, server):
    browser.open(web_page.run_url(server, seed=SEED, dt=DT, trace=1, autoplay="1-1"))
    return wait_trace(browser, '"kind":"autoplay"', 300, "the bot's result")


def report_lines(name, page, native):
    difference = first_difference(page, native)
    print(f"web: {name}: " + (f"the whole trace agrees, {len(page)} lines" if not difference else
                               "the traces first differ at " + difference), flush=True)


def test_golden_scripts(browser, server):
    scripts = sorted(f for f in os.listdir(os.path.join(GOLDEN, "scripts")) if f.endswith(".txt"))
    for name in scripts:
        with open(os.path.join(GOLDEN, "scripts", name)) as f:
            script = server.add_file(name, f.read())
        page = run_page(browser, server, script=script, frames=SCRIPT_FRAMES, prefs="memory")
        with open(os.path.join(GOLDEN, "script_" + name[:-4] + ".jsonl")) as f:
            native = f.read().splitlines()
        page_keys = [json.dumps(e) for e in key_events(web_page.trace_lines("\n".join(page)))]
        native_keys = [json.dumps(e) for e in key_events(web_page.trace_lines("\n".join(native)))]
        check(f"the script {name} has the native run's events at the same frames", page_keys == native_keys,
              first_difference(page_keys, native_keys))
        report_lines(f"the script {name}", page, native)
    found = complaints(browser)
    check("no errors or warnings in the scripts' runs", not found, "; ".join(found))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page, sling = sys.argv[1], os.path.abspath(sys.argv[2])
    server = web_page.Server(page)
    browser = web_page.Browser()
    scratch = tempfile.mkdtemp(prefix="sling-web-test-")
    try:
        for test in (test_menu, test_phone_screen, test_start_and_touch, test_bot_and_reload, test_golden_scripts,
                     test_offline):
            try:
                test(*(browser, server) + ((sling, scratch) if test is test_menu else ()))
            except (web_page.PageError, subprocess.SubprocessError) as e:
                check(test.__name__, False, str(e))
    finally:
        browser.close()
        server.close()
    if failures:
        print(f"web: {len(failures)} failed; the screenshots are in {scratch}")
        sys.exit(1)
    print("web: all passed")


if __name__ == "__main__":
    main()
