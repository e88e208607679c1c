import { afterEach, describe, expect, it } from "vitest";
import {
  imageUnadjusted,
  isMemoryError,
  pastedImageLongestSide,
  rememberCopiedImage,
  renderWithHalving,
  runClipboardImageCopy,
  startingScale,
  type ImageCopyDriver,
} from "./imageCopy";

/** A driver that records what the copy did; `encode` answers by attempt. */
function driver(encode: (attempt: number) => Promise<{ png: Uint8Array; width: number; height: number; shrunk: boolean; label: string }>, claim = async () => 7) {
  const log: string[] = [];
  const d: ImageCopyDriver = {
    claim: async () => {
      const g = await claim();
      log.push(`claim ${g}`);
      return g;
    },
    showCopying: () => log.push("copying"),
    encode: async (attempt) => {
      log.push(`encode ${attempt}`);
      return encode(attempt);
    },
    submit: async (g) => void log.push(`submit ${g}`),
    cancel: async (g) => void log.push(`cancel ${g}`),
    showSuccess: (label) => log.push(`ok ${label}`),
    showFailure: (reason) => log.push(`fail ${reason}`),
    isMemoryError,
    onRetry: () => log.push("retry"),
  };
  return { d, log };
}

const picture = { png: new Uint8Array([1]), width: 4, height: 3, shrunk: false, label: "done" };

describe("runClipboardImageCopy", () => {
  it("claims, renders once and submits under the claim's generation", async () => {
    const { d, log } = driver(async () => picture);
    expect((await runClipboardImageCopy(d)).kind).toBe("ok");
    expect(log).toEqual(["claim 7", "copying", "encode 0", "submit 7", "ok done"]);
  });

  it("retries memory errors five times, then cancels the claim once and reports the error", async () => {
    const { d, log } = driver(async () => {
      throw new Error("GlobalAlloc: not enough memory");
    });
    expect((await runClipboardImageCopy(d)).kind).toBe("fail");
    expect(log.filter((l) => l === "retry")).toHaveLength(5);
    expect(log.slice(-2)).toEqual(["cancel 7", "fail GlobalAlloc: not enough memory"]);
  });

  it("cancels at once on any other error, and never cancels a claim that failed", async () => {
    const other = driver(async () => {
      throw new Error("clipboard claim is not active");
    });
    await runClipboardImageCopy(other.d);
    expect(other.log).toEqual(["claim 7", "copying", "encode 0", "cancel 7", "fail clipboard claim is not active"]);

    const noClaim = driver(async () => picture, async () => {
      throw new Error("clipboard owner not attached");
    });
    await runClipboardImageCopy(noClaim.d);
    expect(noClaim.log).toEqual(["fail clipboard owner not attached"]);
  });
});

describe("renderWithHalving", () => {
  const outOfMemory = () => Promise.reject(new Error("out of memory for 90000×90000"));

  it("halves the scale after each memory error and says when it drew smaller than asked", async () => {
    const scales: number[] = [];
    const got = await renderWithHalving(2, 2, async (s) => {
      scales.push(s);
      if (s > 0.5) return outOfMemory();
      return { png: new Uint8Array(), width: 10, height: 10, shrunk: false };
    });
    expect(scales).toEqual([2, 1, 0.5]);
    expect(got.shrunk).toBe(true);
  });

  it("gives up below a scale of 0.02 and passes other errors on at once", async () => {
    const scales: number[] = [];
    await expect(renderWithHalving(0.05, 0.05, (s) => (scales.push(s), outOfMemory()))).rejects.toThrow("out of memory");
    expect(scales).toEqual([0.05, 0.025]);
    let calls = 0;
    await expect(renderWithHalving(1, 1, () => (calls++, Promise.reject(new Error("decode failed"))))).rejects.toThrow("decode failed");
    expect(calls).toBe(1);
  });
});

describe("copy helpers", () => {
  afterEach(() => rememberCopiedImage(null));

  it("tells memory errors from others", () => {
    for (const text of ["Out of memory", "GlobalAlloc: x", "LimitsExceeded", "无法分配内存"]) expect(isMemoryError(new Error(text))).toBe(true);
    expect(isMemoryError("png read_info: bad")).toBe(false);
  });

  it("restores a copied picture's board size for ten minutes, within two pixels", () => {
    const at = 1_000_000;
    rememberCopiedImage({ pixelW: 800, pixelH: 600, worldW: 400, worldH: 300, at });
    expect(pastedImageLongestSide({ width: 802, height: 598 }, at + 9 * 60_000)).toBe(400);
    expect(pastedImageLongestSide({ width: 803, height: 600 }, at + 1000)).toBe(640);
    expect(pastedImageLongestSide({ width: 800, height: 600 }, at + 11 * 60_000)).toBe(640);
    expect(pastedImageLongestSide(null, at)).toBe(640);
  });

  it("knows an unadjusted image and draws vector-only selections at twice scale 1", () => {
    expect(imageUnadjusted({})).toBe(true);
    expect(imageUnadjusted({ bgAlpha: 0, channels: { r: true }, rangeMin: 0, rangeMax: 0.99996 })).toBe(true);
    expect(imageUnadjusted({ bgAlpha: 0.2 })).toBe(false);
    expect(imageUnadjusted({ channels: { a: false } })).toBe(false);
    expect(imageUnadjusted({ rangeMax: 0.9 })).toBe(false);
    expect(startingScale(1, false)).toBe(2);
    expect(startingScale(1, true)).toBe(1);
    expect(startingScale(0.5, false)).toBe(0.5);
  });
});
