// Signing in from the browser, the same conversation qz has with qzd: the
// auth lookup (registering this browser as a device when asked), the SRP
// exchange, verification with both sides' hashes, a one-time password when
// the user has one, and then session requests: bodies sealed with the
// session key and every request signed with the request MAC.
import * as c from "./crypto.js";
import * as srp from "./srp.js";

// Filled in when qzd is built: the phrase qz and qzd derive the MAC key from.
export const macPhrase = "@QZ_MAC_PHRASE@";

const clientName = "Vantrel Web";
const clientDescriptor = `${clientName}/1`;

// A server error reply, with the HTTP status.
export class ServerError extends Error {
  constructor(status, message) {
    super(message || `the server answered ${status}`);
    this.status = status;
  }
}

async function replyText(response) {
  const body = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(body);
  } catch {
    parsed = undefined;
  }
  const isObject = parsed !== null && typeof parsed === "object" && !Array.isArray(parsed);
  const code = isObject && typeof parsed.errorCode === "number" ? parsed.errorCode : 0;
  if (response.status !== 200 || code !== 0) {
    const message = isObject && typeof parsed.errorMessage === "string" ? parsed.errorMessage : "";
    throw new ServerError(response.status, message);
  }
  return { body, parsed };
}

// A request with a plain JSON body (or none), whose reply is plain JSON.
export async function plainRequest(method, path, body, sessionId) {
  const headers = { "X-Quillbrae-Client": clientDescriptor };
  if (sessionId !== undefined) headers["X-Quillbrae-Session-ID"] = sessionId;
  const response = await fetch(path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: "no-store",
    credentials: "omit",
  });
  return (await replyText(response)).parsed;
}

// ---- Sign-in ----

export async function clientVerifyHash(accountKeyUuid, sessionId) {
  return c.base64url(await c.sha256(c.concat(await c.sha256(c.bytes(accountKeyUuid)), await c.sha256(c.bytes(sessionId)))));
}

export async function serverVerifyHash(sessionId, clientHash) {
  return c.base64url(await c.sha256(c.concat(await c.sha256(c.bytes(sessionId)), await c.sha256(c.bytes(clientHash)))));
}

// This browser as a device: its identifier stays in local storage so that
// the next sign-in from here is the same device.
function thisDevice() {
  let uuid;
  try {
    uuid = localStorage.getItem("vantrel-device");
    if (!/^[a-z2-7]{26}$/.test(uuid ?? "")) {
      uuid = c.newUuid();
      localStorage.setItem("vantrel-device", uuid);
    }
  } catch {
    uuid = c.newUuid();
  }
  return {
    uuid,
    clientName,
    clientVersion: "1",
    name: "Web browser",
    model: "",
    osName: (navigator.platform || "").slice(0, 100),
    osVersion: "",
    userAgent: navigator.userAgent.slice(0, 256),
  };
}

// A request of sign-in sealed with the SRP session key under the sign-in
// session ID, and its sealed reply.
async function sealedSigninRequest(path, sessionId, rawKey, body) {
  const key = c.newSymmetricKey(sessionId, rawKey);
  const sealed = await c.encryptMessage(key, c.bytes(JSON.stringify(body)));
  const response = await fetch(path, {
    method: "POST",
    headers: { "X-Quillbrae-Session-ID": sessionId, "X-Quillbrae-Client": clientDescriptor },
    body: c.messageJson(sealed),
    cache: "no-store",
    credentials: "omit",
  });
  const { parsed } = await replyText(response);
  return JSON.parse(c.text(await c.decryptMessage(key, c.messageOf(parsed))));
}

function lookupPath(email, key, device) {
  return `/api/v2/auth/${encodeURIComponent(email)}/${key.format}/${key.uuid}/${device.uuid}`;
}

