// Paints a code block into a 2D canvas in node units (the caller sets the transform): the canvas texture, the
// in-place editor's mirror and export all draw code through here, so the three look alike.

import type { BoardNode } from "../../board/types";
import { thumbHeight, thumbTop } from "../scrollBars";
import { codeTokens } from "./highlight";
import { CODE_FONT_STACK, CODE_PADDING, CODE_RADIUS, CODE_SCROLL_BAR_WIDTH, codeFont, codeTheme } from "./languages";
import { codeBarMetrics, layoutCode, type MeasureText } from "./layout";
import type { CodeLines } from "./tokens";

export interface PaintCodeOptions {
  width: number;
  height: number;
  scrollY: number;
  /** Fill the block's rounded background (and the light theme's border); else the text alone on a clear area. */
  background: boolean;
  /** Only the background: the editor shows the text. */
  editing: boolean;
  /** Tokens to paint; absent: whatever the highlighter has now. */
  tokens?: CodeLines | null;
  /**
   * Whether the area is cleared first (the default). Painting into a picture that already holds other nodes
   * passes false, so that the block's rounded corners do not punch holes into what lies beneath.
   */
  clear?: boolean;
  measure?: MeasureText;
}

const FADE_WIDTH = 28;
const TEXT_RIGHT_MARGIN = 14;
const TRACK_COLOR = "rgba(140,149,159,.18)";
const THUMB_COLOR = "rgba(140,149,159,.7)";

/** "#RRGGBB" with an alpha, for gradients that fade into a theme colour. */
function withAlpha(hex: string, alpha: number): string {
  const v = Number.parseInt(hex.slice(1), 16);
  return `rgba(${(v >> 16) & 255},${(v >> 8) & 255},${v & 255},${alpha})`;
}

export function paintCode(ctx: CanvasRenderingContext2D, node: BoardNode, o: PaintCodeOptions): void {
  const { width: w, height: h } = o;
  const theme = codeTheme(node);
  const outline = () => {
    ctx.beginPath();
    ctx.roundRect(0.5, 0.5, Math.max(0, w - 1), Math.max(0, h - 1), CODE_RADIUS);
  };
  ctx.save();
  try {
    if (o.clear !== false) ctx.clearRect(0, 0, w, h);
    if (o.background) {
      outline();
      ctx.fillStyle = theme.background;
      ctx.fill();
      if (theme.bordered) {
        ctx.lineWidth = 1;
        ctx.strokeStyle = theme.border;
        ctx.stroke();
      }
    }
    if (o.editing) return;
    outline();
    ctx.clip();

    const text = typeof node.props.text === "string" ? node.props.text : "";
    const tokens = o.tokens ?? codeTokens(text, node.props.language, node.props.theme);
    const layout = layoutCode(node, tokens, { scrollY: o.scrollY, measure: o.measure });
    const { lineHeight: lh, gutter, lines } = layout;
    const scroll = layout.scrollY;
    const first = Math.max(0, Math.floor(scroll / lh));
    const end = Math.min(lines.length, Math.ceil((scroll + h) / lh));
    const middle = (i: number) => CODE_PADDING + i * lh + lh / 2 - scroll;
    ctx.textBaseline = "middle";

    ctx.save();
    ctx.beginPath();
    ctx.rect(gutter, 0, Math.max(0, w - TEXT_RIGHT_MARGIN - gutter), h);
    ctx.clip();
    ctx.textAlign = "left";
    let font = "";
    for (let i = first; i < end; i++) {
      const y = middle(i);
      for (const seg of lines[i].segments) {
        const segFont = codeFont(layout.fontSize, seg.fontStyle);
        if (segFont !== font) ctx.font = font = segFont;
        ctx.fillStyle = seg.color ?? theme.foreground;
        ctx.fillText(seg.text, gutter + seg.x, y);
      }
    }
    ctx.restore();

    if (node.props.wrap !== true) {
      // Long lines fade out at the right edge instead of being cut off hard.
      const fade = ctx.createLinearGradient(w - FADE_WIDTH, 0, w, 0);
      ctx.save();
      if (o.background) {
        fade.addColorStop(0, withAlpha(theme.background, 0));
        fade.addColorStop(1, theme.background);
      } else {
        ctx.globalCompositeOperation = "destination-out";
        fade.addColorStop(0, "rgba(0,0,0,0)");
        fade.addColorStop(1, "rgba(0,0,0,1)");
      }
      ctx.fillStyle = fade;
      ctx.fillRect(w - FADE_WIDTH, 0, FADE_WIDTH, h);
      ctx.restore();
      if (o.background && theme.bordered) {
        outline();
        ctx.strokeStyle = theme.border;
        ctx.lineWidth = 1;
        ctx.stroke();
      }
    }

    if (node.props.showLineNumbers !== false) {
      ctx.font = `${Math.max(9, layout.fontSize - 1)}px ${CODE_FONT_STACK}`;
      ctx.fillStyle = theme.lineNumber;
      ctx.textAlign = "right";
      for (let i = first; i < end; i++) if (lines[i].first) ctx.fillText(String(lines[i].source + 1), gutter - 8, middle(i));
    }

    const bar = codeBarMetrics(w, h, layout.overflow, scroll);
    if (bar) {
      ctx.fillStyle = TRACK_COLOR;
      ctx.beginPath();
      ctx.roundRect(bar.x, bar.y, CODE_SCROLL_BAR_WIDTH, bar.trackH, 3);
      ctx.fill();
      ctx.fillStyle = THUMB_COLOR;
      ctx.beginPath();
      ctx.roundRect(bar.x, thumbTop(bar), CODE_SCROLL_BAR_WIDTH, thumbHeight(bar), 3);
      ctx.fill();
    }
  } finally {
    ctx.restore();
  }
}
