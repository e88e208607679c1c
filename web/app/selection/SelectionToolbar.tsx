// The bar that floats above the selection with the controls of the selected kind, or of a multi-selection.

import { useCallback, useEffect, useRef, useState } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import { selectionToolbarGroups } from "../../board/kinds/registry";
import { sanitizeHref } from "../../board/links";
import { currentContentPalette } from "../../board/palette";
import { createFrameAroundSelection, groupSelection, lockSelection, ungroupSelection } from "../../board/ops/selection";
import type { BoardNode } from "../../board/types";
import type { ScreenRect } from "../../canvas/overlays";
import { useDialogPresence, useT } from "../../settings/messages";
import { useOverlayRegistration } from "../overlays";
import { useFrameTick } from "../shell/frameTick";
import { StarIcon } from "../icons/StarIcons";
import { SelButton, Sep } from "./controls/basics";
import { BackgroundControl, ConnectorStyleControl, DrawingStyleControl, FillControl, StrokeColorControl } from "./controls/colorControls";
import { ChannelToggles, ImageScaleControl, LuminanceRangeControl } from "./controls/pictureControls";
import { appendTag, saveLink } from "./flyoutValues";
import { toolbarPlacement } from "./placement";
import { MoreButton } from "./sections/ConnectorSection";
import { sectionsFor, type SectionProps } from "./sections";
import { useFramePlacement } from "./useDirectOverlayPosition";

type Passed = Pick<
  SectionProps,
  | "onAskAi"
  | "onInsertText"
  | "onApplyRichStyle"
  | "onApplyRichLink"
  | "onCaptureRichSelection"
  | "onToggleRichBool"
  | "onRequestEdit"
  | "onOpenContextMenu"
  | "onOpenLocalPath"
  | "onPickSourcePath"
>;

export interface SelectionToolbarProps extends Passed {
  editor: BoardEditor;
  screenRect: ScreenRect | null;
  getScreenRect?: () => ScreenRect | null;
  editingId: string | null;
  dimmed: boolean;
  leftInset: number;
  starred: boolean;
  onToggleStar: () => void;
  onPackSelection?: () => void;
  /** Opens a cleaned web, mail or telephone address; the opener refuses anything else. */
  onOpenLink?: (href: string) => void;
}

const TAG_COLOR = "#42A5F5";

/**
 * The right edge of the left toolbar, in the board area's coordinates, or 0. It floats over the board's left edge
 * and stacks above the board area, so a toolbar pushed under it would lose its first buttons.
 */
function leftChromeEdge(el: HTMLElement): number {
  const bar = el.closest(".nookpane-app")?.querySelector(".nookpane-leftbar");
  const area = el.offsetParent;
  if (!bar || !area) return 0;
  return Math.max(0, bar.getBoundingClientRect().right - area.getBoundingClientRect().left);
}

