// What the bars over one selected media node share: which node they are for, their presence animation, their
// place below the node and a poll that keeps their readings fresh while they show.

import { useEffect, useRef, useState } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import type { BoardNode } from "../../board/types";
import type { ScreenRect } from "../../canvas/overlays";
import { useDialogPresence } from "../../settings/messages";
import { useFrameTick } from "../shell/frameTick";
import { useDirectOverlayPosition } from "./useDirectOverlayPosition";

export interface SelectionBarProps {
  editor: BoardEditor;
  screenRect: ScreenRect | null;
  getScreenRect?: () => ScreenRect | null;
  dimmed: boolean;
}

const POLL_MS = 200;

/** The one selected node when `pick` takes it, else null. */
export function singleSelected(editor: BoardEditor, pick: (node: BoardNode) => boolean): BoardNode | null {
  const ids = editor.getSelection();
  if (ids.length !== 1) return null;
  const n = editor.getNode(ids[0]);
  return n && pick(n) ? n : null;
}

/** The bar's node (null while the bar is away), its root element's reference and a way to read again at once. */
export function useSelectionBar(props: SelectionBarProps, pick: (node: BoardNode) => boolean) {
  const { editor } = props;
  useFrameTick(editor);
  const node = props.screenRect ? singleSelected(editor, pick) : null;
  const { mounted, exiting } = useDialogPresence(!!node);
  const root = useRef<HTMLDivElement | null>(null);
  const [, setPoll] = useState(0);
  useDirectOverlayPosition(editor, root, mounted && !!node, props.getScreenRect, props.screenRect, { gap: 10 });
  useEffect(() => {
    if (!node) return;
    const timer = setInterval(() => setPoll((p) => p + 1), POLL_MS);
    return () => clearInterval(timer);
  }, [node?.id]);
  return { node: mounted ? node : null, exiting, root, refresh: () => setPoll((p) => p + 1) };
}
