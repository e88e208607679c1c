import type { BoardEditor } from "../board";
import type { RenderStats, SceneRenderer } from "../canvas/renderer";
import type { FrameRecord } from "../canvas/frameLog";
import type { TextureCensus } from "../canvas/textureCensus";
import { hitTest } from "../canvas/spatial/hit";

/**
 * What end-to-end tests reach inside the page. They drive the real program through WebDriver and must load
 * generated boards and look at the canvas's display objects, which no user-facing control offers; exposing the
 * one editor is cheaper and more faithful than simulating file opens for a 2,000-node board. It exists only
 * while the page runs under automation, so an ordinary session has no such global.
 */
export interface TestSeam {
  editor: BoardEditor;
  canvas: CanvasProbe | null;
  /** The id of the topmost node at a world point as the canvas input finds it, or null. */
  hitTest(x: number, y: number, zoom?: number): string | null;
  /** Image import as the file picker and drops will call it (the window has neither yet): base64 bytes. */
  importImage(base64: string, name: string, x: number, y: number): Promise<string>;
  /** The texture cache's status of an asset ("ready:static:WxH", "error:…"). */
  imageStatus(assetId: string): Promise<string>;
  /** The video cache's status of an asset ("ready:WxH", "loading", "error:…") and its playback, when loaded. */
  video(assetId: string): Promise<{ status: string; playing: boolean; currentTime: number } | null>;
  /** PDF import as drops and pasted files will call it (the window has neither yet): base64 bytes, embedded. */
  importPdf(base64: string, name: string, x: number, y: number): Promise<string>;
  /** The PDF cache's status of a document's page ("ready:N|pgP:ready", "error:password", …). */
  pdfPage(assetId: string, page: number): Promise<string>;
  /** Shows the board screen with what the test loaded into the editor, as an unsaved board. */
  showBoard?: () => void;
  /** The status line's text as the window last set it (the top bar shows it only inside its menu). */
  status?: string | null;
}

function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

/** Read-only view of the shown node roots. */
export interface CanvasProbe {
  /** Labels of every display object below the node's root, depth first; null when the node has no root. */
  labels(id: string): string[] | null;
  /** Level of detail the node's root was built at; null when the node has no root. */
  level(id: string): number | null;
  /** Whether the content layer is drawn from one picture of the far-out board. */
  farPicture(): boolean;
  /** Display objects of moving nodes drawn above the board's picture instead of in it. */
  lifted(): number;
  /** Whether the picture shown was copied out of its multisampled buffer once drawn, which was let go. */
  pictureStill(): boolean;
  /**
   * Whether the content layer is drawn from a picture of the view, how many pictures were taken since the load, how
   * many of those drew only strips and whether the one shown did, and how many retook the board's picture over a
   * patch alone (nodes lifted off it or put back).
   */
  viewPicture(): { showing: boolean; takes: number; strips: number; byStrips: boolean; patches: number };
  /** What the canvas's textures, and the idle ones pooled for reuse, hold in GL memory. */
  textures(): TextureCensus;
  /** Does the redraws the canvas would do in its next frame now, so what a change did can be read at once. */
  flush(): void;
  /** Whether every node in the view is built, shown at rest and waiting for nothing. */
  viewComplete(): boolean;
  /** Starts recording where each frame's time goes, keeping the last `limit` frames. */
  recordFrames(limit: number): void;
  /** The frames recorded since `recordFrames`; recording stops. */
  recordedFrames(): FrameRecord[];
}

type SeamWindow = { __nookpaneTest?: TestSeam; __nookpaneLateParts?: () => string[] };

export function underAutomation(): boolean {
  return typeof navigator !== "undefined" && navigator.webdriver === true;
}

function seamWindow(): SeamWindow | null {
  return typeof window !== "undefined" && underAutomation() ? (window as unknown as SeamWindow) : null;
}

