import { describe, expect, test } from "vitest";
import { cappedSize, gifHeaderSize, jpegHeaderSize, pngHeaderSize, readTga } from "./imageHeaders";

const be32 = (v: number) => [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255];

describe("header sizes", () => {
  test("PNG, GIF and JPEG headers give the picture's size", () => {
    const png = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, ...be32(6000), ...be32(3000)]);
    expect(pngHeaderSize(png)).toEqual({ width: 6000, height: 3000 });
    expect(pngHeaderSize(png.subarray(0, 23))).toBeNull();
    expect(gifHeaderSize(new Uint8Array([71, 73, 70, 56, 57, 97, 0x10, 0x27, 0x20, 0x4e]))).toEqual({ width: 10000, height: 20000 });
    // A stray byte, a marker without length (0x01), an APP0 segment, then SOF2 (progressive).
    const jpeg = new Uint8Array([0xff, 0xd8, 0x00, 0xff, 0x01, 0xff, 0xe0, 0, 4, 1, 2, 0xff, 0xc2, 0, 11, 8, 0x0b, 0xb8, 0x17, 0x70, 3, 0, 0, 0]);
    expect(jpegHeaderSize(jpeg)).toEqual({ width: 6000, height: 3000 });
    expect(jpegHeaderSize(new Uint8Array([0xff, 0xd8, 0xff, 0xda, 0, 4, 0, 0, 0, 0, 0]))).toBeNull();
    expect(jpegHeaderSize(new Uint8Array([0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0, 0, 0, 5, 3, 0, 0]))).toBeNull();
  });

  test("the 4,096 cap scales the longest side", () => {
    expect(cappedSize({ width: 6000, height: 3000 })).toEqual({ width: 4096, height: 2048 });
    expect(cappedSize({ width: 100, height: 10 })).toEqual({ width: 100, height: 10 });
    expect(cappedSize({ width: 100000, height: 1 })).toEqual({ width: 4096, height: 1 });
  });
});

function tga(type: number, depth: number, w: number, h: number, descriptor: number, data: number[], mapType = 0): Uint8Array {
  return new Uint8Array([0, mapType, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, depth, descriptor, ...data]);
}

describe("TGA reader", () => {
  test("uncompressed bottom-up rows end top-down in RGBA", () => {
    const pic = readTga(tga(2, 24, 1, 2, 0, [255, 0, 0, 0, 0, 255]));
    expect([...pic.rgba]).toEqual([255, 0, 0, 255, 0, 0, 255, 255]);
  });

  test("run-length packets, top-first rows, extra pixels dropped and missing bytes zero", () => {
    // A run of 3 (one too many) blue pixels with alpha 128, then a raw packet cut short.
    const pic = readTga(tga(10, 32, 2, 2, 0x20, [0x82, 255, 0, 0, 128, 0x01, 0, 255]));
    expect([...pic.rgba]).toEqual([0, 0, 255, 128, 0, 0, 255, 128, 0, 0, 255, 128, 0, 255, 0, 0]);
  });

  test.each([
    [tga(9, 24, 1, 1, 0, [], 1), "TGA color-mapped not supported"],
    [tga(3, 24, 1, 1, 0, []), "TGA type not supported"],
    [tga(2, 16, 1, 1, 0, []), "TGA depth not supported"],
    [new Uint8Array(17), "TGA too small"],
  ])("refuses with its text", (bytes, message) => {
    expect(() => readTga(bytes)).toThrow(message);
  });
});
