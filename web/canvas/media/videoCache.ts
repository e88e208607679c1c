// Loaded videos, one per asset id: the element that plays, the texture the canvas draws from it, and what the
// playback bar reads. Two videos play at most; starting a third pauses the one that started first.

import { resolveCandidates } from "../../board/links";
import { hasAssetLoader, loadAssetBytes } from "./assetStore";
import { notifyVideoChange } from "./hooks";
import { changeAnnouncer, readFirstSource, type SourceReader } from "./mediaSources";

export type VideoErrorCode = "missing" | "unsupported" | "decode" | "network" | "aborted" | "timeout";

export interface VideoEntry {
  status: "loading" | "ready" | "error";
  element?: HTMLVideoElement;
  texture?: { destroy(withSource?: boolean): void };
  width: number;
  height: number;
  duration: number;
  fps: number;
  fpsMeasured: boolean;
  /** The file a referenced video was read from. */
  srcPath?: string;
  code?: VideoErrorCode;
}

export interface PlayOptions {
  muted?: boolean;
  volume?: number;
  loop?: boolean;
}

/** What the cache needs of the page; tests put fakes in its place. */
export interface VideoEnv {
  createElement(): HTMLVideoElement;
  createUrl(blob: Blob): string;
  revokeUrl(url: string): void;
  makeTexture(element: HTMLVideoElement): { destroy(withSource?: boolean): void };
  /** Runs `fn` before the next frame; answers a cancel function. */
  nextFrame(fn: () => void): void;
}

export const MAX_PLAYING_VIDEOS = 2;
const LOAD_TIMEOUT_MS = 15_000;
const DEFAULT_FPS = 30;
const FPS_SAMPLES = 6;

let env: VideoEnv | null = null;

/** Installs the page's facilities (or fakes); null puts the page's own back on first use. */
export function setVideoEnv(next: VideoEnv | null): void {
  env = next;
}

function pageEnv(): VideoEnv {
  env ??= {
    createElement: () => document.createElement("video"),
    createUrl: (blob) => URL.createObjectURL(blob),
    revokeUrl: (url) => URL.revokeObjectURL(url),
    makeTexture: () => {
      throw new Error("no texture factory installed");
    },
    nextFrame: (fn) => void requestAnimationFrame(fn),
  };
  return env;
}

export type VideoPathReader = SourceReader;

interface Slot {
  entry: VideoEntry;
  url?: string;
  /** Bumped when the slot is dropped, so a load that finishes later knows it is stale. */
  serial: number;
  loading: boolean;
  waitingPlay?: PlayOptions;
  startOrder?: number;
  fpsSamples?: number[];
  lastMediaTime?: number;
  frameHandle?: number;
}

const slots = new Map<string, Slot>();
let pathReader: VideoPathReader | null = null;
let nextStartOrder = 1;
let serials = 0;
const changes = changeAnnouncer(notifyVideoChange, () => pageEnv().nextFrame.bind(pageEnv()));
const announce = changes.announce;

export function setVideoPathReader(reader: VideoPathReader | null): void {
  pathReader = reader;
}

/** Listens for any entry changing; answers the function that stops listening. */
export const onVideoChange = changes.listen;

const blankEntry = (status: VideoEntry["status"], code?: VideoErrorCode): VideoEntry => ({
  status,
  width: 1,
  height: 1,
  duration: 0,
  fps: DEFAULT_FPS,
  fpsMeasured: false,
  ...(code ? { code } : {}),
});

function newSlot(assetId: string, status: VideoEntry["status"], code?: VideoErrorCode): Slot {
  const slot: Slot = { entry: blankEntry(status, code), serial: ++serials, loading: false };
  slots.set(assetId, slot);
  return slot;
}

function fail(assetId: string, slot: Slot, code: VideoErrorCode): void {
  if (slots.get(assetId) !== slot) return;
  slot.loading = false;
  slot.waitingPlay = undefined;
  slot.entry = { ...blankEntry("error", code), ...(slot.entry.srcPath ? { srcPath: slot.entry.srcPath } : {}) };
  announce();
}

const MEDIA_CODES: Record<number, VideoErrorCode> = { 1: "aborted", 2: "network", 3: "decode", 4: "unsupported" };

