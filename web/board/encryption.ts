// Where the encrypted board container plugs into opening and saving. Until a container codec is installed,
// encrypted files can be recognised but not opened, and a board marked encrypted is never written at all:
// writing it in plain text would silently drop the user's protection.

export const CONTAINER_MAGIC = "NOOK01";
export const CONTAINER_HEADER_BYTES = 83;

export function isEncryptedContainer(bytes: Uint8Array): boolean {
  if (bytes.length < CONTAINER_HEADER_BYTES) return false;
  for (let i = 0; i < CONTAINER_MAGIC.length; i++) {
    if (bytes[i] !== CONTAINER_MAGIC.charCodeAt(i)) return false;
  }
  return true;
}

export class EncryptedBoardError extends Error {
  readonly code = "E_ENCRYPTED";
  constructor(message = "E_ENCRYPTED: the board is encrypted") {
    super(message);
    this.name = "EncryptedBoardError";
  }
}

export class PasswordRequiredError extends Error {
  readonly code = "E_PASSWORD_REQUIRED";
  constructor(readonly path: string) {
    super("E_PASSWORD_REQUIRED:" + path);
    this.name = "PasswordRequiredError";
  }
}

/** An opaque key remembered in memory for one board path. */
export type BoardKey = unknown;

export interface BoardContainerCodec {
  keyFor(path: string): BoardKey | null;
  remember(path: string, key: BoardKey): void;
  decrypt(container: Uint8Array, key: BoardKey): Promise<Uint8Array>;
  encrypt(zip: Uint8Array, key: BoardKey): Promise<Uint8Array>;
}

let codec: BoardContainerCodec | null = null;

export function installContainerCodec(next: BoardContainerCodec | null): void {
  codec = next;
}

export function boardKeyFor(path: string): BoardKey | null {
  return codec?.keyFor(path) ?? null;
}

export function rememberBoardKey(path: string, key: BoardKey): void {
  if (!codec) throw new Error("Encrypted boards are not available in this build");
  codec.remember(path, key);
}

export async function decryptBoard(container: Uint8Array, key: BoardKey): Promise<Uint8Array> {
  if (!codec) throw new Error("Encrypted boards are not available in this build");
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
