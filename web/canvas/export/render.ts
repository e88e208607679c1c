// The offscreen renderer: any set of nodes drawn into a 2D canvas of its own, at full detail and without
// overlays, and encoded as PNG or JPEG. It keeps nothing between calls.

import { nodeConnectorPath } from "../../board/connectorPath";
import { finiteOr, worldBounds } from "../../board/geometry";
import { isNodeType, type BoardNode, type Bounds, type Point } from "../../board/types";
import { getChromePalette, isDarkCanvas } from "../colors";
import { type CanvasFactory, type ImageSource, type ImageSourceFn, type Picture, adjustedPicture, decodeSource, pictureLoader } from "./pictures";
import { painterFor, strokeOverhang, type PaintEnv } from "./painters";
import { renderStamp } from "./names";

export interface RenderOptions {
  includeBackground?: boolean;
  background?: string;
  padWorld?: number;
  maxEdge?: number;
  pixelRatio?: number;
  imageType?: "image/png" | "image/jpeg";
  quality?: number;
  getImageSource?: ImageSourceFn;
  getImageUrl?: (assetId: string) => string | null | undefined;
  getVideoElement?: (assetId: string) => HTMLVideoElement | null | undefined;
  requireImageBytes?: boolean;
  peers?: readonly BoardNode[];
}

export interface RenderResult {
  blob: Blob;
  width: number;
  height: number;
  bytes: number;
  fileName: string;
  shrunk: boolean;
}

const MAX_CANVAS_SIDE = 65_535;
const FRAME_TITLE_BAND = 26;
const GRID_STEP = 32;

/** A canvas of exactly that size with a 2D context, or null when the web view cannot make one. */
export const newCanvas: CanvasFactory = (width, height) => {
  if (!(width >= 1 && height >= 1 && width <= MAX_CANVAS_SIDE && height <= MAX_CANVAS_SIDE)) return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  if (canvas.width !== width || canvas.height !== height) return null;
  return canvas.getContext("2d") ? canvas : null;
};

/** The canvas's context, resampling pictures at high quality. */
function smoothContext(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext("2d")!;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  return ctx;
}

/** The nodes' bounds as drawn: frames with their title band, connectors with their routed path and stroke. */
export function renderBounds(nodes: readonly BoardNode[]): Bounds | null {
  const box = worldBounds(nodes);
  if (!box) return null;
  for (const n of nodes) {
    if (n.type === "frame") box.minY = Math.min(box.minY, finiteOr(n.y) - FRAME_TITLE_BAND);
    if (n.type === "connector") {
      const grow = Math.max(12, 6 * finiteOr(n.props.strokeWidth, 2));
      for (const p of nodeConnectorPath(n)) {
        box.minX = Math.min(box.minX, p.x - grow);
        box.minY = Math.min(box.minY, p.y - grow);
        box.maxX = Math.max(box.maxX, p.x + grow);
        box.maxY = Math.max(box.maxY, p.y + grow);
      }
    }
  }
  return box;
}

/** Asset ids of the pictures a node draws. */
function pictureIds(node: BoardNode): string[] {
  const id = (k: string) => (typeof node.props[k] === "string" && node.props[k] ? [node.props[k] as string] : []);
  switch (node.type) {
    case "image":
      return id("assetId");
    case "video":
      return id("posterAssetId");
    case "fileLink":
      return id("iconAssetId");
    case "nestedBoard":
      return id("thumbAssetId");
    default:
      return [];
  }
}

/** How much finer than the world the pictures are: the largest natural-to-display ratio of a raster image. */
export function pictureDensity(nodes: readonly BoardNode[], pictures: ReadonlyMap<string, Picture | null>): number {
  let r = 1;
  for (const n of nodes) {
    if (n.type !== "image") continue;
    const pic = pictures.get(String(n.props.assetId ?? ""));
    if (!pic || pic.svg) continue;
    const w = finiteOr(n.width);
    const h = finiteOr(n.height);
    if (w > 0) r = Math.max(r, pic.width / w);
    if (h > 0) r = Math.max(r, pic.height / h);
  }
  return r;
}

interface Plan {
  /** Output density and size. */
  d: number;
  width: number;
  height: number;
  /** Drawing density (higher when the drawing is resampled down to the output). */
  drawD: number;
  shrunk: boolean;
}

export function renderPlan(world: { w: number; h: number }, r: number, scale: number, pixelRatio: number, maxEdge?: number): Plan {
  let d = r * scale * pixelRatio;
  let shrunk = false;
  const fit = (density: number) => (maxEdge ? Math.min(1, maxEdge / (world.w * density), maxEdge / (world.h * density)) : 1);
  if (maxEdge) {
    const k = fit(d);
    d *= k;
    shrunk = k < 1;
  }
  let drawD = d;
  if (maxEdge) {
    const base = r * pixelRatio;
    drawD = Math.max(d, base * fit(base));
  }
  return { d, drawD, width: Math.max(1, Math.round(world.w * d)), height: Math.max(1, Math.round(world.h * d)), shrunk };
}

