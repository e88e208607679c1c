import { describe, expect, test } from "vitest";
import { HOST_FIRST_EXTS, IMAGE_EXTS, addHostFirstExts, extFromName, imageFileAcceptAttr, isEmbeddableImageExt, isEmbeddableImagePath, isHostFirstImageExt, mimeFromExt } from "./imageFormats";

describe("image formats", () => {
  test("lists 54 extensions in picker order and 39 host-first ones", () => {
    expect(IMAGE_EXTS).toHaveLength(54);
    expect(IMAGE_EXTS.slice(0, 16).join(" ")).toBe("png jpg jpeg jpe jfif gif webp bmp dib ico avif tga targa tif tiff svg");
    expect(IMAGE_EXTS.at(-1)).toBe("srw");
    expect(HOST_FIRST_EXTS).toHaveLength(39);
    expect(HOST_FIRST_EXTS[0]).toBe("tif");
    expect(HOST_FIRST_EXTS).not.toContain("svg");
    expect(imageFileAcceptAttr()).toMatch(/^\.png,\.jpg,.*\.srw,image\/\*,image\/png,.*,image\/heif,image\/jxl$/);
  });

  test.each([
    ["Photo.JPG", "image/jpeg", false, ".jpg"],
    ["scan.TIFF", "image/tiff", true, ".tiff"],
    ["art.psd", "image/vnd.adobe.photoshop", true, ".psd"],
    ["shot.cr3", "application/octet-stream", true, ".cr3"],
    ["icon.svgz", "image/svg+xml", false, ".svgz"],
    ["noext", "application/octet-stream", false, ".png"],
    ["data.bin", "application/octet-stream", false, ".bin"],
  ])("%s → %s, host first %s, stored as %s", (name, mime, host, ext) => {
    expect(mimeFromExt(name)).toBe(mime);
    expect(isHostFirstImageExt(name)).toBe(host);
    expect(extFromName(name)).toBe(ext);
  });

  test("bare extensions count as extensions but not as paths", () => {
    expect(isEmbeddableImageExt("png")).toBe(true);
    expect(isEmbeddableImageExt(".PNG")).toBe(true);
    expect(isEmbeddableImagePath("png")).toBe(false);
    expect(isEmbeddableImagePath("/a/b.Png")).toBe(true);
    expect(isEmbeddableImageExt("notes.txt")).toBe(false);
  });

  test("a page format the web view cannot decode joins the host-first set", () => {
    expect(isHostFirstImageExt("a.avif")).toBe(false);
    addHostFirstExts(["avif", "notanimage"]);
    expect(isHostFirstImageExt("a.avif")).toBe(true);
    expect(isHostFirstImageExt("x.notanimage")).toBe(false);
  });
});
