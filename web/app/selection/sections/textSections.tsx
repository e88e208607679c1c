// The sections of the text-bearing kinds: sticky notes, text nodes and shapes.

import { setStickySize } from "../../../board/ops/reshape";
import { currentContentPalette } from "../../../board/palette";
import { runsForText } from "../../../board/richText";
import type { StickySize } from "../../../board/types";
import { useT } from "../../../settings/messages";
import { panelToggle, SelButton, WithFlyout, FlyoutButton } from "../controls/basics";
import { ColorButton, FillControl, StrokeColorControl } from "../controls/colorControls";
import { EmojiPicker, SwitchTypeControl } from "../controls/kindControls";
import { AlignControl, FontFamilyControl, FontSizeControl, TextHighlightControl, TextStyleToggles } from "../controls/textControls";
import { initialRichLink } from "../flyoutValues";
import { setOpacity, pickTextColor } from "../styleValues";
import { textColorOf } from "../textValues";
import { num, setProp, str, writeProps } from "../writes";
import type { SectionProps } from "./sectionProps";

/** The link button: fills the toolbar's link form with the node's link and opens it. */
export function LinkButton(props: SectionProps & { initial?: () => string }) {
  const t = useT();
  return (
    <SelButton
      title={t("sel.insertLink")}
      onClick={() => {
        props.setLinkValue(props.initial ? props.initial() : (str(props.node.props.href) ?? ""));
        props.setLinkOpen(true);
        props.setPanel(null);
      }}
    >
      {t("sel.link")}
    </SelButton>
  );
}

function selectedPageText(): string {
  try {
    return typeof window !== "undefined" ? (window.getSelection()?.toString() ?? "") : "";
  } catch {
    return "";
  }
}

function RichTextBlock(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  return (
    <>
      {props.onAskAi ? (
        <SelButton title={t("ask.askTitle")} onClick={() => props.onAskAi!(node.id)}>
          {t("ask.ask")}
        </SelButton>
      ) : null}
      <FontFamilyControl editor={editor} node={node} {...panelToggle(props, "font")} onApplyRichStyle={props.onApplyRichStyle} />
      <FontSizeControl editor={editor} node={node} {...panelToggle(props, "size")} onApplyRichStyle={props.onApplyRichStyle} />
      <TextStyleToggles editor={editor} node={node} onToggleRichBool={props.onToggleRichBool} />
      <TextHighlightControl editor={editor} node={node} {...panelToggle(props, "textBg")} onApplyRichStyle={props.onApplyRichStyle} />
      <AlignControl editor={editor} node={node} {...panelToggle(props, "align")} />
      <LinkButton
        {...props}
        initial={() => {
          props.onCaptureRichSelection?.();
          return initialRichLink(node, selectedPageText());
        }}
      />
    </>
  );
}

/** Appends to the end of the note's text, keeping the styles of its runs. */
function appendText(props: SectionProps, glyph: string): void {
  const { editor, node } = props;
  const text = typeof node.props.text === "string" ? node.props.text : "";
  const runs = runsForText(text, node.props.runs, node.props as never);
  const last = runs.length - 1;
  if (last >= 0) runs[last] = { ...runs[last], text: runs[last].text + glyph };
  writeProps(editor, [node.id], last >= 0 ? { text: text + glyph, runs } : { text: glyph });
}

const STICKY_SIZE_LIST: readonly StickySize[] = ["S", "M", "L"];

