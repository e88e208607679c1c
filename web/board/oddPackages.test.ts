// Packages with repeated names, "\" separators and damaged assets, read by the page. The host's index and asset
// read take the same fixtures in host/board/tests/board_zip_test.cpp, so both readers agree entry for entry.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { FakeFileHost } from "./fakeFileHost";
import { configureBoardFiles, type BoardSaveArgs } from "./fileHost";
import { loadLazyAssets, openBoard, saveBoard } from "./files";
import { canonicalJson, crc32 } from "./hash";
import { boardContentHash, isLazyDoc, readPackageZip } from "./package";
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

describe("a damaged asset on both paths", () => {
  let host: FakeFileHost;
  let told: string[][];

  beforeEach(() => {
    host = new FakeFileHost();
    told = [];
    configureBoardFiles({ host, hooks: { onAssetsDamaged: (names) => told.push(names) } });
  });
  afterEach(() => configureBoardFiles({ host: null, hooks: {} }));

  const fixture = (name: string) => fixtures.cases.find((c) => c.name === name)!;
  const text = (c: OddCase, entry: string) => c.entries.find((e) => e.name === entry)!.text!;

  /** The host's replies for a fixture, as host/board/tests/board_zip_test.cpp checks the real host gives them. */
  function answerAsTheHost(c: OddCase, path: string) {
    host.put(path, zipOf(c));
    host.reportedSize.set(path, 40 * 1024 * 1024);
    const assets = Object.entries(c.expect.assets).map(([id, a]) => ({
      name: `assets/${id}${a.ext}`, id, ext: a.ext, size: a.text === null ? 10 : a.text.length, crc: a.crc,
    }));
    host.commands.set("board_zip_index", () => ({
      manifest: text(c, "manifest.json"), meta: text(c, "meta/doc.json"), scene: text(c, "board/scene.json"),
      assets, has_history: false,
    }));
    host.commands.set("board_zip_asset", (args) => {
      const a = assets.find((x) => x.name === args.name)!;
      const t = c.expect.assets[a.id].text;
      if (t === null) throw new Error(`read asset ${a.name}: invalid stored block lengths`);
      return new TextEncoder().encode(t).buffer;
    });
    host.commands.set("board_zip_save", (args) => {
      host.put(String(args.target), "written by the host");
      return { content_hash: c.expect.contentHash, mtime: 5, size: 6, assets, damaged: c.expect.damaged.map((id) => `assets/${id}.png`) };
    });
  }

  it.each(["damaged-crc", "damaged-stream"])("%s: a lazy board loads, saves in place and as a copy, and tells once", async (name) => {
    const c = fixture(name);
    answerAsTheHost(c, "/d/big.nook");
    const opened = await openBoard("/d/big.nook");
    expect(isLazyDoc(opened.doc)).toBe(true);
    await loadLazyAssets(opened.doc);
    expect(told).toEqual([["assets/img_0000000b.png"]]);
    for (const [id, a] of Object.entries(c.expect.assets)) {
      const bytes = opened.doc.assets.get(id);
      expect(bytes === undefined ? null : new TextDecoder().decode(bytes)).toBe(a.text);
    }

    const inPlace = await saveBoard(opened, opened.doc);
    host.dialogAnswer = "/d/copy.nook";
    const copy = await saveBoard({ ...inPlace.opened, path: "" }, inPlace.opened.doc);
    expect(copy.opened.path).toBe("/d/copy.nook");
    // The damaged entry is left to the host to carry over as stored: nothing staged, nothing removed.
    for (const args of host.commandCalls("board_zip_save")) {
      expect([args.assets, args.removed]).toEqual([[], []]);
    }
    expect(told).toHaveLength(1);
  });

  it.each(["damaged-crc", "damaged-stream"])("%s: a small board opens whole alike, tells once, and saves", async (name) => {
    const c = fixture(name);
    host.put("/d/small.nook", zipOf(c));
    const opened = await openBoard("/d/small.nook");
    expect(told).toEqual([["assets/img_0000000b.png"]]);
    expect(boardContentHash(opened.doc)).toBe(c.expect.contentHash);
    await saveBoard(opened, opened.doc);
    const saved = host.get("/d/small.nook")!;
    const back = readPackageZip(saved);
    for (const [id, a] of Object.entries(c.expect.assets)) {
      if (a.text !== null) expect(new TextDecoder().decode(back.assets.get(id)!)).toBe(a.text);
    }
    // An entry that cannot be read is carried over byte for byte as it was stored, and reads as damaged again.
    const entry = "assets/img_0000000b.png";
    const before = unzipEntries(zipOf(c)).damaged.get(entry)?.stored;
    expect(unzipEntries(saved).damaged.get(entry)?.stored).toEqual(before);
  });
});

