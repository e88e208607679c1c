// Packages with repeated names, "\" separators and damaged assets, read by the page. The host's index and asset
// read take the same fixtures in host/board/tests/board_zip_test.cpp, so both readers agree entry for entry.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

import { boardContentHash, readPackageZip } from "./package";
import { buildRawZip, type RawEntry } from "./testZip";
import { unzipEntries } from "./zipEntries";

interface OddCase {
  name: string;
  entries: RawEntry[];
  zipBase64: string;
  expect: {
    nodeIds: string[];
    assets: Record<string, { ext: string; text: string | null; crc: number }>;
    damaged: string[];
    contentHash: string;
  };
}

const fixtures = JSON.parse(
  readFileSync(fileURLToPath(new URL("../../testdata/board/odd-packages.json", import.meta.url)), "utf8"),
) as { cases: OddCase[] };

const zipOf = (c: OddCase) => new Uint8Array(Buffer.from(c.zipBase64, "base64"));

describe("packages that sound writers do not make", () => {
  it.each(fixtures.cases.map((c) => [c.name, c] as const))("%s reads as the host reads it", (_, c) => {
    // The stored archive is what the test writer makes of the listed entries.
    expect(buildRawZip(c.entries)).toEqual(zipOf(c));
    const doc = readPackageZip(zipOf(c));
    expect(doc.scene.nodes.map((n) => n.id)).toEqual(c.expect.nodeIds);
    expect(Object.fromEntries(doc.assetExt)).toEqual(
      Object.fromEntries(Object.entries(c.expect.assets).map(([id, a]) => [id, a.ext])),
    );
    for (const [id, a] of Object.entries(c.expect.assets)) {
      const bytes = doc.assets.get(id);
      expect(bytes === undefined ? null : new TextDecoder().decode(bytes)).toBe(a.text);
    }
    expect([...(doc.damagedAssets?.keys() ?? [])]).toEqual(c.expect.damaged);
    expect(boardContentHash(doc)).toBe(c.expect.contentHash);
  });

  it("reports why an entry is damaged and keeps reading the rest", () => {
    const zip = buildRawZip([
      { name: "a.txt", text: "fine" },
      { name: "b.txt", text: "crc", crc: 1 },
      { name: "c.txt", text: "stream", method: "garbage" },
      { name: "d/", text: "" },
      { name: "e.txt", text: "deflated", method: "deflate" },
    ]);
    const { entries, damaged } = unzipEntries(zip);
    expect([...entries.keys()]).toEqual(["a.txt", "b.txt", "c.txt", "e.txt"]);
    expect(entries.get("c.txt")).toBeNull();
    expect(new TextDecoder().decode(entries.get("e.txt")!)).toBe("deflated");
    expect(damaged.get("b.txt")?.reason).toBe("Invalid checksum");
    expect(damaged.get("c.txt")?.contentCrc).toBeUndefined();
    expect(() => unzipEntries(new TextEncoder().encode("not a zip at all, not even close"))).toThrow(/invalid zip data/);
  });

  it("reads names without the UTF-8 flag as the host does: UTF-8 when they decode, else CP437", () => {
    const zip = buildRawZip([{ name: "x", text: "" }, { name: "y", text: "" }]);
    const view = new DataView(zip.buffer);
    // Clear the UTF-8 flag everywhere and make the second name the CP437 byte 0x81 ("ü").
    for (let p = 0; p + 4 <= zip.length; p++) {
      const sig = view.getUint32(p, true);
      if (sig === 0x04034b50) view.setUint16(p + 6, 0, true);
      if (sig === 0x02014b50) view.setUint16(p + 8, 0, true);
    }
    zip[zip.lastIndexOf("y".charCodeAt(0))] = 0x81;
    expect([...unzipEntries(zip).entries.keys()]).toEqual(["x", "ü"]);
  });
});