export function SelectionToolbar(props: SelectionToolbarProps) {
  const t = useT();
  const { editor } = props;
  useFrameTick(editor);
  const live = editor.getSelection();
  const wanted = !!props.screenRect && live.length > 0;
  const { mounted, exiting } = useDialogPresence(wanted);
  // While leaving, the bar keeps showing what it showed last.
  const remembered = useRef<{ rect: ScreenRect; ids: string[] } | null>(null);
  if (wanted) remembered.current = { rect: props.screenRect!, ids: live };
  const ids = wanted ? live : (remembered.current?.ids ?? []);
  const idsKey = ids.join(",");
  // Flyouts follow the live selection: emptied, they close at once rather than after the exit.
  const liveKey = live.join(",");

  const [panel, setPanel] = useState<string | null>(null);
  const [linkOpen, setLinkOpen] = useState(false);
  const [linkValue, setLinkValue] = useState("");
  const [tagOpen, setTagOpen] = useState(false);
  const [tagText, setTagText] = useState("");
  const [tagColor, setTagColor] = useState(TAG_COLOR);
  const closeAll = useCallback(() => {
    setPanel(null);
    setLinkOpen(false);
    setTagOpen(false);
  }, []);
  useEffect(closeAll, [liveKey, closeAll]);
  useOverlayRegistration("selection-panel", panel !== null || linkOpen || tagOpen, closeAll);

  const root = useRef<HTMLDivElement | null>(null);
  const nodes = ids.map((id) => editor.getNode(id)).filter((n): n is BoardNode => !!n);
  const kanban = nodes.some((n) => n.type === "kanbanBoard" || n.type === "kanbanGroup");
  const place = () => {
    const el = root.current;
    const rect = props.getScreenRect?.() ?? props.screenRect ?? remembered.current?.rect;
    if (!el || !rect) return;
    const leftInset = Math.max(props.leftInset, leftChromeEdge(el));
    const p = toolbarPlacement({ rect, width: el.offsetWidth, windowWidth: window.innerWidth, windowHeight: window.innerHeight, leftInset, kanban });
    el.style.left = `${p.left}px`;
    el.style.top = `${p.top}px`;
  };
  useFramePlacement(editor, mounted, place, [props.screenRect, idsKey, props.leftInset, mounted]);

  if (!mounted || !remembered.current || !nodes.length) return null;
  const single = ids.length === 1 ? nodes[0] : null;
  const cls = `nookpane-sel-toolbar${props.dimmed ? " is-dimmed" : ""}${exiting ? " is-exiting" : ""}`;
  const star = (
    <SelButton className={`nookpane-star-btn${props.starred ? " is-starred" : ""}`} title={t(props.starred ? "sel.unstar" : "sel.addMarker")} onClick={props.onToggleStar}>
      <StarIcon filled={props.starred} />
    </SelButton>
  );
  const sectionProps: SectionProps | null = single
    ? {
        ...props,
        node: single,
        panel,
        setPanel,
        setLinkValue,
        setLinkOpen: (open) => setLinkOpen(open),
        setTagOpen: (open) => {
          setTagText("");
          setTagOpen(open);
        },
      }
    : null;

  return (
    <div
      ref={root}
      className={cls}
      data-nookpane-toolbar-groups={single ? undefined : selectionToolbarGroups(nodes.map((n) => n.type)).join(",")}
      onPointerDown={(e) => e.stopPropagation()}
    >
      {single && sectionProps ? (
        <>
          {sectionsFor(single.type).map((Section, i) => (
            <Section key={i} {...sectionProps} />
          ))}
          {single.groupId ? (
            <>
              <Sep />
              <SelButton title={t("sel.ungroupTitle")} onClick={() => ungroupSelection(editor)}>
                {t("sel.ungroup")}
              </SelButton>
            </>
          ) : null}
          {single.type !== "connector" ? (
            <>
              <Sep />
              {star}
              <SelButton title={t("sel.lock")} onClick={() => lockSelection(editor, !single.locked)}>
                {t(single.locked ? "sel.unlock" : "sel.lock")}
              </SelButton>
              <MoreButton node={single} onOpenContextMenu={props.onOpenContextMenu} />
            </>
          ) : null}
        </>
      ) : (
        <MultiControls editor={editor} nodes={nodes} panel={panel} setPanel={setPanel} />
      )}
      {!single ? (
        <>
          <Sep />
          <SelButton title={t("sel.groupTitle")} onClick={() => groupSelection(editor)}>
            {t("sel.group")}
          </SelButton>
          {nodes.some((n) => n.groupId) ? (
            <SelButton title={t("sel.ungroupTitle")} onClick={() => ungroupSelection(editor)}>
              {t("sel.ungroup")}
            </SelButton>
          ) : null}
          <SelButton title={t("sel.createFrame")} onClick={() => createFrameAroundSelection(editor)}>
            F+
          </SelButton>
          <SelButton title={t("sel.packTitle")} onClick={() => props.onPackSelection?.()}>
            {t("sel.pack")}
          </SelButton>
          {star}
          <Sep />
          <SelButton title={t("sel.lock")} onClick={() => lockSelection(editor, nodes.some((n) => !n.locked))}>
            {t("sel.lock")}
          </SelButton>
          <MoreButton node={nodes[0]} onOpenContextMenu={props.onOpenContextMenu} />
        </>
      ) : null}
      {single && linkOpen ? (
        <LinkFlyout
          value={linkValue}
          setValue={setLinkValue}
          onSave={() => {
            saveLink(editor, single, linkValue, props.onApplyRichLink);
            setLinkOpen(false);
          }}
          onClose={() => setLinkOpen(false)}
          onOpen={props.onOpenLink}
        />
      ) : null}
      {single?.type === "sticky" && tagOpen ? (
        <TagFlyout
          text={tagText}
          setText={setTagText}
          color={tagColor}
          setColor={setTagColor}
          onAdd={() => {
            if (appendTag(editor, single, tagText, tagColor)) {
              setTagText("");
              setTagOpen(false);
            }
          }}
          onClose={() => setTagOpen(false)}
        />
      ) : null}
    </div>
  );
}

