// The master-password page: signs in with the current password (second
// factor included), opens the primary key set with the current master
// unlock key, encrypts it again under the new one and sends it with a new
// SRP salt and verifier. The secret key stays the same.
import * as c from "./crypto.js";
import { sessionRequest, signIn } from "./session.js";
import { element, refusalReason, shellWord, showStatus } from "./page.js";

// Waits for the one-time password form.
function askCode(digits) {
  return new Promise((resolve) => {
    element("code").maxLength = digits + 4;
    element("code-form").hidden = false;
    showStatus(`Enter the ${digits}-digit one-time password from your authenticator.`);
    element("code").focus();
    element("code-form").addEventListener(
      "submit",
      (event) => {
        event.preventDefault();
        element("code-form").hidden = true;
        showStatus("Checking the one-time password…");
        resolve(element("code").value);
      },
      { once: true },
    );
  });
}

// The primary key set, opened: the one encrypted by "mp".
async function openPrimary(session, accountKey, password) {
  const reply = await sessionRequest(session, "GET", "/api/v1/account/keysets");
  const primary = (reply.keysets ?? []).find((set) => set.encryptedBy === "mp");
  if (!primary) throw new Error("Cannot find master keyset.");
  const { alg, p2c, p2s } = primary.encSymKey;
  const muk = await c.computeMuk(alg, session.email, password, accountKey, c.fromBase64url(p2s), p2c);
  try {
    return { stored: primary, keySet: await c.openKeySet(primary, c.mukKey(muk)) };
  } catch {
    throw new Error("The current master password does not open your keys.");
  }
}

// The new SRP parameters and the primary key set under the new master
// unlock key; the set keeps its identifier, sequence number and public key.
export async function makePasswordChange(session, accountKey, primary, newPassword) {
  const iterations = session.auth.iterations;
  const alg = "PBES2g-HS256";
  const auth = { method: "SRPg-4096", alg, iterations, salt: c.base64url(c.randomBytes(16)) };
  const verifier = await c.computeVerifier(session.email, newPassword, accountKey, auth);
  const mukSalt = c.randomBytes(16);
  const muk = await c.computeMuk(alg, session.email, newPassword, accountKey, mukSalt, iterations);
  const keyset = await c.encryptPrimaryKeySet(primary.keySet, muk, alg, iterations, mukSalt);
  keyset.sn = primary.stored.sn;
  keyset.pubKey = primary.stored.pubKey;
  return { userAuth: auth, verifier, keyset };
}

function start() {
  const refusal = refusalReason();
  if (refusal) return showStatus(refusal, true);
  showStatus("");
  element("signin-form").hidden = false;
  let session, accountKey, primary;

  element("signin-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    element("signin-button").disabled = true;
    try {
      accountKey = c.parseAccountKey(element("secret-key").value);
      const password = element("old-password").value;
      showStatus("Signing in…");
      session = await signIn({ email: element("email").value.trim(), accountKey, password, askCode });
      primary = await openPrimary(session, accountKey, password);
      element("old-password").value = "";
      element("signin-form").hidden = true;
      element("password-form").hidden = false;
      showStatus("Signed in. Choose your new master password.");
    } catch (e) {
      element("signin-button").disabled = false;
      showStatus(e.message, true);
    }
  });

  element("password-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const password = element("new-password").value;
    if (password !== element("new-password-again").value)
      return showStatus("The two passwords differ. Type the same password twice.", true);
    if (c.normalizePassword(password) === "") return showStatus("Choose a master password.", true);
    element("password-button").disabled = true;
    showStatus("Encrypting your keys under the new password…");
    try {
      const change = await makePasswordChange(session, accountKey, primary, password);
      await sessionRequest(session, "PUT", "/api/v1/user/password", change);
      element("new-password").value = element("new-password-again").value = "";
      element("password-form").hidden = true;
      element("signin-line").textContent = `qz signin ${shellWord(location.origin)} ${shellWord(session.email)} ${accountKey.display}`;
      element("done").hidden = false;
      showStatus("Done.");
    } catch (e) {
      element("password-button").disabled = false;
      showStatus(e.message, true);
    }
  });
}

start();
