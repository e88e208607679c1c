import { assertNever } from "./assertNever";

// The shape catalogue and the outlines of its kinds. Everything here is a pure function of
// the kind and the size; coordinates are relative to the shape's top-left corner, unrotated.

export type ShapeGroup = "basic" | "flowchart";

export interface ShapeEntry {
  id: ShapeKind;
  group: ShapeGroup;
  title: { en: string; zh: string };
  text: boolean;
  /** Fractions of the shape's width and height. */
  textBox: { x: number; y: number; w: number; h: number };
  /** Default size in grid cells of 32. */
  cells: { w: number; h: number };
}

export const SHAPE_CELL = 32;

export const SHAPE_KINDS = [
  "rect", "roundRect", "ellipse", "triangle", "diamond", "callout", "parallelogram", "star", "arrowRight",
  "arrowLeft", "arrowDouble", "pentagon", "octagon", "hexagon", "predefinedProcess", "trapezoid", "cloud",
  "cross", "cylinder", "braceLeft", "braceRight", "chevronRight", "chevronLeft", "terminator", "decision",
  "data", "process", "document", "multiDocument", "manualInput", "preparation", "display", "storedData",
  "internalStorage", "delay", "or", "summingJunction", "collate", "extract", "merge", "sort", "directAccess",
  "manualLoop", "offPage", "onPage",
] as const;

export type ShapeKind = (typeof SHAPE_KINDS)[number];

type Row = [ShapeKind, ShapeGroup, string, string, boolean, number, number, number, number, number, number];

