// One painter per node kind for the export canvas. Painters draw in output pixels with the node's top-left
// corner at the origin (the caller has turned and clipped the context), so a world length is multiplied by d.

import { assertNever } from "../../board/assertNever";
import { clamp01, finiteOr } from "../../board/geometry";
import { connectorPoints } from "../../board/kinds/connector";
import { kanbanCardHeaderHeight } from "../../board/kinds/kanbanCard";
import { flipTransform } from "../../board/kinds/image";
import { ANSWER_HEADER_HEIGHT, answerSummary, runsOf } from "../../board/kinds/textStyle";
import { isAiAnswer } from "../../board/kinds/registry";
import { boardCountLineY } from "../../board/kanban";
import { applyLineJumps, dashPattern, nodeConnectorPath } from "../../board/connectorPath";
import { hexDigits, resolveColor, resolveTextColor } from "../../board/palette";
import { runsForText } from "../../board/richText";
import { shapeOutline, shapeTextBox, type ShapePath } from "../../board/shapes";
import type { BoardNode, NodeOf, NodeType, Point } from "../../board/types";
import { paintCode } from "../codeBlocks/paint";
import { capShapes } from "../connectorCaps";
import { inkStrokes, traceInkStroke } from "../ink";
import { pdfPageCanvas } from "../media/pdfCache";
import { agentRunText } from "../nodes/agentRun";
import { curveSegments } from "../nodes/connector";
import { canvasTexts, fileNamesShown } from "../nodes/texts";
import { themeTextColor } from "../contentColors";
import { adjustedPicture, type CanvasFactory, type Picture } from "./pictures";
import { type Box, type Ctx2D, type HAlign, type VAlign, paintPlainText, paintRuns, piecesOfRuns } from "./text";

export interface PaintEnv {
  /** Output pixels per world unit. */
  d: number;
  /** World point → output pixel. */
  toPx(p: Point): Point;
  pictures: ReadonlyMap<string, Picture | null>;
  peers: readonly BoardNode[];
  /** Shadows of stickies and cards are drawn only with a background or a margin. */
  shadows: boolean;
  darkTheme: boolean;
  getVideoElement?: (assetId: string) => HTMLVideoElement | null | undefined;
  newCanvas: CanvasFactory;
}

export interface KindPainter {
  /** "box": turned and clipped to the box; "stroke": the box grown by half the stroke; "turn": turned, not clipped; "world": neither. */
  frame: "box" | "stroke" | "turn" | "world";
  /** Drawn turned but outside the clip. */
  shadow?(ctx: Ctx2D, node: BoardNode, W: number, H: number, env: PaintEnv): void;
  paint(ctx: Ctx2D, node: BoardNode, W: number, H: number, env: PaintEnv): void;
  /** Drawn after the turn and the clip are left, in output pixels. */
  after?(ctx: Ctx2D, node: BoardNode, env: PaintEnv): void;
}

const num = finiteOr;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const alignOf = (v: unknown, fallback: HAlign): HAlign => (v === "left" || v === "center" || v === "right" ? v : fallback);
const valignOf = (v: unknown, fallback: VAlign): VAlign => (v === "top" || v === "middle" || v === "bottom" ? v : fallback);
/** A stored font size in output pixels, or the kind's "auto" size. */
const fontPx = (v: unknown, auto: number, d: number) => (typeof v === "number" && v > 0 ? v : auto) * d;
const hexOr = (v: string, fallback: string) => (hexDigits(v) ? `#${hexDigits(v)}` : fallback);

function roundRect(ctx: Ctx2D, x: number, y: number, w: number, h: number, r: number): void {
  const rr = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + rr, y);
  ctx.arcTo(x + w, y, x + w, y + h, rr);
  ctx.arcTo(x + w, y + h, x, y + h, rr);
  ctx.arcTo(x, y + h, x, y, rr);
  ctx.arcTo(x, y, x + w, y, rr);
  ctx.closePath();
}

