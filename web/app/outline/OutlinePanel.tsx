// The left sidebar's outline of the board: tab strip, search, filters and the list of rows. It reads the board
// through the editor and writes only the selection.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { BoardEditor } from "../../board";
import type { Viewport } from "../../board/types";
import { useDialogPresence, useLocale } from "../../settings/messages";
import { StarIcon } from "../icons/StarIcons";
import { isEditableTarget } from "../../tools/editableTarget";
import { getActiveOverlay } from "../overlays";
import { OutlineList } from "./OutlineList";
import {
  NO_OUTLINE_FILTERS,
  OUTLINE_FILTER_KINDS,
  outlineView,
  starredIds,
  toggleExcluded,
  toggleIncluded,
  typeFilterActive,
  type OutlineFilters,
  type StorageFilter,
  type ViewSize,
} from "./outlineFilters";
import { outlineEscape, revealKeys } from "./outlineNavigation";
import { emptyMessage, kindIcon, outlineCount } from "./outlineRowText";
import { SidebarTabs, type SidebarTab } from "./SidebarTabs";

export interface OutlinePanelProps {
  editor: BoardEditor;
  open: boolean;
  /** The editor's scene revision: the rows are rebuilt when it changes. */
  rev: number;
  selectedIds: readonly string[];
  viewport: Viewport;
  viewSize: ViewSize;
  onClose(): void;
  onJump(): void;
  onSelect(id: string): void;
  /** Raised by the find command: the search field takes the focus. */
  searchFocusTick: number;
  onSelectTab?(tab: SidebarTab): void;
}

export function OutlinePanel(props: OutlinePanelProps) {
  const { mounted, exiting } = useDialogPresence(props.open);
  // Everything the panel remembers lives in the body, so closing it forgets the filters and the scroll.
  return mounted ? <OutlineBody {...props} exiting={exiting} /> : null;
}

const STORAGE_CHOICES: readonly { id: StorageFilter; label: string }[] = [
  { id: "all", label: "outline.allStorage" },
  { id: "embedded", label: "outline.storage.embedded" },
  { id: "external", label: "outline.storage.external" },
];

