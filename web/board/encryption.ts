// The encrypted board container: an 83-byte header, then the board package ZIP under AES-256-GCM with a key
// derived from the password (Argon2id, or PBKDF2-SHA-256 where Argon2id cannot run). The whole header is the
// GCM's additional data, so no header byte can change unnoticed. Keys live in memory per board path for the life
// of the page and are never written anywhere; the host never sees a password or a key.
//
// The codec is pluggable so that tests can stand in for it; the page uses the web platform's cryptography.
// Without a codec, encrypted files are recognised but not opened, and a board marked encrypted is never written
// at all: writing it in plain text would silently drop the user's protection.

export const CONTAINER_MAGIC = "NOOK01";
export const CONTAINER_HEADER_BYTES = 83;
export const CONTAINER_VERSION = 1;
export const AEAD_AES_256_GCM = 1;
export const KDF_PBKDF2 = 1;
export const KDF_ARGON2ID = 2;

export const DEFAULT_ARGON2ID = { id: KDF_ARGON2ID, memoryKib: 65_536, argonIterations: 3, parallelism: 1 } as const;
export const DEFAULT_PBKDF2_ITERATIONS = 600_000;

export function isEncryptedContainer(bytes: Uint8Array): boolean {
  if (bytes.length < CONTAINER_HEADER_BYTES) return false;
  for (let i = 0; i < CONTAINER_MAGIC.length; i++) {
    if (bytes[i] !== CONTAINER_MAGIC.charCodeAt(i)) return false;
  }
  return true;
}

export class EncryptedBoardError extends Error {
  readonly code = "E_ENCRYPTED";
  constructor(message = "E_ENCRYPTED") {
    super(message);
    this.name = "EncryptedBoardError";
  }
}

export class WrongPasswordError extends Error {
  readonly code = "E_BAD_PASSWORD";
  constructor(message = "密码错误或文件损坏") {
    super(message);
    this.name = "WrongPasswordError";
  }
}

export class PasswordRequiredError extends Error {
  readonly code = "E_PASSWORD_REQUIRED";
  constructor(readonly path: string) {
    super("E_PASSWORD_REQUIRED:" + path);
    this.name = "PasswordRequiredError";
  }
}

// ---- header ----

export type KdfParams =
  | { id: typeof KDF_ARGON2ID; memoryKib: number; argonIterations: number; parallelism: number }
  | { id: typeof KDF_PBKDF2; iterations: number };

export interface ContainerHeader {
  containerVersion: number;
  kdfId: number;
  aeadId: number;
  workFactor: number;
  kdfT: number;
  kdfP: number;
  salt: Uint8Array;
  nonce: Uint8Array;
  /** SHA-256 of the plain ZIP, 64 lower-case hexadecimal digits. */
  contentHash: string;
  flags: number;
}

const toHex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");

export function readContainerHeader(bytes: Uint8Array): ContainerHeader | null {
  if (!isEncryptedContainer(bytes)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, CONTAINER_HEADER_BYTES);
  return {
    containerVersion: view.getUint16(6, true),
    kdfId: view.getUint8(8),
    aeadId: view.getUint8(9),
    workFactor: view.getUint32(10, true),
    kdfT: view.getUint32(14, true),
    kdfP: view.getUint8(18),
    salt: bytes.slice(19, 35),
    nonce: bytes.slice(35, 47),
    contentHash: toHex(bytes.subarray(47, 79)),
    flags: view.getUint32(79, true),
  };
}

/** The key parameters a header names; a reader takes every kdfId but Argon2id's as PBKDF2. */
export function headerKdf(header: ContainerHeader): KdfParams {
  return header.kdfId === KDF_ARGON2ID
    ? { id: KDF_ARGON2ID, memoryKib: header.workFactor, argonIterations: header.kdfT, parallelism: header.kdfP }
    : { id: KDF_PBKDF2, iterations: header.workFactor };
}

/** Refuses versions and parameters outside what a reader accepts, before any key work is spent on them. */
export function validateContainerHeader(header: ContainerHeader): void {
  if (header.containerVersion !== CONTAINER_VERSION) {
    throw new EncryptedBoardError("unsupported container version " + header.containerVersion);
  }
  if (header.aeadId !== AEAD_AES_256_GCM) throw new EncryptedBoardError("unsupported aeadId " + header.aeadId);
  const kdf = headerKdf(header);
  if (kdf.id === KDF_PBKDF2) {
    if (kdf.iterations < 100_000 || kdf.iterations > 4_000_000) throw new EncryptedBoardError("KDF work factor out of range");
    return;
  }
  if (kdf.memoryKib < 8_192 || kdf.memoryKib > 262_144) throw new EncryptedBoardError("Argon2id memory out of range");
  if (kdf.argonIterations < 1 || kdf.argonIterations > 8) throw new EncryptedBoardError("Argon2id iterations out of range");
  if (kdf.parallelism < 1 || kdf.parallelism > 4) throw new EncryptedBoardError("Argon2id parallelism out of range");
}

