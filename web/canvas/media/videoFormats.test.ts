import { describe, expect, test } from "vitest";
import {
  MAX_VIDEO_BOARD_BYTES, MAX_VIDEO_EMBED_BYTES, VideoEmbedError, checkVideoImport, isVideoPath, mimeFromVideoExt, sniffVideoContainer,
  videoFileAcceptAttr,
} from "./videoFormats";

const bytes = (...parts: (string | number[])[]): Uint8Array => {
  const out: number[] = [];
  for (const p of parts) out.push(...(typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p));
  return new Uint8Array(out);
};
const MP4 = bytes([0, 0, 0, 0x18], "ftypisom", [0, 0, 0, 0]);
const MIB = 1024 * 1024;

describe("video formats", () => {
  test.each([
    ["mp4 brand", MP4, "mp4"],
    ["QuickTime brand", bytes([0, 0, 0, 0x14], "ftypqt  ", [0, 0]), "mov"],
    ["EBML header", bytes([0x1a, 0x45, 0xdf, 0xa3], [1, 0, 0, 0, 0, 0, 0, 0x1f]), "webm"],
    ["RIFF AVI", bytes("RIFF", [0, 0, 0, 0], "AVI LIST"), "avi"],
    ["RIFF WAVE", bytes("RIFF", [0, 0, 0, 0], "WAVEfmt "), "none"],
    ["eleven bytes of mp4", MP4.slice(0, 11), "none"],
    ["a PNG", bytes([0x89], "PNG", [13, 10, 26, 10, 0, 0, 0, 13]), "none"],
  ])("%s sniffs as %s", (_name, b, kind) => {
    expect(sniffVideoContainer(b)).toBe(kind);
  });

  test("extensions, paths, types and the picker's accept list", () => {
    expect(mimeFromVideoExt("MOV")).toBe("video/quicktime");
    expect(mimeFromVideoExt(".m4v")).toBe("video/mp4");
    expect(mimeFromVideoExt("avi")).toBe("video/mp4");
    expect([isVideoPath("/a/clip.WebM"), isVideoPath("/a/clip.webm.txt"), isVideoPath("/a/mp4"), isVideoPath("/a/clip.")]).toEqual([true, false, false, false]);
    expect(videoFileAcceptAttr()).toBe("video/mp4,video/mp4,video/quicktime,video/webm,.mp4,.m4v,.mov,.webm");
  });

  // A sparse buffer of the right length is enough: only the first bytes are read.
  const sized = (n: number) => {
    const b = new Uint8Array(n);
    b.set(MP4);
    return b;
  };

  test.each([
    ["a small embed", 1000, true, 0, { ext: ".mov", mimeType: "video/quicktime" }],
    ["exactly 64 MiB", MAX_VIDEO_EMBED_BYTES, true, 0, { ext: ".mov", mimeType: "video/quicktime" }],
    ["70 MiB embedded", 70 * MIB, true, 0, "video-too-large"],
    ["70 MiB referenced", 70 * MIB, false, 0, { ext: ".mov", mimeType: "video/quicktime" }],
    ["60 MiB onto 200 MiB", 60 * MIB, true, 200 * MIB, "video-board-budget"],
    ["56 MiB onto 200 MiB", 56 * MIB, true, 200 * MIB, { ext: ".mov", mimeType: "video/quicktime" }],
    ["60 MiB referenced onto 256 MiB", 60 * MIB, false, MAX_VIDEO_BOARD_BYTES, { ext: ".mov", mimeType: "video/quicktime" }],
  ])("limits: %s", (_name, size, embed, board, want) => {
    const run = () => checkVideoImport(sized(size), "clip.MOV", embed, board);
    if (typeof want === "string") expect(run).toThrow(new VideoEmbedError(want as "video-too-large"));
    else expect(run()).toEqual(want);
  });

  test("an unknown container is refused before its size is looked at; a wrong extension is stored as .mp4", () => {
    expect(() => checkVideoImport(new Uint8Array(80 * MIB), "clip.mp4", true, 0)).toThrow("video-unsupported-container");
    expect(checkVideoImport(bytes("RIFF", [0, 0, 0, 0], "AVI LIST"), "clip.avi", true, 0)).toEqual({ ext: ".mp4", mimeType: "video/mp4" });
  });
});