function fillRound(ctx: Ctx2D, box: Box, r: number, fill: string | null, stroke?: { color: string; width: number }): void {
  roundRect(ctx, box.x, box.y, box.w, box.h, r);
  if (fill) {
    ctx.fillStyle = fill;
    ctx.fill();
  }
  if (stroke) {
    ctx.strokeStyle = stroke.color;
    ctx.lineWidth = stroke.width;
    ctx.stroke();
  }
}

function withAlpha(ctx: Ctx2D, alpha: number, draw: () => void): void {
  const before = ctx.globalAlpha;
  ctx.globalAlpha = before * alpha;
  draw();
  ctx.globalAlpha = before;
}

function label(ctx: Ctx2D, text: string, box: Box, size: number, color: string, weight = 400, align: HAlign = "left", valign: VAlign = "top", family?: unknown): void {
  paintPlainText(ctx, text, box, { size, color, weight, family }, align, valign);
}

/** The rich text of a node into a box, runs carrying their own styles over the node's. */
function paintNodeText(ctx: Ctx2D, node: BoardNode, text: string, box: Box, o: { size: number; color: string; align: HAlign; valign: VAlign; d: number }): void {
  const p = node.props;
  const runs = runsForText(text, runsOf(node), { bold: p.bold, italic: p.italic, underline: p.underline, strike: p.strike, fontFamily: p.fontFamily });
  paintRuns(ctx, piecesOfRuns(runs, { color: o.color, size: o.size, family: p.fontFamily }, o.d), box, {
    baseSize: o.size, lineFactor: 1.35, align: o.align, valign: o.valign,
  });
}

function drawPicture(ctx: Ctx2D, node: BoardNode, picture: Picture | null | undefined, image: CanvasImageSource | null, W: number, H: number, env: PaintEnv): boolean {
  const source = image ?? (picture ? adjustedPicture(picture, node, { w: W, h: H }, env.newCanvas) : null);
  if (!source) return false;
  const f = flipTransform(W, H, node.props.flipX === true, node.props.flipY === true);
  ctx.save();
  ctx.transform(f.scaleX, 0, 0, f.scaleY, f.x, f.y);
  ctx.drawImage(source, 0, 0, W, H);
  ctx.restore();
  return true;
}

// ---- sticky and answer ----

const stickyFill = (n: BoardNode) => resolveColor(n.props.fillSlot, n.props.fill, "#FEF445");

function stickyColour(n: BoardNode): string {
  const hex = hexDigits(stickyFill(n)) ?? "FEF445";
  if (n.props.ideaAge !== "old") return `#${hex}`;
  const ch = (i: number) => Math.round(0.55 * parseInt(hex.slice(i, i + 2), 16) + 0.45 * 180);
  return `rgb(${ch(0)},${ch(2)},${ch(4)})`;
}

interface Tag {
  text: string;
  color: string;
}

const tagsOf = (n: BoardNode): Tag[] =>
  Array.isArray(n.props.tags) ? (n.props.tags as unknown[]).filter((t): t is Tag => !!t && typeof (t as Tag).text === "string") : [];