function buildHeader(key: BoardKeyRecord, nonce: Uint8Array, plainHash: Uint8Array): Uint8Array {
  const header = new Uint8Array(CONTAINER_HEADER_BYTES);
  const view = new DataView(header.buffer);
  for (let i = 0; i < CONTAINER_MAGIC.length; i++) header[i] = CONTAINER_MAGIC.charCodeAt(i);
  view.setUint16(6, CONTAINER_VERSION, true);
  view.setUint8(8, key.kdf.id);
  view.setUint8(9, AEAD_AES_256_GCM);
  if (key.kdf.id === KDF_ARGON2ID) {
    view.setUint32(10, key.kdf.memoryKib, true);
    view.setUint32(14, key.kdf.argonIterations, true);
    view.setUint8(18, key.kdf.parallelism);
  } else {
    view.setUint32(10, key.kdf.iterations, true);
  }
  header.set(key.salt, 19);
  header.set(nonce, 35);
  header.set(plainHash, 47);
  view.setUint32(79, 0, true);
  return header;
}

// ---- keys ----

/** A board key: the AES-GCM key (not extractable) with the salt and parameters it was derived with. */
export interface BoardKeyRecord {
  key: CryptoKey;
  salt: Uint8Array;
  kdf: KdfParams;
}

export function passwordBytes(password: string): Uint8Array {
  return new TextEncoder().encode(password.normalize("NFC"));
}

const subtle = () => globalThis.crypto.subtle;
const buffer = (bytes: Uint8Array): ArrayBuffer =>
  bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;

export async function deriveBoardKey(password: string, salt: Uint8Array, kdf: KdfParams): Promise<CryptoKey> {
  const secret = passwordBytes(password);
  if (kdf.id === KDF_ARGON2ID) {
    const { argon2id } = await import("hash-wasm");
    const raw = await argon2id({
      password: secret,
      salt,
      parallelism: kdf.parallelism || DEFAULT_ARGON2ID.parallelism,
      iterations: kdf.argonIterations || DEFAULT_ARGON2ID.argonIterations,
      memorySize: kdf.memoryKib || DEFAULT_ARGON2ID.memoryKib,
      hashLength: 32,
      outputType: "binary",
    });
    try {
      return await subtle().importKey("raw", buffer(raw), "AES-GCM", false, ["encrypt", "decrypt"]);
    } finally {
      raw.fill(0);
    }
  }
  const base = await subtle().importKey("raw", buffer(secret), "PBKDF2", false, ["deriveKey"]);
  secret.fill(0);
  return subtle().deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: buffer(salt), iterations: kdf.iterations || DEFAULT_PBKDF2_ITERATIONS },
    base,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

/** A fresh key: Argon2id with the defaults, or PBKDF2 from the same salt when Argon2id cannot run here. */
export async function createNewBoardKey(password: string, salt?: Uint8Array): Promise<BoardKeyRecord> {
  const s = salt ?? globalThis.crypto.getRandomValues(new Uint8Array(16));
  try {
    const kdf: KdfParams = { ...DEFAULT_ARGON2ID };
    return { key: await deriveBoardKey(password, s, kdf), salt: s, kdf };
  } catch {
    const kdf: KdfParams = { id: KDF_PBKDF2, iterations: DEFAULT_PBKDF2_ITERATIONS };
    return { key: await deriveBoardKey(password, s, kdf), salt: s, kdf };
  }
}

export async function keyForContainer(password: string, header: ContainerHeader): Promise<BoardKeyRecord> {
  validateContainerHeader(header);
  const kdf = headerKdf(header);
  return { key: await deriveBoardKey(password, header.salt, kdf), salt: header.salt, kdf };
}

