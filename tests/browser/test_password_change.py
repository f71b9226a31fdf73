"""Changing the master password in the browser: the page signs in with
the current password (as qz does), opens the primary key set, encrypts it
again under the new password and sends the new verifier; then the real qz
signs in with the new password and not with the old one, and still opens
the vaults. A wrong current password is refused in the page."""

import browser_support as support
import unittest

from selenium.webdriver.support import expected_conditions as shown

OLD = "the password qzd provisioned"
NEW = "a brand-new master password"
EMAIL = "pat.changer@example.com"


class PasswordChangeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.qzd = support.Qzd()
        cls.owner = cls.qzd.create_account(EMAIL, "Pat Changer", OLD)
        cls.qzd.start()
        cls.browser = support.Browser("password_change")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.qzd.stop()

    def sign_in_page(self, password, email=EMAIL, secret_key=None, code=None):
        b = self.browser
        b.driver.get("about:blank")
        b.driver.get(self.qzd.url + "/account/password")
        b.wait_for(shown.visibility_of_element_located(("id", "signin-form")), "the sign-in form never appeared")
        b.type("email", email)
        b.type("secret-key", secret_key or self.owner["secret key"])
        b.type("old-password", password)
        b.click("signin-button")
        if code is not None:
            b.wait_for(shown.visibility_of_element_located(("id", "code-form")), "no one-time password was asked for")
            b.screenshot("one-time-password")
            b.type("code", code)
            b.click("code-button")
        b.wait_for(lambda d: b.visible("password-form") or "error" in d.find_element("id", "status").get_attribute("class"),
                   "signing in never ended")

    def change_password(self, new):
        b = self.browser
        b.type("new-password", new)
        b.type("new-password-again", new)
        b.click("password-button")
        b.wait_for(lambda d: b.visible("done") or "error" in d.find_element("id", "status").get_attribute("class"),
                   "the change never ended")

    def test_new_password_signs_in_and_the_old_one_does_not(self):
        b = self.browser
        self.sign_in_page("not the password")
        self.assertFalse(b.visible("password-form"))
        self.assertRegex(b.text("status"), "Incorrect master password|Login failed")
        b.screenshot("wrong-current-password")

        self.sign_in_page(OLD)
        b.screenshot("signed-in")
        b.type("new-password", NEW)
        b.type("new-password-again", NEW + " ")
        b.click("password-button")
        b.wait_for(lambda d: "differ" in b.text("status"), "different new passwords were not refused")
        self.change_password(NEW)
        b.screenshot("changed")
        self.assertTrue(b.visible("done"), b.text("status"))

        qz = support.Qz()
        try:
            session, error = qz.signin(self.qzd.url, EMAIL, self.owner["secret key"], OLD)
            self.assertIsNone(session, "the old password still signs in")
            session, error = qz.signin(self.qzd.url, EMAIL, self.owner["secret key"], NEW)
            self.assertIsNotNone(session, error)
            self.assertEqual([v["name"] for v in qz.json("list", "vaults", session=session)], ["Personal"])
        finally:
            qz.close()

    def test_second_factor_is_asked_for_before_the_change(self):
        email = "tess.totp@example.com"
        made = self.qzd.admin("user", "add", "--account", self.owner["account"], "--email", email,
                              "--iterations", str(support.ITERATIONS), password=OLD)
        secret_key = dict(line.split(": ", 1) for line in made.splitlines() if ": " in line)["secret key"]
        otpauth = self.qzd.admin("mfa", "totp", "--email", email).strip()

        self.sign_in_page(OLD, email, secret_key, code=support.totp_code(otpauth, 0))
        self.assertTrue(self.browser.visible("password-form"), self.browser.text("status"))
        self.change_password(NEW)
        self.assertTrue(self.browser.visible("done"), self.browser.text("status"))

        qz = support.Qz()
        try:
            session, error = qz.signin(self.qzd.url, email, secret_key, NEW, code=support.totp_code(otpauth, 1))
            self.assertIsNotNone(session, error)
        finally:
            qz.close()


if __name__ == "__main__":
    support.main()