const ROWS: Row[] = [
  ["rect", "basic", "Rectangle", "矩形", true, 0.08, 0.14, 0.84, 0.72, 6, 2],
  ["roundRect", "basic", "Rounded rectangle", "圆角矩形", true, 0.1, 0.16, 0.8, 0.68, 6, 2],
  ["ellipse", "basic", "Ellipse", "椭圆", true, 0.18, 0.24, 0.64, 0.52, 4, 4],
  ["triangle", "basic", "Triangle", "三角形", true, 0.32, 0.48, 0.36, 0.38, 4, 4],
  ["diamond", "basic", "Diamond", "菱形", true, 0.28, 0.32, 0.44, 0.36, 4, 4],
  ["callout", "basic", "Callout", "对话气泡", true, 0.1, 0.1, 0.8, 0.5, 6, 3],
  ["parallelogram", "basic", "Parallelogram", "平行四边形", true, 0.24, 0.16, 0.52, 0.68, 6, 3],
  ["star", "basic", "Star", "星形", true, 0.36, 0.38, 0.28, 0.24, 4, 4],
  ["arrowRight", "basic", "Right arrow", "右箭头", true, 0.06, 0.34, 0.46, 0.32, 6, 2],
  ["arrowLeft", "basic", "Left arrow", "左箭头", true, 0.48, 0.34, 0.46, 0.32, 6, 2],
  ["arrowDouble", "basic", "Double arrow", "双向箭头", true, 0.3, 0.34, 0.4, 0.32, 6, 2],
  ["pentagon", "basic", "Pentagon", "五边形", true, 0.22, 0.32, 0.56, 0.42, 4, 4],
  ["octagon", "basic", "Octagon", "八边形", true, 0.18, 0.18, 0.64, 0.64, 4, 4],
  ["hexagon", "basic", "Hexagon", "六边形", true, 0.2, 0.18, 0.6, 0.64, 5, 4],
  ["predefinedProcess", "basic", "Predefined process", "预定义流程", true, 0.2, 0.14, 0.6, 0.72, 6, 3],
  ["trapezoid", "basic", "Trapezoid", "梯形", true, 0.2, 0.16, 0.6, 0.68, 6, 3],
  ["cloud", "basic", "Cloud", "云", true, 0.26, 0.36, 0.48, 0.3, 5, 4],
  ["cross", "basic", "Cross", "十字", true, 0.36, 0.38, 0.28, 0.24, 4, 4],
  ["cylinder", "basic", "Cylinder", "圆柱", true, 0.14, 0.32, 0.72, 0.42, 3, 4],
  ["braceLeft", "basic", "Left brace", "左花括号", false, 0, 0, 0, 0, 1, 4],
  ["braceRight", "basic", "Right brace", "右花括号", false, 0, 0, 0, 0, 1, 4],
  ["chevronRight", "basic", "Right chevron", "右人字形", true, 0.18, 0.28, 0.4, 0.44, 6, 2],
  ["chevronLeft", "basic", "Left chevron", "左人字形", true, 0.42, 0.28, 0.4, 0.44, 6, 2],
  ["terminator", "flowchart", "Terminator", "起止", true, 0.16, 0.22, 0.68, 0.56, 6, 2],
  ["decision", "flowchart", "Decision", "判定", true, 0.28, 0.32, 0.44, 0.36, 4, 4],
  ["data", "flowchart", "Data", "数据", true, 0.24, 0.16, 0.52, 0.68, 6, 3],
  ["process", "flowchart", "Process", "流程", true, 0.08, 0.14, 0.84, 0.72, 6, 3],
  ["document", "flowchart", "Document", "文档", true, 0.1, 0.1, 0.8, 0.58, 6, 3],
  ["multiDocument", "flowchart", "Multi-document", "多文档", true, 0.08, 0.26, 0.7, 0.48, 5, 4],
  ["manualInput", "flowchart", "Manual input", "手动输入", true, 0.1, 0.32, 0.8, 0.52, 6, 3],
  ["preparation", "flowchart", "Preparation", "准备", true, 0.2, 0.18, 0.6, 0.64, 5, 4],
  ["display", "flowchart", "Display", "显示", true, 0.32, 0.16, 0.56, 0.68, 6, 3],
  ["storedData", "flowchart", "Stored data", "存储数据", true, 0.24, 0.18, 0.48, 0.64, 4, 4],
  ["internalStorage", "flowchart", "Internal storage", "内部存储", true, 0.24, 0.3, 0.66, 0.56, 4, 4],
  ["delay", "flowchart", "Delay", "延迟", true, 0.08, 0.2, 0.62, 0.6, 6, 2],
  ["or", "flowchart", "Or", "或", true, 0.28, 0.32, 0.44, 0.36, 4, 4],
  ["summingJunction", "flowchart", "Summing junction", "求和", true, 0.3, 0.34, 0.4, 0.32, 4, 4],
  ["collate", "flowchart", "Collate", "整理", true, 0.22, 0.12, 0.56, 0.36, 4, 4],
  ["extract", "flowchart", "Extract", "抽取", true, 0.32, 0.48, 0.36, 0.38, 4, 4],
  ["merge", "flowchart", "Merge", "合并", true, 0.28, 0.36, 0.44, 0.4, 4, 4],
  ["sort", "flowchart", "Sort", "排序", true, 0.34, 0.38, 0.32, 0.24, 4, 4],
  ["directAccess", "flowchart", "Direct access", "直接访问", true, 0.14, 0.32, 0.72, 0.42, 3, 4],
  ["manualLoop", "flowchart", "Manual loop", "手动循环", true, 0.12, 0.28, 0.76, 0.58, 6, 3],
  ["offPage", "flowchart", "Off-page connector", "跨页连接", true, 0.08, 0.22, 0.52, 0.56, 4, 4],
  ["onPage", "flowchart", "On-page connector", "页内连接", true, 0.18, 0.24, 0.64, 0.52, 4, 4],
];

/** In menu order. */
export const SHAPE_CATALOGUE: readonly ShapeEntry[] = ROWS.map(([id, group, en, zh, text, x, y, w, h, cw, ch]) => ({
  id,
  group,
  title: { en, zh },
  text,
  textBox: { x, y, w, h },
  cells: { w: cw, h: ch },
}));

const BY_ID = new Map<string, ShapeEntry>(SHAPE_CATALOGUE.map((e) => [e.id, e] as const));

function entryOf(kind: unknown): ShapeEntry | undefined {
  return typeof kind === "string" ? BY_ID.get(kind) : undefined;
}

export function normalizeShapeKind(kind: unknown): ShapeKind {
  return entryOf(kind)?.id ?? "rect";
}