function paintAnswer(ctx: Ctx2D, node: BoardNode, W: number, H: number, d: number): void {
  const meta = (node.props.aiMeta ?? {}) as Record<string, unknown>;
  const text = str(node.props.text);
  const headH = Math.min(ANSWER_HEADER_HEIGHT * d, H);
  const summary = str(meta.summary) || answerSummary(text) || canvasTexts().answerFallback || "AI answer";
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, W, headH);
  ctx.clip();
  label(ctx, summary, { x: 12 * d, y: 0, w: Math.max(1, W - 40 * d), h: headH }, 15 * d, themeTextColor(), 600, "left", "middle", node.props.fontFamily);
  ctx.restore();
  const collapsed = meta.bodyCollapsed === true;
  const cx = W - 8 * d - 5 * d;
  const cy = headH / 2;
  const s = 5 * d;
  ctx.beginPath();
  if (collapsed) {
    ctx.moveTo(cx - s / 2, cy - s);
    ctx.lineTo(cx + s / 2, cy);
    ctx.lineTo(cx - s / 2, cy + s);
  } else {
    ctx.moveTo(cx - s, cy - s / 2);
    ctx.lineTo(cx + s, cy - s / 2);
    ctx.lineTo(cx, cy + s / 2);
  }
  ctx.closePath();
  ctx.fillStyle = "rgba(94,108,132,0.95)";
  ctx.fill();
  if (collapsed) return;
  ctx.fillStyle = "rgba(144,164,174,0.45)";
  ctx.fillRect(0, headH, W, Math.max(1, d));
  const size = fontPx(node.props.fontSize, 18, d);
  const pad = 12 * d;
  paintNodeText(ctx, node, text, { x: pad, y: headH + 8 * d, w: Math.max(8, W - 2 * pad), h: Math.max(8, H - headH - 8 * d - pad) }, {
    size, color: themeTextColor(), align: "left", valign: "top", d,
  });
}

const sticky: KindPainter = {
  frame: "box",
  shadow(ctx, node, W, H, env) {
    if (!env.shadows) return;
    fillRound(ctx, { x: 2 * env.d, y: 3 * env.d, w: W, h: H }, 2 * env.d, node.props.ideaAge === "old" ? "rgba(23,43,77,0.08)" : "rgba(23,43,77,0.14)");
  },
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    withAlpha(ctx, clamp01(p.opacity), () => fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 2 * d, stickyColour(node)));
    if (p.ideaAge === "old") fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 2 * d, null, { color: "rgba(120,144,156,0.55)", width: 1.25 * d });
    if (isAiAnswer(node)) {
      paintAnswer(ctx, node, W, H, d);
      return;
    }
    const tags = tagsOf(node);
    const band = tags.length ? Math.min(tags.length * 22 * d + 4 * d, 0.35 * H) : 0;
    const size = fontPx(p.fontSize, Math.max(12, Math.min(28, W / d / 10)), d);
    const pad = 12 * d;
    paintNodeText(ctx, node, str(p.text), { x: pad, y: pad, w: Math.max(8, W - 28 * d), h: Math.max(8, H - 24 * d - band) }, {
      size, color: resolveTextColor(undefined, undefined, stickyFill(node)), align: alignOf(p.textAlign, "center"), valign: valignOf(p.verticalAlign, "middle"), d,
    });
    const bandTop = H - band;
    tags.forEach((tag, i) => {
      const y = bandTop + 2 * d + i * 22 * d;
      if (y + 18 * d > H) return;
      const w = Math.min(72 * d, W - 16 * d);
      fillRound(ctx, { x: 8 * d, y, w, h: 18 * d }, 4 * d, str(tag.color) || "#90CAF9");
      label(ctx, tag.text, { x: 12 * d, y, w: Math.max(1, w - 8 * d), h: 18 * d }, 11 * d, "#FFFFFF", 400, "left", "middle");
    });
  },
};

// ---- shape, text, code ----

function tracePath(ctx: Ctx2D, path: ShapePath, d: number): void {
  ctx.beginPath();
  for (const c of path) {
    if (c[0] === "M") ctx.moveTo(c[1] * d, c[2] * d);
    else if (c[0] === "L") ctx.lineTo(c[1] * d, c[2] * d);
    else if (c[0] === "C") ctx.bezierCurveTo(c[1] * d, c[2] * d, c[3] * d, c[4] * d, c[5] * d, c[6] * d);
    else ctx.closePath();
  }
}

const shapeStrokeWidth = (n: BoardNode) => Math.max(1, num(n.props.strokeWidth, 2));