function paintBackground(ctx: CanvasRenderingContext2D, kind: string, origin: Point, world: { w: number; h: number }, d: number): void {
  const chrome = getChromePalette();
  ctx.fillStyle = chrome.canvas;
  ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  if (kind === "blank") return;
  const x0 = Math.ceil(origin.x / GRID_STEP) * GRID_STEP;
  const y0 = Math.ceil(origin.y / GRID_STEP) * GRID_STEP;
  if (kind === "dots") {
    ctx.fillStyle = chrome.gridDot;
    for (let x = x0; x <= origin.x + world.w; x += GRID_STEP)
      for (let y = y0; y <= origin.y + world.h; y += GRID_STEP) ctx.fillRect(Math.round((x - origin.x) * d), Math.round((y - origin.y) * d), 1, 1);
    return;
  }
  ctx.save();
  ctx.globalAlpha = chrome.grid.toLowerCase() === "#525252" ? 1 : 0.9;
  ctx.strokeStyle = chrome.gridLine;
  ctx.lineWidth = 2;
  ctx.beginPath();
  for (let x = x0; x <= origin.x + world.w; x += GRID_STEP) {
    ctx.moveTo((x - origin.x) * d, 0);
    ctx.lineTo((x - origin.x) * d, world.h * d);
  }
  for (let y = y0; y <= origin.y + world.h; y += GRID_STEP) {
    ctx.moveTo(0, (y - origin.y) * d);
    ctx.lineTo(world.w * d, (y - origin.y) * d);
  }
  ctx.stroke();
  ctx.restore();
}

/** Draws the nodes by ascending zIndex (the given order among equals), each turned about its centre and clipped. */
export function paintNodes(ctx: CanvasRenderingContext2D, nodes: readonly BoardNode[], env: PaintEnv): void {
  const ordered = nodes.map((n, i) => ({ n, i })).sort((a, b) => finiteOr(a.n.zIndex) - finiteOr(b.n.zIndex) || a.i - b.i);
  for (const { n: node } of ordered) {
    // Kinds this version does not know are kept in the file but have nothing to draw.
    if (!isNodeType(node.type)) continue;
    const painter = painterFor(node.type);
    const W = finiteOr(node.width) * env.d;
    const H = finiteOr(node.height) * env.d;
    ctx.save();
    try {
      if (painter.frame !== "world") {
        const corner = env.toPx({ x: finiteOr(node.x), y: finiteOr(node.y) });
        ctx.translate(corner.x + W / 2, corner.y + H / 2);
        ctx.rotate((finiteOr(node.rotation) * Math.PI) / 180);
        ctx.translate(-W / 2, -H / 2);
        painter.shadow?.(ctx, node, W, H, env);
        if (painter.frame !== "turn") {
          const grow = painter.frame === "stroke" ? strokeOverhang(node) * env.d : 0;
          ctx.beginPath();
          ctx.rect(-grow, -grow, W + 2 * grow, H + 2 * grow);
          ctx.clip();
        }
      }
      painter.paint(ctx, node, W, H, env);
    } catch (error) {
      console.warn("export: painting a node failed", node.id, error);
    } finally {
      ctx.restore();
    }
    if (painter.after) {
      ctx.save();
      painter.after(ctx, node, env);
      ctx.restore();
    }
  }
}

function encode(canvas: HTMLCanvasElement, type: string, quality: number): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("PNG encode failed"))), type, quality),
  );
}

function isKnownBackground(v: unknown): v is "grid" | "dots" | "blank" {
  return v === "grid" || v === "dots" || v === "blank";
}

