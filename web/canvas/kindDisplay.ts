// What the renderer, level of detail, signatures and handles need to know of each kind, in one record per kind.
// The table is typed over every kind, so a new kind does not compile until it answers each fact. Pure: no PixiJS.

import { isAiAnswer } from "../board/kinds/registry";
import { shapeOutline } from "../board/shapes";
import { isNodeType, type BoardNode, type NodeType } from "../board/types";
import type { MediaProvider } from "./media/hooks";
import { pathHasCubic } from "./nodes/shapeOutline";
import { type LinkRect, textLinkRects } from "./spatial/textLinks";

export type ConnectionSide = "n" | "s" | "w" | "e";

/** The picture of a node that changes without a rebuild, each kept under a signature of its own. */
export type InPlaceChange = "text" | "ink" | "gif" | "video" | null;

/** What the level of detail reads of a node. */
export interface SizedNode {
  type: string;
  width: number;
  props?: unknown;
}

export interface KindDisplay {
  /** The font size whose height on screen picks the level of detail; 0 for a node that shows no text. */
  referenceFontSize(node: SizedNode): number;
  /** Zoom thresholds of its own instead of ones from the font size. */
  fixedThresholds: { char: number; row: number } | null;
  /** Without text, the zoom below which the node is drawn simplified. */
  textlessCharZoom(node: SizedNode): number;
  /** False: drawn in full at every zoom (it is read by its name, not its shape). */
  detailLevels: boolean;
  /**
   * Whether its curves (and the ends of its strokes) are built for the zoom they are seen at, so that a node small
   * on screen takes few triangles and one zoomed in far shows no facets (see curves).
   */
  zoomGeometry(node: SizedNode): boolean;
  /** Props left out of the content signature: applied to the existing root, under `inPlace`'s signature. */
  inPlaceProps: readonly string[];
  inPlace: InPlaceChange;
  /** Whether the AI answer's streamed summary and text are left out of the content signature (updated in place). */
  answerStreamsInPlace: boolean;
  /** Whether the content signature carries the size and the raster scale of the zoom (pictures made at a size). */
  rasterAtSize: boolean;
  /** Whether it keeps its root while edited in place, only its main text hidden under the editor. */
  keepsRootWhileEdited: boolean;
  /** Whether it shows file names (the show-file-names setting rebuilds it). */
  showsFileNames: boolean;
  /** Whether it is drawn in the canvas chrome colours (a change of theme rebuilds it). */
  usesChrome: boolean;
  /** Whether its title keeps its size on screen at every zoom. */
  titleAtScreenSize: boolean;
  /** What plays by itself: a video always, an image when it is an animated picture. */
  plays: "video" | "animation" | null;
  /** Cache status of the media it shows ("" for none): a change rebuilds it. */
  mediaStatus(node: BoardNode, media: MediaProvider): string;
  /** Whether it is carried from list to list by a drag: raised above the others and dimmed over a drop place. */
  movesBetweenLists: boolean;
  /** Whether a new node waits for the kanban list or board it sits in before it enters. */
  entersAfterContainer: boolean;
  /** Whether its opacity prop is applied to the whole root (else the kind draws it itself). */
  rootOpacity: boolean;
  /** Whether its root is placed at its origin rather than turned about its centre (its points are its shape). */
  drawnFromOrigin: boolean;
  /** Whether it has a box to lay out again on resize (else its graphics are its points). */
  laidOut: boolean;
  /** Selection handles: corners and rotation (false: the kind shows handles of its own), their reach, connection sides. */
  boxHandles: boolean;
  cornerReach: number;
  connectionSides: readonly ConnectionSide[];
  /** Whether the east connection handle sits beside the first line of text rather than at mid-height. */
  eastHandleAtText(node: BoardNode): boolean;
  /** Screen pixels its selection rectangle is grown by at least (thin lines stay easy to see). */
  minScreenMargin: number;
  /** Whether its clip reaches half its stroke beyond its box (a border drawn centred on the edge). */
  clipGrowsWithStroke: boolean;
  /**
   * Whether an old root kept over its successor while that rasterises loses its fill first: a see-through fill
   * drawn twice would darken what lies on the node.
   */
  retiresWithoutFill: boolean;
  /** Whether it shows coloured code, so tokens arriving from the colouring worker redraw it. */
  showsCodeTokens: boolean;
  /** The asset id of a vector picture it shows, rasterised again at the level the zoom asks for; null for none. */
  vectorAsset(node: BoardNode): string | null;
  /** Media the cache holds for the node's asset, let go of once no node of its kind shows that asset; null for none. */
  heldMedia(node: BoardNode): HeldMedia | null;
  /** The props field holding the address the node stands for (a web card's page); null: only its `href` and runs. */
  addressProp: string | null;
  /** Whether a Ctrl+click anywhere in its box finds its link, also where the hit test lets the point through. */
  linkInBox: boolean;
  /** Where the links inside its text lie, in node coordinates; none: a link covers the whole node. */
  linkRects(node: BoardNode): LinkRect[];
}