const shape: KindPainter = {
  frame: "stroke",
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    const outline = shapeOutline(p.kind, num(node.width), num(node.height));
    const fill = resolveColor(p.fillSlot, p.fill, "#90CAF9");
    const stroke = resolveColor(p.strokeSlot, p.stroke, "#1A1A1A");
    withAlpha(ctx, clamp01(p.opacity), () => {
      ctx.lineWidth = shapeStrokeWidth(node) * d;
      ctx.strokeStyle = stroke;
      ctx.lineCap = "butt";
      for (const [paths, filled] of [[outline.fill, true], [outline.detail, false]] as const) {
        for (const path of paths) {
          const curved = path.some((c) => c[0] === "C");
          ctx.lineJoin = curved ? "miter" : "round";
          ctx.miterLimit = 2;
          tracePath(ctx, path, d);
          if (filled) {
            ctx.fillStyle = fill;
            ctx.fill();
          }
          ctx.stroke();
        }
      }
      const text = str(p.text);
      if (!text) return;
      const tb = shapeTextBox(p.kind, num(node.width), num(node.height));
      const size = fontPx(p.fontSize, 16, d);
      paintNodeText(ctx, node, text, { x: tb.x * d, y: tb.y * d, w: Math.max(8, tb.width * d), h: Math.max(8, tb.height * d) }, {
        size, color: resolveColor(p.colorSlot, p.color, "#1a1a1a"), align: alignOf(p.textAlign, "center"), valign: "middle", d,
      });
    });
  },
};

const text: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    if (isAiAnswer(node)) {
      paintAnswer(ctx, node, W, H, d);
      return;
    }
    const size = fontPx(p.fontSize, 24, d);
    withAlpha(ctx, clamp01(p.opacity), () =>
      paintNodeText(ctx, node, str(p.text), { x: 4 * d, y: 4 * d, w: Math.max(8, W - 12 * d), h: Math.max(8, H - 8 * d) }, {
        size, color: resolveColor(p.colorSlot, p.color, "#1a1a1a"), align: alignOf(p.textAlign, "left"), valign: "top", d,
      }),
    );
  },
};

/** Code blocks through the code painter the canvas uses, in node units scaled by d, unscrolled. */
const code: KindPainter = {
  frame: "box",
  paint(ctx, node, _W, _H, env) {
    ctx.scale(env.d, env.d);
    paintCode(ctx, node, { width: num(node.width), height: num(node.height), scrollY: 0, background: true, editing: false, clear: false });
  },
};

// ---- frame ----

const frame: KindPainter = {
  frame: "stroke",
  paint(ctx, node, W, H, env) {
    const p = node.props;
    const fill = resolveColor(p.fillSlot, p.fill, "#F2F2F2");
    withAlpha(ctx, clamp01(p.fillAlpha, 0.5), () => {
      ctx.fillStyle = fill;
      ctx.fillRect(0, 0, W, H);
    });
    ctx.strokeStyle = resolveColor(p.strokeSlot, p.stroke, env.darkTheme ? "#6b778c" : "#90A4AE");
    ctx.lineWidth = Math.max(1, num(p.strokeWidth, 2)) * env.d;
    ctx.strokeRect(0, 0, W, H);
  },
  after(ctx, node, env) {
    const p = node.props;
    const title = str(p.title);
    if (!title) return;
    const at = env.toPx({ x: num(node.x), y: num(node.y) - 26 });
    const fill = resolveColor(p.fillSlot, p.fill, "#F2F2F2");
    withAlpha(ctx, clamp01(p.colorAlpha), () =>
      label(ctx, title, { x: at.x, y: at.y, w: num(node.width) * env.d, h: 18 * env.d }, 13 * env.d, resolveTextColor(p.colorSlot, p.color, fill), 600, "left", "middle", p.fontFamily),
    );
  },
};

// ---- media ----

const DARK_MEDIA = "#10131a";

