// The asset lines of a board's content hash, shared by the hash stored in the manifest and the session's digest of
// the open board, so the two count assets alike.

import { compareCodePoints, sha256Hex } from "./hash";

interface AssetContent {
  assets: ReadonlyMap<string, Uint8Array>;
  assetExt: ReadonlyMap<string, string>;
  assetIndex?: ReadonlyMap<string, { ext: string; size: number; crc: number }>;
}

/** One line per asset in code-point order of its id: its entry name and the SHA-256 of its bytes. */
export function assetHashLines(doc: AssetContent): string[] {
  const ids = [...doc.assets.keys()].sort(compareCodePoints);
  return ids.map((id) => "assets/" + id + (doc.assetExt.get(id) ?? "") + ":" + sha256Hex(doc.assets.get(id)!));
}

/** The same for a lazily opened board: assets not loaded yet count by their index size and CRC. */
export function lazyAssetHashLines(doc: AssetContent): string[] {
  const index = doc.assetIndex ?? new Map<string, { ext: string; size: number; crc: number }>();
  const ids = [...new Set([...index.keys(), ...doc.assets.keys()])].sort(compareCodePoints);
  return ids.map((id) => {
    const info = index.get(id);
    const ext = doc.assetExt.get(id) ?? info?.ext ?? "";
    const bytes = doc.assets.get(id);
    const value = info ? `${info.size}:${info.crc}` : bytes ? "sha:" + sha256Hex(bytes) : "missing";
    return "assets/" + id + ext + ":" + value;
  });
}
