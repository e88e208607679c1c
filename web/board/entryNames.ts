// Entry names come from files that may be hostile. One asset-name rule, the same as the host's, and one test
// for names that may become paths under a folder board.

export interface AssetEntryName {
  id: string;
  /** From the last dot on, dot included; empty when the rest has no dot past its first character. */
  ext: string;
}

const ASSETS_PREFIX = "assets/";

/** Readers see "\" separators of Windows-made archives as "/". */
export function normalizeEntryName(name: string): string {
  return name.replace(/\\/g, "/");
}

/**
 * "assets/" + a non-empty rest without "/", "\" or ".."; the rest splits at its last dot unless that dot is
 * its first character (then the whole rest is the id). Anything else is no asset entry.
 */
export function parseAssetEntryName(name: string): AssetEntryName | null {
  if (!name.startsWith(ASSETS_PREFIX)) return null;
  const rest = name.slice(ASSETS_PREFIX.length);
  if (rest === "" || rest.includes("/") || rest.includes("\\") || rest.includes("..")) return null;
  const dot = rest.lastIndexOf(".");
  if (dot <= 0) return { id: rest, ext: "" };
  return { id: rest.slice(0, dot), ext: rest.slice(dot) };
}

export function assetEntryName(id: string, ext: string): string {
  const name = ASSETS_PREFIX + id + ext;
  if (!parseAssetEntryName(name)) throw new Error(`invalid asset id: ${JSON.stringify(id + ext)}`);
  return name;
}

/**
 * A relative "/"-separated name that stays inside the folder it is written under: no absolute path, drive
 * letter, backslash, empty, "." or ".." segment, and no control characters.
 */
export function isSafeEntryPath(name: string): boolean {
  if (name === "" || name.startsWith("/") || name.includes("\\") || /^[A-Za-z]:/.test(name)) return false;
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f]/.test(name)) return false;
  return name.split("/").every((seg) => seg !== "" && seg !== "." && seg !== "..");
}