const image: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const p = node.props;
    const bgAlpha = clamp01(p.bgAlpha, 0);
    if (bgAlpha > 0)
      withAlpha(ctx, bgAlpha, () => {
        ctx.fillStyle = str(p.bgColor) || "#FFFFFF";
        ctx.fillRect(0, 0, W, H);
      });
    if (!drawPicture(ctx, node, env.pictures.get(str(p.assetId)), null, W, H, env)) {
      ctx.fillStyle = "#CFD8DC";
      ctx.fillRect(0, 0, W, H);
    }
  },
};

const video: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const p = node.props;
    const el = env.getVideoElement?.(str(p.assetId));
    // HAVE_CURRENT_DATA: the element holds a frame for its current time.
    if (el && el.readyState >= 2 && el.videoWidth > 0 && drawPicture(ctx, node, { image: el, width: el.videoWidth, height: el.videoHeight, svg: false }, null, W, H, env)) return;
    if (drawPicture(ctx, node, env.pictures.get(str(p.posterAssetId)), null, W, H, env)) return;
    ctx.fillStyle = DARK_MEDIA;
    ctx.fillRect(0, 0, W, H);
  },
};

/**
 * The page the canvas shows, fitted and centred on the dark backdrop as there; export waits for no render, so a
 * page not rendered yet leaves the backdrop alone.
 */
const pdf: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H) {
    ctx.fillStyle = DARK_MEDIA;
    ctx.fillRect(0, 0, W, H);
    const page = pdfPageCanvas(str(node.props.assetId), node.props.page);
    if (!page || page.width <= 0 || page.height <= 0) return;
    const k = Math.min(W / page.width, H / page.height);
    const w = page.width * k;
    const h = page.height * k;
    ctx.drawImage(page as CanvasImageSource, (W - w) / 2, (H - h) / 2, w, h);
  },
};

const web: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const d = env.d;
    fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 10 * d, "#FFFFFF", { color: "#C7CDD8", width: 1.5 * d });
    ctx.font = `600 ${13 * d}px Inter, sans-serif`;
    ctx.fillStyle = "#25324A";
    ctx.textBaseline = "middle";
    ctx.textAlign = "left";
    ctx.fillText(str(node.props.title) || "Web", 12 * d, 16 * d);
  },
};

// ---- file links and nested boards ----

function linkCard(ctx: Ctx2D, node: BoardNode, W: number, H: number, env: PaintEnv, nested: boolean): void {
  const d = env.d;
  const p = node.props;
  const bgAlpha = nested ? 1 : clamp01(p.bgAlpha, 1);
  withAlpha(ctx, bgAlpha, () => fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 8 * d, nested ? "#FFFFFF" : str(p.bgColor) || "#FFFFFF"));
  fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 8 * d, null, { color: nested ? "#4C9AFF" : "#B3BAC5", width: 1.5 * d });
  const picture = env.pictures.get(str(nested ? p.thumbAssetId : p.iconAssetId));
  const name = str(p.name) || (nested ? "Board" : "File");
  const drawIcon = (x: number, y: number, side: number) => {
    if (picture) {
      const k = Math.min(side / Math.max(1, picture.width), side / Math.max(1, picture.height));
      const w = picture.width * k;
      const h = picture.height * k;
      ctx.drawImage(picture.image, x + (side - w) / 2, y + (side - h) / 2, w, h);
    } else fillRound(ctx, { x, y, w: side, h: side }, 6 * d, "#E3F2FD");
  };
  const namesShown = nested || fileNamesShown();
  if (!nested && p.display === "large") {
    const band = namesShown ? 24 * d : 0;
    const side = Math.max(16 * d, Math.min(W - 24 * d, H - band - 16 * d));
    drawIcon((W - side) / 2, (H - band - side) / 2, side);
    if (namesShown) label(ctx, name, { x: 6 * d, y: H - 26 * d, w: Math.max(1, W - 12 * d), h: 20 * d }, 12 * d, "#172B4D", 600, "center", "middle");
    return;
  }
  if (!namesShown) {
    const side = Math.min(48 * d, H - 16 * d);
    drawIcon((W - side) / 2, (H - side) / 2, side);
    return;
  }
  const side = (nested ? 48 : 32) * d;
  drawIcon(12 * d, (H - side) / 2, side);
  const x = 12 * d + side + 10 * d;
  label(ctx, name, { x, y: 0, w: Math.max(1, W - x - 12 * d), h: H }, 14 * d, "#172B4D", 600, "left", "middle");
}

