import { describe, expect, it } from "vitest";
import { toLocalFileAddress } from "./fileAddress";
import { basename, dirname, extname, isAbsolute, join, normalize } from "./path";

// The same table as the host's path plug-in tests: both sides must agree.
describe("path text functions", () => {
  it.each([
    ["/a/b/c.txt", "/a/b", "c.txt", ".txt", "/a/b/c.txt"],
    ["/a/b/", "/a", "b", "", "/a/b"],
    ["/a", "/", "a", "", "/a"],
    ["/", "/", "", "", "/"],
    ["a", ".", "a", "", "a"],
    ["", ".", "", "", "."],
    ["/home/u/.bashrc", "/home/u", ".bashrc", "", "/home/u/.bashrc"],
    ["/x/a.b.c", "/x", "a.b.c", ".c", "/x/a.b.c"],
    ["/x/a.", "/x", "a.", ".", "/x/a."],
    ["//a//b/../c/./", "//a//b/../c", ".", "", "/a/c"],
    ["../../x", "../..", "x", "", "../../x"],
    ["/../x", "/..", "x", "", "/x"],
  ])("%j", (input, dir, base, ext, norm) => {
    expect(dirname(input)).toBe(dir);
    expect(basename(input)).toBe(base);
    expect(extname(input)).toBe(ext);
    expect(normalize(input)).toBe(norm);
  });

  it("joins without letting a later absolute part replace the earlier ones", () => {
    expect(join("/home/u", "boards", "a.nook")).toBe("/home/u/boards/a.nook");
    expect(join("/home/u/", "/boards/", "", "../x")).toBe("/home/u/x");
    expect(join()).toBe(".");
    expect(basename("/a/photo.png", ".png")).toBe("photo");
    expect(isAbsolute("C:/a")).toBe(false);
  });
});

describe("local file addresses", () => {
  it("encodes every reserved character so the host sees the exact path", () => {
    const address = toLocalFileAddress("/home/u/My Videos/a#1?.mp4");
    expect(address).toBe("nookpane://localhost/__file/%2Fhome%2Fu%2FMy%20Videos%2Fa%231%3F.mp4?t=");
    const encoded = address.slice("nookpane://localhost/__file/".length, address.indexOf("?"));
    expect(decodeURIComponent(encoded)).toBe("/home/u/My Videos/a#1?.mp4");
  });
});
