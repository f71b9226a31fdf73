"""The owner of a new account joins in the browser: an invitation made by
"qzd account invite", the page makes the owner's keys and the owners and
recovery groups' keys, and the real qz signs in as the owner, sees both
groups and works with the personal vault."""

import browser_support as support
import unittest

PASSWORD = "a new account's owner password"
EMAIL = "alice.founder@example.com"


class JoinAccountTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.qzd = support.Qzd().start()
        cls.browser = support.Browser("join_account")
        cls.qz = support.Qz()

    @classmethod
    def tearDownClass(cls):
        cls.qz.close()
        cls.browser.quit()
        cls.qzd.stop()

    def test_owner_of_a_new_account_joins_and_signs_in_with_qz(self):
        out = self.qzd.admin("account", "invite", "--email", EMAIL, "--name", "Alice Founder", "--url", self.qzd.url,
                             "--iterations", str(support.ITERATIONS))
        link = support.invitation_link(out)
        secret_key, line = support.join_in_page(self.browser, link, PASSWORD, "account")
        self.assertEqual(line, f"qz signin {self.qzd.url} {EMAIL} {secret_key}")

        session, error = self.qz.signin(self.qzd.url, EMAIL, secret_key, PASSWORD)
        self.assertIsNotNone(session, error)
        groups = self.qz.json("list", "groups", session=session)
        self.assertEqual(sorted(g["name"] for g in groups), ["Owners", "Recovery"])
        self.assertEqual([v["name"] for v in self.qz.json("list", "vaults", session=session)], ["Personal"])
        self.qz.json("create", "vault", "Shared", session=session)
        self.assertEqual(sorted(v["name"] for v in self.qz.json("list", "vaults", session=session)),
                         ["Personal", "Shared"])
        user = self.qz.json("get", "user", EMAIL, session=session)
        self.assertEqual((user["firstName"], user["lastName"]), ("Alice", "Founder"))


if __name__ == "__main__":
    support.main()