function emptyElement(el: HTMLVideoElement): void {
  try {
    el.pause();
    el.removeAttribute("src");
    el.load();
  } catch {
    // an element that is already gone has nothing to release
  }
}

/** The MIME type an object address is typed with: unknown or generic types are taken for MP4. */
export function videoBlobType(mimeType: string): string {
  return !mimeType || mimeType === "application/octet-stream" ? "video/mp4" : mimeType;
}

function load(assetId: string, slot: Slot, bytes: Uint8Array, mimeType: string): void {
  const e = pageEnv();
  const el = e.createElement();
  el.muted = true;
  el.playsInline = true;
  el.preload = "auto";
  el.autoplay = false;
  const url = e.createUrl(new Blob([bytes as BlobPart], { type: videoBlobType(mimeType) }));
  slot.url = url;
  let settled = false;
  const cleanup = () => {
    clearTimeout(timer);
    el.removeEventListener("loadeddata", onData);
    el.removeEventListener("error", onError);
  };
  const give = (code: VideoErrorCode) => {
    if (settled) return;
    settled = true;
    cleanup();
    emptyElement(el);
    e.revokeUrl(url);
    if (slot.url === url) slot.url = undefined;
    fail(assetId, slot, code);
  };
  const onError = () => give(MEDIA_CODES[el.error?.code ?? 0] ?? "decode");
  const onData = () => {
    if (settled) return;
    if (slots.get(assetId) !== slot) {
      settled = true;
      cleanup();
      emptyElement(el);
      e.revokeUrl(url);
      return;
    }
    settled = true;
    cleanup();
    let texture: { destroy(withSource?: boolean): void };
    try {
      texture = e.makeTexture(el);
    } catch {
      give("decode");
      return;
    }
    slot.loading = false;
    const duration = Number.isFinite(el.duration) ? Math.max(0, el.duration) : 0;
    slot.entry = {
      ...slot.entry,
      status: "ready",
      element: el,
      texture,
      width: Math.max(1, el.videoWidth),
      height: Math.max(1, el.videoHeight),
      duration,
    };
    announce();
    const waiting = slot.waitingPlay;
    slot.waitingPlay = undefined;
    if (waiting) startWaiting(assetId, slot, waiting);
  };
  const timer = setTimeout(() => give("timeout"), LOAD_TIMEOUT_MS);
  // "loadeddata" comes after the metadata, once the current frame can be drawn.
  el.addEventListener("loadeddata", onData);
  el.addEventListener("error", onError);
  el.src = url;
  el.load();
}

/** A play request that waited for the load starts muted and takes its sound once it really plays. */
function startWaiting(assetId: string, slot: Slot, opts: PlayOptions): void {
  const el = slot.entry.element!;
  const unmute = () => {
    el.removeEventListener("playing", unmute);
    if (slots.get(assetId) === slot && !el.paused) el.muted = false;
  };
  if (opts.muted !== true) el.addEventListener("playing", unmute);
  if (!playVideo(assetId, { ...opts, muted: true })) el.removeEventListener("playing", unmute);
}

/** The entry of an embedded video; starts loading it from `bytes` or the lazy asset loader. */
export function requestVideo(assetId: string, bytes: Uint8Array | undefined, mimeType: string): VideoEntry {
  const known = slots.get(assetId);
  if (known) {
    const retry = known.entry.status === "error" && !known.loading && (bytes !== undefined || hasAssetLoader());
    if (!retry) return known.entry;
    dropVideo(assetId);
  }
  if (!bytes && !hasAssetLoader()) return newSlot(assetId, "error", "missing").entry;
  const slot = newSlot(assetId, "loading");
  slot.loading = true;
  if (bytes) load(assetId, slot, bytes, mimeType);
  else
    void loadAssetBytes(assetId).then((got) => {
      if (slots.get(assetId) !== slot) return;
      if (got) load(assetId, slot, got, mimeType);
      else fail(assetId, slot, "missing");
    });
  return slot.entry;
}

