"""The show's page in chromium (headless, driven by chromedriver through selenium), shared by the
browser tests: the browser at a phone's size, the login with the token and what it must leave
(no token in the page or its address, a session cookie the page's script cannot read), the live
canvas's pixels, and the screenshots at a phone's size and a desktop's."""

import os
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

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

PHONE = (390, 844)
DESKTOP = (1440, 1000)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def browser():
    """Headless chromium showing pages as a phone's screen (390 x 844 CSS pixels, touch)."""
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--window-size=%d,%d" % DESKTOP, "--force-device-scale-factor=1"):
        options.add_argument(argument)
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": PHONE[0], "height": PHONE[1], "pixelRatio": 1.0,
                          "touch": True}})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def log_in(driver, wait, base, token):
    """Opens the page, logs in with the token and waits for the live picture to connect."""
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


def canvas(driver):
    return driver.execute_script(SAMPLE)


def screenshots(driver, wait, folder, prefix):
    """The page fits the phone's screen; screenshots at the phone's size, then a desktop's."""
    width = driver.execute_script("return window.innerWidth")
    if width != PHONE[0]:
        fail("the phone's screen is %s wide" % width)
    if driver.execute_script("return document.documentElement.scrollWidth") > PHONE[0]:
        fail("the page is wider than the phone's screen")
    driver.save_screenshot(os.path.join(folder, "%sphone-%dx%d.png" % ((prefix,) + PHONE)))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": DESKTOP[0], "height": DESKTOP[1], "deviceScaleFactor": 1, "mobile": False})
    wait.until(lambda d: d.execute_script("return window.innerWidth") == DESKTOP[0])
    driver.save_screenshot(os.path.join(folder, "%sdesktop-%dx%d.png" % ((prefix,) + DESKTOP)))