const fileLink: KindPainter = { frame: "box", paint: (ctx, node, W, H, env) => linkCard(ctx, node, W, H, env, false) };
const nestedBoard: KindPainter = { frame: "box", paint: (ctx, node, W, H, env) => linkCard(ctx, node, W, H, env, true) };

// ---- connectors and drawings ----

function strokeCaps(ctx: Ctx2D, name: unknown, tip: Point, from: Point, width: number, color: string): void {
  const a = Math.atan2(tip.y - from.y, tip.x - from.x);
  for (const s of capShapes(name, tip, a, width)) {
    ctx.beginPath();
    ctx.setLineDash([]);
    ctx.lineWidth = s.stroke;
    if (s.kind === "line") {
      s.points.forEach((q, i) => (i ? ctx.lineTo(q.x, q.y) : ctx.moveTo(q.x, q.y)));
      ctx.stroke();
    } else if (s.kind === "curves") {
      ctx.moveTo(s.from.x, s.from.y);
      for (const [c, to] of s.curves) ctx.quadraticCurveTo(c.x, c.y, to.x, to.y);
      ctx.stroke();
    } else if (s.kind === "polygon") {
      s.points.forEach((q, i) => (i ? ctx.lineTo(q.x, q.y) : ctx.moveTo(q.x, q.y)));
      ctx.closePath();
      if (s.fill) {
        ctx.fillStyle = color;
        ctx.fill();
      } else ctx.stroke();
    } else {
      ctx.arc(s.centre.x, s.centre.y, s.radius, 0, Math.PI * 2);
      if (s.fill) {
        ctx.fillStyle = color;
        ctx.fill();
      } else ctx.stroke();
    }
  }
}

/** Hops over crossed connectors: 6 output pixels, only well inside both stretches. */
const JUMP_INSET = 0.02;

const connector: KindPainter = {
  frame: "world",
  paint(ctx, node, _W, _H, env) {
    const p = node.props;
    const d = env.d;
    let path = nodeConnectorPath(node);
    if (path.length < 2) return;
    let jumped = false;
    if (p.lineJump === true) {
      const others = env.peers.filter((n) => n.type === "connector" && n.id !== node.id).map(nodeConnectorPath);
      const before = path.length;
      path = applyLineJumps(path, others, 6 / d, JUMP_INSET);
      jumped = path.length !== before;
    }
    const px = path.map(env.toPx);
    const width = Math.max(1, Math.max(0.5, num(p.strokeWidth, 2)) * d);
    const color = resolveColor(p.strokeSlot, p.stroke, themeTextColor());
    const pattern = dashPattern(p.dash, width);
    ctx.save();
    ctx.globalAlpha = clamp01(p.opacity);
    ctx.strokeStyle = color;
    ctx.lineWidth = width;
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
    ctx.setLineDash(pattern ?? []);
    ctx.beginPath();
    const curved = !pattern && !jumped && (p.pathType === "bezier" || p.pathType === "curve");
    const segments = curved ? curveSegments(connectorPoints(node).map(env.toPx)) : [];
    if (segments.length) {
      ctx.moveTo(px[0].x, px[0].y);
      for (const s of segments) {
        if (s.kind === "quad") ctx.quadraticCurveTo(s.c.x, s.c.y, s.to.x, s.to.y);
        else ctx.bezierCurveTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y);
      }
    } else px.forEach((q, i) => (i ? ctx.lineTo(q.x, q.y) : ctx.moveTo(q.x, q.y)));
    ctx.stroke();
    strokeCaps(ctx, p.startCap ?? "none", px[0], px[1], width, color);
    strokeCaps(ctx, p.endCap ?? "filledArrow", px[px.length - 1], px[px.length - 2], width, color);
    const text = str(p.label);
    if (text) {
      const m = px[Math.floor(px.length / 2)];
      label(ctx, text, { x: m.x - 40 * d, y: m.y - 10 * d - 8 * d, w: 80 * d, h: 16 * d }, 14 * d, themeTextColor(), 400, "center", "middle");
    }
    ctx.restore();
  },
};