/** Unknown kinds are drawn as rectangles, which hold text. */
export function shapeHasText(kind: unknown): boolean {
  return entryOf(kind)?.text ?? true;
}

export function shapesInGroup(group: ShapeGroup): ShapeEntry[] {
  return SHAPE_CATALOGUE.filter((e) => e.group === group);
}

export function shapeTitle(kind: unknown, locale: string): string {
  const e = entryOf(kind) ?? BY_ID.get("rect")!;
  return /^zh/i.test(locale ?? "") ? e.title.zh : e.title.en;
}

export function shapeDefaultSize(kind: unknown): { w: number; h: number } {
  const e = entryOf(kind) ?? BY_ID.get("rect")!;
  return { w: e.cells.w * SHAPE_CELL, h: e.cells.h * SHAPE_CELL };
}

export function shapeTextBox(
  kind: unknown,
  width: number,
  height: number,
): { x: number; y: number; width: number; height: number } {
  const box = (entryOf(kind) ?? BY_ID.get("rect")!).textBox;
  const W = Math.max(1, width);
  const H = Math.max(1, height);
  return { x: box.x * W, y: box.y * H, width: Math.max(4, box.w * W), height: Math.max(4, box.h * H) };
}

// ---- paths ----

export type PathCommand =
  | ["M", number, number]
  | ["L", number, number]
  | ["C", number, number, number, number, number, number]
  | ["Z"];

export type ShapePath = PathCommand[];

/** Fill paths are filled and stroked; detail paths only stroked, with the same stroke. */
export interface ShapeOutline {
  fill: ShapePath[];
  detail: ShapePath[];
}

interface Pt {
  x: number;
  y: number;
}

const KAPPA = 0.5522847498307936;
const CORNER_Z = 2 ** -0.25;
const CORNER_U = 0.6026186252115941;

function polygon(pts: [number, number][]): ShapePath {
  const path: ShapePath = [["M", pts[0][0], pts[0][1]]];
  for (let i = 1; i < pts.length; i++) path.push(["L", pts[i][0], pts[i][1]]);
  path.push(["Z"]);
  return path;
}

type Quarter = "es" | "sw" | "wn" | "ne";

/** One quarter of the ellipse (cx, cy, rx, ry) as a cubic, from the first compass point to the second. */
function quarterArc(q: Quarter, cx: number, cy: number, rx: number, ry: number): PathCommand {
  const k = KAPPA;
  switch (q) {
    case "es":
      return ["C", cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry];
    case "sw":
      return ["C", cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy];
    case "wn":
      return ["C", cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry];
    case "ne":
      return ["C", cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy];
  }
}

function ellipsePath(cx: number, cy: number, rx: number, ry: number): ShapePath {
  return [
    ["M", cx + rx, cy],
    quarterArc("es", cx, cy, rx, ry),
    quarterArc("sw", cx, cy, rx, ry),
    quarterArc("wn", cx, cy, rx, ry),
    quarterArc("ne", cx, cy, rx, ry),
    ["Z"],
  ];
}

function reflect(p: Pt, a: Pt, b: Pt): Pt {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return { x: 2 * a.x - p.x, y: 2 * a.y - p.y };
  const t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  const fx = a.x + t * dx;
  const fy = a.y + t * dy;
  return { x: 2 * fx - p.x, y: 2 * fy - p.y };
}

/**
 * A corner from p0 through the corner point v to p1 as two cubics with continuous curvature,
 * which looks softer than a circular arc.
 */
