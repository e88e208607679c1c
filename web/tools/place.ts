// The placement tools: one press puts one sticky note, shape, text, code block or frame under the pointer,
// selects it and puts it into the frame around it.

import { addCode, addFrame, addShape, addSticky, addText } from "../board/ops/create";
import { framePreset } from "../board/kinds/frame";
import { reparentSelectionFromContainment } from "../board/ops/selection";
import { shapeDefaultSize } from "../board/shapes";
import { STICKY_SIZES } from "../board/kinds/sticky";
import { CODE_SIZE } from "../board/kinds/code";
import { assertNever } from "../board/assertNever";
import { type CreationDeps, gridPoint } from "./creation";
import type { Tool } from "./tool";

export type PlacementKind = "sticky" | "shape" | "text" | "code" | "frame";

export const CODE_LANGUAGE_KEY = "nookpane.code.language";

/** The language last chosen for a code block, or "text". */
export function rememberedCodeLanguage(): string {
  try {
    const v = globalThis.localStorage?.getItem(CODE_LANGUAGE_KEY);
    return v && /^[A-Za-z0-9+#._-]{1,40}$/.test(v) ? v : "text";
  } catch {
    return "text";
  }
}

export function createPlacementTool(kind: PlacementKind, deps: CreationDeps): Tool {
  const place = (x: number, y: number): string => {
    const { editor } = deps;
    const props = deps.props();
    // The top-left corner: the node is centred on the pointer, a text box hangs from it.
    const at = (w: number, h: number) => ({ x: x - w / 2, y: y - h / 2 });
    switch (kind) {
      case "sticky": {
        const p = at(STICKY_SIZES.M, STICKY_SIZES.M);
        return addSticky(editor, p.x, p.y, "", props.stickyFill, props.stickyFillSlot);
      }
      case "shape": {
        const size = shapeDefaultSize(props.shapeKind ?? "rect");
        const p = at(size.w, size.h);
        return addShape(editor, p.x, p.y, props.shapeKind ?? "rect");
      }
      case "text":
        return addText(editor, x, y);
      case "code": {
        const p = at(CODE_SIZE.width, CODE_SIZE.height);
        return addCode(editor, p.x, p.y, "", { language: rememberedCodeLanguage() });
      }
      case "frame": {
        const preset = framePreset(props.framePreset ?? "custom");
        const p = at(preset.width, preset.height);
        return addFrame(editor, p.x, p.y, preset.id);
      }
      default:
        return assertNever(kind, "placement tool");
    }
  };
  return {
    id: kind,
    down(p) {
      if (p.button !== 0 && p.button !== 1) return false;
      const ctrl = p.ctrl || p.meta;
      const { editor } = deps;
      let id = "";
      editor.transact(() => {
        id = place(p.x, p.y);
        if (ctrl) {
          // With Ctrl the top-left corner lands on the grid.
          const n = editor.getNode(id)!;
          const corner = gridPoint({ ...p, x: n.x, y: n.y }, deps.gridStep(), true);
          editor.commit((_d, tools) => {
            const m = tools.node(id)!;
            m.x = corner.x;
            m.y = corner.y;
          });
        }
        reparentSelectionFromContainment(editor, [id]);
      });
      const cb = deps.callbacks();
      cb.onToolUsed?.(kind);
      if (kind === "text") cb.onRequestEdit?.(id);
      else if (kind === "code") setTimeout(() => cb.onRequestEdit?.(id), 0);
      return false;
    },
    move() {},
    up() {},
    cancel() {},
  };
}
