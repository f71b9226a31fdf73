// What both pages share: the check that the page may run here, and the
// status line that tells the person what is happening.

// Plain HTTP is refused except on this computer itself: a page that makes
// keys must not come over a connection anyone can change.
export function refusalReason() {
  const local = ["localhost", "127.0.0.1", "[::1]"].includes(location.hostname);
  if (location.protocol !== "https:" && !local)
    return "This page must be opened over HTTPS. Open it again with an https:// address.";
  if (!globalThis.crypto?.subtle || typeof BigInt !== "function")
    return "This browser lacks WebCrypto, which this page needs. Open it in a current browser.";
  return "";
}

export function showStatus(message, isError = false) {
  const status = document.getElementById("status");
  status.textContent = message;
  status.classList.toggle("error", isError);
  status.hidden = message === "";
}

// Quotes a word for a POSIX shell when it holds anything but plain
// characters.
export function shellWord(word) {
  if (/^[A-Za-z0-9@%+=:,./_-]+$/.test(word)) return word;
  return `'${word.replaceAll("'", `'\\''`)}'`;
}

export function element(id) {
  return document.getElementById(id);
}
