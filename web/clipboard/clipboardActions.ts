// The window's copy and paste through the desktop clipboard: copying a selection as text, as a picture or as a
// board package file, and pasting files, a picture or text that another program put there. The modules that
// render, pack and import load when first used, so the first paint never waits for them.

import type { BoardEditor } from "../board";
import type { BoardDoc } from "../board/package";
import type { BoardNode } from "../board/types";
import { expandSelectionToGroups } from "../board/ops/selection";
import type { ToastOptions } from "../app/Toast";
import {
  cancelClipboardImage,
  claimClipboardImage,
  getClipboardFiles,
  getClipboardPng,
  getClipboardText,
  submitClipboardPng,
  writeTextToClipboard,
} from "./nativeClipboard";
import {
  copyResultLabel,
  errorText,
  imageUnadjusted,
  isMemoryError,
  pastedImageLongestSide,
  rememberCopiedImage,
  renderWithHalving,
  runClipboardImageCopy,
  startingScale,
  type Encoded,
} from "./imageCopy";
import { pastedTextSize, sortPastedPaths } from "./pasteLayout";

export type Translate = (key: string, params?: Record<string, string | number>) => string;
export type WorldPoint = { x: number; y: number };

export interface ClipboardDeps {
  editor: BoardEditor;
  setStatus(text: string | null): void;
  setToast(text: string | null, options?: ToastOptions): void;
  /** The open board's document, whose asset maps back the window's. */
  getDoc(): BoardDoc | null | undefined;
  /** Resolves once these assets of a lazily opened board are in memory. */
  ensureLazyAssets?(assetIds: readonly string[]): Promise<void>;
  t: Translate;
}

export interface ClipboardActions {
  handleCopyAsNookpane(): Promise<void>;
  handleCopyAsImage(scale: number, withBackground?: boolean): Promise<void>;
  handleCopyPlainText(text: string): Promise<void>;
  handlePasteOsFiles(at?: WorldPoint | null): Promise<boolean>;
  handlePasteOsImage(at?: WorldPoint | null): Promise<boolean>;
  handlePasteExternalText(at?: WorldPoint | null): Promise<boolean>;
  handlePastePlainText(at?: WorldPoint | null): Promise<boolean>;
}

const TOP_BAR = 48;
const IMAGE_MARGIN = 16;
const SCALE_EPSILON = 0.000001;

/** The world point under the middle of the canvas area (the window less its top bar). */
export function viewCentre(editor: BoardEditor): WorldPoint {
  const vp = editor.getMeta().viewport;
  const zoom = vp.zoom || 1;
  const w = Math.max(1, typeof window !== "undefined" ? window.innerWidth : 1);
  const h = Math.max(1, (typeof window !== "undefined" ? window.innerHeight : 1) - TOP_BAR);
  return { x: (w / 2 - vp.x) / zoom, y: (h / 2 - vp.y) / zoom };
}

const render = () => import("../canvas/export/render");
const assets = () => import("../canvas/export/assets");
const imageImport = () => import("../canvas/media/imageImport");

/** The selection grown to whole groups, and selected kanban boards and lists to their lists and cards. */
function copiedNodes(editor: BoardEditor): BoardNode[] {
  const scene = editor.getScene();
  const picked = new Set(expandSelectionToGroups(editor, editor.getSelection()));
  for (let grew = true; grew; ) {
    grew = false;
    for (const n of scene.nodes) {
      if (picked.has(n.id) || (n.type !== "kanbanGroup" && n.type !== "kanbanCard")) continue;
      const parent = typeof n.props.parentId === "string" ? n.props.parentId : "";
      if (picked.has(parent)) (picked.add(n.id), (grew = true));
    }
  }
  return scene.nodes.filter((n) => picked.has(n.id));
}

const assetIdOf = (n: BoardNode) => (typeof n.props.assetId === "string" ? n.props.assetId : "");

const counted = (parts: (readonly [number, string])[]) => parts.filter(([c]) => c > 0).map(([c, w]) => w.replace("#", String(c))).join(", ");

/** The status line after pasted files: "Pasted 2 image(s), 1 file(s)". */
export function pasteStatus(images: number, boards: number, files: number): string {
  return "Pasted " + counted([[images, "# image(s)"], [boards, "# board(s)"], [files, "# file(s)"]]);
}

