#!/usr/bin/env python3
"""The line dashboard in a real browser: Debian's chromium, headless, driven by chromedriver
through python3-selenium. Serves a record of a morning of two stations (line-runs-fixture),
checks that the figures the page shows are those `ledconfig-cli log` prints for the same filter,
that its hours are in 24-hour form (the browser in Tokyo's time, so the morning's runs fall in
the afternoon), chooses a station and checks again, checks that a period the server cannot take
is shown with the server's reason, and saves a screenshot into the build folder.

Exits 77 (CTest's SKIP_RETURN_CODE) when chromium, chromedriver or selenium is missing."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
WAIT_S = 60


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True, help="the ledconfig-cli program")
    parser.add_argument("--fixture", required=True, help="the line-runs-fixture program")
    parser.add_argument("--out", required=True, help="where the screenshot goes")
    return parser.parse_args()


def browser_parts():
    """chromium, chromedriver and selenium, or None when one of them is missing."""
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    try:
        import selenium  # noqa: F401
    except ImportError:
        return None
    if not chromium or not driver:
        return None
    return chromium, driver


def home_environment(home):
    environment = dict(os.environ)
    environment.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"))
    environment.pop("LEDCONFIG_VIRTUAL_PORT", None)
    environment.pop("LEDCONFIG_NFC_STATE", None)
    return environment


def make_record(home, fixture):
    record = os.path.join(home, "line.sqlite")
    settings = os.path.join(home, "config", "Corvane")
    os.makedirs(settings)
    with open(os.path.join(settings, "ledconfig.conf"), "w", encoding="utf-8") as conf:
        conf.write("[record]\nfile=%s\n" % record)
    subprocess.run([fixture, record], check=True, env=home_environment(home), timeout=WAIT_S)


def log_figures(cli, home, arguments):
    """units, passed, first-pass and final yield, program runs and runs passed as log prints them."""
    out = subprocess.run([cli, "log"] + arguments, check=True, capture_output=True, text=True,
                         env=home_environment(home), timeout=WAIT_S).stdout
    whole = re.search(r"^runs \d+; units (\d+), passed (\d+), first-pass yield ([^,]+), final yield ([^,]+), "
                      r"program runs (\d+), runs passed (\d+)", out, re.MULTILINE)
    if not whole:
        raise AssertionError("log printed no summary:\n" + out)
    return {"units": whole.group(1), "passed": whole.group(2), "firstPassYield": whole.group(3),
            "finalYield": whole.group(4), "runs": whole.group(5), "runsPassed": whole.group(6)}


def start_serve(cli, home):
    serve = subprocess.Popen([cli, "serve", "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True,
                             env=home_environment(home))
    line = serve.stdout.readline()
    match = re.search(r"(http://\S+/)", line)
    if not match:
        serve.terminate()
        raise AssertionError("serve printed no address: %r" % line)
    return serve, match.group(1)


def open_browser(chromium, driver_path, profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1280,1000"]:
        options.add_argument(flag)
    # The browser's local time is 9 hours ahead of UTC, without summer time.
    environment = dict(os.environ, TZ="Asia/Tokyo")
    return webdriver.Chrome(service=Service(executable_path=driver_path, env=environment), options=options)


def shown_figures(browser):
    return {name: browser.find_element("id", name).text
            for name in ["units", "passed", "firstPassYield", "finalYield", "runs", "runsPassed"]}


def wait_until_shown(browser, loaded):
    """Waits until the page shows the answers of the choice whose query (without since) is loaded."""
    from selenium.webdriver.support.ui import WebDriverWait
    WebDriverWait(browser, WAIT_S).until(
        lambda page: page.find_element("tag name", "body").get_attribute("data-loaded") == "shown:" + loaded,
        "the page did not show the figures of %r; status: %s" % (loaded, browser.find_element("id", "status").text))


def check_equal(what, shown, expected):
    if shown != expected:
        raise AssertionError("%s: the page shows %r, log prints %r" % (what, shown, expected))
    print("%s: %s" % (what, shown))


def check_refused_period(browser, url):
    """A period in the address that the server cannot take: the page says why, not "loading…"."""
    from selenium.webdriver.support.ui import WebDriverWait
    browser.get(url + "?period=abc")
    WebDriverWait(browser, WAIT_S).until(
        lambda page: "period takes" in page.find_element("id", "status").text,
        "the page with period=abc shows %r" % browser.find_element("id", "status").text)
    print("period=abc: " + browser.find_element("id", "status").text)


def check_page(browser, url, cli, home, out):
    from selenium.webdriver.support.ui import Select
    browser.get(url + "?period=all")
    wait_until_shown(browser, "")
    check_equal("the whole line", shown_figures(browser), log_figures(cli, home, []))
    hours = browser.execute_script("return Chart.getChart('hoursChart').data.datasets[0].data")
    check_equal("program runs per hour", hours, [4, 2, 3])
    reasons = browser.execute_script("return Chart.getChart('failuresChart').data.datasets[0].data")
    check_equal("failures by reason", reasons, [2, 2, 1])
    labels = browser.execute_script("return Chart.getChart('hoursChart').data.labels")
    check_equal("hours in 24-hour form", labels, ["05-01 17:00", "05-01 18:00", "05-01 19:00"])
    status = browser.find_element("id", "status").text
    if not re.match(r"^updated \d\d:\d\d:\d\d", status):
        raise AssertionError("the status line says %r" % status)

    Select(browser.find_element("id", "station")).select_by_value("Line B")
    wait_until_shown(browser, "station=Line+B")
    check_equal("station Line B", shown_figures(browser), log_figures(cli, home, ["--station", "Line B"]))
    groups = [row.text for row in browser.find_elements("css selector", "#groups tr")]
    if len(groups) != 1 or not groups[0].startswith("Line B 4102"):
        raise AssertionError("the table shows %r for station Line B" % groups)

    check_refused_period(browser, url)

    os.makedirs(out, exist_ok=True)
    screenshot = os.path.join(out, "dashboard.png")
    if not browser.save_screenshot(screenshot):
        raise AssertionError("no screenshot saved")
    print("screenshot: " + screenshot)


def main():
    arguments = parse_arguments()
    parts = browser_parts()
    if parts is None:
        print("skipped: needs chromium, chromium-driver and python3-selenium")
        return SKIP
    chromium, driver_path = parts
    with tempfile.TemporaryDirectory() as home:
        make_record(home, arguments.fixture)
        serve, url = start_serve(arguments.cli, home)
        browser = None
        try:
            browser = open_browser(chromium, driver_path, os.path.join(home, "chromium-profile"))
            check_page(browser, url, arguments.cli, home, arguments.out)
        finally:
            if browser is not None:
                browser.quit()
            serve.terminate()
            serve.wait(timeout=WAIT_S)
    print("the page shows what log prints")
    return 0


if __name__ == "__main__":
    sys.exit(main())
