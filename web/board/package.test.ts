import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import fc from "fast-check";
import { unzipSync, zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { EncryptedBoardError } from "./encryption";
import { canonicalJson, compareCodePoints, preloadFastSha256, sha256Head128, sha256Head128OfRange, sha256Hex, sha256HexOfParts } from "./hash";
import type { HistoryBundle } from "./historyBundle";
import {
  BoardTooLargeError,
  boardContentHash,
  buildPackageZip,
  checkZip32Limits,
  createBoardDoc,
  lazyBoardContentHash,
  manifestContentHash,
  packageEntries,
  readPackageEntries,
  readPackageZip,
  rehashBoard,
  unzipPackage,
  withNeutralViewport,
  type BoardDoc,
} from "./package";

const enc = new TextEncoder();
const bytes = (text: string) => enc.encode(text);

interface Golden {
  meta: BoardDoc["meta"];
  scene: BoardDoc["scene"];
  canonicalMeta: string;
  canonicalScene: string;
  assets: Array<{ id: string; ext: string; hex: string }>;
  contentHash: string;
}

const golden = JSON.parse(
  readFileSync(fileURLToPath(new URL("../../testdata/board/golden.json", import.meta.url)), "utf8"),
) as Golden;

function goldenDoc(): BoardDoc {
  const doc = createBoardDoc();
  doc.meta = golden.meta;
  doc.scene = golden.scene;
  for (const a of golden.assets) {
    doc.assets.set(a.id, Uint8Array.from(Buffer.from(a.hex, "hex")));
    doc.assetExt.set(a.id, a.ext);
  }
  return doc;
}

describe("canonicalJson", () => {
  it.each([
    [{ b: { z: 1, a: [{ y: 2, x: 1 }] }, a: 0 }, '{"a":0,"b":{"a":[{"x":1,"y":2}],"z":1}}'],
    [{ a: 1, "10": 2, "2": 3, "01": 4, "4294967295": 5 }, '{"2":3,"10":2,"01":4,"4294967295":5,"a":1}'],
    [{ a: undefined, b: null, c: [undefined, () => 1] }, '{"b":null,"c":[null,null]}'],
    [{ big: 1e21, small: 1e-7, neg: -0, frac: 0.1 + 0.2, int: 5.0 }, '{"big":1e+21,"frac":0.30000000000000004,"int":5,"neg":0,"small":1e-7}'],
    [{ s: 'q"\\\n\u2028é😀' }, '{"s":"q\\"\\\\\\n\u2028é😀"}'],
    [{ Z: 1, a: 2, "\uff21": 3, "😀": 4 }, '{"Z":1,"a":2,"😀":4,"Ａ":3}'],
    [{ d: new Date(0) }, '{"d":"1970-01-01T00:00:00.000Z"}'],
    [[NaN, Infinity, true, "x"], '[null,null,true,"x"]'],
  ])("%j", (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });

  it("refuses cycles", () => {
    const a: Record<string, unknown> = {};
    a.self = a;
    expect(() => canonicalJson(a)).toThrow(/cyclic/);
    expect(() => canonicalJson([a])).toThrow(/cyclic/);
  });

  // Plain data is written by the engine's JSON writer given every key in order; a toJSON sends a value down the
  // writer that sorts each record's keys itself, so the two can be held to the same text.
  const bySortingWriter = (v: unknown) => canonicalJson({ toJSON: () => v });

  it("writes plain data as the sorting writer does", () => {
    const records = fc.oneof(fc.jsonValue(), fc.dictionary(fc.string(), fc.anything({ maxDepth: 3, withNullPrototype: true, withObjectString: true, withSparseArray: true, withBoxedValues: true, withDate: true, withMap: true, withTypedArray: true })));
    fc.assert(fc.property(records, (v) => canonicalJson(v) === bySortingWriter(v)), { numRuns: 500 });
  });

  it.each([
    ["a key the prototype answers", JSON.parse('{"__proto__":1,"a":{"b":2}}'), '{"__proto__":1,"a":{"b":2}}'],
    ["a record nested in a class instance", { m: new Map([["k", 1]]), k: { z: 1 } }, '{"k":{"z":1},"m":{}}'],
    ["an inherited key", { a: Object.create({ inherited: 1 }, { own: { value: 2, enumerable: true } }), inherited: 0 }, '{"a":{"own":2},"inherited":0}'],
    ["a record shared by two members", ((s) => ({ p: s, q: [s] }))({ y: 1, x: 2 }), '{"p":{"x":2,"y":1},"q":[{"x":2,"y":1}]}'],
  ])("writes %s with its own keys only", (_name, value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });
});

describe("sha256Hex", () => {
  it("matches a reference across block boundaries, for text and bytes, with and without the fast hasher", async () => {
    const lengths = [0, 1, 55, 56, 63, 64, 65, 119, 120, 4096, 100_003];
    const check = () => {
      for (const n of lengths) {
        const data = new Uint8Array(n).map((_, i) => (i * 31 + 7) & 0xff);
        expect(sha256Hex(data), `length ${n}`).toBe(createHash("sha256").update(data).digest("hex"));
      }
      expect(sha256Hex("héllo 😀")).toBe(createHash("sha256").update("héllo 😀", "utf8").digest("hex"));
      const parts = [new Uint8Array(0), new Uint8Array(70).fill(7), new Uint8Array(5000).fill(9)];
      expect(sha256HexOfParts(parts)).toBe(createHash("sha256").update(parts[1]).update(parts[2]).digest("hex"));
      // The head of a text's hash, encoded in a buffer that grows for a long text and is reused after it.
      for (const text of ["", "héllo 😀", "é".repeat(5000), "x".repeat(100_003), "a"]) {
        const hex = createHash("sha256").update(text, "utf8").digest("hex");
        expect(sha256Head128(text), `text of ${text.length}`).toEqual([0, 8, 16, 24].map((i) => parseInt(hex.slice(i, i + 8), 16)));
      }
    };
    check();
    await preloadFastSha256();
    check();
  });

  it("the head of a range's hash, hashed in place, is that of the range alone at any offset and padding length", () => {
    const data = new Uint8Array(2000).map((_, i) => (i * 131 + 17) & 0xff);
    for (const start of [0, 3, 64, 700])
      for (const length of [0, 1, 55, 56, 63, 64, 65, 119, 120, 1000]) {
        const hex = createHash("sha256").update(data.subarray(start, start + length)).digest("hex");
        const head = [0, 8, 16, 24].map((i) => parseInt(hex.slice(i, i + 8), 16));
        expect(sha256Head128OfRange(data, start, start + length), `${length} bytes from ${start}`).toEqual(head);
      }
  });
});

describe("content hash", () => {
  it("reproduces the golden fixture shared with the host", () => {
    expect(canonicalJson(golden.meta)).toBe(golden.canonicalMeta);
    expect(canonicalJson(golden.scene)).toBe(golden.canonicalScene);
    expect(boardContentHash(goldenDoc())).toBe(golden.contentHash);
  });

  it("orders asset ids by code point, not by UTF-16 unit", () => {
    const ids = golden.assets.map((a) => a.id);
    expect([...ids].sort(compareCodePoints)).toEqual(["img_0001abcd", "img_\uff21", "img_\u{1F600}"]);
    expect([...ids].sort()).not.toEqual([...ids].sort(compareCodePoints));
  });

  it("hashes an empty board as two lines; the viewport counts for the stored hash only", () => {
    const doc = createBoardDoc("T");
    const lines = `meta/doc.json:${canonicalJson(doc.meta)}\nboard/scene.json:${canonicalJson(doc.scene)}`;
    expect(boardContentHash(doc)).toBe(createHash("sha256").update(lines).digest("hex"));
    const moved = { ...doc, meta: { ...doc.meta, viewport: { x: 40, y: 2, zoom: 3 } } };
    expect(boardContentHash(moved)).not.toBe(boardContentHash(doc));
    expect(boardContentHash(withNeutralViewport(moved))).toBe(boardContentHash(withNeutralViewport(doc)));
  });

  it("lazy form: index size and crc, else sha of loaded bytes, else missing", () => {
    const doc = createBoardDoc();
    doc.assetIndex = new Map([["img_a", { ext: ".png", size: 5, crc: 907060870 }]]);
    doc.assetSource = { path: "/x.nook" };
    doc.assets.set("img_b", bytes("bb"));
    doc.assetExt.set("img_c", ".gif");
    doc.assetIndex.set("img_c", { ext: ".gif", size: 1, crc: 2 });
    const lines = [
      "meta/doc.json:" + canonicalJson(doc.meta),
      "board/scene.json:" + canonicalJson(doc.scene),
      "assets/img_a.png:5:907060870",
      "assets/img_b:sha:" + sha256Hex("bb"),
      "assets/img_c.gif:1:2",
    ];
    expect(lazyBoardContentHash(doc)).toBe(sha256Hex(lines.join("\n")));
  });

  it("rehashBoard stamps the hash and updatedAt without touching the original", () => {
    const doc = goldenDoc();
    const re = rehashBoard(doc);
    expect(re.manifest.contentHash).toBe(golden.contentHash);
    expect(doc.manifest.contentHash).toBe("");
    expect(re.manifest.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
});

describe("package layout", () => {
  function history(boardId: string): HistoryBundle {
    return {
      index: {
        historyFormatVersion: 1,
        boardId,
        createdAt: "2026-01-01T00:00:00.000Z",
        updatedAt: "2026-01-01T00:00:00.000Z",
        lastTip: "s_1_1",
        snapshots: [
          {
            id: "s_1_1", seq: 1, createdAt: "2026-01-01T00:00:00.000Z", label: null, parent: null, basedOn: null,
            sceneHash: "abc", sceneBytes: 2, assetRefs: [{ id: "img_a", sha: "f00", ext: ".png" }],
          },
        ],
      },
      scenes: new Map([["abc", bytes("{}")]]),
      blobs: new Map([["f00.png", bytes("old")]]),
      extras: new Map([["history/notes.txt", bytes("n")]]),
    };
  }

  it("writes entries in order, assets stored and the rest deflated, and reads them back", () => {
    const doc = goldenDoc();
    doc.history = history(doc.manifest.boardId);
    const zip = buildPackageZip(doc);
    const methods = new Map<string, number>();
    unzipSync(zip, { filter: (f) => (methods.set(f.name, f.compression), true) });
    expect([...methods.keys()]).toEqual([
      "manifest.json", "meta/doc.json", "board/scene.json",
      "assets/img_0001abcd.png", "assets/img_\uff21", "assets/img_\u{1F600}.jpg",
      "history/index.json", "history/scenes/abc.json", "history/blobs/f00.png", "history/notes.txt",
    ]);
    for (const [name, method] of methods) expect(method, name).toBe(name.startsWith("assets/") ? 0 : 8);

    const back = readPackageZip(zip);
    expect(back.manifest.contentHash).toBe(golden.contentHash);
    expect(back.scene).toEqual(golden.scene);
    expect([...back.assetExt]).toEqual(golden.assets.map((a) => [a.id, a.ext]));
    expect(boardContentHash(back)).toBe(golden.contentHash);
    expect(back.history?.index).toEqual(doc.history.index);
    expect(back.history?.blobs.get("f00.png")).toEqual(bytes("old"));
    expect(back.history?.extras.has("history/notes.txt")).toBe(true);

    const indexText = new TextDecoder().decode(packageEntries(doc, true).get("history/index.json"));
    expect(indexText.endsWith("}\n")).toBe(true);
    expect(indexText.split("\n")[1]).toBe('  "historyFormatVersion": 1,');
  });

  it("drops a history that belongs to another board", () => {
    const doc = goldenDoc();
    doc.history = history("board_000000000000");
    expect(readPackageZip(buildPackageZip(doc)).history).toBeNull();
  });

  it("reads asset names by the shared rule and ignores hostile or foreign entries", () => {
    const zip = zipSync({
      "manifest.json": bytes('{"formatVersion":1,"boardId":"board_1","contentHash":""}'),
      "meta\\doc.json": bytes('{"title":"t","viewport":{"x":0,"y":0,"zoom":1}}'),
      "board/scene.json": bytes('{"version":1,"nodes":[]}'),
      "assets/.png": bytes("1"),
      "assets/a.b.png": bytes("2"),
      "assets\\win.jpg": bytes("3"),
      "assets/noext": bytes("4"),
      "assets/../escape.png": bytes("x"),
      "assets/sub/deep.png": bytes("x"),
      "assets/": new Uint8Array(0),
      "readme.txt": bytes("x"),
    });
    const doc = readPackageZip(zip);
    expect([...doc.assetExt]).toEqual([
      [".png", ""],
      ["a.b", ".png"],
      ["win", ".jpg"],
      ["noext", ""],
    ]);
    expect(doc.meta.title).toBe("t");
    // The page writes only the board's own entries back.
    expect([...packageEntries(doc, true).keys()]).not.toContain("readme.txt");
  });

  it.each(["manifest.json", "meta/doc.json", "board/scene.json"])("fails when %s is missing", (name) => {
    const entries = new Map(packageEntries(createBoardDoc(), true));
    entries.delete(name);
    expect(() => readPackageEntries(entries)).toThrow("Missing " + name + " in Nookpane package");
  });

  it("recognises an encrypted container", () => {
    const container = new Uint8Array(100);
    container.set(bytes("NOOK01"));
    expect(() => readPackageZip(container)).toThrow(EncryptedBoardError);
  });

  it("reads the stored hash from the manifest alone", () => {
    const doc = rehashBoard(goldenDoc());
    expect(manifestContentHash(buildPackageZip(doc, true))).toBe(golden.contentHash);
    expect(manifestContentHash(bytes("not a zip"))).toBeUndefined();
    expect(manifestContentHash(zipSync({ "manifest.json": bytes('{"contentHash":5}') }))).toBeUndefined();
  });

  it("refuses a package the ZIP writer cannot hold instead of writing a corrupt file", () => {
    const huge = { length: 0xffffffff } as Uint8Array;
    expect(() => checkZip32Limits(new Map([["assets/big.bin", huge]]))).toThrow(BoardTooLargeError);
    const parts = new Map<string, Uint8Array>();
    for (let i = 0; i < 3; i++) parts.set(`assets/p${i}.bin`, { length: 0x60000000 } as Uint8Array);
    expect(() => checkZip32Limits(parts)).toThrow(BoardTooLargeError);
    expect(() => checkZip32Limits(packageEntries(goldenDoc()))).not.toThrow();
  });

  it("refuses to write an asset id that would leave the assets folder", () => {
    const doc = createBoardDoc();
    doc.assets.set("../../evil", bytes("x"));
    expect(() => packageEntries(doc)).toThrow(/invalid asset id/);
  });
});

describe("unzip bounds", () => {
  // The recorded inflated size lives in the local header (offset 22) and the central directory (offset 24).
  function claimSize(zip: Uint8Array, name: string, size: number): Uint8Array {
    const out = zip.slice();
    const view = new DataView(out.buffer);
    const target = enc.encode(name);
    for (let i = 0; i + 4 <= out.length; i++) {
      const sig = view.getUint32(i, true);
      const at = sig === 0x04034b50 ? 30 : sig === 0x02014b50 ? 46 : 0;
      if (!at || i + at + target.length > out.length) continue;
      const nameLength = view.getUint16(i + (sig === 0x04034b50 ? 26 : 28), true);
      if (nameLength !== target.length || !target.every((b, k) => out[i + at + k] === b)) continue;
      view.setUint32(i + (sig === 0x04034b50 ? 22 : 24), size, true);
    }
    return out;
  }

  it("refuses a document entry over the limit and an entry that expands too far, before inflating", () => {
    const small = zipSync({ "manifest.json": bytes("{}"), "board/scene.json": [bytes("{}"), { level: 6 }] });
    expect(() => unzipPackage(claimSize(small, "board/scene.json", 300 * 1024 * 1024))).toThrow(
      "board/scene.json in Nookpane package is larger than 134217728 bytes",
    );
    // A few KB of zeros that inflate to 4 MiB: far past what any board writer produces. The entry is reported,
    // never inflated, and the rest of the package reads.
    const bomb = zipSync({ "assets/a.bin": [new Uint8Array(4 * 1024 * 1024), { level: 9 }], "meta/doc.json": bytes("{}") });
    expect(bomb.length).toBeLessThan(16 * 1024);
    const read = unzipPackage(bomb);
    expect(read.entries.get("assets/a.bin")).toBeNull();
    expect(read.damaged.get("assets/a.bin")?.reason).toBe("entry expands more than 100 times");
    expect(read.entries.get("meta/doc.json")).toEqual(bytes("{}"));
    // Stored assets pass whatever their size.
    const fine = zipSync({ "assets/b.bin": [new Uint8Array(4 * 1024 * 1024), { level: 0 }] });
    expect(unzipPackage(fine).damaged.size).toBe(0);
  });
});