export interface HeldMedia {
  assetId: string;
  drop(media: MediaProvider, assetId: string): void;
}

type PropBag = Record<string, unknown>;
const propsOf = (node: { props?: unknown }): PropBag => (node.props && typeof node.props === "object" ? (node.props as PropBag) : {});
const hasText = (v: unknown): boolean => typeof v === "string" && v.trim().length > 0;
const runsHaveText = (v: unknown): boolean =>
  Array.isArray(v) && v.some((r) => r && typeof r === "object" && hasText((r as { text?: unknown }).text));
const autoOrNumber = (v: unknown, auto: number, absent: number): number => (v === "auto" ? auto : typeof v === "number" ? v : absent);
const titled = (size: number) => (node: SizedNode) => (hasText(propsOf(node).title) ? size : 0);
const noText = () => 0;
const charZoom = (zoom: number) => () => zoom;
const noMedia = () => "";
const never = () => false;
const none = () => null;
const assetIdOf = (node: { props?: unknown }): string | null => {
  const id = propsOf(node).assetId;
  return typeof id === "string" && id ? id : null;
};
/** An image whose file is SVG: drawn from the vector at a level of detail that follows the zoom. */
const svgAssetOf = (node: BoardNode): string | null => {
  const mime = propsOf(node).mimeType;
  return typeof mime === "string" && mime.includes("svg") ? assetIdOf(node) : null;
};
const holding = (assetOf: (node: BoardNode) => string | null, drop: HeldMedia["drop"]) => (node: BoardNode): HeldMedia | null => {
  const assetId = assetOf(node);
  return assetId ? { assetId, drop } : null;
};

/** The lowest character threshold any node has. */
export const MIN_CHAR_ZOOM = 0.02;

/** Screen pixels of stroke width below which ink is drawn in its simplified form. */
export const INK_THIN_PX = 1;

/** The width a drawing's strokes are drawn at, in world units. */
export function inkStrokeWidth(node: { props?: unknown }): number {
  const w = propsOf(node).strokeWidth;
  return typeof w === "number" && Number.isFinite(w) ? Math.max(1, w) : 1;
}

const curvedShapes = new Map<string, boolean>();

/** Whether a catalogue shape's outline holds curves (its size does not change that). */
function shapeHasCurves(kind: unknown): boolean {
  const name = typeof kind === "string" && kind ? kind : "rect";
  let curved = curvedShapes.get(name);
  if (curved === undefined) {
    const outline = shapeOutline(name, 100, 100);
    curved = [...outline.fill, ...outline.detail].some(pathHasCubic);
    curvedShapes.set(name, curved);
  }
  return curved;
}

const ALL_SIDES: readonly ConnectionSide[] = ["n", "s", "w", "e"];

/** A node in a box of its own, with no text, media or special handles. */
const PLAIN: KindDisplay = {
  referenceFontSize: noText,
  fixedThresholds: null,
  textlessCharZoom: charZoom(MIN_CHAR_ZOOM),
  detailLevels: true,
  zoomGeometry: never,
  inPlaceProps: [],
  inPlace: null,
  answerStreamsInPlace: false,
  rasterAtSize: false,
  keepsRootWhileEdited: false,
  showsFileNames: false,
  usesChrome: false,
  titleAtScreenSize: false,
  plays: null,
  mediaStatus: noMedia,
  movesBetweenLists: false,
  entersAfterContainer: false,
  rootOpacity: false,
  drawnFromOrigin: false,
  laidOut: true,
  boxHandles: true,
  cornerReach: 14,
  connectionSides: ALL_SIDES,
  eastHandleAtText: never,
  minScreenMargin: 0,
  clipGrowsWithStroke: false,
  retiresWithoutFill: false,
  showsCodeTokens: false,
  vectorAsset: none,
  heldMedia: none,
  addressProp: null,
  linkInBox: true,
  linkRects: () => [],
};

const KANBAN: KindDisplay = { ...PLAIN, cornerReach: 20 };

const imageStatusOf = (key: string) => (node: BoardNode, m: MediaProvider) => {
  const id = propsOf(node)[key];
  return typeof id === "string" && id ? m.imageStatus(id) : "";
};

