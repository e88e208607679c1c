import { beforeEach, describe, expect, test, vi } from "vitest";
import { BoardEditor } from "../../board";
import { assetExt } from "./assetStore";
import { embedImageBytes, setImageRasterizeHook } from "./imageImport";
import { type DecodedImage, resetTextureCache, setImageDecoder } from "./textureCache";

// Fake pictures: 16-bit width and height in the first four bytes; a first byte 0xEE fails to decode.
const pic = (w: number, h: number) => new Uint8Array([w >> 8, w & 255, h >> 8, h & 255]);
const gifBytes = new TextEncoder().encode("GIF89a....");
const decoded: string[] = [];

function decoder(bytes: Uint8Array, mime: string): Promise<DecodedImage> {
  decoded.push(mime);
  if (bytes[0] === 0xee) return Promise.reject(new Error("cannot decode"));
  const [w, h] = mime === "image/gif" ? [10, 10] : [(bytes[0] << 8) | bytes[1], (bytes[2] << 8) | bytes[3]];
  return Promise.resolve({ kind: "static", width: w, height: h, textures: [{ destroy() {} }] });
}

beforeEach(() => {
  resetTextureCache();
  setImageDecoder(decoder);
  setImageRasterizeHook(null);
  decoded.length = 0;
});

describe("embedImageBytes", () => {
  test.each([
    [1, 1, 16, 16],
    [100, 10, 100, 16],
    [3000, 1500, 640, 320],
  ])("a %d × %d picture becomes a %d × %d node centred on the point", async (w, h, nw, nh) => {
    const editor = new BoardEditor();
    const id = await embedImageBytes(editor, pic(w, h), "a.png", 1000, 500);
    const node = editor.getNode(id)!;
    expect(node).toMatchObject({ type: "image", width: nw, height: nh, x: 1000 - nw / 2, y: 500 - nh / 2 });
    expect(node.props).toMatchObject({ mimeType: "image/png", pixelWidth: w, pixelHeight: h });
  });

  test("a GIF under another name stays a GIF and never reaches the host", async () => {
    const hook = vi.fn(async () => pic(5, 5));
    setImageRasterizeHook(hook);
    const editor = new BoardEditor();
    const id = await embedImageBytes(editor, gifBytes, "clip.png", 0, 0);
    const node = editor.getNode(id)!;
    expect(node.props.mimeType).toBe("image/gif");
    expect(assetExt(String(node.props.assetId))).toBe(".gif");
    expect(hook).not.toHaveBeenCalled();
  });

  test("host-first formats go to the host; a failing host falls back to the page and back again", async () => {
    const editor = new BoardEditor();
    const hook = vi.fn(async (_b: Uint8Array, ext: string) => {
      if (ext === "psd") throw new Error("host says no");
      return pic(40, 20);
    });
    setImageRasterizeHook(hook);
    const a = await embedImageBytes(editor, new Uint8Array([0xee]), "scan.TIF", 0, 0);
    expect(hook).toHaveBeenCalledWith(expect.any(Uint8Array), "tif");
    expect(assetExt(String(editor.getNode(a)!.props.assetId))).toBe(".png");
    // The host refuses a PSD: the page decodes the bytes as they are.
    const b = await embedImageBytes(editor, pic(8, 4), "art.psd", 0, 0);
    expect(editor.getNode(b)!.props).toMatchObject({ mimeType: "image/vnd.adobe.photoshop", pixelWidth: 8 });
    // The page cannot decode a WebP: the host is asked once more.
    const c = await embedImageBytes(editor, new Uint8Array([0xee]), "x.webp", 0, 0);
    expect(editor.getNode(c)!.props).toMatchObject({ mimeType: "image/png", pixelWidth: 40 });
    setImageRasterizeHook(null);
    await expect(embedImageBytes(editor, new Uint8Array([0xee]), "y.webp", 0, 0)).rejects.toThrow("cannot decode");
  });

  test("an SVG measures by its root tag and is never decoded as a raster", async () => {
    const editor = new BoardEditor();
    const svg = new TextEncoder().encode(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"></svg>`);
    const id = await embedImageBytes(editor, svg, "logo.svg", 0, 0);
    expect(editor.getNode(id)).toMatchObject({ width: 512, height: 256, props: { mimeType: "image/svg+xml", pixelWidth: 512, pixelHeight: 256 } });
    expect(decoded).toEqual([]);
  });
});