/** Puts the editor on the seam; the returned function takes it away again if it is still this editor's. */
export function exposeEditor(editor: BoardEditor): () => void {
  const w = seamWindow();
  if (!w) return () => {};
  const same = w.__nookpaneTest?.editor === editor ? w.__nookpaneTest : null;
  w.__nookpaneTest = {
    editor,
    canvas: same?.canvas ?? null,
    hitTest: (x, y, zoom = editor.getMeta().viewport.zoom) => hitTest(editor.getScene().nodes, { x, y }, editor.sceneRev, zoom)?.id ?? null,
    // Image code loads with the first use, as the canvas does: it stays out of the first paint's script.
    importImage: async (base64, name, x, y) =>
      (await import("../canvas/media/imageImport")).embedImageBytes(editor, fromBase64(base64), name, x, y),
    imageStatus: async (assetId) => (await import("../canvas/media/textureCache")).imageAssetStatus(assetId),
    importPdf: async (base64, name, x, y) => (await import("../canvas/media/pdfImport")).embedPdfBytes(editor, fromBase64(base64), name, x, y),
    pdfPage: async (assetId, page) => (await import("../canvas/media/pdfCache")).pdfPageStatus(assetId, page),
    video: async (assetId) => {
      const cache = await import("../canvas/media/videoCache");
      const playback = cache.videoPlayback(assetId);
      return { status: cache.videoStatus(assetId), playing: playback?.playing ?? false, currentTime: playback?.currentTime ?? 0 };
    },
    showBoard: same?.showBoard,
    status: same?.status ?? null,
  };
  return () => {
    if (w.__nookpaneTest?.editor === editor) delete w.__nookpaneTest;
  };
}

export function canvasProbe(renderer: SceneRenderer): CanvasProbe {
  return {
    labels(id) {
      const view = renderer.views.get(id);
      if (!view) return null;
      const out: string[] = [];
      const walk = (c: { label: string; children: readonly unknown[] }) => {
        for (const child of c.children as { label: string; children: readonly unknown[] }[]) {
          if (child.label) out.push(child.label);
          walk(child);
        }
      };
      walk(view.root);
      return out;
    },
    level(id) {
      return renderer.views.get(id)?.lodLevel ?? null;
    },
    farPicture: () => renderer.farPictureShowing(),
    lifted: () => renderer.lifted(),
    pictureStill: () => renderer.pictureStill(),
    viewPicture: () => renderer.viewPicture(),
    textures: () => renderer.textures(),
    flush: () => renderer.flush(),
    viewComplete: () => renderer.viewComplete(),
    recordFrames: (limit) => renderer.recordFrames(limit),
    recordedFrames: () => renderer.recordedFrames(),
  };
}

/** Hands the canvas probe to the seam of the given editor (or clears it with null). */
export function exposeCanvas(editor: BoardEditor, renderer: SceneRenderer | null): void {
  const w = seamWindow();
  if (!w || w.__nookpaneTest?.editor !== editor) return;
  w.__nookpaneTest.canvas = renderer ? canvasProbe(renderer) : null;
}

type StatsWindow = { __nookpaneRenderStats?: RenderStats; __nookpaneRenderHistory?: RenderStats[] };

const STATS_HISTORY = 20;

/**
 * Publishes the canvas's statistics of one redraw as `__nookpaneRenderStats`, with the last twenty in
 * `__nookpaneRenderHistory`. Given to the canvas only under automation: an ordinary session keeps none.
 */
export function publishRenderStats(stats: RenderStats): void {
  const g = globalThis as StatsWindow;
  const copy = { ...stats };
  g.__nookpaneRenderStats = copy;
  const history = g.__nookpaneRenderHistory ?? [];
  history.push({ ...copy });
  while (history.length > STATS_HISTORY) history.shift();
  g.__nookpaneRenderHistory = history;
}

/**
 * Whether the late-loaded parts wait until something needs them instead of loading after the first paint: only
 * under automation, for a page opened with `?late-parts-on-demand`, so a test can open a board before they arrive.
 */
export function latePartsOnDemand(): boolean {
  return seamWindow() !== null && new URLSearchParams(window.location.search).has("late-parts-on-demand");
}

/** Lets tests see which late-loaded parts have arrived. */
export function exposeLateParts(loaded: () => string[]): void {
  const w = seamWindow();
  if (w) w.__nookpaneLateParts = loaded;
}

/** Lets tests move to the board screen after loading a generated board straight into the editor. */
export function exposeShowBoard(editor: BoardEditor, show: () => void): () => void {
  const w = seamWindow();
  if (!w || w.__nookpaneTest?.editor !== editor) return () => {};
  w.__nookpaneTest.showBoard = show;
  return () => {
    if (w.__nookpaneTest?.showBoard === show) delete w.__nookpaneTest.showBoard;
  };
}

/** Keeps the status line's text on the seam, for tests to read. */
export function exposeStatus(editor: BoardEditor, status: string | null): void {
  const w = seamWindow();
  if (w?.__nookpaneTest?.editor === editor) w.__nookpaneTest.status = status;
}
