"""A new user of an existing account joins in the browser: an invitation
made by "qzd user invite", the sign-up page filled in and submitted, the
secret key read from the page, then the real qz signs in with it and works
with the personal vault the page made. Also what the page refuses: two
different passwords, a used invitation, a link without one, and plain
HTTP from another host than this computer. And the headers qzd serves the
pages with."""

import browser_support as support
import unittest
import urllib.error
import urllib.request

from selenium.webdriver.support import expected_conditions as shown

PASSWORD = "correct horse battery staple"
EMAIL = "bob.joiner@example.com"


def status_shows(browser, text):
    return lambda driver: text in browser.text("status")


class JoinUserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.qzd = support.Qzd()
        cls.owner = cls.qzd.create_account("owner@example.com", "Olive Owner", "owner password")
        cls.qzd.start()
        # "join.test" is another host than this computer, reached over
        # plain HTTP.
        cls.browser = support.Browser("join_user", ["--host-resolver-rules=MAP join.test 127.0.0.1"])
        cls.qz = support.Qz()

    @classmethod
    def tearDownClass(cls):
        cls.qz.close()
        cls.browser.quit()
        cls.qzd.stop()

    def invite(self, email, name):
        out = self.qzd.admin("user", "invite", "--account", self.owner["account"], "--email", email, "--name", name,
                             "--url", self.qzd.url)
        return support.invitation_link(out)

    def test_user_joins_and_signs_in_with_qz(self):
        link = self.invite(EMAIL, "Bob Joiner")
        self.assertTrue(link.startswith(self.qzd.url + "/join/#"), link)
        b = self.browser
        b.driver.get(link)
        b.wait_for(shown.visibility_of_element_located(("id", "join-form")), "the join form never appeared")
        self.assertIn(EMAIL, b.text("invitation"))
        self.assertEqual(b.driver.find_element("id", "first-name").get_attribute("value"), "Bob")
        self.assertEqual(b.driver.find_element("id", "last-name").get_attribute("value"), "Joiner")

        # Two different passwords: refused in the page, nothing sent.
        b.type("password", PASSWORD)
        b.type("password-again", PASSWORD + "!")
        b.click("join-button")
        b.wait_for(status_shows(b, "The two passwords differ"), "different passwords were not refused")
        b.screenshot("passwords-differ")

        secret_key, line = support.join_in_page(b, link, PASSWORD, "user")
        self.assertRegex(secret_key, r"^A3-[2-9A-HJ-NP-TV-Z]{6}-[2-9A-HJ-NP-TV-Z]{6}(-[2-9A-HJ-NP-TV-Z]{5}){4}$")
        self.assertEqual(line, f"qz signin {self.qzd.url} {EMAIL} {secret_key}")
        self.assertIn("you need both to sign in", b.text("done"))
        # The text file to keep: the key, what it is for, and how to sign in.
        b.click("save-key")
        saved = b.downloaded("vantrel-secret-key.txt")
        for expected in (f"Secret key: {secret_key}\n", f"E-mail: {EMAIL}\n",
                         "Keep this with your password: you need both to sign in.", line):
            self.assertIn(expected, saved)
        self.assertNotIn(PASSWORD, saved)
        # The password fields are emptied once the keys are made.
        self.assertEqual(b.driver.find_element("id", "password").get_attribute("value"), "")

        # The real qz signs in with what the page made, and opens the
        # personal vault's attributes and key.
        session, error = self.qz.signin(self.qzd.url, EMAIL, secret_key, PASSWORD)
        self.assertIsNotNone(session, error)
        vaults = self.qz.json("list", "vaults", session=session)
        self.assertEqual([v["name"] for v in vaults], ["Personal"])
        self.qz.json("create", "vault", "Travel", session=session)
        names = sorted(v["name"] for v in self.qz.json("list", "vaults", session=session))
        self.assertEqual(names, ["Personal", "Travel"])
        # Not with another password.
        session, error = support.Qz().signin(self.qzd.url, EMAIL, secret_key, PASSWORD + "x")
        self.assertIsNone(session)

        # The invitation is spent.
        b.driver.get("about:blank")
        b.driver.get(link)
        b.wait_for(status_shows(b, "already been used"), "a used invitation was not refused")
        self.assertFalse(b.visible("join-form"))
        b.screenshot("used-invitation")

    def test_refusals_before_anything_is_made(self):
        b = self.browser
        out = self.qzd.admin("user", "invite", "--account", self.owner["account"], "--email", "revoked@example.com",
                             "--url", self.qzd.url)
        revoked_link = support.invitation_link(out)
        invitation_id = [l for l in out.splitlines() if l.startswith("invitation: ")][0].split(": ", 1)[1]
        self.qzd.admin("invite", "revoke", "--id", invitation_id)
        cases = [
            ("revoked", revoked_link, "this invitation was revoked"),
            ("no-token", self.qzd.url + "/join/", "holds no invitation"),
            ("unknown-token", self.qzd.url + "/join/#" + "A" * 43, "no such invitation"),
            # Plain HTTP from another host: the page refuses to make keys.
            ("plain-http", self.qzd.url.replace("127.0.0.1", "join.test") + "/join/#" + "A" * 43, "must be opened over HTTPS"),
        ]
        for name, url, message in cases:
            with self.subTest(name):
                b.driver.get("about:blank")
                b.driver.get(url)
                b.wait_for(status_shows(b, message), f"{name}: the page did not say {message!r}")
                self.assertFalse(b.visible("join-form"))
                b.screenshot(name)

    def test_pages_are_served_with_their_policies(self):
        csp = ("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
               "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
        cases = [
            ("/join/", 200, "text/html"),
            ("/join", 200, "text/html"),  # sent on to /join/
            ("/account/password", 200, "text/html"),
            ("/join/style.css", 200, "text/css"),
            ("/join/crypto.js", 200, "text/javascript"),
            ("/join/session.js", 200, "text/javascript"),
            ("/join/missing.js", 404, "application/json"),
            ("/join/%2e%2e/crypto.js", 404, "application/json"),
        ]
        for path, status, content_type in cases:
            with self.subTest(path):
                try:
                    with urllib.request.urlopen(self.qzd.url + path) as reply:
                        got, headers, body = reply.status, reply.headers, reply.read()
                except urllib.error.HTTPError as e:
                    got, headers, body = e.code, e.headers, e.read()
                self.assertEqual(got, status)
                self.assertTrue(headers["Content-Type"].startswith(content_type), headers["Content-Type"])
                self.assertEqual(headers["Content-Security-Policy"], csp)
                self.assertEqual(headers["Referrer-Policy"], "no-referrer")
                self.assertEqual(headers["Cache-Control"], "no-store")
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                # The build filled in the MAC phrase.
                self.assertNotIn(b"@QZ_MAC_PHRASE@", body)
        # Nothing but reading.
        request = urllib.request.Request(self.qzd.url + "/join/", data=b"x", method="POST")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request)
        self.assertEqual(refused.exception.code, 405)


if __name__ == "__main__":
    support.main()
