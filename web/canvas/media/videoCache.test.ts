import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  dropAllVideos, dropVideo, fpsFromIntervals, isVideoPlaying, pauseAllVideos, pauseVideo, playVideo, requestVideo, requestVideoRef,
  setVideoEnv, setVideoPathReader, stepVideo, toggleVideo, videoFrameInfo, videoStatus,
} from "./videoCache";

/** A video element that loads when told and plays at once; `fail` makes its load end in a media error. */
class FakeVideo extends EventTarget {
  src = "";
  muted = false;
  volume = 1;
  loop = false;
  paused = true;
  currentTime = 0;
  duration = 10;
  videoWidth = 320;
  videoHeight = 180;
  playsInline = false;
  preload = "";
  autoplay = false;
  error: { code: number } | null = null;
  refusePlay = false;
  released = false;
  load() {
    if (!this.src) this.released = true;
  }
  removeAttribute(name: string) {
    if (name === "src") this.src = "";
  }
  play(): Promise<void> {
    if (this.refusePlay) return Promise.reject(new Error("NotAllowedError"));
    this.paused = false;
    this.dispatchEvent(new Event("playing"));
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  arrive() {
    this.dispatchEvent(new Event("loadeddata"));
  }
  fail(code: number) {
    this.error = { code };
    this.dispatchEvent(new Event("error"));
  }
}

let made: FakeVideo[];
let revoked: string[];
let destroyed: number;

beforeEach(() => {
  vi.useFakeTimers();
  made = [];
  revoked = [];
  destroyed = 0;
  let n = 0;
  setVideoEnv({
    createElement: () => {
      const v = new FakeVideo();
      made.push(v);
      return v as unknown as HTMLVideoElement;
    },
    createUrl: () => `blob:${++n}`,
    revokeUrl: (u) => void revoked.push(u),
    makeTexture: () => ({ destroy: () => void destroyed++ }),
    nextFrame: (fn) => void setTimeout(fn, 0),
  });
});

afterEach(() => {
  dropAllVideos();
  setVideoPathReader(null);
  setVideoEnv(null);
  vi.useRealTimers();
});

const BYTES = new Uint8Array([1, 2, 3]);

function ready(id: string): FakeVideo {
  requestVideo(id, BYTES, "video/mp4");
  const el = made[made.length - 1];
  el.arrive();
  return el;
}

describe("video cache", () => {
  test("loads, reports its size, and a media error or a silent element becomes the entry's code", () => {
    expect(requestVideo("vid_a", BYTES, "video/webm").status).toBe("loading");
    expect(made[0].muted && made[0].playsInline && !made[0].autoplay).toBe(true);
    made[0].arrive();
    expect(videoStatus("vid_a")).toBe("ready:320x180");

    requestVideo("vid_b", BYTES, "video/mp4");
    made[1].fail(4);
    expect(videoStatus("vid_b")).toBe("error:unsupported");
    expect(revoked).toContain(made[1].src || "blob:2");

    requestVideo("vid_c", BYTES, "video/mp4");
    vi.advanceTimersByTime(15_000);
    expect(videoStatus("vid_c")).toBe("error:timeout");

    expect(requestVideo("vid_none", undefined, "video/mp4").code).toBe("missing");
    // With bytes at hand an entry in error is loaded again.
    expect(requestVideo("vid_b", BYTES, "video/mp4").status).toBe("loading");
  });

  test("references read the first path that gives bytes; no reader or no bytes is missing", async () => {
    expect(requestVideoRef("vid_r0", ["/a.mp4"], "video/mp4").code).toBe("missing");
    const asked: string[] = [];
    setVideoPathReader(async (p) => (asked.push(p), p === "/b.mp4" ? BYTES : null));
    expect(requestVideoRef("vid_r1", ["/a.mp4", "/a.mp4", "/b.mp4"], "video/mp4").status).toBe("loading");
    await vi.waitFor(() => expect(made.length).toBe(1));
    expect(asked).toEqual(["/a.mp4", "/b.mp4"]);
    made[0].arrive();
    expect(requestVideoRef("vid_r1", [], "video/mp4")).toMatchObject({ status: "ready", srcPath: "/b.mp4" });
    requestVideoRef("vid_r2", ["/c.mp4"], "video/mp4");
    await vi.waitFor(() => expect(videoStatus("vid_r2")).toBe("error:missing"));
  });

  test("a third video pauses the one started first; a hidden page pauses all", () => {
    const [a, b, c] = ["vid_1", "vid_2", "vid_3"].map(ready);
    expect(playVideo("vid_1", { volume: 3, loop: true })).toBe(true);
    expect([a.volume, a.loop, a.muted]).toEqual([1, true, false]);
    expect(playVideo("vid_2")).toBe(true);
    expect(playVideo("vid_3")).toBe(true);
    expect([a.paused, b.paused, c.paused]).toEqual([true, false, false]);
    // Replaying the second gives it no new place: the next start still pauses it before the third.
    expect(playVideo("vid_2")).toBe(true);
    expect(playVideo("vid_1")).toBe(true);
    expect([a.paused, b.paused, c.paused]).toEqual([false, true, false]);
    pauseAllVideos();
    expect([a, b, c].every((v) => v.paused)).toBe(true);
  });

  test("a refused start frees its place; a video still loading plays once ready and takes its sound when it plays", async () => {
    const a = ready("vid_x");
    a.refusePlay = true;
    expect(playVideo("vid_x")).toBe(true);
    await Promise.resolve();
    expect(isVideoPlaying("vid_x")).toBe(false);

    requestVideo("vid_w", BYTES, "video/mp4");
    expect(toggleVideo("vid_w", { muted: false })).toBe(false);
    const w = made[made.length - 1];
    w.arrive();
    expect(isVideoPlaying("vid_w")).toBe(true);
    expect(w.muted).toBe(false);
    expect(toggleVideo("vid_w")).toBe(false);
    expect(w.paused).toBe(true);
  });

  test("dropping pauses, destroys the texture and releases the media", () => {
    const a = ready("vid_d");
    playVideo("vid_d");
    dropVideo("vid_d");
    expect([a.paused, a.released, destroyed, videoStatus("vid_d")]).toEqual([true, true, 1, "none"]);
    expect(revoked).toEqual(["blob:1"]);
    // A load that finishes after its entry was dropped leaves nothing behind.
    requestVideo("vid_e", BYTES, "video/mp4");
    const e = made[made.length - 1];
    dropVideo("vid_e");
    e.arrive();
    expect([videoStatus("vid_e"), destroyed, e.released]).toEqual(["none", 1, true]);
  });

  test("stepping pauses and stays within the clip; frame numbers follow the rate", () => {
    const a = ready("vid_s");
    playVideo("vid_s");
    a.currentTime = 9.95;
    stepVideo("vid_s", 1);
    expect(a.paused).toBe(true);
    expect(a.currentTime).toBeCloseTo(10 - 0.5 / 30);
    expect(videoFrameInfo("vid_s")).toEqual({ fps: 30, frame: 300, totalFrames: 300 });
    stepVideo("vid_s", -1000);
    expect(a.currentTime).toBe(0);
    expect(videoFrameInfo("vid_s")?.frame).toBe(1);
    pauseVideo("vid_s");
  });

  test.each([
    ["59.94 fps", Array(6).fill(1 / 59.94), { fps: 60, fpsMeasured: true }],
    ["8 fps keeps 30", Array(6).fill(1 / 8), { fps: 30, fpsMeasured: true }],
    ["the median ignores one stall", [0.04, 0.04, 0.04, 0.4, 0.04, 0.04], { fps: 25, fpsMeasured: true }],
  ])("frame rate: %s", (_name, intervals, want) => {
    expect(fpsFromIntervals(intervals)).toEqual(want);
  });
});
