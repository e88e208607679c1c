// The outline's rows as a virtual list: only the rows in view (and a margin) are in the page. Clicks and keys
// here change the board's selection and nothing else; the list scrolls to keep the selection in view.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { KeyboardEvent as ReactKeyboardEvent, MouseEvent as ReactMouseEvent, MutableRefObject } from "react";
import type { BoardEditor } from "../../board";
import { hexDigits, nodeFillColor, resolveTextColor } from "../../board/palette";
import type { BoardNode } from "../../board/types";
import { useLocale } from "../../settings/messages";
import { PadlockIcon, StarIcon, StarLockIcon } from "../icons/StarIcons";
import { observeResize } from "../shell/observeResize";
import { rowMembers, rowStarred, type StarredIds } from "./outlineFilters";
import {
  OUTLINE_DEFAULT_HEIGHT,
  OUTLINE_ROW_HEIGHT,
  OUTLINE_SCROLL_MS,
  easeOutCubic,
  rowIndentPx,
  scrollToKeepRow,
  visibleRowRange,
} from "./outlineList";
import {
  arrowTargetRow,
  groupClickSelection,
  rangeSelection,
  rowSelected,
  rowToKeepInView,
  toggledSelection,
} from "./outlineNavigation";
import { nodePreview, rowIcon, rowLocked, rowTypeLabel, statusTitle } from "./outlineRowText";
import type { OutlineRow } from "./outlineTree";

export interface OutlineListProps {
  editor: BoardEditor;
  rows: readonly OutlineRow[];
  byId: ReadonlyMap<string, BoardNode>;
  stars: StarredIds;
  selectedIds: readonly string[];
  /** Changes whenever the list should start again from the top (opening, filters). */
  resetKey: string;
  onSelect(id: string): void;
  onJump(): void;
  onToggleFolder(id: string): void;
  /** Expands the folders that hide a node, so its row shows. */
  onReveal(id: string): void;
  /** Filled with a function that moves the focus into the list. */
  focusRef?: MutableRefObject<() => void>;
}

const selectionKey = (ids: readonly string[]) => ids.join("\u0000");

function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

/** The row colours, only when they are plain colours: board data never reaches the style sheet as written. */
function rowColours(row: OutlineRow): Record<string, string> {
  if (!row.node) return { "--outline-row-bg": "var(--nookpane-surface-muted)", "--outline-row-ink": "var(--nookpane-text)" };
  const fill = hexDigits(nodeFillColor(row.node));
  if (!fill) return {};
  const ink = hexDigits(resolveTextColor(row.node.props?.colorSlot, row.node.props?.color, `#${fill}`));
  return ink ? { "--outline-row-bg": `#${fill}`, "--outline-row-ink": `#${ink}` } : { "--outline-row-bg": `#${fill}` };
}

