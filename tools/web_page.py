"""The page in Debian's headless Chromium, driven through its DevTools protocol over a pipe, and
served from the loopback address. Used by tools/web-test.py and bench/web-bench.py."""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

# The messages a page of ours may leave in the console without being at fault: none. Chromium's
# own complaints about the machine (no GPU, no D-Bus) go to its standard error, not there.
CHROMIUM_FLAGS = [
    "--headless=new",
    "--use-gl=angle",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--no-default-browser-check",
    "--mute-audio",
    "--remote-debugging-pipe",
]


class PageError(Exception):
    pass


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript", ".data": "application/octet-stream"}

    def __init__(self, *args, page, files, **kwargs):
        self._files = files
        super().__init__(*args, directory=page, **kwargs)

    def translate_path(self, path):
        # /run-files/ holds what a test hands the page (scripts), beside the page itself.
        if path.startswith("/run-files/"):
            return os.path.join(self._files, os.path.basename(path.split("?")[0]))
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


class Server:
    """The page folder on 127.0.0.1 at a free port, with files of the run under /run-files/."""

    def __init__(self, page):
        self.files = tempfile.mkdtemp(prefix="sling-web-")
        handler = functools.partial(_Handler, page=page, files=self.files)
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self._httpd.server_address[1]}/"
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def add_file(self, name, text):
        with open(os.path.join(self.files, name), "w") as f:
            f.write(text)
        return "/run-files/" + name

    def stop(self):
        """Stops answering, as a page offline finds it."""
        if self._httpd:
            self._httpd.shutdown()
            self._httpd.server_close()
            self._httpd = None

    def close(self):
        self.stop()
        shutil.rmtree(self.files, ignore_errors=True)


class Browser:
    """One headless Chromium with one tab; console errors and warnings are collected."""

    def __init__(self, width=540, height=960):
        self._profile = tempfile.mkdtemp(prefix="sling-chromium-")
        to_child, self._to_browser = os.pipe()
        self._from_browser, from_child = os.pipe()

        def wire():  # the protocol's pipe is the child's descriptors 3 and 4
            os.dup2(to_child, 3)
            os.dup2(from_child, 4)

        flags = CHROMIUM_FLAGS + [f"--user-data-dir={self._profile}", f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox refuses to run as root
        self._log = open(os.path.join(self._profile, "stderr.log"), "w")
        self._process = subprocess.Popen(["chromium", *flags, "about:blank"], preexec_fn=wire, pass_fds=(3, 4),
                                         stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        os.close(to_child)
        os.close(from_child)
        self._buffer = b""
        self._next_id = 0
        self.console = []  # (level, text) of the page's errors and warnings
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self._session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session=True)

    def _read(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise PageError("the browser does not answer")
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise PageError("the browser has gone (its log: " + self._log.name + ")")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def _event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning", "assert"):
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console.append(("exception", details.get("exception", {}).get("description", details["text"])))
        elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
            entry = params["entry"]
            self.console.append((entry["level"], entry["text"] + " " + entry.get("url", "")))

    def call(self, method, params=None, session=False, timeout=60):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self._session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read(timeout)
            if answer.get("id") != self._next_id:
                self._event(answer)
                continue
            if "error" in answer:
                raise PageError(f"{method}: {answer['error'].get('message')}")
            return answer["result"]

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True},
                           session=True, timeout=timeout)
        if "exceptionDetails" in result:
            raise PageError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", {"url": url}, session=True)

    def wait_for(self, expression, timeout, what):
        """Polls expression in the page until it is truthy; its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except PageError:
                value = None  # the page is still being replaced
            if value:
                return value
            time.sleep(0.25)
        raise PageError(f"{what}: not within {timeout} s")

    def touch(self, x, y):
        """A finger down and up at page pixel (x, y) from the top left."""
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points}, session=True)
            time.sleep(0.15)

    def screenshot(self):
        """The page as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"])

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
            self._process.wait(timeout=10)
        except (PageError, OSError, subprocess.TimeoutExpired):
            self._process.kill()
            self._process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)


def run_url(server, **params):
    """The page's address with the given parameters (see web/page.js)."""
    query = "&".join(f"{k}={v}" for k, v in params.items())
    return server.url + "index.html" + ("?" + query if query else "")


def trace_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


if __name__ == "__main__":
    import argparse
    import sys

    parser = argparse.ArgumentParser(description="Serves the page on the loopback address until stopped.")
    parser.add_argument("page", help="the page's folder (build/web/page)")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.page, "sling.wasm")):
        sys.exit(f"web-serve: no page in {args.page}; build it with `make web`")
    handler = functools.partial(_Handler, page=args.page, files=tempfile.gettempdir())
    try:
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as e:
        sys.exit(f"web-serve: cannot listen on 127.0.0.1:{args.port} ({e.strerror}); try `make web-serve PORT=8081`")
    print(f"sling: the page is at http://127.0.0.1:{args.port}/ (Ctrl-C stops)")
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
