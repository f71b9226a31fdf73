"""The owner of a new account joins in the browser: an invitation made by
"qzd account invite", the page makes the owner's keys and the owners and
recovery groups' keys, and the real qz signs in as the owner, sees both
groups, works with the personal vault and hands an administrator the
owners group's keys."""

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

        # Handing an administrator the owners group's keys opens them through
        # the owner's copy that the page made.
        account = self.qzd.admin("account", "list").split("\t")[0]
        made = self.qzd.admin("user", "add", "--account", account, "--email", "ada@example.com", "--name", "Ada Admin",
                              "--admin", "--iterations", str(support.ITERATIONS), password="ada's password")
        command = [l for l in made.splitlines() if "an owner runs: qz add " in l][0].split("an owner runs: qz ")[1]
        added = self.qz.run(*command.split(), "--session=" + session)
        self.assertEqual(added.returncode, 0, added.stderr)


if __name__ == "__main__":
    support.main()
