"""What the browser tests share: a real qzd on 127.0.0.1 with its own SQLite
file, headless Chromium driven through chromedriver, the real qz binary
with a home folder of its own, and screenshots of every page state in the
build folder.

Each test program is run by ctest as
    /usr/bin/python3 tests/browser/<test>.py BUILD_DIR
"""

import base64
import hashlib
import hmac
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VECTORS_DIR = os.path.join(SOURCE_DIR, "tests", "vectors")
BUILD_DIR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(SOURCE_DIR, "build")
SCREENSHOTS_DIR = os.path.join(BUILD_DIR, "tests", "browser-screenshots")

# Low iteration counts keep PBKDF2 quick; the derivations are the same.
ITERATIONS = 1000


def vectors(name):
    with open(os.path.join(VECTORS_DIR, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


class Qzd:
    """A qzd with a fresh SQLite store, serving on a free port of 127.0.0.1."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qzd-browser-")
        self.db = "sqlite:" + os.path.join(self.folder, "qzd.sqlite")
        self.binary = os.path.join(BUILD_DIR, "qzd")
        self.process = None
        self.url = ""
        self.log = open(os.path.join(self.folder, "qzd.log"), "w+", encoding="utf-8")

    def admin(self, *args, password=None):
        """Runs an administration verb on the store; returns its output."""
        run = subprocess.run(
            [self.binary, *args, "--db", self.db],
            input=None if password is None else password + "\n",
            capture_output=True,
            text=True,
            timeout=120,
        )
        if run.returncode != 0:
            raise AssertionError(f"qzd {' '.join(args)} failed ({run.returncode}): {run.stderr}")
        return run.stdout

    def create_account(self, email, name, password):
        """Provisions an account; returns what qzd printed ("account",
        "user", "email", "secret key", ...) as a dictionary."""
        out = self.admin("account", "create", "--email", email, "--name", name, "--iterations", str(ITERATIONS),
                         password=password)
        return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)

    def start(self):
        self.process = subprocess.Popen(
            [self.binary, "serve", "--listen", "127.0.0.1:0", "--db", self.db],
            stdout=subprocess.PIPE,
            stderr=self.log,
            text=True,
        )
        self.url = self.process.stdout.readline().strip()
        if not self.url:
            raise AssertionError("qzd serve printed no address; its log:\n" + self.server_log())
        return self

    def server_log(self):
        self.log.flush()
        with open(self.log.name, encoding="utf-8") as f:
            return f.read()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=60)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Browser:
    """Headless Chromium. Root needs --no-sandbox."""

    def __init__(self, test_name, extra_args=()):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="chromium-browser-test-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        # Files the pages offer to save land here.
        self.downloads = os.path.join(self.profile, "downloads")
        options.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                  "download.prompt_for_download": False})
        for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                    "--window-size=900,1100", f"--user-data-dir={self.profile}", *extra_args):
            options.add_argument(arg)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        # PBKDF2, RSA key generation and 4096-bit SRP take a few seconds in
        # the slowest of the tests' scripts.
        self.driver.set_script_timeout(120)
        self.test_name = test_name
        self.shots = 0
        os.makedirs(SCREENSHOTS_DIR, exist_ok=True)

    def screenshot(self, state):
        """Keeps the page as it looks now, for whoever reads a failure."""
        self.shots += 1
        name = re.sub(r"[^A-Za-z0-9_.-]+", "_", f"{self.test_name}-{self.shots:02d}-{state}.png")
        self.driver.save_screenshot(os.path.join(SCREENSHOTS_DIR, name))

    def wait_for(self, condition, message):
        """Waits until `condition(driver)` is true; the page's own work
        (key generation, sign-in) decides how long."""
        from selenium.webdriver.support.ui import WebDriverWait

        return WebDriverWait(self.driver, 120, poll_frequency=0.1).until(condition, message)

    def downloaded(self, name):
        """The text of a file the page saved, once it is there whole."""
        path = os.path.join(self.downloads, name)
        self.wait_for(lambda d: os.path.exists(path), f"{name} was never saved")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def text(self, element_id):
        return self.driver.find_element("id", element_id).text

    def visible(self, element_id):
        return self.driver.find_element("id", element_id).is_displayed()

    def type(self, element_id, value):
        field = self.driver.find_element("id", element_id)
        field.clear()
        field.send_keys(value)

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


def totp_code(otpauth, step=0):
    """The one-time password (RFC 6238, SHA-1, 6 digits, 30 seconds) of the
    secret in an otpauth:// address, `step` periods from now: each sign-in
    takes a code of its own, as the server refuses one used before."""
    secret = re.search(r"secret=([A-Z2-7]+)", otpauth).group(1)
    key = base64.b32decode(secret + "=" * (-len(secret) % 8))
    counter = int(time.time()) // 30 + step
    mac = hmac.new(key, struct.pack(">Q", counter), hashlib.sha1).digest()
    offset = mac[-1] & 0x0F
    value = struct.unpack(">I", mac[offset:offset + 4])[0] & 0x7FFFFFFF
    return f"{value % 1000000:06d}"


def invitation_link(output):
    """The link that "qzd account invite" or "qzd user invite" printed."""
    for line in output.splitlines():
        if line.startswith("link: "):
            return line[len("link: "):]
    raise AssertionError("no link in the output of qzd: " + output)


def join_in_page(browser, link, password, screenshot_prefix):
    """Opens the invitation link, fills in the form and joins; returns the
    secret key and the sign-in line the page shows."""
    from selenium.webdriver.support import expected_conditions as shown

    browser.driver.get(link)
    browser.wait_for(shown.visibility_of_element_located(("id", "join-form")), "the join form never appeared")
    browser.screenshot(screenshot_prefix + "-invitation")
    browser.type("password", password)
    browser.type("password-again", password)
    browser.click("join-button")
    browser.wait_for(lambda d: browser.visible("done") or "error" in d.find_element("id", "status").get_attribute("class"),
                     "joining never ended")
    browser.screenshot(screenshot_prefix + "-joined")
    if not browser.visible("done"):
        raise AssertionError("joining failed: " + browser.text("status"))
    return browser.text("secret-key"), browser.text("signin-line")


class Qz:
    """The real qz binary with a home folder of its own."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="qz-browser-")
        self.binary = os.path.join(BUILD_DIR, "qz")

    def run(self, *args, stdin=""):
        env = dict(os.environ, HOME=self.home)
        return subprocess.run([self.binary, *args], input=stdin, capture_output=True, text=True, env=env,
                              timeout=120)

    def signin(self, url, email, secret_key, password, code=None):
        """Signs in (with a one-time password when given); returns the
        session token, or None with qz's error."""
        stdin = password + "\n" + ("" if code is None else code + "\n")
        run = self.run("signin", url, email, secret_key, "--output=raw", stdin=stdin)
        if run.returncode != 0:
            return None, run.stderr
        return run.stdout.strip(), ""

    def json(self, *args, session):
        """Runs a data command in the session; returns its JSON output."""
        run = self.run(*args, "--session=" + session)
        if run.returncode != 0:
            raise AssertionError(f"qz {' '.join(args)} failed ({run.returncode}): {run.stderr}")
        return json.loads(run.stdout)

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)


def main():
    """Runs the calling module's tests; the build folder is not a test name."""
    unittest.main(argv=[sys.argv[0]], verbosity=2)