/** The entry of a referenced video; reads the first of `paths` that gives bytes (relative to the board's folder). */
export function requestVideoRef(assetId: string, paths: readonly string[], mimeType: string): VideoEntry {
  const known = slots.get(assetId);
  if (known) return known.entry;
  const reader = pathReader;
  const candidates = reader ? resolveCandidates(paths) : [];
  if (!reader || candidates.length === 0) return newSlot(assetId, "error", "missing").entry;
  const slot = newSlot(assetId, "loading");
  slot.loading = true;
  void readFirstSource(reader, candidates, () => slots.get(assetId) === slot).then((found) => {
    if (!found) return fail(assetId, slot, "missing");
    slot.entry = { ...slot.entry, srcPath: found.path };
    load(assetId, slot, found.bytes, mimeType);
  });
  return slot.entry;
}

export function videoEntry(assetId: string): VideoEntry | null {
  return slots.get(assetId)?.entry ?? null;
}

const isPlaying = (s: Slot) => s.entry.status === "ready" && s.entry.element !== undefined && !s.entry.element.paused;

function measureFps(slot: Slot): void {
  const el = slot.entry.element as (HTMLVideoElement & { requestVideoFrameCallback?: HTMLVideoElement["requestVideoFrameCallback"] }) | undefined;
  if (!el || slot.entry.fpsMeasured || typeof el.requestVideoFrameCallback !== "function") return;
  slot.fpsSamples = [];
  slot.lastMediaTime = undefined;
  const onFrame = (_now: number, meta: { mediaTime: number }) => {
    slot.frameHandle = undefined;
    const last = slot.lastMediaTime;
    slot.lastMediaTime = meta.mediaTime;
    if (last !== undefined) {
      const d = meta.mediaTime - last;
      if (d >= 0.001 && d <= 0.5) slot.fpsSamples!.push(d);
    }
    if (slot.fpsSamples!.length >= FPS_SAMPLES) {
      slot.entry = { ...slot.entry, ...fpsFromIntervals(slot.fpsSamples!) };
      slot.fpsSamples = undefined;
      return;
    }
    slot.frameHandle = el.requestVideoFrameCallback(onFrame);
  };
  slot.frameHandle = el.requestVideoFrameCallback(onFrame);
}

function stopFps(slot: Slot): void {
  const el = slot.entry.element;
  if (slot.frameHandle !== undefined && el && typeof el.cancelVideoFrameCallback === "function") el.cancelVideoFrameCallback(slot.frameHandle);
  slot.frameHandle = undefined;
  slot.fpsSamples = undefined;
}

/** The frame rate from intervals between presented frames: the median's rate when it is a believable one. */
export function fpsFromIntervals(intervals: readonly number[]): { fps: number; fpsMeasured: boolean } {
  const sorted = [...intervals].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  const fps = Math.round(1 / median);
  return fps >= 10 && fps <= 120 ? { fps, fpsMeasured: true } : { fps: DEFAULT_FPS, fpsMeasured: true };
}

function applyOptions(el: HTMLVideoElement, opts: PlayOptions): void {
  if (typeof opts.volume === "number" && Number.isFinite(opts.volume)) el.volume = Math.min(1, Math.max(0, opts.volume));
  el.loop = opts.loop === true;
  el.muted = opts.muted === true;
}

/** Starts a ready video; false when it is not ready or two others play and neither could be paused. */
export function playVideo(assetId: string, opts: PlayOptions = {}): boolean {
  const slot = slots.get(assetId);
  if (!slot || slot.entry.status !== "ready" || !slot.entry.element) return false;
  if (isPlaying(slot)) {
    slot.startOrder ??= nextStartOrder++;
    return true;
  }
  const others = () => [...slots.entries()].filter(([id, s]) => id !== assetId && isPlaying(s));
  if (others().length >= MAX_PLAYING_VIDEOS) {
    const oldest = others().sort(([, a], [, b]) => (a.startOrder ?? Infinity) - (b.startOrder ?? Infinity))[0];
    if (oldest) pauseVideo(oldest[0]);
    if (others().length >= MAX_PLAYING_VIDEOS) return false;
  }
  const el = slot.entry.element;
  applyOptions(el, opts);
  measureFps(slot);
  slot.startOrder = nextStartOrder++;
  const order = slot.startOrder;
  let started: Promise<void> | undefined;
  try {
    started = el.play();
  } catch {
    slot.startOrder = undefined;
    stopFps(slot);
    return false;
  }
  void started?.catch(() => {
    if (slot.startOrder === order) slot.startOrder = undefined;
    stopFps(slot);
    announce();
  });
  announce();
  return true;
}