describe("the lazy incremental save", () => {
  let host: FakeFileHost;
  beforeEach(() => {
    host = new FakeFileHost();
    configureBoardFiles({ host, hooks: {} });
  });
  afterEach(() => configureBoardFiles({ host: null, hooks: {} }));

  it("removes a deleted asset and the old entry of one whose extension changed", async () => {
    const bytes = { img_0000000a: "aaa", img_0000000b: "bbb", img_0000000c: "ccc" };
    const zip = buildRawZip([
      { name: "manifest.json", text: '{"boardId":"board_0123456789ab","contentHash":"","formatVersion":1}' },
      { name: "meta/doc.json", text: '{"title":"big","viewport":{"x":0,"y":0,"zoom":1}}' },
      { name: "board/scene.json", text: '{"nodes":[],"version":1}' },
      ...Object.entries(bytes).map(([id, t]) => ({ name: `assets/${id}.png`, text: t })),
    ]);
    host.put("/d/big.nook", zip);
    host.reportedSize.set("/d/big.nook", 40 * 1024 * 1024);
    const doc = readPackageZip(zip);
    host.commands.set("board_zip_index", () => ({
      manifest: canonicalJson(doc.manifest), meta: canonicalJson(doc.meta), scene: canonicalJson(doc.scene),
      assets: [...doc.assets].map(([id, b]) => ({ name: `assets/${id}.png`, id, ext: ".png", size: b.length, crc: crc32(b) })),
      has_history: false,
    }));
    host.commands.set("board_zip_asset", (args) => doc.assets.get(String(args.name).slice(7, -4))!.slice().buffer);
    const staged = new Map<string, string>();
    host.commands.set("board_zip_save", (args) => {
      for (const a of (args as unknown as BoardSaveArgs).assets) staged.set(a.name, new TextDecoder().decode(host.get(a.path)));
      host.put(String(args.target), "written by the host");
      return { content_hash: "0".repeat(64), mtime: 1, size: 2, assets: [] };
    });

    const opened = await openBoard("/d/big.nook");
    // Deleted: gone from every asset map of the edited copy. Renamed: a new extension, its bytes never loaded.
    const edited = { ...opened.doc, assetIndex: new Map(opened.doc.assetIndex), assetExt: new Map(opened.doc.assetExt) };
    edited.assetIndex.delete("img_0000000a");
    edited.assetExt.delete("img_0000000a");
    edited.assetExt.set("img_0000000b", ".jpg");
    await saveBoard(opened, edited);
    const [args] = host.commandCalls("board_zip_save") as unknown as BoardSaveArgs[];
    expect(args.removed.sort()).toEqual(["assets/img_0000000a.png", "assets/img_0000000b.png"]);
    expect([...staged]).toEqual([["assets/img_0000000b.jpg", "bbb"]]);
    // The renamed asset's bytes came from its old entry.
    expect(host.commandCalls("board_zip_asset").map((a) => a.name)).toEqual(["assets/img_0000000b.png"]);
  });
});