const drawing: KindPainter = {
  frame: "turn",
  paint(ctx, node, _W, _H, env) {
    const p = node.props;
    const d = env.d;
    const width = Math.max(1, num(p.strokeWidth, 1)) * d;
    const colour = hexOr(resolveColor(p.strokeSlot, p.stroke, "#172B4D"), "#172B4D");
    const points = (Array.isArray(p.points) ? (p.points as NodeOf<"drawing">["props"]["points"]) ?? [] : []).map((q) => ({ x: q.x * d, y: q.y * d, b: q.b }));
    const strokes = inkStrokes(points);
    const trace = (c: Ctx2D) => {
      c.lineWidth = width;
      c.strokeStyle = colour;
      c.lineCap = "round";
      c.lineJoin = "round";
      for (const s of strokes) {
        c.beginPath();
        traceInkStroke(c, s);
        c.stroke();
      }
    };
    const opacity = clamp01(p.opacity);
    if (opacity >= 0.999) {
      trace(ctx);
      return;
    }
    // Drawn opaque first and then faded as one, so overlapping strokes do not darken each other.
    const margin = width / 2 + 4;
    const xs = points.map((q) => q.x);
    const ys = points.map((q) => q.y);
    if (!xs.length) return;
    const x0 = Math.min(...xs) - margin;
    const y0 = Math.min(...ys) - margin;
    const scratch = env.newCanvas(Math.ceil(Math.max(...xs) + margin - x0), Math.ceil(Math.max(...ys) + margin - y0));
    const sctx = scratch?.getContext("2d");
    if (!scratch || !sctx) return;
    sctx.translate(-x0, -y0);
    trace(sctx);
    withAlpha(ctx, opacity, () => ctx.drawImage(scratch, x0, y0));
  },
};

// ---- kanban and agent runs ----

const kanbanBoard: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    withAlpha(ctx, clamp01(p.fillAlpha, 1), () => fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 12 * d, str(p.fill) || "#F7F8FA"));
    fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 12 * d, null, { color: "#D0D7E2", width: 1.5 * d });
    label(ctx, str(p.title) || "Board", { x: 16 * d, y: 14 * d, w: Math.max(1, W - 50 * d), h: Math.max(1, H - 14 * d) }, 16 * d, themeTextColor(), 700);
    const lists = Array.isArray(p.groupIds) ? p.groupIds.length : 0;
    label(ctx, `${lists} list${lists === 1 ? "" : "s"}`, { x: 16 * d, y: boardCountLineY(node) * d, w: Math.max(1, W - 32 * d), h: 14 * d }, 11 * d, "#6B778C");
  },
};

const kanbanGroup: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    withAlpha(ctx, clamp01(p.fillAlpha, 1), () => fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 10 * d, str(p.fill) || "#F1F2F4"));
    fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 10 * d, null, { color: "#DDE1E6", width: d });
    label(ctx, str(p.title) || "List", { x: 12 * d, y: 7 * d, w: Math.max(1, W - 46 * d), h: Math.max(1, H - 7 * d) }, 14 * d, themeTextColor(), 600);
    const cards = Array.isArray(p.cardIds) ? p.cardIds.length : 0;
    if (cards === 0) label(ctx, "No cards", { x: 12 * d, y: 40 * d, w: Math.max(1, W - 24 * d), h: 16 * d }, 12 * d, "#8993A4");
  },
};

