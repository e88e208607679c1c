// SVG pictures as textures at zoom-dependent levels (256 to 4,096 pixels on the longer side), raised only
// upward; a replaced texture lives on briefly because display objects may still draw it.

import { Texture } from "pixi.js";
import { hasAssetLoader, loadAssetBytes } from "./assetStore";
import { notifySvgTextureReady } from "./hooks";
import { svgForLevel, svgText } from "./svgSize";

export { SVG_LEVELS, svgIntrinsicSize, svgTextureLevel } from "./svgSize";

const RETIRE_MS = 2500;

type SvgState =
  | { kind: "none" }
  | { kind: "loading"; level: number }
  | { kind: "ready"; level: number; texture: Texture; width: number; height: number };

interface SvgEntry {
  state: SvgState;
  retiring: { texture: Texture; at: number }[];
  job: Promise<void> | null;
}

const svgEntries = new Map<string, SvgEntry>();
let readyScheduled = false;

function scheduleReady(): void {
  if (readyScheduled) return;
  readyScheduled = true;
  const run = () => {
    readyScheduled = false;
    notifySvgTextureReady();
  };
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
  else setTimeout(run, 0);
}

function expireRetiring(): void {
  const now = Date.now();
  for (const e of svgEntries.values()) {
    e.retiring = e.retiring.filter((r) => {
      if (r.at > now) return true;
      r.texture.destroy(true);
      return false;
    });
  }
}

function entryFor(id: string): SvgEntry {
  let e = svgEntries.get(id);
  if (!e) svgEntries.set(id, (e = { state: { kind: "none" }, retiring: [], job: null }));
  return e;
}

async function rasterize(text: string, level: number): Promise<{ canvas: HTMLCanvasElement; width: number; height: number }> {
  const sized = svgForLevel(text, level);
  const img = new Image();
  img.crossOrigin = "anonymous";
  const utf8 = new TextEncoder().encode(sized.text);
  let binary = "";
  for (let i = 0; i < utf8.length; i += 0x8000) binary += String.fromCharCode(...utf8.subarray(i, i + 0x8000));
  img.src = "data:image/svg+xml;base64," + btoa(binary);
  await new Promise<void>((resolve, reject) => {
    img.onload = () => resolve();
    img.onerror = () => reject(new Error("svg decode failed"));
  });
  const canvas = document.createElement("canvas");
  canvas.width = img.naturalWidth || sized.width;
  canvas.height = img.naturalHeight || sized.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("no 2d context");
  ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
  try {
    ctx.getImageData(0, 0, 1, 1);
  } catch {
    throw new Error("svg canvas tainted — refusing to hand it to the renderer");
  }
  return { canvas, width: canvas.width, height: canvas.height };
}

export function loadSvgTextureLevel(assetId: string, bytes: Uint8Array | null | undefined, ext: string, level: number): void {
  if (!bytes || bytes.length === 0) return;
  const e = entryFor(assetId);
  if (e.job || ((e.state.kind === "ready" || e.state.kind === "loading") && e.state.level >= level)) return;
  if (e.state.kind !== "ready") e.state = { kind: "loading", level };
  e.job = (async () => {
    try {
      const r = await rasterize(svgText(bytes, ext), level);
      if (svgEntries.get(assetId) !== e) return;
      if (e.state.kind === "ready") e.retiring.push({ texture: e.state.texture, at: Date.now() + RETIRE_MS });
      e.state = { kind: "ready", level, texture: Texture.from(r.canvas), width: r.width, height: r.height };
    } catch (err) {
      console.warn("svg rasterize failed:", err);
      if (e.state.kind === "loading") e.state = { kind: "none" };
    } finally {
      e.job = null;
      scheduleReady();
      expireRetiring();
      if (e.retiring.length > 0) setTimeout(expireRetiring, RETIRE_MS + 50);
    }
  })();
}

export function requestSvgTexture(
  assetId: string,
  bytes: Uint8Array | null | undefined,
  ext: string,
): { texture: Texture; width: number; height: number; level: number } | null {
  expireRetiring();
  const e = entryFor(assetId);
  if (e.state.kind === "ready") return e.state;
  if (e.state.kind === "none" && !e.job) {
    if (bytes) loadSvgTextureLevel(assetId, bytes, ext, 512);
    else if (hasAssetLoader()) void loadAssetBytes(assetId).then((b) => b && loadSvgTextureLevel(assetId, b, ext, 512));
  }
  return null;
}

export function dropSvgTexture(assetId: string): void {
  const e = svgEntries.get(assetId);
  if (!e) return;
  svgEntries.delete(assetId);
  if (e.state.kind === "ready") e.state.texture.destroy(true);
  for (const r of e.retiring) r.texture.destroy(true);
}

export function svgTextureStatus(assetId: string): string {
  const s = svgEntries.get(assetId)?.state;
  if (!s || s.kind === "none") return "none";
  if (s.kind === "loading") return `loading:${s.level}`;
  return `ready:${s.level}:${s.width}x${s.height}`;
}