function smoothCorner(p0: Pt, v: Pt, p1: Pt): PathCommand[] {
  if (Math.hypot(v.x - p0.x, v.y - p0.y) < 0.0001) return [["L", p1.x, p1.y]];
  const q = { x: p0.x + p1.x - v.x, y: p0.y + p1.y - v.y };
  const m = { x: q.x + CORNER_Z * (v.x - q.x), y: q.y + CORNER_Z * (v.y - q.y) };
  const d1 = { x: v.x - p0.x, y: v.y - p0.y };
  const d2 = { x: p1.x - p0.x, y: p1.y - p0.y };
  const cross = d1.x * d2.y - d1.y * d2.x;
  let xPt: Pt;
  if (Math.abs(cross) > 1e-12) {
    const s = ((m.x - p0.x) * d2.y - (m.y - p0.y) * d2.x) / cross;
    xPt = { x: p0.x + s * d1.x, y: p0.y + s * d1.y };
  } else {
    xPt = { x: m.x - (1 - CORNER_Z) * d2.x, y: m.y - (1 - CORNER_Z) * d2.y };
  }
  const k = { x: p0.x + CORNER_U * (xPt.x - p0.x), y: p0.y + CORNER_U * (xPt.y - p0.y) };
  const xm = reflect(xPt, q, v);
  const km = reflect(k, q, v);
  return [
    ["C", k.x, k.y, xPt.x, xPt.y, m.x, m.y],
    ["C", xm.x, xm.y, km.x, km.y, p1.x, p1.y],
  ];
}

const MIN_STRAIGHT = 0.05;

function lineIfLong(path: ShapePath, from: Pt, to: Pt): void {
  if (Math.hypot(to.x - from.x, to.y - from.y) > MIN_STRAIGHT) path.push(["L", to.x, to.y]);
}

function roundedRect(x: number, y: number, w: number, h: number, radius: number): ShapePath {
  const r = Math.min(Math.max(0, radius), w / 2, h / 2);
  if (!(r > 0.5)) {
    return polygon([
      [x, y],
      [x + w, y],
      [x + w, y + h],
      [x, y + h],
    ]);
  }
  const path: ShapePath = [["M", x + r, y]];
  const corner = (p0: Pt, v: Pt, p1: Pt) => path.push(...smoothCorner(p0, v, p1));
  lineIfLong(path, { x: x + r, y }, { x: x + w - r, y });
  corner({ x: x + w - r, y }, { x: x + w, y }, { x: x + w, y: y + r });
  lineIfLong(path, { x: x + w, y: y + r }, { x: x + w, y: y + h - r });
  corner({ x: x + w, y: y + h - r }, { x: x + w, y: y + h }, { x: x + w - r, y: y + h });
  lineIfLong(path, { x: x + w - r, y: y + h }, { x: x + r, y: y + h });
  corner({ x: x + r, y: y + h }, { x, y: y + h }, { x, y: y + h - r });
  lineIfLong(path, { x, y: y + h - r }, { x, y: y + r });
  corner({ x, y: y + r }, { x, y }, { x: x + r, y });
  path.push(["Z"]);
  return path;
}

function calloutPath(W: number, H: number): ShapePath {
  const b = 0.78 * H;
  const r = Math.min(0.16 * Math.min(W, b), W / 2, b / 2);
  let s = 0.16 * W;
  let m = 0.3 * W;
  let e = 0.44 * W;
  const maxE = Math.max(r + 3, W - r - 1);
  if (e > maxE) {
    const d = e - maxE;
    s -= d;
    m -= d;
    e -= d;
  }
  if (s < r + 1) {
    const d = r + 1 - s;
    s += d;
    m += d;
    e += d;
  }
  const path: ShapePath = [["M", r, 0]];
  const corner = (p0: Pt, v: Pt, p1: Pt) => path.push(...smoothCorner(p0, v, p1));
  lineIfLong(path, { x: r, y: 0 }, { x: W - r, y: 0 });
  corner({ x: W - r, y: 0 }, { x: W, y: 0 }, { x: W, y: r });
  lineIfLong(path, { x: W, y: r }, { x: W, y: b - r });
  corner({ x: W, y: b - r }, { x: W, y: b }, { x: W - r, y: b });
  path.push(["L", e, b], ["L", m, H], ["L", s, b]);
  if (s - r > MIN_STRAIGHT) path.push(["L", r, b]);
  corner({ x: r, y: b }, { x: 0, y: b }, { x: 0, y: b - r });
  lineIfLong(path, { x: 0, y: b - r }, { x: 0, y: r });
  corner({ x: 0, y: r }, { x: 0, y: 0 }, { x: r, y: 0 });
  path.push(["Z"]);
  return path;
}