function OutlineBody(props: OutlinePanelProps & { exiting: boolean }) {
  const { editor, open } = props;
  const { t } = useLocale();
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [filters, setFilters] = useState<OutlineFilters>(NO_OUTLINE_FILTERS);
  const [typeMenuOpen, setTypeMenuOpen] = useState(false);
  const [storageMenuOpen, setStorageMenuOpen] = useState(false);
  const [openCount, setOpenCount] = useState(0);
  const searchRef = useRef<HTMLInputElement | null>(null);
  const listFocus = useRef<() => void>(() => {});

  const nodes = editor.getScene().nodes;
  const markers = editor.getMeta().markers ?? [];
  const markerKey = markers.map((m) => `${m.id}:${m.nodeId ?? ""}:${m.groupId ?? ""}`).join("|");
  const byId = useMemo(() => new Map(nodes.map((n) => [n.id, n])), [nodes]);
  const stars = useMemo(() => starredIds(markers), [markerKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const { viewport, viewSize } = props;
  // The view only matters while the list follows it.
  const view = filters.viewOnly ? `${viewport.x}:${viewport.y}:${viewport.zoom}:${viewSize.w}:${viewSize.h}` : "";
  const { all, shown } = useMemo(
    () => outlineView({ nodes, markers, collapsed, filters, viewport, viewSize }),
    [props.rev, nodes, markerKey, collapsed, filters, view], // eslint-disable-line react-hooks/exhaustive-deps
  );

  // Opening starts afresh: menus shut, the list at the top.
  useEffect(() => {
    if (!open) return;
    setTypeMenuOpen(false);
    setStorageMenuOpen(false);
    setOpenCount((n) => n + 1);
  }, [open]);

  useEffect(() => {
    if (!open || props.searchFocusTick === 0) return;
    const field = searchRef.current;
    field?.focus();
    field?.select();
  }, [props.searchFocusTick, open]);

  // The folders that hide a selected node open, wherever it was selected.
  const selKey = props.selectedIds.join("\u0000");
  useEffect(() => {
    const keys = props.selectedIds.flatMap((id) => revealKeys(byId, id));
    if (!keys.some((k) => collapsed.has(k))) return;
    setCollapsed((prev) => new Set([...prev].filter((k) => !keys.includes(k))));
  }, [selKey]); // eslint-disable-line react-hooks/exhaustive-deps

  const reveal = useCallback(
    (id: string) => {
      const keys = revealKeys(byId, id);
      setCollapsed((prev) => (keys.some((k) => prev.has(k)) ? new Set([...prev].filter((k) => !keys.includes(k))) : prev));
    },
    [byId],
  );
  const toggleFolder = useCallback((id: string) => {
    setCollapsed((prev) => {
      const next = new Set(prev);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }, []);

  // Escape belongs to the panel before anything else on the page, unless another surface is open over it.
  const escapeState = useRef({ searchText: "", typeMenuOpen, storageMenuOpen });
  escapeState.current = { searchText: filters.search, typeMenuOpen, storageMenuOpen };
  const onClose = props.onClose;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || getActiveOverlay() !== null) return;
      // A text being edited elsewhere on the page keeps its own Escape.
      if (isEditableTarget(e.target) && e.target !== searchRef.current) return;
      const s = escapeState.current;
      const searchFocused = document.activeElement === searchRef.current && searchRef.current !== null;
      const step = outlineEscape({ searchFocused, ...s });
      e.preventDefault();
      e.stopImmediatePropagation();
      if (step === "clearSearch") setFilters((f) => ({ ...f, search: "" }));
      else if (step === "closeTypeMenu") setTypeMenuOpen(false);
      else if (step === "closeStorageMenu") setStorageMenuOpen(false);
      else onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  // A press outside an open menu closes it.
  const menusRef = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!typeMenuOpen && !storageMenuOpen) return;
    const onPress = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (target && menusRef.current?.contains(target)) return;
      setTypeMenuOpen(false);
      setStorageMenuOpen(false);
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [typeMenuOpen, storageMenuOpen]);

  const { types } = filters;
  const setTypes = (next: OutlineFilters["types"]) => setFilters((f) => ({ ...f, types: next }));
  const filterKey = `${openCount}|${[...types.include].join()}|${[...types.exclude].join()}|${filters.storage}|${filters.viewOnly}|${filters.starredOnly}`;
  const message = emptyMessage(all.length, shown.length, filters);
  const searchActive = filters.search !== "";

  return (
    <aside className={`nookpane-outline${props.exiting ? " is-exiting" : ""}`} aria-label={t("outline.title")}>
      <div className="nookpane-outline-head">
        <SidebarTabs
          active="content"
          className="nookpane-outline-tabs"
          contentCount={outlineCount(all.length, shown.length, filters)}
          showWorkspace={props.onSelectTab !== undefined}
          onSelect={props.onSelectTab}
        />
        <button type="button" className="nookpane-outline-close" title={t("outline.close")} aria-label={t("outline.close")} onClick={props.onClose}>
          ×
        </button>
      </div>
      <div className="nookpane-outline-search">
        <input
          ref={searchRef}
          type="search"
          className="nookpane-field nookpane-outline-search-field"
          data-outline-search=""
          placeholder={t("outline.searchPlaceholder")}
          aria-label={t("outline.searchPlaceholder")}
          value={filters.search}
          onChange={(e) => setFilters((f) => ({ ...f, search: e.target.value }))}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            // Leaving the field for the list lets the arrow keys walk the results at once.
            listFocus.current();
          }}
        />
        {searchActive ? (
          <button
            type="button"
            className="nookpane-outline-search-clear"
            title={t("outline.searchClear")}
            aria-label={t("outline.searchClear")}
            onClick={() => setFilters((f) => ({ ...f, search: "" }))}
          >
            ×
          </button>
        ) : null}
      </div>
      <div className="nookpane-outline-filters" ref={menusRef}>
        <label className="nookpane-outline-check" title={t("outline.viewportOnlyHint")}>
          <input type="checkbox" checked={filters.viewOnly} onChange={(e) => setFilters((f) => ({ ...f, viewOnly: e.target.checked }))} />
          {t("outline.viewportOnly")}
        </label>
        <label className={`nookpane-outline-check${filters.starredOnly ? " is-on" : ""}`} title={t("outline.starredOnlyHint")}>
          <input
            type="checkbox"
            checked={filters.starredOnly}
            onChange={(e) => setFilters((f) => ({ ...f, starredOnly: e.target.checked }))}
          />
          <StarIcon size={13} filled={filters.starredOnly} />
          {t("outline.starredOnly")}
        </label>
        <div className="nookpane-outline-filter-wrap">
          <button
            type="button"
            className={`nookpane-outline-filter${typeFilterActive(types) ? " is-active" : ""}`}
            data-outline-filter="type"
            aria-label={t("outline.typeFilter")}
            title={t("outline.typeToggleHint")}
            aria-haspopup="menu"
            aria-expanded={typeMenuOpen}
            onClick={() => {
              setStorageMenuOpen(false);
              setTypeMenuOpen((o) => !o);
            }}
          >
            {typeFilterActive(types) ? t("outline.typeFilterShort") : t("outline.allTypes")}
            {types.include.size > 0 ? ` ✓${types.include.size}` : ""}
            {types.exclude.size > 0 ? ` ✕${types.exclude.size}` : ""} ▾
          </button>
          {typeMenuOpen ? (
            <div className="nookpane-outline-menu" role="menu" onContextMenu={(e) => e.preventDefault()}>
              {OUTLINE_FILTER_KINDS.map((kind) => {
                const included = types.include.has(kind);
                const excluded = types.exclude.has(kind);
                return (
                  <button
                    key={kind}
                    type="button"
                    role="menuitemcheckbox"
                    aria-checked={included ? "true" : excluded ? "false" : "mixed"}
                    data-outline-type={kind}
                    className={`nookpane-outline-menu-item${included ? " is-on" : excluded ? " is-off" : ""}`}
                    onClick={() => setTypes(toggleIncluded(types, kind))}
                    onContextMenu={(e) => {
                      e.preventDefault();
                      setTypes(toggleExcluded(types, kind));
                    }}
                  >
                    <span className="nookpane-outline-icon" aria-hidden="true">
                      {kindIcon(kind)}
                    </span>
                    <span className="nookpane-outline-menu-label">{t(`outline.type.${kind}`)}</span>
                    <span className="nookpane-outline-menu-mark">{included ? "✓" : excluded ? "✕" : ""}</span>
                  </button>
                );
              })}
              <div className="nookpane-outline-menu-foot">
                <button
                  type="button"
                  className="nookpane-outline-menu-item"
                  disabled={!typeFilterActive(types)}
                  onClick={() => setTypes(NO_OUTLINE_FILTERS.types)}
                >
                  {t("outline.clearTypeFilter")}
                </button>
              </div>
            </div>
          ) : null}
        </div>
        <div className="nookpane-outline-filter-wrap">
          <button
            type="button"
            className={`nookpane-outline-filter${filters.storage !== "all" ? " is-active" : ""}`}
            data-outline-filter="storage"
            aria-label={t("outline.storageFilter")}
            title={t("outline.storageFilter")}
            aria-haspopup="menu"
            aria-expanded={storageMenuOpen}
            onClick={() => {
              setTypeMenuOpen(false);
              setStorageMenuOpen((o) => !o);
            }}
          >
            {t(STORAGE_CHOICES.find((c) => c.id === filters.storage)!.label)} ▾
          </button>
          {storageMenuOpen ? (
            <div className="nookpane-outline-menu" role="menu">
              {STORAGE_CHOICES.map((choice) => (
                <button
                  key={choice.id}
                  type="button"
                  role="menuitemradio"
                  aria-checked={filters.storage === choice.id}
                  className={`nookpane-outline-menu-item${filters.storage === choice.id ? " is-on" : ""}`}
                  onClick={() => {
                    setFilters((f) => ({ ...f, storage: choice.id }));
                    setStorageMenuOpen(false);
                  }}
                >
                  {t(choice.label)}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      </div>
      <div className="nookpane-outline-body">
        {message ? (
          <div className="nookpane-outline-empty">{t(message)}</div>
        ) : (
          <OutlineList
            editor={editor}
            rows={shown}
            byId={byId}
            stars={stars}
            selectedIds={props.selectedIds}
            resetKey={filterKey}
            onSelect={props.onSelect}
            onJump={props.onJump}
            onToggleFolder={toggleFolder}
            onReveal={reveal}
            focusRef={listFocus}
          />
        )}
      </div>
    </aside>
  );
}
