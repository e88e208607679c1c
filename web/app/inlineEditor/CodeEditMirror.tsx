// The painted text under a code block's transparent text area: the area keeps the caret and the selection, the
// mirror shows the coloured text where the block's own text would be, painted as the block paints it.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { BoardNode } from "../../board/types";
import { codeTokens, codeTokensSync, onCodeTokens } from "../../canvas/codeBlocks/highlight";
import { paintCode } from "../../canvas/codeBlocks/paint";
import type { ScreenBox } from "./layout";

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

  const painted = useRef<{ text: string; scrollY: number; colours: number } | null>(null);
  // Colours that arrive while the block is edited repaint it.
  const [colours, setColours] = useState(0);
  useEffect(() => onCodeTokens(() => setColours((n) => n + 1)), []);
  useLayoutEffect(() => {
    const canvas = ref.current;
    const ctx = canvas?.getContext?.("2d");
    if (!canvas || !ctx) return;
    const paint = () => {
      painted.current = { text, scrollY, colours };
      canvas.width = Math.max(1, Math.ceil(width * dpr));
      canvas.height = Math.max(1, Math.ceil(height * dpr));
      ctx.setTransform(z * dpr, 0, 0, z * dpr, (screen.left - left) * dpr, (screen.top - top) * dpr);
      const shown = { ...node, props: { ...node.props, text } };
      const tokens = codeTokensSync(text, node.props.language, node.props.theme) ?? codeTokens(text, node.props.language, node.props.theme);
      paintCode(ctx, shown, { width: node.width, height: node.height, scrollY, background: false, editing: false, tokens });
    };
    // Typing, scrolling and new colours show at once; a pan or zoom repaints once it has settled, the old picture
    // stretched meanwhile.
    const prev = painted.current;
    if (!prev || prev.text !== text || prev.scrollY !== scrollY || prev.colours !== colours) {
      paint();
      return;
    }
    const timer = setTimeout(paint, 90);
    return () => clearTimeout(timer);
  }, [node, text, z, scrollY, screen.left, screen.top, left, top, width, height, dpr, colours]);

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
