// What the renderer keeps per node, and the small helpers every part of it uses on node roots.

import { type Container, HTMLText, Text } from "pixi.js";
import type { BoardEditor } from "../board/editor/BoardEditor";
import type { BoardNode } from "../board/types";
import { kindDisplay } from "./kindDisplay";
import type { LodLevel } from "./lod";
import { media } from "./media/hooks";
import { destroyTree } from "./sharedGeometry";

export interface NodeView {
  root: Container;
  contentSig: string;
  layoutSig: string;
  textSig: string;
  inkSig: string;
  gifSig: string;
  videoSig: string;
  lodLevel: LodLevel;
  phase: "idle" | "in" | "out";
  motionStartedAt: number;
  cx: number;
  cy: number;
  lastNode: BoardNode | null;
  visible: boolean;
  /** What the node's place in the draw order depended on when it was last synchronised. */
  orderKey: string;
}

/** The shown views by node id, shared by the renderer's parts. */
export type ViewMap = Map<string, NodeView>;

export function safeDestroy(obj: Container): void {
  try {
    obj.parent?.removeChild(obj);
    destroyTree(obj);
  } catch {
    // A half-built object may throw while being torn down; it is gone either way.
  }
}

export function hasHtmlText(root: Container): boolean {
  const walk = (c: Container): boolean => c instanceof HTMLText || c.children.some(walk);
  return walk(root);
}

export function allTextObjects(root: Container, out: (Text | HTMLText)[] = []): (Text | HTMLText)[] {
  for (const c of root.children) {
    if (c instanceof Text || c instanceof HTMLText) out.push(c);
    allTextObjects(c, out);
  }
  return out;
}

function findAllHtml(root: Container, out: HTMLText[] = []): HTMLText[] {
  for (const c of root.children) {
    if (c instanceof HTMLText) out.push(c);
    findAllHtml(c, out);
  }
  return out;
}

/** Whether every rich text under the root has its texture for this renderer (true without a renderer). */
export function htmlReady(renderer: unknown, root: Container): boolean {
  const r = renderer as { uid?: number } | undefined;
  if (!r || r.uid === undefined) return true;
  // Reads PixiJS 8's per-renderer GPU data of HTML text; revisit when upgrading PixiJS.
  return findAllHtml(root).every((t) => {
    const gpu = (t as unknown as { _gpuData?: Record<number, { generatingTexture?: boolean }> })._gpuData?.[r.uid!];
    return !!gpu && !gpu.generatingTexture;
  });
}

/** Destroys a view's root and lets go of media no other node of the scene shows. */
export function disposeView(editor: BoardEditor, view: NodeView): void {
  const n = view.lastNode;
  const held = n ? kindDisplay(n.type).heldMedia(n) : null;
  if (n && held && !editor.getScene().nodes.some((o) => o.type === n.type && o.props.assetId === held.assetId)) {
    held.drop(media(), held.assetId);
  }
  safeDestroy(view.root);
}


export function devicePixelRatio(): number {
  return typeof window !== "undefined" ? Math.max(1, window.devicePixelRatio || 1) : 1;
}