export function StickySection(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  const size = (str(node.props.stickySize) ?? "M") as StickySize;
  const age = node.props.ideaAge === "old" ? "old" : "new";
  const sizePanel = panelToggle(props, "stickySize");
  return (
    <>
      <SwitchTypeControl editor={editor} node={node} {...panelToggle(props, "switch")} />
      <RichTextBlock {...props} />
      <FlyoutButton
        open={sizePanel.open}
        onToggle={sizePanel.onToggle}
        title={t("sel.stickySize", { size })}
        label={size}
        className="nookpane-sticky-size-flyout"
      >
        {STICKY_SIZE_LIST.map((s) => (
          <SelButton key={s} active={s === size} onClick={() => setStickySize(editor, node.id, s)}>
            {s}
          </SelButton>
        ))}
      </FlyoutButton>
      <SelButton title={t("sel.newIdea")} active={age === "new"} onClick={() => setProp(editor, node.id, "ideaAge", "new")}>
        {t("sel.new")}
      </SelButton>
      <SelButton title={t("sel.oldIdea")} active={age === "old"} onClick={() => setProp(editor, node.id, "ideaAge", "old")}>
        {t("sel.old")}
      </SelButton>
      <FillControl editor={editor} nodes={[node]} {...panelToggle(props, "fill")} />
      <SelButton
        title={t("sel.addTag")}
        onClick={() => {
          props.setTagOpen(true);
          props.setPanel(null);
        }}
      >
        {t("sel.tag")}
      </SelButton>
      <EmojiPicker
        {...panelToggle(props, "emoji")}
        onPick={(glyph) => {
          if (props.editingId === node.id && props.onInsertText) props.onInsertText(glyph);
          else if (!node.locked) appendText(props, glyph);
          props.setPanel(null);
        }}
      />
    </>
  );
}

/** A text colour button; `withAlpha` adds the node's opacity to its picker. */
export function TextColorButton(props: SectionProps & { panelId: string; withAlpha: boolean; fallback?: string; onPick?: (color: string, slot: string | null) => void }) {
  const t = useT();
  const { editor, node } = props;
  const color = textColorOf(node, props.fallback ?? currentContentPalette().text);
  const p = panelToggle(props, props.panelId);
  return (
    <ColorButton
      editor={editor}
      title={t("sel.textColor")}
      {...p}
      color={color}
      activeSlot={str(node.props.colorSlot)}
      alpha={num(node.props.opacity) ?? 1}
      onPick={props.onPick ?? ((c, slot) => pickTextColor(editor, [node.id], c, slot))}
      onAlpha={props.withAlpha ? (a, live) => setOpacity(editor, [node.id], a, live) : undefined}
    />
  );
}

export function TextSection(props: SectionProps) {
  const { editor, node } = props;
  const pick = (color: string, slot: string | null) => {
    if (!props.onApplyRichStyle) pickTextColor(editor, [node.id], color, slot);
    else if (props.editingId === node.id) props.onApplyRichStyle(node.id, { color });
    else {
      // The whole text takes the colour; the node's slot follows it, or a stored slot would keep winning.
      editor.transact(() => {
        props.onApplyRichStyle!(node.id, { color });
        setProp(editor, node.id, "colorSlot", slot || undefined);
      });
    }
    props.setPanel(null);
  };
  return (
    <>
      <SwitchTypeControl editor={editor} node={node} {...panelToggle(props, "switch")} />
      <RichTextBlock {...props} />
      <TextColorButton {...props} panelId="textColor" withAlpha onPick={pick} />
    </>
  );
}

export function ShapeSection(props: SectionProps) {
  const { editor, node } = props;
  return (
    <>
      <SwitchTypeControl editor={editor} node={node} {...panelToggle(props, "switch")} />
      <FontFamilyControl editor={editor} node={node} {...panelToggle(props, "font")} />
      <FontSizeControl editor={editor} node={node} {...panelToggle(props, "size")} />
      <TextStyleToggles editor={editor} node={node} />
      <AlignControl editor={editor} node={node} {...panelToggle(props, "align")} />
      <TextColorButton {...props} panelId="shapeTextColor" withAlpha />
      <LinkButton {...props} />
      <FillControl editor={editor} nodes={[node]} {...panelToggle(props, "fill")} />
      <StrokeColorControl editor={editor} nodes={[node]} {...panelToggle(props, "stroke")} />
    </>
  );
}