export const KIND_DISPLAY: { readonly [T in NodeType]: KindDisplay } = {
  sticky: {
    ...PLAIN,
    referenceFontSize: (node) => {
      if (isAiAnswer(node)) return 18;
      const size = propsOf(node).fontSize;
      return typeof size === "number" ? size : Math.min(28, Math.max(12, node.width / 10));
    },
    inPlaceProps: ["text"],
    inPlace: "text",
    answerStreamsInPlace: true,
    eastHandleAtText: (node) => !isAiAnswer(node),
  },
  text: {
    ...PLAIN,
    referenceFontSize: (node) => autoOrNumber(propsOf(node).fontSize, 24, 24),
    inPlaceProps: ["text", "runs"],
    inPlace: "text",
    answerStreamsInPlace: true,
    keepsRootWhileEdited: true,
    rootOpacity: true,
    eastHandleAtText: () => true,
    linkRects: textLinkRects,
  },
  shape: {
    ...PLAIN,
    referenceFontSize: (node) => {
      const p = propsOf(node);
      return hasText(p.text) || runsHaveText(p.runs) ? autoOrNumber(p.fontSize, 16, 16) : 0;
    },
    zoomGeometry: (node) => shapeHasCurves(propsOf(node).kind),
    clipGrowsWithStroke: true,
  },
  code: { ...PLAIN, rasterAtSize: true, showsCodeTokens: true },
  frame: {
    ...PLAIN,
    referenceFontSize: titled(14),
    fixedThresholds: { char: 0.1, row: 0.05 },
    usesChrome: true,
    titleAtScreenSize: true,
    clipGrowsWithStroke: true,
    retiresWithoutFill: true,
    linkInBox: false,
  },
  image: {
    ...PLAIN,
    textlessCharZoom: charZoom(0.05),
    inPlaceProps: ["gifPlaying", "gifSpeed", "gifFrame"],
    inPlace: "gif",
    plays: "animation",
    mediaStatus: (node, m) => {
      const svg = svgAssetOf(node);
      if (svg) return m.svgStatus(svg);
      const id = assetIdOf(node);
      return id ? m.imageStatus(id) : "";
    },
    vectorAsset: svgAssetOf,
    heldMedia: holding(svgAssetOf, (m, id) => m.dropSvgTexture(id)),
  },
  video: {
    ...PLAIN,
    inPlaceProps: ["volume", "muted", "loop"],
    inPlace: "video",
    plays: "video",
    mediaStatus: (node, m) => {
      const poster = imageStatusOf("posterAssetId")(node, m) || "-";
      return `${m.videoStatus(node)}|p:${poster}`;
    },
    heldMedia: holding(assetIdOf, (m, id) => m.dropVideo(id)),
  },
  pdf: {
    ...PLAIN,
    mediaStatus: (node, m) => {
      const page = propsOf(node).page;
      return m.pdfPageStatus(node, typeof page === "number" ? page : 1);
    },
    heldMedia: holding(assetIdOf, (m, id) => m.dropPdf(id)),
  },
  fileLink: { ...PLAIN, detailLevels: false, zoomGeometry: () => true, showsFileNames: true, mediaStatus: imageStatusOf("iconAssetId") },
  nestedBoard: { ...PLAIN, referenceFontSize: () => 15, zoomGeometry: () => true, mediaStatus: imageStatusOf("thumbAssetId") },
  web: { ...PLAIN, addressProp: "url" },
  connector: {
    ...PLAIN,
    referenceFontSize: (node) => (hasText(propsOf(node).label) ? 14 : 0),
    zoomGeometry: () => true,
    rootOpacity: true,
    drawnFromOrigin: true,
    laidOut: false,
    boxHandles: false,
    connectionSides: [],
    minScreenMargin: 8,
    linkInBox: false,
  },
  drawing: {
    ...PLAIN,
    // Below a screen pixel of stroke width the round joins and caps cannot be told from plain ones, yet they make
    // most of a stroke's vertices: the simplified form draws it without them.
    textlessCharZoom: (node) => Math.min(1, Math.max(MIN_CHAR_ZOOM, INK_THIN_PX / inkStrokeWidth(node))),
    zoomGeometry: () => true,
    inPlaceProps: ["points"],
    inPlace: "ink",
    laidOut: false,
    linkInBox: false,
  },
  kanbanBoard: { ...KANBAN, referenceFontSize: titled(16) },
  kanbanGroup: { ...KANBAN, referenceFontSize: titled(14), entersAfterContainer: true },
  kanbanCard: {
    ...KANBAN,
    referenceFontSize: (node) => {
      const p = propsOf(node);
      if ((hasText(p.body) || runsHaveText(p.runs)) && !p.collapsed) return typeof p.fontSize === "number" ? p.fontSize : 12;
      return 13;
    },
    inPlaceProps: ["text"],
    answerStreamsInPlace: true,
    movesBetweenLists: true,
    entersAfterContainer: true,
    connectionSides: ["w", "e"],
  },
  agentRun: PLAIN,
};

/** The display facts of a kind; a kind this version does not know is drawn as nothing in a plain box. */
export function kindDisplay(type: string): KindDisplay {
  return isNodeType(type) ? KIND_DISPLAY[type] : PLAIN;
}