function documentPath(x: number, y: number, w: number, h: number): ShapePath {
  const d = Math.min(0.16 * h, 0.22 * w);
  const i = y + h - d;
  return [
    ["M", x, y],
    ["L", x + w, y],
    ["L", x + w, i],
    ["C", x + 0.75 * w, y + h, x + 0.55 * w, y + h, x + 0.5 * w, i],
    ["C", x + 0.32 * w, i - d, x + 0.16 * w, y + h - 0.35 * d, x, i],
    ["Z"],
  ];
}

/** A path of cubics given as fractions of the size: start, then [c1x, c1y, c2x, c2y, x, y] rows. */
function fractionCubics(
  W: number,
  H: number,
  fx: (f: number) => number,
  start: [number, number],
  rows: number[][],
  close: boolean,
): ShapePath {
  const X = (f: number) => fx(f) * W;
  const Y = (f: number) => f * H;
  const path: ShapePath = [["M", X(start[0]), Y(start[1])]];
  for (const [a, b, c, d, e, f] of rows) path.push(["C", X(a), Y(b), X(c), Y(d), X(e), Y(f)]);
  if (close) path.push(["Z"]);
  return path;
}

const BRACE_ROWS = [
  [0.5, 0.05, 0.5, 0.08, 0.5, 0.18],
  [0.5, 0.32, 0.5, 0.38, 0.5, 0.44],
  [0.5, 0.47, 0.36, 0.5, 0.28, 0.5],
  [0.36, 0.5, 0.5, 0.53, 0.5, 0.56],
  [0.5, 0.62, 0.5, 0.68, 0.5, 0.82],
  [0.5, 0.92, 0.5, 0.95, 0.72, 0.95],
];

const CLOUD_ROWS = [
  [0.08, 0.6, 0.06, 0.42, 0.18, 0.38],
  [0.16, 0.22, 0.32, 0.16, 0.42, 0.3],
  [0.46, 0.14, 0.64, 0.12, 0.72, 0.28],
  [0.86, 0.2, 0.96, 0.36, 0.9, 0.5],
  [0.98, 0.64, 0.84, 0.74, 0.7, 0.66],
  [0.68, 0.84, 0.48, 0.86, 0.4, 0.72],
  [0.3, 0.84, 0.14, 0.76, 0.16, 0.64],
  [0.06, 0.66, 0.08, 0.58, 0.2, 0.58],
];

function rectPath(W: number, H: number): ShapePath {
  return polygon([
    [0, 0],
    [W, 0],
    [W, H],
    [0, H],
  ]);
}

function line(x1: number, y1: number, x2: number, y2: number): ShapePath {
  return [
    ["M", x1, y1],
    ["L", x2, y2],
  ];
}

