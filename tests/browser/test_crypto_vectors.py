"""The pages' crypto modules, as qzd serves them, run in headless Chromium
against the known-answer vectors the C++ tests use: encodings, secret keys,
password preparation, SRP x, the verifier and the exchange, the master
unlock key, symmetric-key messages, RSA-OAEP keys and messages, the
request MAC and the sign-in hashes, byte for byte. Key sets, which have no
vectors of their own, are checked in their exact member order and by
opening what was sealed, with the vectors' keys."""

import browser_support as support
import unittest

# Runs in the page. arguments[0] holds the vector files; the result is a
# list of [table, case, ok, detail].
CHECKS = r"""
const done = arguments[arguments.length - 1];
const V = arguments[0];
(async () => {
  const c = await import("/join/crypto.js");
  const srp = await import("/join/srp.js");
  const s = await import("/join/session.js");
  const out = [];
  const eq = (table, name, got, want) =>
    out.push([table, name, got === want, got === want ? "" : `got ${got}, want ${want}`]);
  const fails = async (table, name, run, message) => {
    try {
      await run();
      out.push([table, name, false, "no error"]);
    } catch (e) {
      const ok = message === undefined || e.message === message;
      out.push([table, name, ok, ok ? "" : `error "${e.message}", want "${message}"`]);
    }
  };
  const enc = V.encodings, ak = V.account_keys, se = V.srp_engine, sk = V.symmetric_keys, rsa = V.rsa_oaep;

  for (const v of enc.raw_url_encode) eq("base64url encode", v.name, c.base64url(c.fromHex(v.input_hex)), v.expected);
  for (const v of enc.raw_url_decode) {
    if ("expected_hex" in v) eq("base64url decode", v.name, c.hex(c.fromBase64url(v.input)), v.expected_hex);
    else await fails("base64url decode", v.name, () => c.fromBase64url(v.input));
  }
  for (const v of enc.uuid_forms) eq("short uuid", v.name, c.shortUuid(c.fromHex(v.bytes_hex)), v.short);

  for (const v of ak.find_account_key) {
    if (v.error) await fails("secret key", v.name, () => c.parseAccountKey(v.input), v.error);
    else {
      const k = c.parseAccountKey(v.input);
      eq("secret key", v.name, [k.format, k.uuid, k.key, k.display].join(" "),
         [v.expected_format, v.expected_uuid, v.expected_key, v.expected_display].join(" "));
    }
  }
  for (const v of ak.account_key_hkdf)
    eq("secret key hkdf", v.name, c.hex(await c.accountKeySecret(c.parseAccountKey(v.display))), v.expected_hex);
  for (const v of ak.password_normalisation) {
    eq("password", v.name, c.hex(c.bytes(c.normalizePassword(v.password))), v.expected_normalized_utf8_hex);
    eq("password prehash", v.name, await c.prehashPassword(v.password), v.expected_prehash);
  }
  for (const v of ak.srp_group_for_method) {
    if (v.error) await fails("srp group", v.method, () => srp.groupForMethod(v.method), v.error);
    else eq("srp group", v.method, srp.groupForMethod(v.method), srp.groups[v.expected_group]);
  }
  for (const v of ak.srp_x) {
    const x = await c.computeX(v.email, v.password, c.parseAccountKey(v.account_key), v.user_auth);
    eq("srp x", v.name, srp.hexOf(x), v.expected_x_hex);
  }
  const someKey = c.parseAccountKey(ak.srp_x[0].account_key);
  for (const v of ak.srp_x_errors)
    await fails("srp x errors", v.name, () => c.computeX("a@b.c", "pw", someKey, v.user_auth), v.error);
  for (const v of ak.master_unlock_key) {
    const run = () => c.computeMuk(v.alg, v.email, v.password, v.account_key ? c.parseAccountKey(v.account_key) : someKey,
                                   c.fromHex(v.salt_hex ?? ""), v.iterations ?? 1);
    if (v.error) await fails("master unlock key", v.name, run, v.error);
    else eq("master unlock key", v.name, c.hex(await run()), v.expected_muk_hex);
  }
  eq("k from session id", "", srp.hexOf(srp.numberOf(c.bytes(ak.k_from_session_id.session_id))), ak.k_from_session_id.expected_k_hex);

  for (const v of se.exchanges) {
    const group = srp.groups[v.group];
    const x = BigInt("0x" + v.x_hex);
    eq("srp verifier", v.name, srp.hexOf(srp.verifier(group, x)), v.expected_v_hex);
    const client = srp.newClient(group, x, BigInt("0x" + v.k_hex), BigInt("0x" + v.a_hex));
    eq("srp A", v.name, client.hexA, v.expected_A_hex);
    const { u, S, key } = await srp.sessionKey(client, srp.numberFromHex(v.expected_B_hex));
    eq("srp u", v.name, srp.hexOf(u), v.expected_u_hex);
    eq("srp S", v.name, srp.hexOf(S), v.expected_S_hex);
    eq("srp key", v.name, c.hex(key), v.expected_key_hex);
  }
  for (const v of se.public_value_validity)
    eq("srp public value", v.name, srp.isPublicValid(srp.groups[v.group], BigInt("0x" + v.value_hex)), v.expected_valid);
  await fails("srp public value", "B of 0 refused", () => srp.sessionKey(srp.newClient(srp.groups[3], 5n, 7n), 0n),
              "invalid public exponent");

  const key = c.newSymmetricKey(sk.key.kid, c.fromHex(sk.key.raw_key_hex));
  eq("symmetric key json", sk.key.name, c.symmetricKeyJson(key), sk.key.expected_key_json);
  for (const v of sk.encrypt_with_fixed_iv) {
    const m = await c.encryptMessage(key, c.fromHex(v.plaintext_hex), c.fromHex(v.iv_hex));
    eq("aes-gcm encrypt", v.name, c.messageJson(m), v.expected_message_json);
  }
  for (const v of sk.decrypt) {
    const k = v.key_json ? JSON.parse(v.key_json) : key;
    const run = () => c.decryptMessage(k, JSON.parse(v.message_json));
    if ("expected_plaintext_hex" in v) eq("aes-gcm decrypt", v.name, c.hex(await run()), v.expected_plaintext_hex);
    else await fails("aes-gcm decrypt", v.name, run, v.error);
  }

  const pairOf = (p, alg) => {
    const kid = JSON.parse(p.expected_json ?? rsa.pair_RSA_OAEP.expected_json).kid;
    const b = (h) => c.base64url(c.fromHex(h));
    const q = rsa.pair_RSA_OAEP;
    return c.keyPairMsg({ alg, kid, e: b(q.e_hex), n: b(q.n_hex), d: b(q.d_hex), dp: b(q.dp_hex), dq: b(q.dq_hex),
                          p: b(q.p_hex), q: b(q.q_hex), qi: b(q.qi_hex) });
  };
  const pairs = { pair_RSA_OAEP: pairOf(rsa.pair_RSA_OAEP, "RSA-OAEP"),
                  pair_RSA_OAEP_256: pairOf(rsa.pair_RSA_OAEP_256, "RSA-OAEP-256") };
  eq("rsa key pair json", "RSA-OAEP", JSON.stringify(pairs.pair_RSA_OAEP), rsa.pair_RSA_OAEP.expected_json);
  eq("rsa key pair json", "RSA-OAEP-256", JSON.stringify(pairs.pair_RSA_OAEP_256), rsa.pair_RSA_OAEP_256.expected_json);
  eq("rsa public key json", "", JSON.stringify(c.pubKeyMsg(pairs.pair_RSA_OAEP)), rsa.public_key_json);
  for (const v of rsa.ciphertexts) {
    const pair = pairs[v.key];
    if (v.expected_message_json) {
      const message = JSON.parse(v.expected_message_json);
      eq("rsa decrypt", v.name, c.text(await c.rsaDecrypt(pair, message)), v.plaintext);
      // What the page encrypts opens the same way, in the same envelope.
      const mine = await c.rsaEncrypt(c.pubKeyMsg(pair), c.bytes(v.plaintext));
      eq("rsa encrypt", v.name, c.text(await c.rsaDecrypt(pair, mine)), v.plaintext);
      eq("rsa envelope", v.name, JSON.stringify(Object.keys(mine)) + mine.data.length + mine.data.slice(-2),
         JSON.stringify(Object.keys(message)) + message.data.length + "==");
    } else if (v.error) {
      await fails("rsa decrypt", v.name, () => c.rsaDecrypt(pair, JSON.parse(v.message_json)), v.error);
    } else {
      eq("rsa decrypt", v.name, c.text(await c.rsaDecrypt(pair, JSON.parse(v.message_json))), v.expected_plaintext);
    }
  }

  // A new pair: a 2048-bit modulus, exponent AQAB, a short-UUID kid, and the
  // members in the order of the vectors' pair.
  const fresh = await c.newKeyPair();
  eq("new key pair", "members", JSON.stringify(Object.keys(fresh)), JSON.stringify(Object.keys(JSON.parse(rsa.pair_RSA_OAEP.expected_json))));
  eq("new key pair", "modulus bytes", c.fromBase64url(fresh.n).length, 256);
  eq("new key pair", "exponent", fresh.e, "AQAB");
  eq("new key pair", "kid", /^[a-z2-7]{26}$/.test(fresh.kid), true);
  eq("new key pair", "alg", fresh.alg, "RSA-OAEP");

  // Key sets with the vectors' keys: the primary set under a master unlock
  // key, and a set encrypted to a public key. Each opens again, and its
  // members are in the server's order.
  const vectorPair = pairs.pair_RSA_OAEP;
  const keySet = { kid: vectorPair.kid, symKey: c.newSymmetricKey(vectorPair.kid, c.fromHex(sk.key.raw_key_hex)), pair: vectorPair };
  const muk = c.fromHex(ak.master_unlock_key[0].expected_muk_hex);
  const salt = c.fromHex(ak.master_unlock_key[0].salt_hex);
  const ivs = sk.encrypt_with_fixed_iv.slice(0, 2).map((v) => c.fromHex(v.iv_hex));
  const primary = await c.encryptPrimaryKeySet(keySet, muk, "PBES2g-HS256", 1000, salt, ivs);
  const setMembers = '["uuid","encryptedBy","sn","encSymKey","encPriKey","pubKey","encSPriKey","spubKey"]';
  eq("key set", "primary members", JSON.stringify(Object.keys(primary)), setMembers);
  eq("key set", "primary envelope", JSON.stringify(Object.keys(primary.encSymKey)), '["kid","enc","cty","iv","data","alg","p2c","p2s"]');
  eq("key set", "primary header", [primary.uuid, primary.encryptedBy, primary.sn, primary.encSymKey.kid, primary.encSymKey.p2c, primary.encSymKey.p2s].join(" "),
     [vectorPair.kid, "mp", 1, "mp", 1000, c.base64url(salt)].join(" "));
  eq("key set", "primary nonces", primary.encSymKey.iv + " " + primary.encPriKey.iv, ivs.map((iv) => c.base64url(iv)).join(" "));
  eq("key set", "primary public key", JSON.stringify(primary.pubKey), rsa.public_key_json);
  const sealedSymKey = await c.decryptMessage(c.mukKey(muk), c.messageOf(primary.encSymKey));
  eq("key set", "primary symmetric key", c.text(sealedSymKey), c.symmetricKeyJson(keySet.symKey));
  const opened = await c.openKeySet(primary, c.mukKey(muk));
  eq("key set", "primary opens", JSON.stringify(opened.pair), rsa.pair_RSA_OAEP.expected_json);
  await fails("key set", "wrong master unlock key", () => c.openKeySet(primary, c.mukKey(c.fromHex(ak.master_unlock_key[1].expected_muk_hex))));
  const toPub = await c.encryptKeySetToPubKey(keySet, c.pubKeyMsg(vectorPair));
  eq("key set", "to public key members", JSON.stringify(Object.keys(toPub)) + JSON.stringify(Object.keys(toPub.encSymKey)),
     setMembers + '["kid","enc","cty","data","alg","p2c","p2s"]');
  eq("key set", "to public key opens", JSON.stringify((await c.openKeySet(toPub, vectorPair)).symKey), c.symmetricKeyJson(keySet.symKey));

  const mac = V.request_mac;
  eq("request mac", "phrase", s.macPhrase, mac.phrase);
  const sessionKey = c.fromHex(mac.session_key_hex);
  eq("request mac", "mac key", c.hex(await c.hmacSha256(sessionKey, c.bytes(s.macPhrase))), mac.expected_mac_key_hex);
  for (const v of mac.vectors) {
    if (!v.expected_message) continue;  // the URL parser's own errors
    const url = v.url.startsWith("http") ? v.url : "https://" + v.url;
    const [, host, path, query] = url.match(/^https?:\/\/([^/?#]*)([^?#]*)(?:\?([^#]*))?/);
    const message = s.macMessage(v.session_id, v.method, host, decodeURIComponent(path), query ?? "", v.request_id);
    eq("request mac message", v.name, message, v.expected_message);
    eq("request mac", v.name, await s.requestMac(sessionKey, message), v.expected_mac);
  }
  for (const v of V.signin_hashes.vectors) {
    const client = await s.clientVerifyHash(v.accountKeyUuid, v.sessionID);
    eq("client verify hash", v.name, client, v.expected_client_verify_hash);
    eq("server verify hash", v.name, await s.serverVerifyHash(v.sessionID, client), v.expected_server_verify_hash);
  }
  return out;
})().then((out) => done({ out }), (e) => done({ error: String(e && e.stack || e) }));
"""

VECTOR_FILES = ["encodings", "account_keys", "srp_engine", "symmetric_keys", "rsa_oaep", "request_mac", "signin_hashes"]


class CryptoVectorsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.qzd = support.Qzd().start()
        cls.browser = support.Browser("crypto_vectors")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.qzd.stop()

    def test_vectors(self):
        self.browser.driver.get(self.qzd.url + "/join/")
        self.browser.screenshot("page-without-invitation")
        result = self.browser.driver.execute_async_script(CHECKS, {name: support.vectors(name) for name in VECTOR_FILES})
        self.assertNotIn("error", result, result.get("error"))
        failures = [f"{table} / {name}: {detail}" for table, name, ok, detail in result["out"] if not ok]
        self.assertEqual(failures, [])
        # Every table ran: a vector file that lost its cases would pass
        # silently otherwise.
        tables = {table for table, _, _, _ in result["out"]}
        self.assertGreaterEqual(len(tables), 30, sorted(tables))
        self.assertGreater(len(result["out"]), 120)


if __name__ == "__main__":
    support.main()
