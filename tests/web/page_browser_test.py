#!/usr/bin/python3
"""The show's page in a real browser (chromium, headless, driven by chromedriver through selenium)
over the test host's fake show: log in with the token, see the live canvas equal the show's
picture pixel for pixel, press next and see the panel change; screenshots at a phone's size and a
desktop's. Usage: page_browser_test.py WEB_TEST_HOST SCREENSHOT_FOLDER"""

import os
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# Reads the canvas at the centre of each panel pixel: 64 x 40 x RGB, rows top first.
SAMPLE = """
const canvas = document.getElementById('panel');
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const sx = canvas.width / 64, sy = canvas.height / 40, out = [];
for (let y = 0; y < 40; ++y) for (let x = 0; x < 64; ++x) {
  const i = (Math.floor(y * sy + sy / 2) * canvas.width + Math.floor(x * sx + sx / 2)) * 4;
  out.push(data[i], data[i + 1], data[i + 2]);
}
return out;
"""


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    host_program, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    scratch = tempfile.TemporaryDirectory()
    token_file = os.path.join(scratch.name, "token")
    host = subprocess.Popen([host_program, "--token-file", token_file, "--movies", scratch.name],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        run(host, token_file, shots)
    finally:
        host.stdin.close()
        host.wait()


def show_picture(host):
    host.stdin.write("picture\n")
    host.stdin.flush()
    text = host.stdout.readline().strip()
    return list(bytes.fromhex(text))


def run(host, token_file, shots):
    line = host.stdout.readline().split()
    if len(line) != 2 or line[0] != "listening":
        fail("the host did not start")
    base = "http://127.0.0.1:%s/" % line[1]
    token = open(token_file).read().strip()

    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1440,1000",
                     "--force-device-scale-factor=1"):
        options.add_argument(argument)
    # A phone's screen (390 x 844 CSS pixels, touch) until the desktop's screenshot.
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 1.0, "touch": True}})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    wait = WebDriverWait(driver, 60)
    try:
        driver.get(base)
        wait.until(lambda d: d.find_element(By.ID, "login").is_displayed())
        if token in driver.page_source:
            fail("the token is in the page before logging in")
        driver.find_element(By.ID, "token").send_keys(token)
        driver.find_element(By.CSS_SELECTOR, "#login-form button").click()
        wait.until(lambda d: d.find_element(By.ID, "connection").text == "live")
        if token in driver.page_source or token in driver.current_url:
            fail("the token is in the page or its address after logging in")
        cookies = {c["name"]: c for c in driver.get_cookies()}
        session = cookies.get("torvane_session")
        if not session or not session.get("httpOnly") or session.get("sameSite") != "Strict":
            fail("the session cookie is not HttpOnly and SameSite=Strict: %r" % session)
        if driver.execute_script("return document.cookie").find("torvane_session") >= 0:
            fail("the page's script can read the session cookie")

        first = show_picture(host)
        try:
            wait.until(lambda d: d.execute_script(SAMPLE) == first)
        except Exception:
            fail("the live canvas never showed the show's picture")
        wait.until(lambda d: d.find_element(By.ID, "movie").text == "dawn.img")

        driver.find_element(By.ID, "next-button").click()
        wait.until(lambda d: d.find_element(By.ID, "movie").text == "noon.img")
        second = show_picture(host)
        if second == first:
            fail("next did not change the show's picture")
        try:
            wait.until(lambda d: d.execute_script(SAMPLE) == second)
        except Exception:
            fail("the live canvas did not follow the show to the next movie")
        if driver.find_element(By.ID, "next").text != "dusk.img":
            fail("the next movie shown is %r" % driver.find_element(By.ID, "next").text)
        schedule = driver.find_element(By.ID, "schedule").text
        if "missing" not in schedule or "late" not in schedule:
            fail("the schedule does not mark late and missing passes: %r" % schedule)

        if driver.execute_script("return window.innerWidth") != 390:
            fail("the phone's screen is %s wide" % driver.execute_script("return window.innerWidth"))
        if driver.execute_script("return document.documentElement.scrollWidth") > 390:
            fail("the page is wider than the phone's screen")
        driver.save_screenshot(os.path.join(shots, "phone-390x844.png"))
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1440, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
        wait.until(lambda d: d.execute_script("return window.innerWidth") == 1440)
        driver.save_screenshot(os.path.join(shots, "desktop-1440x1000.png"))
        print("PASS: logged in, the canvas equals the show's picture, next changed it; "
              "screenshots in " + shots)
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