export function pauseVideo(assetId: string): void {
  const slot = slots.get(assetId);
  if (!slot) return;
  slot.waitingPlay = undefined;
  slot.startOrder = undefined;
  stopFps(slot);
  if (slot.entry.element && !slot.entry.element.paused) {
    slot.entry.element.pause();
    announce();
  }
}

/** Pauses a playing video, else plays it; a video still loading starts once it is ready. */
export function toggleVideo(assetId: string, opts: PlayOptions = {}): boolean {
  const slot = slots.get(assetId);
  if (!slot || slot.entry.status === "error") return false;
  if (slot.entry.status === "loading") {
    slot.waitingPlay = opts;
    return false;
  }
  if (isPlaying(slot)) {
    pauseVideo(assetId);
    return false;
  }
  return playVideo(assetId, opts);
}

export function isVideoPlaying(assetId: string): boolean {
  const slot = slots.get(assetId);
  return slot !== undefined && isPlaying(slot);
}

export function anyVideoPlaying(): boolean {
  for (const s of slots.values()) if (isPlaying(s)) return true;
  return false;
}

function readyElement(assetId: string): HTMLVideoElement | null {
  const e = slots.get(assetId)?.entry;
  return e?.status === "ready" && e.element ? e.element : null;
}

/** Moves the playhead; the board never hears of it. */
export function seekVideo(assetId: string, seconds: number): void {
  const el = readyElement(assetId);
  if (!el || !Number.isFinite(seconds)) return;
  const duration = slots.get(assetId)!.entry.duration;
  el.currentTime = Math.max(0, Math.min(seconds, Math.max(0, duration - 0.05)));
  announce();
}

export function stepVideo(assetId: string, frames: number): void {
  const el = readyElement(assetId);
  if (!el) return;
  pauseVideo(assetId);
  const { duration, fps } = slots.get(assetId)!.entry;
  const end = Math.max(0, duration - 0.5 / fps);
  el.currentTime = Math.max(0, Math.min(el.currentTime + frames / fps, end));
  announce();
}

export function applyVideoProps(assetId: string, opts: PlayOptions): void {
  const el = readyElement(assetId);
  if (el) applyOptions(el, opts);
}

export function videoPlayback(assetId: string): { playing: boolean; currentTime: number; duration: number } | null {
  const slot = slots.get(assetId);
  const el = slot ? readyElement(assetId) : null;
  if (!slot || !el) return null;
  return { playing: isPlaying(slot), currentTime: el.currentTime, duration: slot.entry.duration };
}

export function videoFrameInfo(assetId: string): { fps: number; frame: number; totalFrames: number } | null {
  const slot = slots.get(assetId);
  const el = slot ? readyElement(assetId) : null;
  if (!slot || !el) return null;
  const { fps, duration } = slot.entry;
  const totalFrames = Math.max(1, Math.round(duration * fps));
  return { fps, totalFrames, frame: Math.min(totalFrames, Math.max(1, Math.floor(el.currentTime * fps) + 1)) };
}

export function videoStatus(assetId: string): string {
  const e = slots.get(assetId)?.entry;
  if (!e) return "none";
  if (e.status === "error") return "error:" + (e.code ?? "decode");
  return e.status === "ready" ? `ready:${e.width}x${e.height}` : "loading";
}

/** The element of a ready video, whose current frame export draws. */
export function liveVideoElement(assetId: string): HTMLVideoElement | null {
  return readyElement(assetId);
}

/** Forgets a video: its load, waiting play and place in the start order; a ready one releases its media. */
export function dropVideo(assetId: string): void {
  const slot = slots.get(assetId);
  if (!slot) return;
  slots.delete(assetId);
  stopFps(slot);
  const { element, texture } = slot.entry;
  if (element) emptyElement(element);
  try {
    texture?.destroy(true);
  } catch {
    // a texture the renderer already let go of needs nothing more
  }
  if (slot.url && slot.entry.status === "ready") pageEnv().revokeUrl(slot.url);
  announce();
}

export function dropAllVideos(): void {
  for (const id of [...slots.keys()]) dropVideo(id);
  nextStartOrder = 1;
}

/** A hidden page plays nothing. */
export function pauseAllVideos(): void {
  for (const id of slots.keys()) pauseVideo(id);
}
