// Reads a video's size and length and captures one frame as its poster, in a muted element that never shows.

import { videoBlobType } from "./videoCache";

export interface VideoProbe {
  width: number;
  height: number;
  /** Seconds; 0 when unknown. */
  duration: number;
  poster: Uint8Array | null;
}

const METADATA_TIMEOUT_MS = 10_000;
const SEEK_TIMEOUT_MS = 5_000;
export const POSTER_MAX_SIDE = 640;

/** Where the poster is taken: half a second in (or a tenth of a short clip) so it is rarely a black lead-in. */
export function posterTime(duration: number): number {
  return duration > 2 ? Math.min(0.5, duration * 0.1) : 0;
}

/** The poster's size: the frame fitted into 640 pixels, never enlarged, each side at least 1. */
export function posterSize(width: number, height: number): { width: number; height: number } {
  const k = Math.min(1, POSTER_MAX_SIDE / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
}

function waitFor(el: HTMLVideoElement, event: string, ms: number, timeoutError: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const done = (fn: () => void) => {
      clearTimeout(timer);
      el.removeEventListener(event, onEvent);
      el.removeEventListener("error", onError);
      fn();
    };
    const onEvent = () => done(resolve);
    const onError = () => done(() => reject(new Error(el.error ? `media-error-${el.error.code}` : "load-error")));
    const timer = setTimeout(() => done(() => reject(new Error(timeoutError))), ms);
    el.addEventListener(event, onEvent);
    el.addEventListener("error", onError);
  });
}

async function capturePoster(el: HTMLVideoElement, duration: number): Promise<Uint8Array | null> {
  try {
    const at = posterTime(duration);
    if (at > 0 || el.readyState < 2) {
      const seeked = waitFor(el, "seeked", SEEK_TIMEOUT_MS, "timeout");
      el.currentTime = at;
      await seeked;
    }
    if (el.readyState < 2) return null;
    const size = posterSize(el.videoWidth, el.videoHeight);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.drawImage(el, 0, 0, size.width, size.height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
  } catch {
    return null;
  }
}

async function probeAddress(url: string, metadataMs: number): Promise<VideoProbe> {
  const el = document.createElement("video");
  el.muted = true;
  el.playsInline = true;
  el.preload = "auto";
  try {
    const metadata = waitFor(el, "loadedmetadata", metadataMs, "timeout");
    el.src = url;
    el.load();
    await metadata;
    const duration = Number.isFinite(el.duration) ? Math.max(0, el.duration) : 0;
    return { width: Math.max(1, el.videoWidth), height: Math.max(1, el.videoHeight), duration, poster: await capturePoster(el, duration) };
  } finally {
    el.pause();
    el.removeAttribute("src");
    el.load();
  }
}

/** Size, length and poster of video bytes; fails with "timeout", "media-error-N" or "load-error". */
export async function probeVideoAndCapturePoster(bytes: Uint8Array, mimeType: string): Promise<VideoProbe> {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: videoBlobType(mimeType) }));
  try {
    return await probeAddress(url, METADATA_TIMEOUT_MS);
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Poster PNG bytes of the video at an address, or null on any failure. */
export async function capturePosterFromUrl(address: string, timeoutMs = 6_000): Promise<Uint8Array | null> {
  try {
    return (await probeAddress(address, timeoutMs)).poster;
  } catch {
    return null;
  }
}
