#!/usr/bin/python3
"""The web page and API on the real show: `torvane-tool show --http` plays the demo list while
chromium (headless, driven by chromedriver through selenium) logs in with the token, the live
canvas is compared pixel by pixel with `torvane-tool frames --pixels` for the frame the status
names, next changes the panel, and screenshots are taken at a phone's size and a desktop's.
The page's blank button blacks the panel out. With curl: the status's frames and length against
the frames tool, the
schedule of a day against `torvane-tool schedule --log`, an upload that passes the flash check
(201, then in the playlist and on the panel) and one that fails (422, nothing saved).
With PLAYER given, the window's own web page too (torvane --http, on Qt's offscreen platform):
its status and a next command, with curl.
Usage: show_browser_test.py TORVANE_TOOL TEST_MOVIE_GEN DEMO_FOLDER SCREENSHOT_FOLDER [PLAYER]"""

import datetime
import json
import os
import queue
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from chromium_page import browser, canvas, fail, log_in, screenshots

WAIT = 60  # seconds: a bound for a hung show, never a pace


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Show:
    """torvane-tool show in a scratch folder (its logbook and uploads go there)."""

    def __init__(self, tool, names, folder, window=False):
        self.folder = folder
        self.port = free_port()
        self.token_file = os.path.join(folder, "token")
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=folder)
        command = [tool] if window else [tool, "show"]
        self.process = subprocess.Popen(
            command + ["--http", "127.0.0.1:%d" % self.port, "--http-token-file",
                       self.token_file] + names, cwd=folder, env=env, stderr=subprocess.PIPE,
            text=True)
        started = "torvane: web page at" if window else "show: web page at"
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        while True:
            try:
                line = self.lines.get(timeout=WAIT)
            except queue.Empty:
                fail("the show did not start its web page")
            if line is None:
                fail("the show ended before its web page started")
            if line.startswith(started):
                break
        self.token = open(self.token_file).read().strip()
        self.base = "http://127.0.0.1:%d" % self.port

    def _read(self):
        for line in self.process.stderr:
            self.lines.put(line)
        self.lines.put(None)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT)

    def api(self, method, path, body=None, upload=None):
        """curl with the bearer token: (HTTP status, JSON answer)."""
        command = ["curl", "-s", "-o", "-", "-w", "\n%{http_code}", "-X", method,
                   "-H", "Authorization: Bearer " + self.token, self.base + path]
        if body is not None:
            command += ["-H", "Content-Type: application/json", "-d", json.dumps(body)]
        if upload is not None:
            command += ["--data-binary", "@" + upload]
        out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
        text, status = out.rsplit("\n", 1)
        return int(status), (json.loads(text) if text.strip() else None)

    def status(self):
        return self.api("GET", "/api/status")[1]

    def until(self, what, test):
        deadline = datetime.datetime.now() + datetime.timedelta(seconds=WAIT)
        while datetime.datetime.now() < deadline:
            status = self.status()
            if test(status):
                return status
        fail("the show's status never showed %s: %r" % (what, status))


