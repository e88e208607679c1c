// A connector's section: its label text, line ends, path, width, dash, colour, shapes inserted on it, and its
// own lock and more buttons.

import type { BoardEditor } from "../../../board/editor/BoardEditor";
import { BASIC_CAPS, CAPS, normalizeCap, normalizePathType } from "../../../board/kinds/connector";
import { splitConnectorInsert, swapConnectorEnds } from "../../../board/ops/connectors";
import { lockSelection } from "../../../board/ops/selection";
import { useT } from "../../../settings/messages";
import { panelToggle, SelButton, Sep, Slider, useSliderGesture, WithFlyout, type PanelProps, FlyoutButton } from "../controls/basics";
import { ColorButton } from "../controls/colorControls";
import { AlignControl, FontFamilyControl, FontSizeControl, TextStyleToggles } from "../controls/textControls";
import { pickStroke, setOpacity, styleConnectors } from "../styleValues";
import { num, setProp, str } from "../writes";
import { LinkButton, TextColorButton } from "./textSections";
import type { SectionProps } from "./sectionProps";

export const CAP_GLYPHS: Readonly<Record<(typeof CAPS)[number], string>> = {
  none: "–",
  roundedArrow: "⤏",
  arcArrow: "↣",
  openArrow: "⇨",
  filledArrow: "▶",
  arrow: "→",
  filledRhombus: "◆",
  rhombus: "◇",
  filledCircle: "●",
  circle: "○",
  erdOne: "1",
  erdMany: "✶",
  erdOneOrMany: "1*",
  erdOnlyOne: "‖",
  erdZeroOrMany: "o*",
  erdZeroOrOne: "o|",
};

const MORE_CAPS = CAPS.filter((c) => !(BASIC_CAPS as readonly string[]).includes(c));

const glyphOf = (cap: string) => (Object.hasOwn(CAP_GLYPHS, cap) ? CAP_GLYPHS[cap as keyof typeof CAP_GLYPHS] : cap);

/** One end's cap: five common caps, and "More" for the rest. The button returns from "More" to the five. */
export function CapPicker(props: PanelProps & { cap: string; end: "start" | "end"; onPick: (cap: string) => void }) {
  const t = useT();
  const first = props.end === "start" ? "capStart" : "capEnd";
  const more = `${first}More`;
  const open = props.panel === first || props.panel === more;
  const name = (cap: string) => t(`sel.cap.${cap}`);
  const capButton = (cap: string) => (
    <SelButton
      key={cap}
      title={name(cap)}
      active={cap === props.cap}
      onClick={() => {
        props.onPick(cap);
        props.setPanel(null);
      }}
    >
      {glyphOf(cap)}
    </SelButton>
  );
  return (
    <WithFlyout
      open={open}
      className={props.panel === more ? "nookpane-conn-cap-grid" : "nookpane-conn-cap-flyout"}
      button={
        <SelButton
          title={t(props.end === "start" ? "sel.lineStart" : "sel.lineEnd", { cap: name(props.cap) })}
          active={open}
          onClick={() => props.setPanel(props.panel === first ? null : first)}
        >
          <span className="nookpane-conn-cap-icon">{glyphOf(props.cap)}</span>
        </SelButton>
      }
    >
      {props.panel === more ? (
        <>
          {MORE_CAPS.map(capButton)}
          <SelButton onClick={() => props.setPanel(first)}>{t("sel.back")}</SelButton>
        </>
      ) : (
        <>
          {BASIC_CAPS.map(capButton)}
          <SelButton className="nookpane-conn-more-btn" onClick={() => props.setPanel(more)}>
            {t("sel.more")}
          </SelButton>
        </>
      )}
    </WithFlyout>
  );
}

const PATHS = [
  ["straight", "/"],
  ["elbow", "└"],
  ["bezier", "∽"],
] as const;
const DASHES = [
  ["solid", "━"],
  ["dashed", "╍"],
  ["dotted", "┈"],
] as const;

