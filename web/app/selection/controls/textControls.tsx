// Text controls shared by the text-bearing kinds: font, size, style toggles, alignment and highlight.

import type { BoardEditor } from "../../../board/editor/BoardEditor";
import { applyRichTextStyle } from "../../../board/ops/richText";
import { currentContentPalette } from "../../../board/palette";
import type { BoardNode } from "../../../board/types";
import { useT } from "../../../settings/messages";
import {
  applyAlign, applyFontFamily, applyFontSize, currentFontSize, FONT_FAMILIES, FONT_STACKS, fontSizeChoices, pressToggle,
  steppedFontSize, toggleActive, toggleKeys, type ApplyRichStyle, type StyleToggleKey, type ToggleRichBool,
} from "../textValues";
import { str } from "../writes";
import { BodyFlyout, SelButton, useAnchor, WithFlyout, FlyoutButton } from "./basics";

export interface NodeFlyoutProps {
  editor: BoardEditor;
  node: BoardNode;
  open: boolean;
  onToggle: () => void;
  onApplyRichStyle?: ApplyRichStyle;
}

export function FontFamilyControl(props: NodeFlyoutProps) {
  const t = useT();
  const current = str(props.node.props.fontFamily) ?? "Segoe UI";
  return (
    <FlyoutButton
      open={props.open}
      onToggle={props.onToggle}
      title={t("sel.fontStyle")}
      label="Aa"
      className="nookpane-font-flyout"
    >
      {FONT_FAMILIES.map((f) => (
        <SelButton key={f} active={f === current} style={{ fontFamily: FONT_STACKS[f] }} onClick={() => applyFontFamily(props.editor, props.node, f, props.onApplyRichStyle)}>
          {f}
        </SelButton>
      ))}
    </FlyoutButton>
  );
}

export function FontSizeControl(props: NodeFlyoutProps) {
  const t = useT();
  const current = currentFontSize(props.node);
  const label = (v: number | "auto") => (v === "auto" ? t("sel.auto") : String(v));
  const apply = (v: number | "auto") => applyFontSize(props.editor, props.node, v, props.onApplyRichStyle);
  return (
    <span className="nookpane-sel-size">
      <SelButton title={t("sel.fontSizeDec")} onClick={() => apply(steppedFontSize(current, -2))}>
        −
      </SelButton>
      <WithFlyout
        open={props.open}
        className="nookpane-size-flyout"
        button={
          <SelButton className="nookpane-sel-auto" title={t("sel.fontSize")} active={props.open} onClick={props.onToggle}>
            {label(current)}
            <span className="nookpane-sel-chevs">▴▾</span>
          </SelButton>
        }
      >
        {fontSizeChoices(props.node).map((v) => (
          <SelButton key={String(v)} active={v === current} onClick={() => apply(v)}>
            {label(v)}
          </SelButton>
        ))}
      </WithFlyout>
      <SelButton title={t("sel.fontSizeInc")} onClick={() => apply(steppedFontSize(current, 2))}>
        +
      </SelButton>
    </span>
  );
}

const TOGGLES: Record<StyleToggleKey, { glyph: string; title: string; style: React.CSSProperties }> = {
  bold: { glyph: "B", title: "sel.bold", style: { fontWeight: 700 } },
  italic: { glyph: "I", title: "sel.italic", style: { fontStyle: "italic" } },
  underline: { glyph: "U", title: "sel.underline", style: { textDecoration: "underline" } },
  strike: { glyph: "S", title: "sel.strike", style: { textDecoration: "line-through" } },
  code: { glyph: "<>", title: "sel.inlineCode", style: { fontFamily: "ui-monospace, Consolas, monospace" } },
};

export function TextStyleToggles(props: { editor: BoardEditor; node: BoardNode; onToggleRichBool?: ToggleRichBool; keys?: readonly StyleToggleKey[] }) {
  const t = useT();
  return (
    <>
      {(props.keys ?? toggleKeys(props.node)).map((k) => (
        <SelButton
          key={k}
          title={t(TOGGLES[k].title)}
          active={toggleActive(props.node, k)}
          style={TOGGLES[k].style}
          onClick={() => pressToggle(props.editor, props.node, k, props.onToggleRichBool)}
        >
          {TOGGLES[k].glyph}
        </SelButton>
      ))}
    </>
  );
}

const H_ALIGN = [
  ["L", "left"],
  ["C", "center"],
  ["R", "right"],
] as const;
const V_ALIGN = [
  ["T", "top"],
  ["M", "middle"],
  ["B", "bottom"],
] as const;

export function AlignControl(props: NodeFlyoutProps) {
  const t = useT();
  const row = (key: "textAlign" | "verticalAlign", entries: readonly (readonly [string, string])[]) => (
    <div className="nookpane-ctx-align-row">
      {entries.map(([glyph, value]) => (
        <button
          key={value}
          type="button"
          className="nookpane-ctx-mini"
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => applyAlign(props.editor, props.node.id, key, value)}
        >
          {glyph}
        </button>
      ))}
    </div>
  );
  return (
    <FlyoutButton
      open={props.open}
      onToggle={props.onToggle}
      title={t("sel.alignment")}
      label={t("sel.align")}
      className="nookpane-align-flyout"
    >
      {row("textAlign", H_ALIGN)}
      {row("verticalAlign", V_ALIGN)}
    </FlyoutButton>
  );
}

export function TextHighlightControl(props: NodeFlyoutProps) {
  const t = useT();
  const anchor = useAnchor<HTMLSpanElement>();
  const palette = currentContentPalette();
  const apply = (bgColor: string | null) => {
    if (props.onApplyRichStyle) props.onApplyRichStyle(props.node.id, { bgColor });
    else if (!props.node.locked) applyRichTextStyle(props.editor, props.node.id, null, { bgColor });
  };
  return (
    <span className="nookpane-sel-ctl" ref={anchor}>
      <SelButton title={t("sel.textHighlight")} active={props.open} onClick={props.onToggle}>
        <span className="nookpane-highlight-chip">
          <span style={{ background: palette.stickyDefault }} />
        </span>
      </SelButton>
      {props.open ? (
        <BodyFlyout anchor={anchor} className="nookpane-highlight-flyout">
          <div className="nookpane-sticky-palette">
            <button type="button" className="nookpane-swatch nookpane-swatch-clear" title={t("sel.noHighlight")} aria-label={t("sel.noHighlight")} onMouseDown={(e) => e.preventDefault()} onClick={() => apply(null)} />
            {palette.stickySwatches.map((s) => (
              <button key={s.name} type="button" className="nookpane-swatch" style={{ background: s.hex }} title={s.name} aria-label={s.name} onMouseDown={(e) => e.preventDefault()} onClick={() => apply(s.hex)} />
            ))}
            <span className="nookpane-swatch nookpane-swatch-custom" title={t("sel.customColor")}>
              ＋
              <input type="color" aria-label={t("sel.customColor")} defaultValue="#ffeb3b" onChange={(e) => apply(e.currentTarget.value.toUpperCase())} />
            </span>
          </div>
        </BodyFlyout>
      ) : null}
    </span>
  );
}
