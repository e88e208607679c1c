// Invisible buttons over the "+" badge the canvas draws in the corner of every kanban list and board. They
// follow the view by writing their styles directly, so panning never renders.

import { useLayoutEffect, useRef } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import { addKanbanCard, addKanbanGroup } from "../../board/ops/kanban";
import type { BoardNode } from "../../board/types";
import type { ScreenRect } from "../../canvas/overlays";
import { nodesOfKinds } from "../../canvas/kindList";
import { hitTest } from "../../canvas/spatial/hit";
import { nodeScreenRect } from "../../canvas/spatial/handles";
import { useT } from "../../settings/messages";
import { useFrameTick } from "../shell/frameTick";

export interface QuickAddBox {
  left: number;
  top: number;
  size: number;
  fontSize: number;
  border: number;
}

/** The badge's box over a node shown at `rect`: 26 units square, 8 units in from the top-right corner. */
export function quickAddBox(rect: ScreenRect, worldWidth: number): QuickAddBox {
  const s = worldWidth > 0 ? rect.w / worldWidth : 1;
  const size = 26 * s;
  return { left: rect.x + rect.w - size - 8 * s, top: rect.y + 8 * s, size, fontSize: 18 * s, border: Math.max(0.5, s) };
}

export interface KanbanQuickAddProps {
  editor: BoardEditor;
  dimmed: boolean;
  /** A node's rectangle in the board area; by default its box under the editor's view. */
  screenRectFor?: (id: string) => ScreenRect | null;
}

type QuickAddKind = "kanbanGroup" | "kanbanBoard";

/** Each kind's lists or boards by `zIndex`, for the scene list they were sorted from. */
const quickAddCache = new WeakMap<BoardEditor, Map<QuickAddKind, { source: readonly BoardNode[]; sorted: BoardNode[] }>>();

/**
 * The lists or boards that carry a badge. Both layers render on every frame the editor changes in, a pan
 * included; they are sorted again only when the scene's list of them changes.
 */
export function quickAddNodes(editor: BoardEditor, kind: QuickAddKind): BoardNode[] {
  const source = nodesOfKinds(editor.getScene().nodes, editor.sceneRev, [kind]);
  let byKind = quickAddCache.get(editor);
  if (!byKind) quickAddCache.set(editor, (byKind = new Map()));
  const cached = byKind.get(kind);
  if (cached?.source === source) return cached.sorted;
  const sorted = [...source].sort((a, b) => a.zIndex - b.zIndex);
  byKind.set(kind, { source, sorted });
  return sorted;
}

function QuickAddLayer(props: KanbanQuickAddProps & { kind: QuickAddKind }) {
  const t = useT();
  const { editor, kind } = props;
  useFrameTick(editor);
  const buttons = useRef(new Map<string, HTMLButtonElement>());
  const nodes = quickAddNodes(editor, kind);
  const rectFor = props.screenRectFor ?? ((id: string) => {
    const n = editor.getNode(id);
    return n ? nodeScreenRect(n, editor.getMeta().viewport) : null;
  });
  const rectRef = useRef(rectFor);
  rectRef.current = rectFor;

  useLayoutEffect(() => {
    const place = () => {
      const vp = editor.getMeta().viewport;
      const scene = editor.getScene().nodes;
      for (const [id, el] of buttons.current) {
        const node = editor.getNode(id);
        const rect = node ? rectRef.current(id) : null;
        if (!node || !rect) {
          el.style.display = "none";
          continue;
        }
        const box = quickAddBox(rect, node.width);
        Object.assign(el.style, {
          display: "",
          left: `${box.left}px`,
          top: `${box.top}px`,
          width: `${box.size}px`,
          height: `${box.size}px`,
          fontSize: `${box.fontSize}px`,
          borderWidth: `${box.border}px`,
        });
        // Whatever lies over the badge takes the click, so the button steps aside.
        const centre = { x: (box.left + box.size / 2 - vp.x) / vp.zoom, y: (box.top + box.size / 2 - vp.y) / vp.zoom };
        const top = hitTest(scene, centre, editor.sceneRev, vp.zoom);
        el.style.visibility = top && top.id !== id ? "hidden" : "visible";
      }
    };
    place();
    return editor.subscribe(place);
  });

  const add = (node: BoardNode) => {
    if (kind === "kanbanGroup") {
      addKanbanCard(editor, node.id, false);
      return;
    }
    if (addKanbanGroup(editor, node.id)) editor.setSelection([]);
  };
  const base = kind === "kanbanGroup" ? "nookpane-kanban-quickadd" : "nookpane-kanban-board-quickadd";
  return (
    <>
      {nodes.map((n) => (
        <button
          key={n.id}
          type="button"
          ref={(el) => {
            if (el) buttons.current.set(n.id, el);
            else buttons.current.delete(n.id);
          }}
          className={`${base} nookpane-quickadd-hit${props.dimmed ? " is-dragging" : ""}`}
          style={{ position: "absolute", zIndex: 7 }}
          title={t(kind === "kanbanGroup" ? "sel.addCard" : "sel.addGroup")}
          data-group-id={kind === "kanbanGroup" ? n.id : undefined}
          data-board-id={kind === "kanbanBoard" ? n.id : undefined}
          onPointerDown={(e) => e.stopPropagation()}
          onMouseDown={(e) => e.stopPropagation()}
          onClick={() => add(n)}
        >
          +
        </button>
      ))}
    </>
  );
}

export function KanbanListQuickAddLayer(props: KanbanQuickAddProps) {
  return <QuickAddLayer {...props} kind="kanbanGroup" />;
}

export function KanbanBoardQuickAddLayer(props: KanbanQuickAddProps) {
  return <QuickAddLayer {...props} kind="kanbanBoard" />;
}
