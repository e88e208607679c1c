import { describe, expect, it } from "vitest";
import {
  CONTAINER_HEADER_BYTES,
  EncryptedBoardError,
  KDF_ARGON2ID,
  KDF_PBKDF2,
  WrongPasswordError,
  createNewBoardKey,
  decryptBoardZip,
  deriveBoardKey,
  encryptBoardZip,
  isEncryptedContainer,
  keyForContainer,
  readContainerHeader,
  validateContainerHeader,
  type BoardKeyRecord,
  type ContainerHeader,
  type KdfParams,
} from "./encryption";

// The smallest Argon2id a reader accepts, so the tests spend milliseconds, not seconds, on keys.
const LIGHT: KdfParams = { id: KDF_ARGON2ID, memoryKib: 8_192, argonIterations: 1, parallelism: 1 };
const SALT = new Uint8Array(16).fill(7);
const ZIP = new TextEncoder().encode("PK\u0003\u0004 a board package");

async function lightKey(password: string): Promise<BoardKeyRecord> {
  return { key: await deriveBoardKey(password, SALT, LIGHT), salt: SALT, kdf: LIGHT };
}

describe("encrypted container", () => {
  it("round-trips, and passwords that differ only in normalisation open the same container", async () => {
    const sealed = await encryptBoardZip(ZIP, await lightKey("caf\u00e9-secret"));
    expect(isEncryptedContainer(sealed)).toBe(true);
    const header = readContainerHeader(sealed)!;
    expect(header).toMatchObject({ containerVersion: 1, kdfId: 2, aeadId: 1, workFactor: 8_192, kdfT: 1, kdfP: 1, flags: 0 });
    // Letter plus combining accent against the precomposed one, derived from the header alone.
    const reopened = await keyForContainer("cafe\u0301-secret", header);
    expect(await decryptBoardZip(sealed, reopened)).toEqual(ZIP);
    await expect(decryptBoardZip(sealed, await keyForContainer("cafe-secret", header))).rejects.toBeInstanceOf(WrongPasswordError);
  });

  it("every write draws a new nonce under the same salt", async () => {
    const key = await lightKey("password1");
    const [a, b] = [await encryptBoardZip(ZIP, key), await encryptBoardZip(ZIP, key)];
    expect(readContainerHeader(a)!.salt).toEqual(readContainerHeader(b)!.salt);
    expect(readContainerHeader(a)!.nonce).not.toEqual(readContainerHeader(b)!.nonce);
    expect(a.subarray(CONTAINER_HEADER_BYTES)).not.toEqual(b.subarray(CONTAINER_HEADER_BYTES));
  });

  it.each([
    ["a flag byte of the header", 80],
    ["a nonce byte", 40],
    ["the stored hash", 50],
    ["the ciphertext", CONTAINER_HEADER_BYTES + 2],
    ["the tag", -1],
  ])("a changed byte in %s reads as a wrong password", async (_what, at) => {
    const key = await lightKey("password1");
    const sealed = await encryptBoardZip(ZIP, key);
    sealed[at < 0 ? sealed.length + at : at] ^= 1;
    await expect(decryptBoardZip(sealed, key)).rejects.toBeInstanceOf(WrongPasswordError);
  });

  it("fewer than 83 bytes is no container, whatever its start", () => {
    const short = new Uint8Array(82);
    short.set(new TextEncoder().encode("NOOK01"));
    expect(isEncryptedContainer(short)).toBe(false);
    expect(readContainerHeader(short)).toBeNull();
  });

  const header = (patch: Partial<ContainerHeader>): ContainerHeader => ({
    containerVersion: 1, kdfId: 2, aeadId: 1, workFactor: 65_536, kdfT: 3, kdfP: 1,
    salt: SALT, nonce: new Uint8Array(12), contentHash: "", flags: 0, ...patch,
  });
  it.each<[string, Partial<ContainerHeader>, string | null]>([
    ["defaults", {}, null],
    ["version 2", { containerVersion: 2 }, "unsupported container version 2"],
    ["aead 2", { aeadId: 2 }, "unsupported aeadId 2"],
    ["Argon2id at the memory ceiling", { workFactor: 262_144 }, null],
    ["Argon2id one KiB above it", { workFactor: 262_145 }, "Argon2id memory out of range"],
    ["Argon2id below the memory floor", { workFactor: 8_191 }, "Argon2id memory out of range"],
    ["Argon2id 9 iterations", { kdfT: 9 }, "Argon2id iterations out of range"],
    ["Argon2id parallelism 5", { kdfP: 5 }, "Argon2id parallelism out of range"],
    ["an unknown kdfId reads as PBKDF2", { kdfId: 7 }, "KDF work factor out of range"],
    ["PBKDF2 99,999 iterations", { kdfId: KDF_PBKDF2, workFactor: 99_999, kdfT: 0, kdfP: 0 }, "KDF work factor out of range"],
    ["PBKDF2 600,000 iterations", { kdfId: KDF_PBKDF2, workFactor: 600_000, kdfT: 0, kdfP: 0 }, null],
  ])("header check: %s", (_name, patch, message) => {
    const check = () => validateContainerHeader(header(patch));
    if (message === null) expect(check).not.toThrow();
    else expect(check).toThrow(new EncryptedBoardError(message));
  });

  it("a version-2 header is refused before any decryption", async () => {
    const key = await lightKey("password1");
    const sealed = await encryptBoardZip(ZIP, key);
    sealed[6] = 2;
    await expect(decryptBoardZip(sealed, key)).rejects.toThrow("unsupported container version 2");
    await expect(decryptBoardZip(ZIP, key)).rejects.toThrow("不是 Nookpane 加密文件");
  });

  it("a new key is Argon2id with the default parameters over the given salt", async () => {
    // One derivation at the full 64 MiB: the round trips above use the lightest accepted parameters.
    const key = await createNewBoardKey("password1", SALT);
    expect(key.kdf).toEqual({ id: 2, memoryKib: 65_536, argonIterations: 3, parallelism: 1 });
    expect(key.salt).toBe(SALT);
  });
});
