// Kanban boards, lists and cards: adding lists and cards, widths, backgrounds and a card's text.

import { addKanbanCard, addKanbanGroup, setKanbanWidth } from "../../../board/ops/kanban";
import { currentContentPalette } from "../../../board/palette";
import { useT } from "../../../settings/messages";
import { panelToggle, SelButton, Sep } from "../controls/basics";
import { ColorButton } from "../controls/colorControls";
import { AlignControl, FontFamilyControl, FontSizeControl, TextHighlightControl, TextStyleToggles } from "../controls/textControls";
import { pickKanbanFill, pickTextColor } from "../styleValues";
import { num, setProp, str } from "../writes";
import { LinkButton } from "./textSections";
import type { SectionProps } from "./sectionProps";

const KANBAN_FILL: Readonly<Record<string, string>> = { kanbanBoard: "#F7F8FA", kanbanGroup: "#F1F2F4", kanbanCard: "#FFFFFF" };

function KanbanBackground(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  return (
    <ColorButton
      editor={editor}
      title={t("sel.kanbanBg")}
      {...panelToggle(props, "kanbanBg")}
      color={str(node.props.fill) ?? KANBAN_FILL[node.type] ?? "#FFFFFF"}
      alpha={num(node.props.fillAlpha) ?? 1}
      onPick={(c) => pickKanbanFill(editor, node.id, c)}
      onAlpha={(a, live) => setProp(editor, node.id, "fillAlpha", a, live)}
    />
  );
}

const WIDTHS = [8, 10, 12];

function KanbanWidth(props: SectionProps) {
  const t = useT();
  const cells = num(props.node.props.widthCells) ?? 8;
  return (
    <span className="nookpane-kanban-width">
      {WIDTHS.map((w) => (
        <SelButton key={w} title={t("sel.kanbanWidth", { cells: w })} active={w === cells} onClick={() => !props.node.locked && setKanbanWidth(props.editor, props.node.id, w)}>
          {w}
        </SelButton>
      ))}
    </span>
  );
}

export function KanbanSection(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  if (node.type === "kanbanBoard" || node.type === "kanbanGroup") {
    const board = node.type === "kanbanBoard";
    const label = t(board ? "sel.addGroup" : "sel.addCard");
    return (
      <>
        <SelButton title={label} onClick={() => (board ? addKanbanGroup(editor, node.id) : addKanbanCard(editor, node.id))}>
          {`+ ${label}`}
        </SelButton>
        <KanbanWidth {...props} />
        <KanbanBackground {...props} />
      </>
    );
  }
  return (
    <>
      <KanbanBackground {...props} />
      <FontFamilyControl editor={editor} node={node} {...panelToggle(props, "cardFont")} />
      <FontSizeControl editor={editor} node={node} {...panelToggle(props, "cardSize")} />
      <TextStyleToggles editor={editor} node={node} />
      <AlignControl editor={editor} node={node} {...panelToggle(props, "cardAlign")} />
      <TextHighlightControl editor={editor} node={node} {...panelToggle(props, "cardHighlight")} onApplyRichStyle={props.onApplyRichStyle} />
      <ColorButton
        editor={editor}
        title={t("sel.textColor")}
        {...panelToggle(props, "cardTextColor")}
        color={str(node.props.color) ?? currentContentPalette().text}
        activeSlot={str(node.props.colorSlot)}
        onPick={(c, slot) => pickTextColor(editor, [node.id], c, slot)}
      />
      <LinkButton {...props} />
      <Sep />
      <KanbanWidth {...props} />
    </>
  );
}