export function OutlineList(props: OutlineListProps) {
  const { editor, rows, byId, selectedIds } = props;
  const { t } = useLocale();
  const listRef = useRef<HTMLDivElement | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(OUTLINE_DEFAULT_HEIGHT);
  const [focusedRowId, setFocusedRowId] = useState<string | null>(null);
  const anchor = useRef<string | null>(null);
  const scrolledKey = useRef<string | null>(null);
  const animation = useRef(0);
  const selected = new Set(selectedIds);
  const selKey = selectionKey(selectedIds);

  const stopAnimation = () => {
    if (animation.current) cancelAnimationFrame(animation.current);
    animation.current = 0;
  };
  useEffect(() => stopAnimation, []);
  if (props.focusRef) props.focusRef.current = () => listRef.current?.focus();

  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    return observeResize(el, () => setHeight(el.clientHeight > 0 ? el.clientHeight : OUTLINE_DEFAULT_HEIGHT));
  }, []);

  useLayoutEffect(() => {
    stopAnimation();
    anchor.current = null;
    scrolledKey.current = null;
    if (listRef.current) listRef.current.scrollTop = 0;
    setScrollTop(0);
  }, [props.resetKey]);

  const scrollTo = (target: number) => {
    const el = listRef.current;
    if (!el) return;
    stopAnimation();
    const from = el.scrollTop;
    if (Math.abs(target - from) < 1) return;
    if (prefersReducedMotion()) {
      el.scrollTop = target;
      setScrollTop(target);
      return;
    }
    const started = performance.now();
    const step = (now: number) => {
      const p = Math.min(1, (now - started) / OUTLINE_SCROLL_MS);
      el.scrollTop = from + (target - from) * easeOutCubic(p);
      setScrollTop(el.scrollTop);
      animation.current = p < 1 ? requestAnimationFrame(step) : 0;
    };
    animation.current = requestAnimationFrame(step);
  };

  // Keep the selection in view. Rows may still be expanding for it, so this runs again when they change.
  useEffect(() => {
    if (selectedIds.length === 0) {
      scrolledKey.current = null;
      stopAnimation();
      return;
    }
    if (scrolledKey.current === selKey) return;
    const index = rowToKeepInView(rows, selectedIds, byId);
    if (index < 0) return;
    scrolledKey.current = selKey;
    const el = listRef.current;
    const target = scrollToKeepRow(index, el ? el.scrollTop : scrollTop, height, rows.length);
    if (target !== null) scrollTo(target);
  }); // eslint-disable-line react-hooks/exhaustive-deps

  /** Selects without scrolling: the row is where the user just clicked. */
  const selectInPlace = (ids: string[]) => {
    scrolledKey.current = selectionKey(ids);
    editor.setSelection(ids);
  };

  const activate = (row: OutlineRow) => {
    setFocusedRowId(row.id);
    if (!row.node) {
      editor.setSelection(row.memberIds ?? []);
    } else {
      props.onReveal(row.node.id);
      props.onSelect(row.node.id);
    }
    props.onJump();
  };

  const onRowClick = (row: OutlineRow, e: ReactMouseEvent) => {
    const ctrl = e.ctrlKey || e.metaKey;
    setFocusedRowId(row.id);
    if (!row.node) {
      editor.setSelection(groupClickSelection(editor.getSelection(), row.memberIds ?? [], ctrl));
      return;
    }
    if (e.shiftKey) {
      const shownAnchor = anchor.current !== null && rows.some((r) => r.id === anchor.current) ? anchor.current : null;
      selectInPlace(rangeSelection(rows, shownAnchor, row.id));
      return;
    }
    anchor.current = row.node.id;
    if (ctrl) {
      selectInPlace(toggledSelection(editor.getSelection(), row.node.id));
      return;
    }
    props.onSelect(row.node.id);
  };

  const onKeyDown = (e: ReactKeyboardEvent) => {
    if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      e.stopPropagation();
      const shownFocus = focusedRowId !== null && rows.some((r) => r.id === focusedRowId) ? focusedRowId : null;
      const next = arrowTargetRow(rows, editor.getSelection(), shownFocus, e.key === "ArrowDown" ? "down" : "up");
      if (next) activate(next);
      return;
    }
    if (e.key === "Enter") {
      const row = rows.find((r) => r.id === focusedRowId);
      e.preventDefault();
      e.stopPropagation();
      if (row) activate(row);
    }
  };

  const { first, last } = visibleRowRange(rows.length, scrollTop, height);
  const shown = rows.slice(first, last);
  return (
    <div
      ref={listRef}
      className="nookpane-outline-list"
      role="listbox"
      aria-multiselectable="true"
      aria-label={t("outline.title")}
      tabIndex={0}
      onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
      onWheel={stopAnimation}
      onPointerDown={stopAnimation}
      onKeyDown={onKeyDown}
    >
      <div className="nookpane-outline-rows" style={{ height: rows.length * OUTLINE_ROW_HEIGHT }}>
        {shown.map((row, i) => {
          const members = rowMembers(row, byId);
          const title = statusTitle({ locked: rowLocked(row, members), starred: rowStarred(row, byId, props.stars) });
          const label = rowTypeLabel(row);
          const preview = row.node ? nodePreview(row.node) : t("outline.groupCount", { n: row.memberIds?.length ?? 0 });
          const isSelected = rowSelected(row, selected);
          return (
            <div
              key={row.id}
              role="option"
              aria-selected={isSelected}
              tabIndex={-1}
              data-outline-row={row.id}
              className={`nookpane-outline-row${isSelected ? " is-selected" : ""}${row.id === focusedRowId ? " is-focused" : ""}`}
              style={{ top: (first + i) * OUTLINE_ROW_HEIGHT, paddingLeft: rowIndentPx(row.depth), ...rowColours(row) }}
              onClick={(e) => onRowClick(row, e)}
              onDoubleClick={() => activate(row)}
              onFocus={() => setFocusedRowId(row.id)}
            >
              {row.folder ? (
                <button
                  type="button"
                  className="nookpane-outline-chevron"
                  title={t(row.collapsed ? "outline.expand" : "outline.collapse")}
                  aria-label={t(row.collapsed ? "outline.expand" : "outline.collapse")}
                  aria-expanded={!row.collapsed}
                  onClick={(e) => {
                    e.stopPropagation();
                    props.onToggleFolder(row.id);
                  }}
                  onDoubleClick={(e) => e.stopPropagation()}
                >
                  {row.collapsed ? "▸" : "▾"}
                </button>
              ) : (
                <span className="nookpane-outline-chevron-gap" />
              )}
              <span className="nookpane-outline-icon" aria-hidden="true">
                {rowIcon(row)}
              </span>
              <span className="nookpane-outline-type">
                {t(label.key)}
                {label.suffix ?? ""}
              </span>
              {preview ? <span className="nookpane-outline-preview">{preview}</span> : null}
              {title ? <StatusMark title={t(title)} kind={title} /> : null}
            </div>
          );
        })}
      </div>
    </div>
  );
}

function StatusMark({ title, kind }: { title: string; kind: string }) {
  const starred = kind !== "outline.locked";
  const locked = kind !== "outline.starred";
  return (
    <span
      className={`nookpane-outline-lock${locked ? " is-locked" : ""}${starred ? " is-starred" : ""}`}
      title={title}
      aria-label={title}
      role="img"
    >
      {starred && locked ? <StarLockIcon size={15} /> : starred ? <StarIcon filled size={13} /> : <PadlockIcon />}
    </span>
  );
}