function TypePanel(props: { editor: BoardEditor; id: string; width: number; path: string; dash: string; lineJump: boolean }) {
  const t = useT();
  const gesture = useSliderGesture(props.editor);
  const set = (key: string, value: unknown) => setProp(props.editor, props.id, key, value);
  return (
    <div className="nookpane-conn-type-panel">
      <label className="nookpane-conn-width">
        {t("sel.width")}
        <Slider min={1} max={12} value={props.width} label={t("sel.width")} gesture={gesture} onValue={(w, live) => styleConnectors(props.editor, [props.id], { strokeWidth: w }, live)} />
        <span>{props.width}</span>
      </label>
      <div className="nookpane-conn-row">
        {PATHS.map(([id, glyph]) => (
          <SelButton key={id} title={t(`sel.path.${id}`)} active={props.path === id} onClick={() => set("pathType", id)}>
            {glyph}
          </SelButton>
        ))}
      </div>
      <div className="nookpane-conn-row">
        {DASHES.map(([id, glyph]) => (
          <SelButton key={id} title={t(`sel.dash.${id}`)} active={props.dash === id} onClick={() => set("dash", id)}>
            {glyph}
          </SelButton>
        ))}
      </div>
      <label className="nookpane-conn-jump">
        <input type="checkbox" checked={props.lineJump} onChange={(e) => set("lineJump", e.currentTarget.checked)} />
        {t("sel.lineJump")}
      </label>
    </div>
  );
}

const INSERTS = [
  ["rect", "▭", "sel.insert.rect"],
  ["ellipse", "○", "sel.insert.ellipse"],
  ["sticky", "S", "sel.insert.sticky"],
  ["text", "T", "sel.insert.text"],
] as const;

export function ConnectorSection(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  const p = node.props;
  const stroke = str(p.stroke) ?? "#1A1A1A";
  const typePanel = panelToggle(props, "connType");
  const insertPanel = panelToggle(props, "connInsert");
  const setCap = (key: "startCap" | "endCap") => (cap: string) => setProp(editor, node.id, key, cap);
  return (
    <>
      <FontFamilyControl editor={editor} node={node} {...panelToggle(props, "labelFont")} />
      <FontSizeControl editor={editor} node={node} {...panelToggle(props, "labelSize")} />
      <TextStyleToggles editor={editor} node={node} />
      <AlignControl editor={editor} node={node} {...panelToggle(props, "labelAlign")} />
      <TextColorButton {...props} panelId="labelColor" withAlpha />
      <LinkButton {...props} />
      <Sep />
      <CapPicker {...props} end="start" cap={normalizeCap(p.startCap, "none")} onPick={setCap("startCap")} />
      <SelButton title={t("sel.swapEnds")} onClick={() => !node.locked && swapConnectorEnds(editor, node.id)}>
        ⇄
      </SelButton>
      <CapPicker {...props} end="end" cap={normalizeCap(p.endCap, "filledArrow")} onPick={setCap("endCap")} />
      <Sep />
      <FlyoutButton
        open={typePanel.open}
        onToggle={typePanel.onToggle}
        title={t("sel.type")}
        label={t("sel.type")}
      >
        <TypePanel editor={editor} id={node.id} width={num(p.strokeWidth) ?? 2} path={normalizePathType(p.pathType)} dash={str(p.dash) ?? "solid"} lineJump={p.lineJump === true} />
      </FlyoutButton>
      <ColorButton
        editor={editor}
        title={t("sel.color")}
        {...panelToggle(props, "connColor")}
        color={stroke}
        activeSlot={str(p.strokeSlot)}
        alpha={num(p.opacity) ?? 1}
        onPick={(c, slot) => pickStroke(editor, [node.id], c, slot)}
        onAlpha={(a, live) => setOpacity(editor, [node.id], a, live)}
      />
      <FlyoutButton
        open={insertPanel.open}
        onToggle={insertPanel.onToggle}
        title={t("sel.insertShape")}
        label="⊕"
      >
        {INSERTS.map(([kind, glyph, label]) => (
          <SelButton
            key={kind}
            title={t(label)}
            onClick={() => {
              if (!node.locked) splitConnectorInsert(editor, node.id, kind);
              props.setPanel(null);
            }}
          >
            {glyph}
          </SelButton>
        ))}
      </FlyoutButton>
      <SelButton title={t("sel.text")} onClick={() => props.onRequestEdit?.(node.id)}>
        {t("sel.text")}
      </SelButton>
      <Sep />
      <SelButton title={t("sel.lock")} onClick={() => lockSelection(editor, !node.locked)}>
        {t(node.locked ? "sel.unlock" : "sel.lock")}
      </SelButton>
      <MoreButton {...props} />
    </>
  );
}

/** "···": the context menu at the button's left edge, 4 pixels below it. */
export function MoreButton(props: Pick<SectionProps, "node" | "onOpenContextMenu">) {
  const t = useT();
  return (
    <button
      type="button"
      className="nookpane-sel-btn"
      title={t("sel.more")}
      onMouseDown={(e) => e.preventDefault()}
      onClick={(e) => {
        const r = e.currentTarget.getBoundingClientRect();
        props.onOpenContextMenu?.({ x: r.left, y: r.bottom + 4, nodeId: props.node.id });
      }}
    >
      ···
    </button>
  );
}