def frames_of(tool, movie, pixels=False):
    """{frame: (hold, codes or None)} of one pass, as the frames tool plays it."""
    out = subprocess.run([tool, "frames"] + (["--pixels"] if pixels else []) + [movie],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    frames, i = {}, 0
    while i < len(out):
        _, number, _, hold, _, flags = out[i].split()
        i += 1
        codes = None
        if pixels:
            codes = [int(row[2 * x:2 * x + 2], 16) - 192 for row in out[i:i + 40]
                     for x in range(64)]
            i += 40
        if int(flags) & 8:  # the frame that ends the pass, numbered 0 as the count starts again
            frames[len(frames) + 1] = (max(1, int(hold)), codes)
            break
        frames[int(number)] = (max(1, int(hold)), codes)
    return frames


def same_picture(codes, rgb):
    """True when the RGB picture shows the colour codes: one colour for each code, a different
    one for each different code (whatever the table of shown colours)."""
    colour_of, code_of = {}, {}
    for i, code in enumerate(codes):
        colour = tuple(rgb[3 * i:3 * i + 3])
        if colour_of.setdefault(code, colour) != colour or code_of.setdefault(colour, code) != code:
            return False
    return True


def check_status_figures(show, tool):
    status = show.until("an IMG movie", lambda s: s["movie"].endswith(".img") and s["frame"] > 0)
    frames = frames_of(tool, status["movie"])
    ticks = sum(hold for hold, _ in frames.values())
    if status["frames"] != len(frames) or abs(status["length"] - ticks * 0.02) > 1e-9:
        fail("status gives %d frames, %.3f s; the frames tool %d frames, %.3f s" %
             (status["frames"], status["length"], len(frames), ticks * 0.02))
    before = sum(frames[n][0] for n in range(1, status["frame"]))
    if abs(status["position"] - before * 0.02) > 1e-9:
        fail("frame %d is at %.3f s, not %.3f s" % (status["frame"], status["position"],
                                                  before * 0.02))


def check_blank(show, driver, wait):
    """Blank from the page's button: the status says so and the live panel goes black."""
    driver.find_element(By.ID, "blank").click()
    show.until("the panel blanked", lambda s: s["state"] == "blank")
    try:
        wait.until(lambda d: not any(canvas(d)))
    except Exception:
        fail("the blanked panel is not black on the page")
    code, _ = show.api("POST", "/api/command", {"command": "unblank"})
    show.until("the panel unblanked", lambda s: code == 200 and s["state"] != "blank")
    try:
        wait.until(lambda d: any(canvas(d)))
    except Exception:
        fail("the panel stayed black after unblank")
    for value in (1, 0):
        code, _ = show.api("POST", "/api/command", {"command": "test-pattern", "value": value})
        show.until("the test pattern %s" % ("on", "off")[1 - value],
                   lambda s: code == 200 and s["testPattern"] == bool(value))


def write_log(folder, day, demo):
    """A day's logbook: torvane.img on time, plasma.img not at all, ball.img late, an extra."""
    def record(name, seconds, end, number):
        return "%s\0 %.3f %3d:%d:%d #%d\r\n" % (name, seconds, end[0], end[1], end[2], number)
    text = "#Source: 1>%s\r\n" % os.path.join(demo, "demo.lst")
    text += record(os.path.join(demo, "torvane.img"), 5.86, (12, 0, 6), 1)
    text += record(os.path.join(demo, "ball.img"), 4.28, (12, 0, 26), 3)
    text += record("/elsewhere/other.img", 0.5, (12, 0, 30), 7)
    path = os.path.join(folder, day.strftime("L%y%m%d.LOG"))
    with open(path, "w", newline="") as log:
        log.write(text)
    return path


def clock_ms(text):
    h, m, s = text.split(":")
    return round(((int(h) * 60 + int(m)) * 60 + float(s)) * 1000)


def check_schedule(show, tool, demo):
    day = datetime.date.today() - datetime.timedelta(days=2)
    log = write_log(show.folder, day, demo)
    code, answer = show.api("GET", "/api/schedule?date=" + day.isoformat())
    if code != 200:
        fail("schedule: %d %r" % (code, answer))
    items = answer["items"]
    end = clock_ms("12:00:30")
    api = sorted((i["outcome"], round(i["due"] * 1000), os.path.basename(i["name"]))
                 for i in items if i["outcome"] in ("missing", "late", "extra") and
                 i["due"] * 1000 <= end)
    out = subprocess.run([tool, "schedule", "--date", day.isoformat(), "--log", log,
                          os.path.join(demo, "demo.lst")], capture_output=True, text=True,
                         cwd=show.folder).stdout.splitlines()
    expected = sorted((line.split()[0], clock_ms(line.split()[2]),
                       os.path.basename(line.split()[3])) for line in out
                      if line.split()[0] in ("missing", "late", "extra"))
    # The tool judges the log as far as it goes; the show judges the whole day, which has ended:
    # what the log does not reach is missing too.
    last = max((due for o, due, _ in expected if o != "extra"), default=0)
    beyond = [i for i in api if i not in expected]
    if not expected or any(i not in api for i in expected) or \
            any(o != "missing" or due <= last for o, due, _ in beyond):
        fail("the show's schedule %r differs from the schedule tool's %r" % (api, expected))
    outcomes = {i["outcome"] for i in items}
    if not {"played", "late", "missing", "extra"} <= outcomes:
        fail("the day's schedule lacks an outcome: %r" % outcomes)
    if show.api("GET", "/api/schedule?date=2026-02-30")[0] != 400:
        fail("a date that does not exist was not refused")


def check_uploads(show, tool_gen, demo):
    passing = os.path.join(show.folder, "upload-source.img")
    shutil.copy(os.path.join(demo, "ball.img"), passing)
    code, answer = show.api("POST", "/api/movies?name=fresh.img", upload=passing)
    saved = os.path.join(show.folder, "fresh.img")
    if code != 201 or answer.get("saved") != "fresh.img" or not os.path.isfile(saved):
        fail("the passing upload: %d %r" % (code, answer))
    entries = show.api("GET", "/api/playlist")[1]["entries"]
    entry = [e["position"] for e in entries if e["name"] == saved]
    if len(entry) != 1:
        fail("the uploaded movie is not in the playlist once: %r" % entries)
    if show.api("POST", "/api/playlist/%d/play" % entry[0])[0] != 200:
        fail("the uploaded movie's entry does not play")
    show.until("the uploaded movie on the panel",
               lambda s: s["movie"] == saved and s["frame"] > 0)

    strobe = os.path.join(show.folder, "strobe-source.avi")
    subprocess.run([tool_gen, "avi", strobe, "--fps", "25", "--seconds", "3", "--size", "64x40",
                    "--flash-every", "2"], check=True, capture_output=True)
    before = sorted(os.listdir(show.folder))
    code, answer = show.api("POST", "/api/movies?name=strobe.avi", upload=strobe)
    if code != 422 or answer["figures"].get("verdict") != "fail":
        fail("the flashing upload: %d %r" % (code, answer))
    if sorted(os.listdir(show.folder)) != before:
        fail("the flashing upload left a file behind")
    if any(e["name"].endswith("strobe.img") for e in show.api("GET", "/api/playlist")[1]["entries"]):
        fail("the flashing upload joined the playlist")


def paused_img(show, driver, wait):
    """Pauses the show on an IMG movie (the frames tool reads IMG pixels); its status."""
    show.until("an IMG movie", lambda s: s["movie"].endswith(".img") and s["frame"] > 0)
    driver.find_element(By.ID, "playpause").click()
    status = show.until("the show paused", lambda s: s["state"] == "paused")
    if not status["movie"].endswith(".img"):
        show.api("POST", "/api/command", {"command": "next"})
        status = show.until("an IMG movie", lambda s: s["movie"].endswith(".img") and
                            s["frame"] > 0)
    # Paused, the picture stays: the status and the panel name the same frame for good.
    return show.until("a frame standing still", lambda s: s == status)


def check_canvas(tool, driver, wait, status):
    """Waits for the canvas to show the frame the status names; the canvas's pixels."""
    codes = frames_of(tool, status["movie"], pixels=True)[status["frame"]][1]
    shown = []
    try:
        wait.until(lambda d: same_picture(codes, shown.append(canvas(d)) or shown[-1]))
    except Exception:
        fail("the live canvas does not show frame %d of %s" % (status["frame"], status["movie"]))
    return shown[-1]


def check_page(show, tool, shots):
    driver = browser()
    wait = WebDriverWait(driver, WAIT)
    try:
        log_in(driver, wait, show.base + "/", show.token)

        status = paused_img(show, driver, wait)
        first = check_canvas(tool, driver, wait, status)
        wait.until(lambda d: os.path.basename(status["movie"]) in d.find_element(By.ID, "movie").text)
        wait.until(lambda d: ("frame %d of %d" % (status["frame"], status["frames"]))
                   in d.find_element(By.ID, "position").text)

        driver.find_element(By.ID, "playpause").click()
        show.until("the show playing", lambda s: s["state"] == "playing")
        driver.find_element(By.ID, "next-button").click()
        show.until("the next movie", lambda s: s["movie"] != status["movie"])
        try:
            wait.until(lambda d: canvas(d) != first)
        except Exception:
            fail("the canvas did not change after next")
        second = paused_img(show, driver, wait)
        check_canvas(tool, driver, wait, second)
        check_blank(show, driver, wait)
        driver.find_element(By.ID, "playpause").click()
        show.until("the show playing", lambda s: s["state"] == "playing")

        # The day's rows are the ones that matter now, not thousands; the summary counts all.
        wait.until(lambda d: "played" in d.find_element(By.ID, "schedule-summary").text)
        if len(driver.find_elements(By.CSS_SELECTOR, "#schedule tbody tr")) > 70:
            fail("the schedule shows every pass of the day")
        screenshots(driver, wait, shots, "show-")
    finally:
        driver.quit()


def check_window(player, demo):
    """The window's web page: the status names the movie with its figures; next moves on."""
    scratch = tempfile.TemporaryDirectory()
    show = Show(player, [os.path.join(demo, "demo.lst")], scratch.name, window=True)
    try:
        first = show.until("a movie with its figures", lambda s: s["frames"] > 0 and
                           s["frame"] > 0 and s["length"] > 0 and s["entries"] == 4)
        if show.api("POST", "/api/command", {"command": "next"})[0] != 200:
            fail("the window refused next")
        show.until("the window's next movie", lambda s: s["entry"] == first["entry"] % 4 + 1)
    finally:
        show.stop()


def main():
    tool, gen, demo, shots = (os.path.abspath(a) for a in sys.argv[1:5])
    if len(sys.argv) > 5:
        check_window(os.path.abspath(sys.argv[5]), demo)
    os.makedirs(shots, exist_ok=True)
    scratch = tempfile.TemporaryDirectory()
    show = Show(tool, [os.path.join(demo, "demo.lst")], scratch.name)
    try:
        check_status_figures(show, tool)
        check_page(show, tool, shots)
        check_schedule(show, tool, demo)
        check_uploads(show, gen, demo)
    finally:
        show.stop()
    print("PASS: the real show's page and API; screenshots in " + shots)


if __name__ == "__main__":
    main()