export async function renderNodesToPng(nodes: readonly BoardNode[], scale = 2, options: RenderOptions = {}): Promise<RenderResult> {
  const includeBackground = options.includeBackground !== false;
  const bounds = nodes.length ? renderBounds(nodes) : null;
  if (!bounds) throw new Error("Nothing to export");
  const pad = Math.max(0, finiteOr(options.padWorld, includeBackground ? 16 : 0));
  const origin = { x: bounds.minX - pad, y: bounds.minY - pad };
  const world = { w: Math.max(1, bounds.maxX - bounds.minX + 2 * pad), h: Math.max(1, bounds.maxY - bounds.minY + 2 * pad) };

  const loader = pictureLoader(options.getImageSource, options.getImageUrl);
  const pictures = new Map<string, Picture | null>();
  for (const n of nodes) for (const id of pictureIds(n)) if (!pictures.has(id)) pictures.set(id, await loader.get(id));
  if (options.requireImageBytes)
    for (const n of nodes)
      if (n.type === "image" && !pictures.get(String(n.props.assetId ?? ""))) throw new Error(`找不到或无法解码图片资源（${String(n.props.assetId ?? "")}）`);

  const maxEdge = Number.isFinite(options.maxEdge) && options.maxEdge! > 0 ? options.maxEdge : undefined;
  const pixelRatio = Math.max(1, finiteOr(options.pixelRatio, 1));
  const plan = renderPlan(world, pictureDensity(nodes, pictures), scale, pixelRatio, maxEdge);

  // The drawing canvas; when the web view refuses its size, the output size, then ever smaller ones.
  let { d, width, height, drawD, shrunk } = plan;
  let drawSize = { w: Math.max(1, Math.round(world.w * drawD)), h: Math.max(1, Math.round(world.h * drawD)) };
  let canvas = newCanvas(drawSize.w, drawSize.h);
  if (!canvas && (drawSize.w !== width || drawSize.h !== height)) {
    drawD = d;
    drawSize = { w: width, h: height };
    canvas = newCanvas(width, height);
  }
  for (let i = 0; !canvas && i < 8 && (width > 1 || height > 1); i++) {
    d /= 2;
    drawD = d;
    width = Math.max(1, Math.round(world.w * d));
    height = Math.max(1, Math.round(world.h * d));
    drawSize = { w: width, h: height };
    shrunk = true;
    canvas = newCanvas(width, height);
  }
  if (!canvas) throw new Error(`out of memory for ${plan.width}×${plan.height}`);
  const ctx = smoothContext(canvas);
  if (includeBackground) paintBackground(ctx, isKnownBackground(options.background) ? options.background : "grid", origin, world, drawD);
  else ctx.clearRect(0, 0, drawSize.w, drawSize.h);

  const env: PaintEnv = {
    d: drawD,
    toPx: (p) => ({ x: (p.x - origin.x) * drawD, y: (p.y - origin.y) * drawD }),
    pictures,
    peers: options.peers ?? nodes,
    shadows: includeBackground || pad > 0,
    darkTheme: isDarkCanvas(),
    getVideoElement: options.getVideoElement,
    newCanvas,
  };
  paintNodes(ctx, nodes, env);

  let out = canvas;
  if (drawSize.w !== width || drawSize.h !== height) {
    const target = newCanvas(width, height);
    if (!target) throw new Error("No 2d context");
    smoothContext(target).drawImage(canvas, 0, 0, width, height);
    out = target;
  }
  const type = options.imageType === "image/jpeg" ? "image/jpeg" : "image/png";
  const quality = Math.min(1, Math.max(0.5, finiteOr(options.quality, 0.92)));
  const blob = await encode(out, type, quality);
  return { blob, width, height, bytes: blob.size, fileName: renderStamp() + (type === "image/jpeg" ? ".jpg" : ".png"), shrunk };
}

/** One image node at the picture's own resolution (copy as image). */
export async function renderImageNodeToPng(node: BoardNode, source: ImageSource | null | undefined, scale = 1): Promise<RenderResult> {
  if (!source || !source.bytes || source.bytes.length === 0) throw new Error("Missing image bytes");
  let picture: Picture;
  try {
    picture = await decodeSource(source);
  } catch {
    throw new Error("Image decode failed");
  }
  if (!(picture.width > 0 && picture.height > 0)) throw new Error("Invalid image size");
  let w = picture.width;
  let h = picture.height;
  if ((source.mimeType ?? "").includes("svg") || picture.svg) {
    const longest = Math.max(finiteOr(node.width), finiteOr(node.height));
    const k = Math.max(1, (2 * scale * longest) / Math.max(w, h));
    w = Math.round(w * k);
    h = Math.round(h * k);
  }
  w = Math.max(1, Math.round(w * scale));
  h = Math.max(1, Math.round(h * scale));
  let canvas = newCanvas(w, h);
  let shrunk = false;
  for (let i = 0; !canvas && i < 8; i++) {
    w = Math.max(1, Math.floor(w / 2));
    h = Math.max(1, Math.floor(h / 2));
    shrunk = true;
    canvas = newCanvas(w, h);
  }
  if (!canvas) throw new Error(`out of memory for ${picture.width}×${picture.height}`);
  const ctx = smoothContext(canvas);
  const bgAlpha = Math.min(1, Math.max(0, finiteOr(node.props.bgAlpha, 0)));
  if (bgAlpha > 0) {
    ctx.globalAlpha = bgAlpha;
    ctx.fillStyle = typeof node.props.bgColor === "string" && node.props.bgColor ? node.props.bgColor : "#FFFFFF";
    ctx.fillRect(0, 0, w, h);
    ctx.globalAlpha = 1;
  }
  ctx.drawImage(adjustedPicture(picture, node, { w, h }, newCanvas), 0, 0, w, h);
  const blob = await encode(canvas, "image/png", 1);
  return { blob, width: w, height: h, bytes: blob.size, fileName: renderStamp() + ".png", shrunk };
}
