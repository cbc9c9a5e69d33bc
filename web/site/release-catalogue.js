// The release catalogue beside the site: catalogue.json, its detached
// signature catalogue.json.sig and, where the maker deploys one, the public
// key catalogue.pub. With a key the signature must verify (WebCrypto
// Ed25519) before the catalogue's bytes are parsed; a release file's bytes
// must have the catalogue's size and SHA-256 before the page takes them.
export const CATALOGUE_NAME = 'catalogue.json';
export const SIGNATURE_NAME = 'catalogue.json.sig';
export const KEY_NAME = 'catalogue.pub';

// The key and signature files: a word, a space, the bytes in hex.
function parseHexLine(text, word, bytes) {
  const m = new RegExp(`^${word} ([0-9a-f]{${bytes * 2}})\\r?\\n?$`).exec(text);
  if (!m) return null;
  const out = new Uint8Array(bytes);
  for (let i = 0; i < bytes; ++i) out[i] = parseInt(m[1].substr(i * 2, 2), 16);
  return out;
}

async function fetchBytes(url) {
  const response = await fetch(url, { cache: 'no-cache' });
  if (!response.ok) return null;
  return new Uint8Array(await response.arrayBuffer());
}

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

// {absent: true} when the site has no catalogue; {text, signed} when it
// may be used; {error: 'no-signature' | 'bad-signature' | 'bad-key' |
// 'no-ed25519' | 'unreadable'} when it is refused unread.
export async function loadCatalogue(base) {
  let bytes;
  try {
    bytes = await fetchBytes(new URL(CATALOGUE_NAME, base));
  } catch {
    return { error: 'unreadable' };
  }
  if (!bytes) return { absent: true };
  const keyBytes = await fetchBytes(new URL(KEY_NAME, base)).catch(() => null);
  if (!keyBytes) return { text: new TextDecoder().decode(bytes), signed: false };
  const key = parseHexLine(new TextDecoder().decode(keyBytes), 'ed25519-public-key', 32);
  if (!key) return { error: 'bad-key' };
  const sigBytes = await fetchBytes(new URL(SIGNATURE_NAME, base)).catch(() => null);
  const signature = sigBytes && parseHexLine(new TextDecoder().decode(sigBytes), 'ed25519-signature', 64);
  if (!signature) return { error: 'no-signature' };
  let verified;
  try {
    const publicKey = await crypto.subtle.importKey('raw', key, { name: 'Ed25519' }, false, ['verify']);
    verified = await crypto.subtle.verify({ name: 'Ed25519' }, publicKey, signature, bytes);
  } catch {
    return { error: 'no-ed25519' };
  }
  if (!verified) return { error: 'bad-signature' };
  return { text: new TextDecoder().decode(bytes), signed: true };
}

// The release's bytes, or {error: 'unreadable' | 'size' | 'hash', detail}.
export async function fetchRelease(base, release) {
  let bytes;
  try {
    bytes = await fetchBytes(new URL(release.file, new URL(CATALOGUE_NAME, base)));
  } catch {
    bytes = null;
  }
  if (!bytes) return { error: 'unreadable', detail: release.file };
  if (bytes.length !== release.size)
    return { error: 'size', detail: `${bytes.length} ≠ ${release.size}` };
  const digest = hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
  if (digest !== release.sha256) return { error: 'hash', detail: `${digest} ≠ ${release.sha256}` };
  return { bytes };
}
