// The seam between the renderer and the media caches (images, SVG, code colouring, video, PDF, lazily
// loaded asset bytes). The caches plug a provider in and call the notify functions; until they do, media
// nodes show their loading placeholders.

import type { Texture } from "pixi.js";
import type { BoardNode } from "../../board/types";

export interface ImageView {
  state: "loading" | "ready" | "error";
  texture?: Texture;
  /** Frames of an animated image, with durations in ms. */
  frames?: { texture: Texture; time: number }[];
}

export interface VideoView {
  state: "loading" | "ready" | "error";
  texture?: Texture;
  code?: string;
}

export interface PdfView {
  doc: { state: "loading" | "ready" | "error"; code?: string };
  page?: {
    state: "loading" | "ready" | "error";
    texture?: Texture;
    width: number;
    height: number;
    /** Keeps a ready page's texture alive until the returned function runs. */
    hold?(): () => void;
  };
}

export interface MediaProvider {
  imageStatus(assetId: string): string;
  svgStatus(assetId: string): string;
  videoStatus(node: BoardNode): string;
  pdfPageStatus(node: BoardNode, page: number): string;
  requestImage(assetId: string, mimeType: string, ext: string): ImageView | null;
  requestSvg(assetId: string): ImageView | null;
  requestVideo(node: BoardNode): VideoView | null;
  requestPdf(node: BoardNode, page: number): PdfView | null;
  prefetchAssetBytes(assetIds: string[]): void;
  applyVideoProps(node: BoardNode): void;
  pauseVideo(node: BoardNode): void;
  /** Pauses a playing video, else plays it (once loaded); answers whether it plays now. */
  toggleVideo(node: BoardNode): boolean;
  videoPlaying(node: BoardNode): boolean;
  dropVideo(assetId: string): void;
  dropPdf(assetId: string): void;
  dropSvgTexture(assetId: string): void;
  dropAllVideos(): void;
  dropAllPdfs(): void;
  loadSvgTextureLevel(assetId: string, level: number): void;
}

const idle: MediaProvider = {
  imageStatus: () => "none",
  svgStatus: () => "none",
  videoStatus: () => "none",
  pdfPageStatus: () => "none",
  requestImage: () => null,
  requestSvg: () => null,
  requestVideo: () => null,
  requestPdf: () => null,
  prefetchAssetBytes: () => {},
  applyVideoProps: () => {},
  pauseVideo: () => {},
  toggleVideo: () => false,
  videoPlaying: () => false,
  dropVideo: () => {},
  dropPdf: () => {},
  dropSvgTexture: () => {},
  dropAllVideos: () => {},
  dropAllPdfs: () => {},
  loadSvgTextureLevel: () => {},
};

let provider: MediaProvider = idle;

export function setMediaProvider(next: Partial<MediaProvider> | null): void {
  provider = next ? { ...idle, ...next } : idle;
}

export function media(): MediaProvider {
  return provider;
}

type Callback = (() => void) | null;
const callbacks = { texture: null as Callback, svg: null as Callback, code: null as Callback, video: null as Callback, pdf: null as Callback };

export const setTextureChangeCallback = (cb: Callback) => void (callbacks.texture = cb);
export const setSvgTextureReadyCallback = (cb: Callback) => void (callbacks.svg = cb);
/** Colours that arrived while no canvas listened are announced to the next one that does. */
let codeTokensPending = false;
export function setCodeTokensCallback(cb: Callback): void {
  callbacks.code = cb;
  if (cb && codeTokensPending) {
    codeTokensPending = false;
    cb();
  }
}
export const setVideoChangeCallback = (cb: Callback) => void (callbacks.video = cb);
export const setPdfChangeCallback = (cb: Callback) => void (callbacks.pdf = cb);

/** Called by the caches, coalesced by them to one call per animation frame. */
export const notifyTextureChange = () => callbacks.texture?.();
export const notifySvgTextureReady = () => callbacks.svg?.();
export function notifyCodeTokens(): void {
  if (callbacks.code) callbacks.code();
  else codeTokensPending = true;
}
export const notifyVideoChange = () => callbacks.video?.();
export const notifyPdfChange = () => callbacks.pdf?.();

const bytesListeners = new Set<(assetId: string) => void>();

/** Listens for bytes of a lazily opened board arriving; returns the function that stops listening. */
export function onAssetBytesLoaded(listener: (assetId: string) => void): () => void {
  bytesListeners.add(listener);
  return () => void bytesListeners.delete(listener);
}

export function notifyAssetBytesLoaded(assetId: string): void {
  for (const l of [...bytesListeners]) l(assetId);
}
