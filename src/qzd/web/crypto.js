// The account's cryptography in the browser, byte for byte what qz and qzd
// make: the secret key, the master unlock key and the SRP secret derived
// from password and secret key, symmetric keys and their encrypted
// messages, RSA-OAEP key pairs in their JSON Web Key form, and key sets.
// Everything runs on WebCrypto; JSON members are written in the order the
// other programs write them.
import * as srp from "./srp.js";

const subtle = globalThis.crypto?.subtle;
const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder("utf-8", { fatal: true });

// ---- Bytes and their text forms ----

export function bytes(text) {
  return utf8.encode(text);
}

export function text(data) {
  return fromUtf8.decode(data);
}

export function hex(data) {
  return Array.from(data, (b) => b.toString(16).padStart(2, "0")).join("");
}

export function fromHex(text) {
  if (text.length % 2 || !/^[0-9a-fA-F]*$/.test(text)) throw new Error("not hexadecimal text");
  const out = new Uint8Array(text.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(text.substr(i * 2, 2), 16);
  return out;
}

export function concat(...parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// Base64url; `padded` keeps the "=" that RSA-OAEP messages carry.
export function base64url(data, padded = false) {
  let binary = "";
  for (const b of data) binary += String.fromCharCode(b);
  const out = btoa(binary).replaceAll("+", "-").replaceAll("/", "_");
  return padded ? out : out.replace(/=+$/, "");
}

// Decodes base64url with or without its padding; other text is an error.
export function fromBase64url(text) {
  let t = text;
  if (t.length % 4) t += "=".repeat(4 - (t.length % 4));
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(t) || t.length % 4) throw new Error("illegal base64url data");
  const binary = atob(t.replaceAll("-", "+").replaceAll("_", "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

export function randomBytes(count) {
  return crypto.getRandomValues(new Uint8Array(count));
}

// A UUID's short form: base32 (RFC 4648) of the 16 bytes, lower case,
// without padding: 26 characters.
export function shortUuid(data) {
  const alphabet = "abcdefghijklmnopqrstuvwxyz234567";
  let out = "";
  let bits = 0;
  let value = 0;
  for (const b of data) {
    value = (value << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(value << (5 - bits)) & 31];
  return out;
}

export function newUuid() {
  return shortUuid(randomBytes(16));
}

export async function sha256(data) {
  return new Uint8Array(await subtle.digest("SHA-256", data));
}

async function sha1(data) {
  return new Uint8Array(await subtle.digest("SHA-1", data));
}

export async function hmacSha256(key, data) {
  const k = await subtle.importKey("raw", key, { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
  return new Uint8Array(await subtle.sign("HMAC", k, data));
}

export async function hkdf(ikm, salt, info) {
  const k = await subtle.importKey("raw", ikm, "HKDF", false, ["deriveBits"]);
  return new Uint8Array(await subtle.deriveBits({ name: "HKDF", hash: "SHA-256", salt, info }, k, 256));
}

export async function pbkdf2(password, salt, iterations) {
  const k = await subtle.importKey("raw", password, "PBKDF2", false, ["deriveBits"]);
  return new Uint8Array(await subtle.deriveBits({ name: "PBKDF2", hash: "SHA-256", salt, iterations }, k, 256));
}

function xor(a, b) {
  return a.map((v, i) => v ^ b[i]);
}

// ---- Secret keys ----

const keyCharacters = "23456789ABCDEFGHJKLMNPQRSTVWXYZ";
const secretLength = { A2: 25, A3: 26 };

function randomCharacters(count) {
  // Bytes at or above the largest multiple of 31 are dropped, so every
  // character is equally likely.
  const limit = 256 - (256 % keyCharacters.length);
  let out = "";
  while (out.length < count) {
    for (const b of randomBytes(64)) {
      if (b < limit && out.length < count) out += keyCharacters[b % keyCharacters.length];
    }
  }
  return out;
}

function accountKey(format, uuid, key) {
  const groups = format === "A2" ? [5, 5, 5, 5, 5] : [6, 5, 5, 5, 5];
  const parts = [format, uuid];
  let at = 0;
  for (const g of groups) {
    parts.push(key.slice(at, at + g));
    at += g;
  }
  return { format, uuid, key, display: parts.join("-") };
}

// A new secret key of format A3.
export function newAccountKey() {
  return accountKey("A3", randomCharacters(6), randomCharacters(secretLength.A3));
}

// Reads a secret key as typed: case, hyphens, spaces and other characters
// outside the key's alphabet do not matter.
export function parseAccountKey(typed) {
  let kept = "";
  for (const c of typed.toUpperCase()) if (keyCharacters.includes(c)) kept += c;
  if (kept.length < 2) throw new Error("invalid account key length.");
  const format = kept.slice(0, 2);
  if (!(format in secretLength)) throw new Error("invalid account key format.");
  if (kept.length < 8 + secretLength[format]) throw new Error("invalid account key length.");
  return accountKey(format, kept.slice(2, 8), kept.slice(8, 8 + secretLength[format]));
}

// The secret key's 32-byte secret.
export function accountKeySecret(key) {
  return hkdf(bytes(key.key), bytes(key.uuid), bytes(key.format));
}

// ---- Passwords and derivations ----

// Unicode white space (the White_Space property), which ends of a password
// lose.
const whiteSpace = "[\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]";
const outerWhiteSpace = new RegExp(`^${whiteSpace}+|${whiteSpace}+$`, "g");

export function normalizePassword(password) {
  return password.normalize("NFKD").replace(outerWhiteSpace, "");
}

export async function prehashPassword(password) {
  return base64url(await sha256(bytes(normalizePassword(password))));
}

function trimEmail(email) {
  return email.replace(outerWhiteSpace, "");
}

// The master unlock key: PBKDF2 of the password XOR the secret key's
// secret. The e-mail is lower-cased but not trimmed.
export async function computeMuk(alg, email, password, key, salt, iterations) {
  if (alg !== "PBES2g-HS256" && alg !== "PBES2-HS256") throw new Error(`Unknown MUK algorithm ${alg}.`);
  const secret = await accountKeySecret(key);
  const lower = email.toLowerCase();
  let kp;
  if (alg === "PBES2g-HS256") {
    const salt2 = await hkdf(salt, bytes(lower), bytes(alg));
    kp = await pbkdf2(bytes(normalizePassword(password)), salt2, iterations);
  } else {
    kp = await pbkdf2(bytes(lower + ":" + (await prehashPassword(password))), salt, iterations);
  }
  return xor(kp, secret);
}

// The SRP secret x of the user-auth parameters, as a BigInt.
export async function computeX(email, password, key, auth) {
  srp.groupForMethod(auth.method);
  const lower = trimEmail(email).toLowerCase();
  let prepared;
  if (auth.method.startsWith("SRP-")) prepared = await prehashPassword(password);
  else if (auth.method.startsWith("SRPg-")) prepared = normalizePassword(password);
  else throw new Error("Unknown SRP method");
  if (auth.alg !== "PBES2g-HS256" && auth.alg !== "PBES2-HS256") throw new Error("Incompatible SRP algorithm");
  const secret = await accountKeySecret(key);
  if (/=/.test(auth.salt)) throw new Error("illegal base64url data");
  const salt = fromBase64url(auth.salt);
  if (auth.alg === "PBES2g-HS256") {
    const salt2 = await hkdf(salt, bytes(lower), bytes(auth.method));
    const kp = await pbkdf2(bytes(prepared), salt2, auth.iterations);
    return srp.numberOf(xor(kp, secret));
  }
  const kp = await pbkdf2(bytes(prepared), salt, auth.iterations);
  const h = await sha1(bytes(lower + ":" + hex(xor(kp, secret))));
  return srp.numberOf(await sha1(concat(salt, h)));
}

// The verifier the server stores for the user: g^x mod N, in hex.
export async function computeVerifier(email, password, key, auth) {
  const x = await computeX(email, password, key, auth);
  return srp.hexOf(srp.verifier(srp.groupForMethod(auth.method), x));
}

// ---- Symmetric keys and encrypted messages ----

export function newSymmetricKey(kid, raw) {
  return { alg: "A256GCM", kid, k: base64url(raw), key_ops: ["encrypt", "decrypt"], ext: true, kty: "oct" };
}

export function newRandomSymmetricKey(kid = newUuid()) {
  return newSymmetricKey(kid, randomBytes(32));
}

// The key's JSON in the members' own order, as the other programs write it.
export function symmetricKeyJson(key) {
  const { alg, kid, k, key_ops, ext, kty } = key;
  return JSON.stringify({ alg, kid, k, key_ops, ext, kty });
}

function rawKey(key) {
  try {
    if (/=/.test(key.k)) return new Uint8Array(0);
    return fromBase64url(key.k);
  } catch {
    return new Uint8Array(0);
  }
}

async function aesKey(key, usage) {
  return subtle.importKey("raw", rawKey(key), "AES-GCM", false, [usage]);
}

// Encrypts with AES-GCM under a fresh nonce (a test may fix it).
export async function encryptMessage(key, plaintext, iv = randomBytes(12)) {
  const sealed = await subtle.encrypt({ name: "AES-GCM", iv }, await aesKey(key, "encrypt"), plaintext);
  return { kid: key.kid, enc: key.alg, cty: "zv+jwk+json", iv: base64url(iv), data: base64url(new Uint8Array(sealed)) };
}

export async function decryptMessage(key, message) {
  if (message.kid !== key.kid)
    throw new Error(`Attempting to decrypt message with KID ${message.kid} using KID ${key.kid}. Client used wrong Key.`);
  if (message.enc !== key.alg) throw new Error(`Wrong algorithm specified in message. Expected ${key.alg}, got ${message.enc}`);
  const data = fromBase64url(message.data ?? "");
  const cryptoKey = await aesKey(key, "decrypt");
  const iv = fromBase64url(message.iv ?? "");
  if (iv.length !== 12) throw new Error(`Invalid iv in the message: ${iv.length}`);
  try {
    return new Uint8Array(await subtle.decrypt({ name: "AES-GCM", iv }, cryptoKey, data));
  } catch {
    throw new Error("message authentication failed");
  }
}

// An encrypted message's JSON, members in the order kid, enc, cty, iv, data;
// no "iv" when it has none (RSA-OAEP).
export function messageJson(message) {
  const { kid, enc, cty, iv, data } = message;
  return JSON.stringify(iv ? { kid, enc, cty, iv, data } : { kid, enc, cty, data });
}

export function messageOf(m) {
  return JSON.parse(messageJson(m));
}

// ---- RSA-OAEP key pairs ----

const oaepHash = { "RSA-OAEP": "SHA-1", "RSA-OAEP-256": "SHA-256" };

function hashOf(alg) {
  const hash = oaepHash[alg];
  if (!hash) throw new Error(`unsupported RSA algorithm "${alg}"`);
  return hash;
}

export function pubKeyMsg(key) {
  const { alg, e, n, kid } = key;
  return { alg, ext: true, e, n, key_ops: ["encrypt", "decrypt"], kty: "RSA", kid };
}

// The key pair's JSON form: the public members, then the private parts.
export function keyPairMsg(key) {
  const { d, dp, dq, p, q, qi } = key;
  return { ...pubKeyMsg(key), d, dp, dq, p, q, qi };
}

// A new 2048-bit "RSA-OAEP" pair under a new key ID, as its JSON form.
export async function newKeyPair(kid = newUuid()) {
  const pair = await subtle.generateKey(
    { name: "RSA-OAEP", modulusLength: 2048, publicExponent: new Uint8Array([1, 0, 1]), hash: "SHA-1" },
    true,
    ["encrypt", "decrypt"],
  );
  const jwk = await subtle.exportKey("jwk", pair.privateKey);
  return keyPairMsg({ ...jwk, alg: "RSA-OAEP", kid });
}

export async function rsaEncrypt(pubKey, plaintext) {
  const hash = hashOf(pubKey.alg);
  const key = await subtle.importKey("jwk", { kty: "RSA", e: pubKey.e, n: pubKey.n }, { name: "RSA-OAEP", hash }, false, [
    "encrypt",
  ]);
  const data = new Uint8Array(await subtle.encrypt({ name: "RSA-OAEP" }, key, plaintext));
  return { kid: pubKey.kid, enc: pubKey.alg, cty: "zv+jwk+json", data: base64url(data, true) };
}

export async function rsaDecrypt(pair, message) {
  if (message.kid !== pair.kid)
    throw new Error(`Attempting to decrypt message with KID ${message.kid} using KID ${pair.kid}. Client used wrong Key.`);
  const hash = hashOf(pair.alg);
  const { n, e, d, p, q, dp, dq, qi } = pair;
  const key = await subtle.importKey("jwk", { kty: "RSA", n, e, d, p, q, dp, dq, qi }, { name: "RSA-OAEP", hash }, false, [
    "decrypt",
  ]);
  try {
    return new Uint8Array(await subtle.decrypt({ name: "RSA-OAEP" }, key, fromBase64url(message.data)));
  } catch {
    throw new Error("RSA-OAEP decryption failed");
  }
}

// ---- Key sets ----

// A symmetric key and a key pair under one new key ID.
export async function newKeySet() {
  const pair = await newKeyPair();
  return { kid: pair.kid, symKey: newRandomSymmetricKey(pair.kid), pair };
}

function assembleKeySet(keySet, encSymKey, encPriKey) {
  return {
    uuid: keySet.kid,
    encryptedBy: encSymKey.kid,
    sn: 1,
    encSymKey,
    encPriKey,
    pubKey: pubKeyMsg(keySet.pair),
    encSPriKey: null,
    spubKey: null,
  };
}

async function encryptPrivateKey(keySet, iv) {
  return encryptMessage(keySet.symKey, bytes(JSON.stringify(keyPairMsg(keySet.pair))), iv);
}

// The primary key set under the master unlock key (key ID "mp"), with the
// parameters that derive it again. `ivs` fixes the two nonces in tests.
export async function encryptPrimaryKeySet(keySet, muk, alg, iterations, salt, ivs = []) {
  const mp = newSymmetricKey("mp", muk);
  const sealed = await encryptMessage(mp, bytes(symmetricKeyJson(keySet.symKey)), ivs[0]);
  const encSymKey = { ...sealed, alg, p2c: iterations, p2s: base64url(salt) };
  return assembleKeySet(keySet, encSymKey, await encryptPrivateKey(keySet, ivs[1]));
}

// A key set encrypted to another set's public key.
export async function encryptKeySetToPubKey(keySet, pubKey, iv) {
  const sealed = await rsaEncrypt(pubKey, bytes(symmetricKeyJson(keySet.symKey)));
  const encSymKey = { ...sealed, alg: "", p2c: 0, p2s: "" };
  return assembleKeySet(keySet, encSymKey, await encryptPrivateKey(keySet, iv));
}

// Opens a key set with the key that encrypted its symmetric key: the MUK
// (as key "mp") or a key pair. The pair comes from the private key.
export async function openKeySet(encrypted, opener) {
  const envelope = messageOf(encrypted.encSymKey);
  const symKeyJson = opener.kty === "oct" ? await decryptMessage(opener, envelope) : await rsaDecrypt(opener, envelope);
  const symKey = JSON.parse(text(symKeyJson));
  const pair = JSON.parse(text(await decryptMessage(symKey, encrypted.encPriKey)));
  return { kid: symKey.kid, symKey, pair };
}

export const mukKey = (muk) => newSymmetricKey("mp", muk);