const kanbanCard: KindPainter = {
  frame: "box",
  shadow(ctx, _node, W, H, env) {
    if (env.shadows) fillRound(ctx, { x: env.d, y: 2 * env.d, w: W, h: H }, 8 * env.d, "rgba(23,43,77,0.08)");
  },
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    withAlpha(ctx, clamp01(p.fillAlpha, 1), () => fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 8 * d, str(p.fill) || "#FFFFFF"));
    fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 8 * d, null, { color: "#DFE3E8", width: d });
    const header = kanbanCardHeaderHeight(node as NodeOf<"kanbanCard">, num(node.width)) * d;
    label(ctx, str(p.summary) || "Card", { x: 12 * d, y: 8 * d, w: Math.max(1, W - 38 * d), h: Math.max(1, header - 8 * d) }, 13 * d, resolveColor(p.colorSlot, p.color, "#172B4D"), 700);
    ctx.font = '12px "Segoe UI", "Noto Sans", sans-serif';
    ctx.fillStyle = "#6B778C";
    ctx.textBaseline = "top";
    ctx.textAlign = "left";
    const collapsed = p.collapsed === true;
    ctx.fillText(collapsed ? "▸" : "▾", W - 22 * d, 8 * d);
    if (!collapsed) label(ctx, str(p.body).slice(0, 420), { x: 12 * d, y: header, w: Math.max(1, W - 24 * d), h: Math.max(1, H - header - 8 * d) }, 12 * d, "#42526E");
  },
};

const agentRun: KindPainter = {
  frame: "box",
  paint(ctx, node, W, H, env) {
    const d = env.d;
    const p = node.props;
    fillRound(ctx, { x: 0, y: 0, w: W, h: H }, 10 * d, "#FFFFFF", { color: "#D0D7E2", width: 1.5 * d });
    const head = Math.min(52 * d, H);
    ctx.save();
    roundRect(ctx, 0, 0, W, H, 10 * d);
    ctx.clip();
    ctx.fillStyle = "#F4F5F7";
    ctx.fillRect(0, 0, W, head);
    ctx.restore();
    label(ctx, str(p.title) || "Agent run", { x: 12 * d, y: 8 * d, w: Math.max(1, W - 24 * d), h: 20 * d }, 15 * d, "#172b4d", 600);
    const shown = Array.isArray(p.steps) ? p.steps.length : 0;
    const total = num(p.totalSteps, shown);
    label(ctx, `${str(p.agent) || "Agent"} · ${shown}/${total} 步`, { x: 12 * d, y: 30 * d, w: Math.max(1, W - 24 * d), h: 16 * d }, 11 * d, "#6B778C");
    label(ctx, agentRunText(p), { x: 12 * d, y: head + 8 * d, w: Math.max(1, W - 24 * d), h: Math.max(1, H - head - 16 * d) }, 12 * d, "#3A3A3A");
  },
};

export function painterFor(type: NodeType): KindPainter {
  switch (type) {
    case "sticky":
      return sticky;
    case "shape":
      return shape;
    case "text":
      return text;
    case "code":
      return code;
    case "frame":
      return frame;
    case "image":
      return image;
    case "video":
      return video;
    case "pdf":
      return pdf;
    case "fileLink":
      return fileLink;
    case "nestedBoard":
      return nestedBoard;
    case "web":
      return web;
    case "connector":
      return connector;
    case "drawing":
      return drawing;
    case "kanbanBoard":
      return kanbanBoard;
    case "kanbanGroup":
      return kanbanGroup;
    case "kanbanCard":
      return kanbanCard;
    case "agentRun":
      return agentRun;
    default:
      return assertNever(type);
  }
}

/** Half the stroke a "stroke"-framed kind draws outside its box, in world units. */
export function strokeOverhang(node: BoardNode): number {
  return shapeStrokeWidth(node) / 2;
}
