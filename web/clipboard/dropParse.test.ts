import { describe, expect, it } from "vitest";
import { applySniffedImageName, decodeDataImageUrl, fileUrlToPath, normalizeDropUrl, pickPrimaryImageUrls, scoreImageUrl, sniffImageKind } from "./dropParse";
import { PIN_BOARD_IMAGE_HOST } from "./pinBoard";

describe("drop addresses", () => {
  it("normalises and maps file addresses to paths", () => {
    expect(normalizeDropUrl("  //host/a.png?x=1&amp;y=2 ")).toBe("https://host/a.png?x=1&y=2");
    expect(normalizeDropUrl("https:\\/\\/h\\/a")).toBe("https://h/a");
    expect(fileUrlToPath("file:///D:/My%20Pics/a.png")).toBe("D:\\My Pics\\a.png");
    expect(fileUrlToPath("file://localhost/D:/a.png")).toBe("D:\\a.png");
    expect(fileUrlToPath("file:///home/u/a%20b.png")).toBe("/home/u/a b.png");
    expect(fileUrlToPath("file://localhost/home/u/a.png")).toBe("/home/u/a.png");
    expect(fileUrlToPath("https://x/a.png")).toBeNull();
    expect(() => fileUrlToPath("file:///a%zz.png")).toThrow();
  });

  it("decodes data addresses of pictures only", () => {
    expect(decodeDataImageUrl("data:image/jpeg;base64,/9j/")?.name).toMatch(/^drop_\d+\.jpg$/);
    expect(decodeDataImageUrl("data:,%89PNG")?.bytes).toEqual(Uint8Array.from([0x89, 0x50, 0x4e, 0x47]));
    expect(decodeDataImageUrl("data:text/plain;base64,AAAA")).toBeNull();
    expect(decodeDataImageUrl("data:image/png;charset=x;base64,AAAA")).toBeNull();
    expect(decodeDataImageUrl("data:image/png;base64,@@@")).toBeNull();
  });

  it("prefers the original over a thumbnail and scores source-set densities", () => {
    const thumb = `https://${PIN_BOARD_IMAGE_HOST}/236x/aa/bb/cc/p.jpg`;
    const original = `https://${PIN_BOARD_IMAGE_HOST}/originals/aa/bb/cc/p.jpg`;
    expect(pickPrimaryImageUrls([thumb, original], "", 1)).toEqual([original]);
    expect(pickPrimaryImageUrls([thumb, original], "", 2)).toEqual([original]);
    const html = `<img srcset="https://c.example/a.png 1x, https://c.example/b.png 2x">`;
    expect(scoreImageUrl("https://c.example/b.png", html) - scoreImageUrl("https://c.example/a.png", html)).toBe(30);
  });
});

describe("image bytes", () => {
  const bytes = (...b: number[]) => Uint8Array.from([...b, ...new Array(40).fill(0)]);
  it.each([
    [bytes(0xff, 0xd8, 0xff), "jpg"],
    [bytes(0x28, 0, 0, 0), "dib"],
    [Uint8Array.from([0x28, 0, 0, 0]), null],
    [new TextEncoder().encode("  <svg xmlns='x'>"), "svg"],
    [new TextEncoder().encode("<?XML version"), "svg"],
    [new TextEncoder().encode("<html>"), null],
  ])("sniffs %#", (b, kind) => expect(sniffImageKind(b)).toBe(kind));

  it.each([
    ["Photo.JPG", "jpg", "Photo.JPG"],
    ["photo.jpeg", "jpg", "photo.jpg"],
    ["image", "png", "image.png"],
    ["a.b", "dib", "a.b"],
    ["a.b", null, "a.b"],
  ] as const)("renames %s for %s", (name, kind, out) => expect(applySniffedImageName(name, kind)).toBe(out));
});