// Signs in with e-mail, secret key and password. `askCode(digits)` is asked
// for a one-time password when the user has one. The result is the session:
// its ID, raw key, user and the user-auth parameters.
export async function signIn({ email, accountKey, password, askCode }) {
  const device = thisDevice();
  const lookup = () => plainRequest("GET", lookupPath(email, accountKey, device), undefined, "");
  let reply = await lookup();
  if (reply.newEmail) {
    email = reply.newEmail;
    reply = await lookup();
  }
  if (reply.status === "device-not-registered") {
    await plainRequest("POST", "/api/v1/device", device, reply.sessionID);
    reply = await lookup();
    if (reply.status === "device-not-registered") throw new Error("This browser could not be registered as a device.");
  } else if (reply.status === "device-deleted") {
    await plainRequest("PUT", `/api/v1/device/${device.uuid}/reauthorize`, undefined, reply.sessionID);
    reply = await lookup();
    if (reply.status === "device-deleted") throw new Error("This browser has been removed as a device.");
  }
  const sessionId = reply.sessionID;
  const auth = reply.userAuth;
  if (!sessionId || !auth) throw new Error("The server's sign-in reply is incomplete.");

  const group = srp.groupForMethod(auth.method);
  const x = await c.computeX(email, password, accountKey, auth);
  const client = srp.newClient(group, x, srp.numberOf(c.bytes(sessionId)));
  const exchange = await plainRequest("POST", "/api/v1/auth", { sessionID: sessionId, userA: client.hexA }, sessionId);
  const { key: rawKey } = await srp.sessionKey(client, srp.numberFromHex(exchange.userB ?? ""));

  const clientHash = await clientVerifyHash(reply.accountKeyUuid ?? "", sessionId);
  const verified = await sealedSigninRequest("/api/v2/auth/verify", sessionId, rawKey, {
    sessionID: sessionId,
    clientVerifyHash: clientHash,
    client: clientDescriptor,
    device,
  });
  if (verified.serverVerifyHash !== (await serverVerifyHash(sessionId, clientHash)))
    throw new Error("Login failed. Please verify your email address and secret key.");

  if (verified.mfa) {
    if (!verified.mfa.totp) throw new Error("This page can only complete a second factor by one-time password.");
    const digits = verified.mfa.totp.digits || 6;
    const code = (await askCode(digits)).replace(/[^0-9]/g, "");
    if (code.length !== digits) throw new Error(`Incorrect One-Time Password length. Expected ${digits}.`);
    await sealedSigninRequest("/api/v1/auth/mfa", sessionId, rawKey, {
      totp: { code },
      sessionID: sessionId,
      client: clientDescriptor,
      device,
    });
  }
  return { id: sessionId, rawKey, email, auth, userUuid: verified.userUuid, lastRequestId: 0 };
}

// ---- Session requests ----

export function macMessage(sessionId, method, host, decodedPath, rawQuery, requestId) {
  const hostOnly = host.split(":")[0].toLowerCase();
  return `${sessionId}|${method.toUpperCase()}|${hostOnly}${decodedPath}?${rawQuery}|v1|${requestId}`;
}

export async function requestMac(rawKey, message) {
  const macKey = await c.hmacSha256(rawKey, c.bytes(macPhrase));
  return c.base64url((await c.hmacSha256(macKey, c.bytes(message))).slice(0, 12));
}

// A signed session request, its body sealed with the session key; the
// sealed reply opened.
export async function sessionRequest(session, method, path, body) {
  const requestId = Math.max(Date.now(), session.lastRequestId + 1);
  session.lastRequestId = requestId;
  const url = new URL(path, location.origin);
  const message = macMessage(session.id, method, location.host, decodeURIComponent(url.pathname), url.search.slice(1), requestId);
  const key = c.newSymmetricKey(session.id, session.rawKey);
  const headers = {
    "X-Quillbrae-Session-ID": session.id,
    "X-Quillbrae-Client": clientDescriptor,
    "X-Quillbrae-MAC": `v1|${requestId}|${await requestMac(session.rawKey, message)}`,
  };
  const sealed = body === undefined ? undefined : c.messageJson(await c.encryptMessage(key, c.bytes(JSON.stringify(body))));
  const response = await fetch(path, { method, headers, body: sealed, cache: "no-store", credentials: "omit" });
  const { parsed } = await replyText(response);
  return JSON.parse(c.text(await c.decryptMessage(key, c.messageOf(parsed))));
}