export function createClipboardActions(deps: ClipboardDeps): ClipboardActions {
  const { editor, t } = deps;
  let lastCopiedText: string | null = null;

  const toast = (text: string | null, options?: ToastOptions) => deps.setToast(text, options);
  const lookup = async (assetId: string) => (await assets()).exportAssetSource(assetId, deps.getDoc());
  const ensure = async (ids: readonly string[]) => {
    if (ids.length && deps.ensureLazyAssets) await deps.ensureLazyAssets(ids).catch(() => {});
  };

  const handleCopyPlainText = async (text: string) => {
    lastCopiedText = text;
    await writeTextToClipboard(text).catch((error: unknown) => console.warn("writeTextToClipboard failed:", error));
  };

  const handleCopyAsImage = async (scale: number, withBackground = true) => {
    const report = (text: string, options?: ToastOptions) => {
      toast(text, options);
      deps.setStatus(text);
    };
    const nodes = copiedNodes(editor);
    const images = nodes.filter((n) => n.type === "image");
    await ensure(images.map(assetIdOf).filter(Boolean));
    if (nodes.length === 0) return report(t("clipboard.nothingSelected"));
    const sources = new Map(await Promise.all(images.map(async (n) => [n.id, await lookup(assetIdOf(n))] as const)));
    const missing = images.filter((n) => !sources.get(n.id));
    if (missing.length === 1) return report(t("clipboard.missingAsset", { id: assetIdOf(missing[0]) }));
    if (missing.length > 1) return report(t("clipboard.missingAssets", { count: missing.length }));

    const solid = nodes.filter((n) => n.type !== "connector");
    const hasRaster = solid.some((n) => n.type === "image" || n.type === "video" || n.type === "pdf");
    let start = startingScale(scale, hasRaster);
    let shortcutAllowed = true;
    const margin = withBackground ? IMAGE_MARGIN : 0;
    const { renderBounds, renderImageNodeToPng, renderNodesToPng } = await render();
    const bounds = renderBounds(nodes);
    const worldW = Math.max(1, (bounds ? bounds.maxX - bounds.minX : 1) + 2 * margin);
    const worldH = Math.max(1, (bounds ? bounds.maxY - bounds.minY : 1) + 2 * margin);
    let usedShortcut = false;

    const pngOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());
    const encode = async (): Promise<Encoded> => {
      usedShortcut = false;
      if (solid.length === 1 && solid[0].type === "image") {
        const node = solid[0];
        const source = sources.get(node.id)!;
        const plain = imageUnadjusted(node.props);
        if (plain && Math.abs(start - 1) < SCALE_EPSILON && shortcutAllowed) {
          const { pngHeaderSize } = await import("../canvas/media/imageHeaders");
          const size = pngHeaderSize(source.bytes);
          if (size) {
            usedShortcut = true;
            const label = t("clipboard.copiedOriginal", { w: size.width, h: size.height });
            return { png: source.bytes, width: size.width, height: size.height, shrunk: false, label };
          }
        }
        const picture = await renderWithHalving(start, scale, async (s) => {
          const r = await renderImageNodeToPng(node, source, s);
          return { png: await pngOf(r.blob), width: r.width, height: r.height, shrunk: r.shrunk };
        });
        const kind = plain && scale === 1 ? "original" : "appearance";
        return { ...picture, label: copyResultLabel(picture, picture.shrunk, kind, t) };
      }
      const included = new Set(nodes.map((n) => n.id));
      const all = [...nodes];
      for (const n of editor.getScene().nodes) {
        if (n.type !== "connector" || included.has(n.id)) continue;
        if ([n.props.startId, n.props.endId].some((e) => typeof e === "string" && included.has(e))) all.push(n);
      }
      const loneVideo = solid.length === 1 && solid[0].type === "video";
      const background = withBackground && !loneVideo;
      const { liveVideoElement } = await import("../canvas/media/videoCache");
      const picture = await renderWithHalving(start, scale, async (s) => {
        const r = await renderNodesToPng(all, s, {
          peers: all,
          includeBackground: background,
          padWorld: background ? IMAGE_MARGIN : 0,
          background: editor.getBackground(),
          requireImageBytes: true,
          getImageSource: (id) => lookup(id),
          getVideoElement: liveVideoElement,
        });
        return { png: await pngOf(r.blob), width: r.width, height: r.height, shrunk: r.shrunk };
      });
      return { ...picture, label: copyResultLabel(picture, picture.shrunk, images.length ? "composite" : "selection", t) };
    };

    const outcome = await runClipboardImageCopy({
      claim: claimClipboardImage,
      showCopying: () => report(t("clipboard.copying"), { persist: true }),
      encode,
      submit: submitClipboardPng,
      cancel: cancelClipboardImage,
      showSuccess: (label) => report(label),
      showFailure: (reason) => report(t("clipboard.copyFailed", { reason }), { tone: "error" }),
      isMemoryError,
      onRetry: () => {
        start /= 2;
        shortcutAllowed = false;
      },
    });
    if (outcome.kind === "ok") {
      const e = outcome.encoded;
      rememberCopiedImage(usedShortcut ? null : { pixelW: e.width, pixelH: e.height, worldW, worldH, at: Date.now() });
      lastCopiedText = "";
    }
  };

  const handlePastePlainText = async (at?: WorldPoint | null) => {
    const text = (await getClipboardText()).trim();
    if (!text) return false;
    const p = at ?? viewCentre(editor);
    const size = pastedTextSize(text);
    const { addText } = await import("../board");
    const { setNodeBounds } = await import("../board/ops/selection");
    editor.transact(() => {
      const id = addText(editor, p.x - size.width / 2, p.y - size.height / 2, text);
      setNodeBounds(editor, id, p.x - size.width / 2, p.y - size.height / 2, size.width, size.height);
    });
    deps.setStatus("Pasted text");
    return true;
  };

  const handlePasteExternalText = async (at?: WorldPoint | null) => {
    let text: string;
    try {
      text = await getClipboardText();
    } catch {
      return false;
    }
    if (!text.trim() || (lastCopiedText !== null && text === lastCopiedText)) return false;
    return handlePastePlainText(at);
  };

  const handlePasteOsImage = async (at?: WorldPoint | null) => {
    toast(t("clipboard.pasting"), { persist: true });
    const png = await getClipboardPng();
    if (!png) {
      toast(null);
      return false;
    }
    try {
      const { pngHeaderSize } = await import("../canvas/media/imageHeaders");
      const side = pastedImageLongestSide(pngHeaderSize(png));
      const p = at ?? viewCentre(editor);
      const id = await (await imageImport()).embedImageBytes(editor, png, `paste_${Date.now()}.png`, p.x, p.y, side);
      editor.setSelection([id]);
      deps.setStatus("Pasted image");
      toast(t("clipboard.pasted", { count: 1 }));
      return true;
    } catch (error) {
      console.warn("Paste clipboard image failed:", error);
      toast(t("clipboard.pasteFailed"), { tone: "error" });
      return false;
    }
  };

  const handlePasteOsFiles = async (at?: WorldPoint | null) => {
    const paths = await getClipboardFiles();
    if (!paths.length) return false;
    return placeOsPaths(paths, at ?? viewCentre(editor));
  };

  /** Boards, pictures and other files placed around `p`; false when none could be placed. */
  const placeOsPaths = async (paths: string[], p: WorldPoint): Promise<boolean> => {
    const { migrateLegacyBoardPath } = await import("../board/fileHost");
    const { isEmbeddableImagePath } = await import("../canvas/media/imageFormats");
    const sorted = await sortPastedPaths(paths, migrateLegacyBoardPath, isEmbeddableImagePath);
    const total = sorted.boards.length + sorted.images.length + sorted.files.length;
    if (total === 0) return false;
    const nameOf = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? "";
    if (sorted.images.length) toast(t("clipboard.pasting"), { persist: true });
    const added: string[] = [];
    let embedded = 0;
    try {
      const { addFileLinkWithIcon } = await import("../canvas/media/fileLinks");
      const { addNestedBoardWithThumb } = await import("../canvas/media/nestedBoardThumb");
      for (const path of sorted.boards) added.push(await addNestedBoardWithThumb(editor, path, p.x, p.y));
      if (sorted.images.length) {
        const { readFile } = await import("../shell/fs");
        const { embedImageBytes } = await imageImport();
        const n = sorted.images.length;
        for (let i = 0; i < n; i++) {
          const path = sorted.images[i];
          toast(t("clipboard.pasting"), { persist: true, progress: i / n });
          try {
            added.push(await embedImageBytes(editor, await readFile(path), nameOf(path) || "image.png", p.x, p.y));
            embedded++;
          } catch (error) {
            console.warn("Paste image file failed, linking instead:", error);
            added.push(await addFileLinkWithIcon(editor, path, p.x, p.y));
          }
          toast(t("clipboard.pasting"), { persist: true, progress: (i + 1) / n });
        }
      }
      for (const path of sorted.files) added.push(await addFileLinkWithIcon(editor, path, p.x, p.y));
    } catch (error) {
      console.warn("Paste OS files failed:", error);
    }
    if (added.length === 0) {
      if (sorted.images.length) toast(t("clipboard.pasteFailed"), { tone: "error" });
      return false;
    }
    const { arrangeInGrid } = await import("../board/ops/grid");
    editor.transact(() => arrangeInGrid(editor, added, p, "center"));
    editor.setSelection(added.filter((id) => editor.getNode(id)));
    const linked = added.length - embedded - sorted.boards.length;
    deps.setStatus(pasteStatus(embedded, sorted.boards.length, linked));
    if (embedded > 0) toast(t("clipboard.pasted", { count: embedded }));
    else if (sorted.images.length) toast(null);
    return true;
  };

  const handleCopyAsNookpane = async () => {
    try {
      const { copySelectionAsPackage } = await import("./packageCopy");
      const { selectionAssetIds } = await import("../board/ops/clipboard");
      const ids = selectionAssetIds(editor);
      await ensure(ids);
      const found = new Map<string, Uint8Array>();
      const exts = new Map<string, string>();
      for (const id of ids) {
        const source = await lookup(id);
        if (!source) continue;
        found.set(id, source.bytes);
        exts.set(id, source.ext ?? "");
      }
      const { fileName } = await copySelectionAsPackage(editor, found, exts);
      toast("已复制 " + fileName + " 到剪贴板");
      deps.setStatus("Copied " + fileName);
    } catch (error) {
      deps.setStatus(errorText(error));
    }
  };

  return {
    handleCopyAsNookpane,
    handleCopyAsImage,
    handleCopyPlainText,
    handlePasteOsFiles,
    handlePasteOsImage,
    handlePasteExternalText,
    handlePastePlainText,
  };
}
