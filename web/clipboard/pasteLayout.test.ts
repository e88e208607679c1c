import { describe, expect, it } from "vitest";
import { pastedTextSize, sortPastedPaths } from "./pasteLayout";

describe("paste layout", () => {
  it.each([
    ["abcdefghij", 160, 40],
    ["x".repeat(30) + "\r\nshort", 360, 68],
    ["x".repeat(100) + "\n".repeat(20), 480, 400],
  ])("sizes pasted text %#", (text, width, height) => {
    expect(pastedTextSize(text)).toEqual({ width, height });
  });

  it("sorts boards, pictures and other files, renaming old boards first", async () => {
    const sorted = await sortPastedPaths(
      ["/a/old.vemlo", "/a/p.PNG", "/a/notes.txt", "/a/q.jpg", ""],
      async (p) => p.replace(/\.vemlo$/, ".nook"),
      (p) => /\.(png|jpg)$/i.test(p),
    );
    expect(sorted).toEqual({ boards: ["/a/old.nook"], images: ["/a/p.PNG", "/a/q.jpg"], files: ["/a/notes.txt"] });
  });
});