/** The outline of a kind at a size; sizes below 1 are drawn at 1, unknown kinds as rectangles. */
export function shapeOutline(kind: unknown, width: number, height: number): ShapeOutline {
  const W = Math.max(1, Number.isFinite(width) ? width : 1);
  const H = Math.max(1, Number.isFinite(height) ? height : 1);
  const only = (...fill: ShapePath[]): ShapeOutline => ({ fill, detail: [] });
  const k = normalizeShapeKind(kind);
  switch (k) {
    case "rect":
    case "process":
      return only(rectPath(W, H));
    case "roundRect":
      return only(roundedRect(0, 0, W, H, 0.18 * Math.min(W, H)));
    case "terminator":
      return only(roundedRect(0, 0, W, H, Math.min(W, H) / 2));
    case "ellipse":
    case "onPage":
      return only(ellipsePath(W / 2, H / 2, W / 2, H / 2));
    case "triangle":
    case "extract":
      return only(polygon([[W / 2, 0], [W, H], [0, H]]));
    case "merge":
      return only(polygon([[0, 0], [W, 0], [W / 2, H]]));
    case "diamond":
    case "decision":
      return only(polygon([[W / 2, 0], [W, H / 2], [W / 2, H], [0, H / 2]]));
    case "parallelogram":
    case "data": {
      const n = 0.22 * W;
      return only(polygon([[n, 0], [W, 0], [W - n, H], [0, H]]));
    }
    case "trapezoid": {
      const n = 0.18 * W;
      return only(polygon([[n, 0], [W - n, 0], [W, H], [0, H]]));
    }
    case "hexagon":
    case "preparation":
      return only(polygon([[0.25 * W, 0], [0.75 * W, 0], [W, H / 2], [0.75 * W, H], [0.25 * W, H], [0, H / 2]]));
    case "pentagon":
      return only(polygon([[W / 2, 0], [W, 0.38 * H], [0.81 * W, H], [0.19 * W, H], [0, 0.38 * H]]));
    case "octagon":
      return only(
        polygon([
          [0.29 * W, 0],
          [0.71 * W, 0],
          [W, 0.29 * H],
          [W, 0.71 * H],
          [0.71 * W, H],
          [0.29 * W, H],
          [0, 0.71 * H],
          [0, 0.29 * H],
        ]),
      );
    case "star": {
      const pts: [number, number][] = [];
      for (let i = 0; i < 10; i++) {
        const a = -Math.PI / 2 + (i * Math.PI) / 5;
        const f = i % 2 === 0 ? 1 : 0.4;
        pts.push([W / 2 + Math.cos(a) * (W / 2) * f, H / 2 + Math.sin(a) * (H / 2) * f]);
      }
      return only(polygon(pts));
    }
    case "arrowRight": {
      const n = 0.38 * W;
      const r = 0.28 * H;
      return only(polygon([[0, r], [W - n, r], [W - n, 0], [W, H / 2], [W - n, H], [W - n, H - r], [0, H - r]]));
    }
    case "arrowLeft": {
      const n = 0.38 * W;
      const r = 0.28 * H;
      return only(polygon([[W, r], [n, r], [n, 0], [0, H / 2], [n, H], [n, H - r], [W, H - r]]));
    }
    case "arrowDouble": {
      const n = 0.28 * W;
      const r = 0.28 * H;
      return only(
        polygon([[n, r], [W - n, r], [W - n, 0], [W, H / 2], [W - n, H], [W - n, H - r], [n, H - r], [n, H], [0, H / 2], [n, 0]]),
      );
    }
    case "chevronRight": {
      const n = 0.28 * W;
      return only(polygon([[0, 0], [0.72 * W, 0], [W, H / 2], [0.72 * W, H], [0, H], [n, H / 2]]));
    }
    case "chevronLeft": {
      const n = 0.28 * W;
      return only(polygon([[W, 0], [n, 0], [0, H / 2], [n, H], [W, H], [W - n, H / 2]]));
    }
    case "cross": {
      const n = 0.32 * W;
      const r = 0.32 * H;
      const s = (W - n) / 2;
      const i = (W + n) / 2;
      const o = (H - r) / 2;
      const a = (H + r) / 2;
      return only(polygon([[s, 0], [i, 0], [i, o], [W, o], [W, a], [i, a], [i, H], [s, H], [s, a], [0, a], [0, o], [s, o]]));
    }
    case "callout":
      return only(calloutPath(W, H));
    case "cylinder":
    case "directAccess": {
      const ry = Math.min(0.14 * H, 0.22 * W);
      const cx = W / 2;
      const rx = W / 2;
      const top = ry;
      const bottom = H - ry;
      const fill: ShapePath = [
        ["M", 0, top],
        quarterArc("wn", cx, top, rx, ry),
        quarterArc("ne", cx, top, rx, ry),
        ["L", W, bottom],
        quarterArc("es", cx, bottom, rx, ry),
        quarterArc("sw", cx, bottom, rx, ry),
        ["Z"],
      ];
      const rim: ShapePath = [["M", W, top], quarterArc("es", cx, top, rx, ry), quarterArc("sw", cx, top, rx, ry)];
      return { fill: [fill], detail: [rim] };
    }
    case "braceLeft":
    case "braceRight": {
      const fx = k === "braceLeft" ? (f: number) => f : (f: number) => 1 - f;
      return { fill: [], detail: [fractionCubics(W, H, fx, [0.72, 0.05], BRACE_ROWS, false)] };
    }
    case "cloud":
      return only(fractionCubics(W, H, (f) => f, [0.2, 0.58], CLOUD_ROWS, true));
    case "document":
      return only(documentPath(0, 0, W, H));
    case "multiDocument": {
      const w = W - 0.14 * W;
      const h = H - 0.14 * H;
      return only(documentPath(0.14 * W, 0, w, h), documentPath(0, 0.14 * H, w, h));
    }
    case "display": {
      const n = 0.18 * W;
      const r = n + 0.28 * W;
      return only([
        ["M", n, 0],
        ["L", W, 0],
        ["L", W, H],
        ["L", n, H],
        ["C", r, 0.78 * H, r, 0.62 * H, r, 0.5 * H],
        ["C", r, 0.38 * H, r, 0.22 * H, n, 0],
        ["Z"],
      ]);
    }
    case "storedData":
      return only([
        ["M", 0.22 * W, 0],
        ["L", 0.78 * W, 0],
        ["C", 0.56 * W, 0.18 * H, 0.56 * W, 0.82 * H, 0.78 * W, H],
        ["L", 0.22 * W, H],
        ["C", 0.02 * W, 0.82 * H, 0.02 * W, 0.18 * H, 0.22 * W, 0],
        ["Z"],
      ]);
    case "delay": {
      const n = 0.45 * W;
      const rx = W - n;
      const ry = H / 2;
      return only([
        ["M", 0, 0],
        ["L", n, 0],
        quarterArc("ne", n, ry, rx, ry),
        quarterArc("es", n, ry, rx, ry),
        ["L", 0, H],
        ["Z"],
      ]);
    }
    case "or": {
      const cx = W / 2;
      const cy = H / 2;
      return {
        fill: [ellipsePath(cx, cy, W / 2, H / 2)],
        detail: [line(cx - 0.78 * (W / 2), cy, cx + 0.78 * (W / 2), cy), line(cx, cy - 0.78 * (H / 2), cx, cy + 0.78 * (H / 2))],
      };
    }
    case "summingJunction": {
      const cx = W / 2;
      const cy = H / 2;
      const dx = 0.55 * (W / 2);
      const dy = 0.55 * (H / 2);
      return {
        fill: [ellipsePath(cx, cy, W / 2, H / 2)],
        detail: [line(cx - dx, cy - dy, cx + dx, cy + dy), line(cx + dx, cy - dy, cx - dx, cy + dy)],
      };
    }
    case "predefinedProcess":
      return { fill: [rectPath(W, H)], detail: [line(0.14 * W, 0, 0.14 * W, H), line(W - 0.14 * W, 0, W - 0.14 * W, H)] };
    case "internalStorage":
      return { fill: [rectPath(W, H)], detail: [line(0.18 * W, 0, 0.18 * W, H), line(0.18 * W, 0.2 * H, W, 0.2 * H)] };
    case "manualInput":
      return only(polygon([[0, 0], [W, 0.25 * H], [W, H], [0, H]]));
    case "manualLoop": {
      const n = 0.28 * Math.min(W, H);
      return only(polygon([[n, 0], [W - n, 0], [W, n], [W, H], [0, H], [0, n]]));
    }
    case "collate":
      return only(polygon([[0, 0], [W, 0], [W, 0.42 * H], [W / 2, H], [0, 0.42 * H]]));
    case "sort":
      return only(polygon([[0, 0], [W, 0], [W / 2, H / 2]]), polygon([[W / 2, H / 2], [W, H], [0, H]]));
    case "offPage":
      return only(polygon([[0, 0], [0.62 * W, 0], [W, H / 2], [0.62 * W, H], [0, H]]));
    default:
      return assertNever(k, "shape kind");
  }
}

function num(v: number): string {
  const r = Math.round(v * 100) / 100;
  return Object.is(r, -0) ? "0" : String(r);
}

/** SVG path data: each command's letter then its numbers (2 decimals, shortest form), no separators between commands. */
export function pathToSvg(commands: readonly PathCommand[]): string {
  let out = "";
  for (const c of commands) {
    out += c[0];
    out += (c.slice(1) as number[]).map(num).join(" ");
  }
  return out;
}