/** The controls of two or more nodes that are all of one kind; none for a mixed selection. */
function MultiControls(props: { editor: BoardEditor; nodes: readonly BoardNode[]; panel: string | null; setPanel: (id: string | null) => void }) {
  const { editor, nodes, panel, setPanel } = props;
  const all = (type: string) => nodes.every((n) => n.type === type);
  const toggle = (id: string) => ({ open: panel === id, onToggle: () => setPanel(panel === id ? null : id) });
  if (all("drawing")) return <DrawingStyleControl editor={editor} nodes={nodes} panel={panel} setPanel={setPanel} />;
  if (all("connector")) return <ConnectorStyleControl editor={editor} nodes={nodes} panel={panel} setPanel={setPanel} />;
  if (all("image") || all("video")) {
    return (
      <>
        <ImageScaleControl editor={editor} nodes={nodes} />
        <ChannelToggles editor={editor} nodes={nodes} />
        <LuminanceRangeControl editor={editor} nodes={nodes} />
        {all("image") ? <BackgroundControl editor={editor} nodes={nodes} {...toggle("multi-imgBg")} /> : null}
      </>
    );
  }
  if (all("sticky") || all("shape")) {
    return (
      <>
        <FillControl editor={editor} nodes={nodes} {...toggle("multi-fill")} />
        {all("shape") ? <StrokeColorControl editor={editor} nodes={nodes} {...toggle("multi-stroke")} /> : null}
      </>
    );
  }
  return null;
}

function LinkFlyout(props: { value: string; setValue: (v: string) => void; onSave: () => void; onClose: () => void; onOpen?: (href: string) => void }) {
  const t = useT();
  const cleaned = sanitizeHref(props.value);
  return (
    <div className="nookpane-flyout nookpane-link-flyout nookpane-sel-flyout">
      <input
        autoFocus
        type="text"
        value={props.value}
        placeholder={t("sel.pasteLink")}
        onChange={(e) => props.setValue(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            props.onSave();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            props.onClose();
          }
        }}
      />
      <button type="button" className="nookpane-sel-btn" onClick={props.onSave}>
        {t("sel.save")}
      </button>
      {props.value.trim() !== "" && props.onOpen ? (
        <button type="button" className="nookpane-sel-btn" disabled={!cleaned} onClick={() => cleaned && props.onOpen!(cleaned)}>
          {t("sel.open")}
        </button>
      ) : null}
    </div>
  );
}

function TagFlyout(props: { text: string; setText: (v: string) => void; color: string; setColor: (c: string) => void; onAdd: () => void; onClose: () => void }) {
  const t = useT();
  const swatches = currentContentPalette().stickySwatches.slice(0, 8);
  return (
    <div className="nookpane-flyout nookpane-tag-flyout nookpane-sel-flyout">
      <div className="nookpane-sticky-palette">
        {swatches.map((s) => (
          <button
            key={s.name}
            type="button"
            className={`nookpane-swatch${s.hex.toLowerCase() === props.color.toLowerCase() ? " active" : ""}`}
            style={{ background: s.hex }}
            title={s.name}
            aria-label={s.name}
            onClick={() => props.setColor(s.hex)}
          />
        ))}
      </div>
      <input
        autoFocus
        type="text"
        value={props.text}
        placeholder={t("sel.enterTag")}
        onChange={(e) => props.setText(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            props.onAdd();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            props.onClose();
          }
        }}
      />
    </div>
  );
}
