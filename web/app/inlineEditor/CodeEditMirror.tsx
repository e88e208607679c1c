// The painted text under a code block's transparent text area: the area keeps the caret and the selection, the
// mirror shows the text where the block's own text would be. Until code colouring exists it paints the text in
// the theme's foreground colour.

import { useLayoutEffect, useRef } from "react";
import type { BoardNode } from "../../board/types";
import { CODE_PADDING } from "../../canvas/nodes/code";
import { CODE_FONT_STACK, codeForeground, LINE, type ScreenBox } from "./layout";

export interface CodeEditMirrorProps {
  node: BoardNode;
  text: string;
  zoom: number;
  /** The text area's scroll, in world units. */
  scrollY: number;
  screen: ScreenBox;
  rotation: number;
  /** The canvas host's size: an unrotated mirror is clipped to it. */
  view: { w: number; h: number };
}

/** Lines as the text area lays them out: kept as they are, or broken anywhere at the width when wrapping. */
function layoutLines(ctx: CanvasRenderingContext2D, text: string, wrapWidth: number | null): string[] {
  const out: string[] = [];
  for (const line of text.split("\n")) {
    if (wrapWidth === null || ctx.measureText(line).width <= wrapWidth) {
      out.push(line);
      continue;
    }
    let piece = "";
    for (const ch of line) {
      if (piece && ctx.measureText(piece + ch).width > wrapWidth) {
        out.push(piece);
        piece = "";
      }
      piece += ch;
    }
    out.push(piece);
  }
  return out;
}

export function CodeEditMirror(props: CodeEditMirrorProps) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  const { node, text, zoom: z, scrollY, screen, rotation, view } = props;
  const rotated = Math.abs(rotation % 360) > 0.001;
  // Unrotated, only the part inside the view is painted: a block zoomed far in can be larger than any canvas.
  const left = rotated ? screen.left : Math.max(0, screen.left);
  const top = rotated ? screen.top : Math.max(0, screen.top);
  const width = Math.max(1, rotated ? screen.width : Math.min(view.w, screen.left + screen.width) - left);
  const height = Math.max(1, rotated ? screen.height : Math.min(view.h, screen.top + screen.height) - top);
  const dpr = typeof window !== "undefined" ? Math.max(1, window.devicePixelRatio || 1) : 1;

  const painted = useRef<{ text: string; scrollY: number } | null>(null);
  useLayoutEffect(() => {
    const canvas = ref.current;
    const ctx = canvas?.getContext?.("2d");
    if (!canvas || !ctx) return;
    const paint = () => {
      painted.current = { text, scrollY };
      canvas.width = Math.max(1, Math.ceil(width * dpr));
      canvas.height = Math.max(1, Math.ceil(height * dpr));
      const size = typeof node.props.fontSize === "number" && Number.isFinite(node.props.fontSize) ? node.props.fontSize : 13;
      ctx.setTransform(z * dpr, 0, 0, z * dpr, (screen.left - left) * dpr, (screen.top - top) * dpr);
      ctx.font = `${size}px ${CODE_FONT_STACK}`;
      ctx.fillStyle = codeForeground(node);
      ctx.textBaseline = "middle";
      const lineHeight = LINE.code * size;
      const wrap = node.props.wrap === true ? Math.max(1, node.width - 2 * CODE_PADDING) : null;
      const lines = layoutLines(ctx, text.replace(/\t/g, "  "), wrap);
      const first = Math.max(0, Math.floor((scrollY - CODE_PADDING) / lineHeight));
      const last = Math.min(lines.length, Math.ceil((scrollY + node.height) / lineHeight) + 1);
      for (let i = first; i < last; i++) ctx.fillText(lines[i], CODE_PADDING, CODE_PADDING + (i + 0.5) * lineHeight - scrollY);
    };
    // Typing and scrolling show at once; a pan or zoom repaints once it has settled, the old picture stretched meanwhile.
    const prev = painted.current;
    if (!prev || prev.text !== text || prev.scrollY !== scrollY) {
      paint();
      return;
    }
    const timer = setTimeout(paint, 90);
    return () => clearTimeout(timer);
  }, [node, text, z, scrollY, screen.left, screen.top, left, top, width, height, dpr]);

  return (
    <canvas
      ref={ref}
      className="nookpane-code-edit-mirror"
      aria-hidden="true"
      style={{
        position: "absolute",
        left,
        top,
        width,
        height,
        pointerEvents: "none",
        borderRadius: rotated ? 8 * z : 0,
        transform: rotated ? `rotate(${rotation}deg)` : undefined,
        transformOrigin: "center",
      }}
    />
  );
}