export async function encryptBoardZip(zip: Uint8Array, key: BoardKeyRecord): Promise<Uint8Array> {
  // A nonce is never reused, not even for the same key: every write draws its own.
  const nonce = globalThis.crypto.getRandomValues(new Uint8Array(12));
  const hash = new Uint8Array(await subtle().digest("SHA-256", buffer(zip)));
  const header = buildHeader(key, nonce, hash);
  const sealed = new Uint8Array(
    await subtle().encrypt({ name: "AES-GCM", iv: buffer(nonce), additionalData: buffer(header), tagLength: 128 }, key.key, buffer(zip)),
  );
  const out = new Uint8Array(header.length + sealed.length);
  out.set(header);
  out.set(sealed, header.length);
  return out;
}

export async function decryptBoardZip(container: Uint8Array, key: BoardKeyRecord): Promise<Uint8Array> {
  const header = readContainerHeader(container);
  if (!header) throw new EncryptedBoardError("不是 Nookpane 加密文件");
  validateContainerHeader(header);
  let plain: Uint8Array;
  try {
    plain = new Uint8Array(
      await subtle().decrypt(
        { name: "AES-GCM", iv: buffer(header.nonce), additionalData: buffer(container.subarray(0, CONTAINER_HEADER_BYTES)), tagLength: 128 },
        key.key,
        buffer(container.subarray(CONTAINER_HEADER_BYTES)),
      ),
    );
  } catch {
    throw new WrongPasswordError();
  }
  const hash = toHex(new Uint8Array(await subtle().digest("SHA-256", buffer(plain))));
  if (hash !== header.contentHash) throw new EncryptedBoardError("文件内容校验失败");
  return plain;
}

// ---- the codec and the key memory ----

/** An opaque key remembered in memory for one board path. */
export type BoardKey = unknown;

export interface BoardContainerCodec {
  keyFor(path: string): BoardKey | null;
  remember(path: string, key: BoardKey): void;
  forget?(path: string): void;
  decrypt(container: Uint8Array, key: BoardKey): Promise<Uint8Array>;
  encrypt(zip: Uint8Array, key: BoardKey): Promise<Uint8Array>;
}

/** The web platform's codec, keys kept per path exactly as the session holds it. */
export function webCryptoCodec(): BoardContainerCodec {
  const keys = new Map<string, BoardKeyRecord>();
  return {
    keyFor: (path) => keys.get(path) ?? null,
    remember: (path, key) => void keys.set(path, key as BoardKeyRecord),
    forget: (path) => void keys.delete(path),
    decrypt: (container, key) => decryptBoardZip(container, key as BoardKeyRecord),
    encrypt: (zip, key) => encryptBoardZip(zip, key as BoardKeyRecord),
  };
}

const canUseWebCrypto = () => typeof globalThis.crypto?.subtle?.encrypt === "function";

let codec: BoardContainerCodec | null = canUseWebCrypto() ? webCryptoCodec() : null;

export function installContainerCodec(next: BoardContainerCodec | null): void {
  codec = next;
}

export function boardKeyFor(path: string): BoardKey | null {
  return codec?.keyFor(path) ?? null;
}

const unavailable = () => new Error("Encrypted boards are not available in this build");

export function rememberBoardKey(path: string, key: BoardKey): void {
  if (!codec) throw unavailable();
  codec.remember(path, key);
}

export function forgetBoardKey(path: string): void {
  codec?.forget?.(path);
}

export async function decryptBoard(container: Uint8Array, key: BoardKey): Promise<Uint8Array> {
  if (!codec) throw unavailable();
  return codec.decrypt(container, key);
}

/** Encrypts with the key remembered for the path; fails instead of writing the board in the clear. */
export async function encryptForPath(path: string, zip: Uint8Array): Promise<Uint8Array> {
  const key = boardKeyFor(path);
  if (!codec || key === null) {
    throw new Error("Cannot save an encrypted board without its password: unlock it again and retry");
  }
  return codec.encrypt(zip, key);
}

/** Proves the password against the container's own bytes, then remembers the key for the path. */
export async function unlockContainer(path: string, container: Uint8Array, password: string): Promise<void> {
  const header = readContainerHeader(container);
  if (!header) throw new EncryptedBoardError("不是加密板");
  const key = await keyForContainer(password, header);
  await decryptBoardZip(container, key);
  rememberBoardKey(path, key);
}

/** A new key for the path, remembered; the next write of the board seals it. */
export async function createBoardKey(path: string, password: string, kdf?: KdfParams): Promise<void> {
  if (!codec) throw unavailable();
  const salt = globalThis.crypto.getRandomValues(new Uint8Array(16));
  const key = kdf ? { key: await deriveBoardKey(password, salt, kdf), salt, kdf } : await createNewBoardKey(password, salt);
  rememberBoardKey(path, key);
}
