// The sign-up page: reads the invitation named in the link's fragment,
// makes every key of the new user in this browser (and, for a new account,
// the owners and recovery groups' keys), sends only what the server stores
// (the verifier, salts, public keys, encrypted key sets and vault), and
// shows the secret key and the line that signs in with qz.
import * as c from "./crypto.js";
import { plainRequest } from "./session.js";
import { element, refusalReason, shellWord, showStatus } from "./page.js";

const srpMethod = "SRPg-4096";
const derivation = "PBES2g-HS256";

// A group of a new account: its key set, held by the owner through the
// copy encrypted to the owner's primary key set.
async function makeGroup(type, primaryPubKey) {
  const keySet = await c.newKeySet();
  return {
    keySet,
    record: {
      uuid: c.newUuid(),
      type,
      pubKey: c.pubKeyMsg(keySet.pair),
      keyset: await c.encryptKeySetToPubKey(keySet, primaryPubKey),
      recoverableKeyset: null,
    },
  };
}

// Everything the join request carries, made from the invitation and what
// the person typed. The password and the secret key stay here.
export async function makeJoinRequest(token, invitation, firstName, lastName, password) {
  const { email, iterations } = invitation;
  const accountKey = c.newAccountKey();
  const auth = { method: srpMethod, alg: derivation, iterations, salt: c.base64url(c.randomBytes(16)) };
  const verifier = await c.computeVerifier(email, password, accountKey, auth);

  const primary = await c.newKeySet();
  const mukSalt = c.randomBytes(16);
  const muk = await c.computeMuk(derivation, email, password, accountKey, mukSalt, iterations);
  const keyset = await c.encryptPrimaryKeySet(primary, muk, derivation, iterations, mukSalt);
  const primaryPubKey = c.pubKeyMsg(primary.pair);

  const vaultKey = c.newRandomSymmetricKey();
  const vaultUuid = c.newUuid();
  const attrs = { uuid: vaultUuid, name: "Personal", type: "P", desc: "", color: "", avatar: "" };
  const encAttrs = await c.encryptMessage(vaultKey, c.bytes(JSON.stringify(attrs)));
  const encVaultKey = await c.rsaEncrypt(primaryPubKey, c.bytes(c.symmetricKeyJson(vaultKey)));

  const request = {
    token,
    user: {
      uuid: c.newUuid(),
      firstName,
      lastName,
      keyFormat: accountKey.format,
      keyId: accountKey.uuid,
      userAuth: auth,
      verifier,
    },
    keyset,
    vault: { uuid: vaultUuid, encAttrs },
    vaultAccess: { encVaultKey },
    groups: [],
  };
  if (invitation.kind === "account") {
    const recovery = await makeGroup("R", primaryPubKey);
    const owners = await makeGroup("O", primaryPubKey);
    // The owners group's key set can be recovered through the recovery group.
    owners.record.recoverableKeyset = await c.encryptKeySetToPubKey(owners.keySet, recovery.record.pubKey);
    request.groups = [recovery.record, owners.record];
  }
  return { request, accountKey };
}

function splitName(name) {
  const space = name.indexOf(" ");
  return space < 0 ? [name, ""] : [name.slice(0, space), name.slice(space + 1)];
}

function showSecretKey(email, accountKey) {
  element("join-form").hidden = true;
  element("secret-key").textContent = accountKey.display;
  const line = `qz signin ${shellWord(location.origin)} ${shellWord(email)} ${accountKey.display}`;
  element("signin-line").textContent = line;
  const file =
    `Vantrel secret key\n\n` +
    `Account: ${location.origin}\nE-mail: ${email}\nSecret key: ${accountKey.display}\n\n` +
    `Keep this with your password: you need both to sign in.\n\n` +
    `To sign in with qz:\n${line}\n`;
  element("save-key").href = URL.createObjectURL(new Blob([file], { type: "text/plain" }));
  element("done").hidden = false;
  showStatus("Welcome! Your keys are made and stored.");
}

async function start() {
  const refusal = refusalReason();
  if (refusal) return showStatus(refusal, true);
  const token = location.hash.slice(1);
  if (!/^[A-Za-z0-9_-]{43}$/.test(token))
    return showStatus("This link holds no invitation. Open the whole link from your invitation.", true);

  showStatus("Reading your invitation…");
  let invitation;
  try {
    invitation = await plainRequest("POST", "/api/v1/join/invitation", { token });
  } catch (e) {
    return showStatus(e.message, true);
  }
  const [first, last] = splitName(invitation.name ?? "");
  element("first-name").value = first;
  element("last-name").value = last;
  element("invitation").textContent =
    invitation.kind === "account"
      ? `You are invited to create a new account as ${invitation.email}.`
      : `You are invited to join an account as ${invitation.email}.`;
  element("join-form").hidden = false;
  showStatus("");

  element("join-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const password = element("password").value;
    if (password !== element("password-again").value)
      return showStatus("The two passwords differ. Type the same password twice.", true);
    if (c.normalizePassword(password) === "") return showStatus("Choose a master password.", true);
    element("join-button").disabled = true;
    showStatus("Making your keys… this takes a few seconds.");
    try {
      const { request, accountKey } = await makeJoinRequest(
        token,
        invitation,
        element("first-name").value.trim(),
        element("last-name").value.trim(),
        password,
      );
      const joined = await plainRequest("POST", "/api/v1/join", request);
      element("password").value = element("password-again").value = "";
      showSecretKey(joined.email ?? invitation.email, accountKey);
    } catch (e) {
      element("join-button").disabled = false;
      showStatus(e.message, true);
    }
  });
}

start();
