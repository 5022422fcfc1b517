#!/usr/bin/python3
"""The show's page in a real browser (chromium, headless, driven by chromedriver through selenium)
over the test host's fake show: log in with the token, see the live canvas equal the show's
picture pixel for pixel, press next and see the panel change; screenshots at a phone's size and a
desktop's. Usage: page_browser_test.py WEB_TEST_HOST SCREENSHOT_FOLDER"""

import os
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from chromium_page import browser, canvas, fail, log_in, screenshots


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

    driver = browser()
    wait = WebDriverWait(driver, 60)
    try:
        log_in(driver, wait, base, token)

        first = show_picture(host)
        try:
            wait.until(lambda d: canvas(d) == first)
        except Exception:
            fail("the live canvas never showed the show's picture")
        wait.until(lambda d: d.find_element(By.ID, "movie").text == "dawn.img")

        driver.find_element(By.ID, "next-button").click()
        wait.until(lambda d: d.find_element(By.ID, "movie").text == "noon.img")
        second = show_picture(host)
        if second == first:
            fail("next did not change the show's picture")
        try:
            wait.until(lambda d: canvas(d) == second)
        except Exception:
            fail("the live canvas did not follow the show to the next movie")
        if driver.find_element(By.ID, "next").text != "dusk.img":
            fail("the next movie shown is %r" % driver.find_element(By.ID, "next").text)
        schedule = driver.find_element(By.ID, "schedule").text
        if "missing" not in schedule or "late" not in schedule:
            fail("the schedule does not mark late and missing passes: %r" % schedule)

        screenshots(driver, wait, shots, "")
        print("PASS: logged in, the canvas equals the show's picture, next changed it; "
              "screenshots in " + shots)
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
