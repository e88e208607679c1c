// The sidebar list of a workspace folder: its boards with thumbnails, a search, a selection to open or export
// several at once, and a menu per row. It changes nothing itself; every action goes to a callback.

import { useEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent as ReactMouseEvent } from "react";
import type { WorkspaceEntry } from "../../board/workspace";
import { useLocale } from "../../settings/messages";
import { isDesktopShell, listen } from "../../shell/bridge";
import { NATIVE_DRAG_EVENT, NATIVE_DROP_EVENT, type NativeDragPayload, type NativeDropPayload } from "../../shell/commands";
import { firstDirectory } from "../../clipboard/dropFiles";
import { SidebarTabs, type SidebarTab } from "../outline/SidebarTabs";
import { clickSelection, entryDetail, filterEntries, keepListed, rowMenuPosition } from "./panelModel";
import { carriesAnything, isOverWorkspacePanel, outsideDragOverPanel, WORKSPACE_DROP_ATTR } from "./panelDrop";

export interface WorkspaceExportOptions {
  format: "png" | "pdf";
  scale: 1 | 2;
}

export interface WorkspacePanelProps {
  open: boolean;
  dir: string;
  entries: WorkspaceEntry[];
  loading: boolean;
  error: string | null;
  initialSelected?: string[];
  contentCount?: number;
  showContent?: boolean;
  onSelectTab(tab: SidebarTab): void;
  onPickDir(): void;
  onRefresh(): void;
  onNewBoard?(): void;
  onOpen(path: string): void;
  onOpenInNewTab?(path: string): void;
  onRename?(path: string): void;
  onOpenMany(paths: string[]): void;
  onExportSelected(paths: string[], options: WorkspaceExportOptions): void;
  onDropDir?(path: string): void;
  requestThumb(entry: WorkspaceEntry): Promise<string | null>;
}

/** A dropped item's local path, where the page is told one: with a separator, or beginning with a drive letter. */
function droppedPath(event: DragEvent): string | null {
  const file = event.dataTransfer?.files?.[0] as (File & { path?: unknown }) | undefined;
  const path = typeof file?.path === "string" ? file.path : "";
  return path && (/[\\/]/.test(path) || /^[A-Za-z]:/.test(path)) ? path : null;
}

function EntryThumb({ entry, requestThumb }: { entry: WorkspaceEntry; requestThumb: WorkspacePanelProps["requestThumb"] }) {
  const { t } = useLocale();
  const [url, setUrl] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const request = useRef(requestThumb);
  request.current = requestThumb;
  const { locked } = entry;

  // One request per file version, and only once the row has come into view.
  useEffect(() => {
    setUrl(null);
    if (locked) return;
    let live = true;
    const ask = () => void request.current(entry).then((u) => live && setUrl(u), () => undefined);
    const element = box.current;
    if (!element || typeof IntersectionObserver === "undefined") {
      ask();
      return () => void (live = false);
    }
    const seen = new IntersectionObserver((records) => {
      if (!records.some((r) => r.isIntersecting)) return;
      seen.disconnect();
      ask();
    });
    seen.observe(element);
    return () => {
      live = false;
      seen.disconnect();
    };
  }, [entry.path, entry.modifiedMs, entry.size, locked]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div ref={box} className="nookpane-workspace-thumb">
      {locked ? (
        <span className="nookpane-workspace-lock" title={t("workspace.encrypted")} aria-label={t("workspace.encrypted")}>
          🔒
        </span>
      ) : url ? (
        <img src={url} alt="" draggable={false} />
      ) : (
        <span className="nookpane-workspace-nothumb">{t("workspace.noThumb")}</span>
      )}
    </div>
  );
}

export function WorkspacePanel(props: WorkspacePanelProps) {
  const { t } = useLocale();
  const { open, dir, entries, loading, error } = props;
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<readonly string[]>(() => props.initialSelected ?? []);
  const [menu, setMenu] = useState<{ x: number; y: number; path: string } | null>(null);
  const [dragging, setDragging] = useState(false);
  const [format, setFormat] = useState<"png" | "pdf">("png");
  const [scale, setScale] = useState<1 | 2>(1);
  const panel = useRef<HTMLElement>(null);
  const latest = useRef(props);
  latest.current = props;

  const shown = useMemo(() => filterEntries(entries, query), [entries, query]);

  useEffect(() => {
    if (open) setSelected((s) => keepListed(s, entries));
  }, [open, entries]);

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    const onPointer = (e: PointerEvent) => {
      if (!(e.target instanceof Element && e.target.closest(".nookpane-workspace-menu"))) close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("blur", close);
    return () => {
      window.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("blur", close);
    };
  }, [menu]);

  // The desktop program takes drags from other programs itself and reports where they are and where they land.
  useEffect(() => {
    if (!open || !isDesktopShell()) return;
    const stops: (() => void)[] = [];
    let gone = false;
    const keep = (stop: () => void) => (gone ? stop() : stops.push(stop));
    listen<NativeDragPayload>(NATIVE_DRAG_EVENT, (event) => {
      if (latest.current.onDropDir) setDragging(outsideDragOverPanel(event.payload, window.devicePixelRatio));
    })
      .then(keep)
      .catch(() => undefined);
    listen<NativeDropPayload>(NATIVE_DROP_EVENT, (event) => {
      const p = event.payload;
      const onDropDir = latest.current.onDropDir;
      setDragging(false);
      if (!onDropDir || !carriesAnything(p) || !isOverWorkspacePanel(p.x, p.y, window.devicePixelRatio)) return;
      // The first folder among the dropped items; without one, the first item, which is refused as no folder.
      void firstDirectory(p.paths).then((folder) => onDropDir(folder ?? p.paths[0] ?? ""));
    })
      .then(keep)
      .catch(() => undefined);
    return () => {
      gone = true;
      for (const stop of stops) stop();
    };
  }, [open]);

  if (!open) return null;

  const selectedPaths = [...selected];
  const busy = !dir || loading;
  const onRowClick = (e: ReactMouseEvent, path: string) => setSelected((s) => clickSelection(s, path, e.ctrlKey || e.metaKey || e.shiftKey));
  const onRowAux = (e: ReactMouseEvent, path: string) => {
    if (e.button !== 1 || !props.onOpenInNewTab) return;
    e.preventDefault();
    props.onOpenInNewTab(path);
  };
  const onRowMenu = (e: ReactMouseEvent, path: string) => {
    e.preventDefault();
    if (!props.onOpenInNewTab && !props.onRename) return;
    setMenu({ ...rowMenuPosition(e.clientX, e.clientY, window.innerWidth, window.innerHeight), path });
  };
  const acceptsDrop = (e: DragEvent) => !!props.onDropDir && Array.from(e.dataTransfer?.types ?? []).includes("Files");

  return (
    <aside
      ref={panel}
      className="nookpane-workspace"
      {...{ [WORKSPACE_DROP_ATTR]: "" }}
      onDragEnter={(e) => {
        if (acceptsDrop(e)) setDragging(true);
      }}
      onDragOver={(e) => {
        if (!acceptsDrop(e)) return;
        e.preventDefault();
        setDragging(true);
      }}
      onDragLeave={(e) => {
        if (!panel.current?.contains(e.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={(e) => {
        if (!acceptsDrop(e)) return;
        e.preventDefault();
        setDragging(false);
        const path = droppedPath(e);
        if (path) props.onDropDir?.(path);
      }}
    >
      <div className="nookpane-outline-head">
        <SidebarTabs active="workspace" contentCount={props.contentCount} showContent={props.showContent} onSelect={props.onSelectTab} />
      </div>
      <div className="nookpane-workspace-head">
        <span className="nookpane-workspace-dir" title={dir || undefined}>
          {dir || t("workspace.noDir")}
        </span>
        {props.onNewBoard ? (
          <button type="button" className="nookpane-btn nookpane-workspace-new" disabled={busy} onClick={() => props.onNewBoard?.()}>
            {t("workspace.new")}
          </button>
        ) : null}
        <button type="button" className="nookpane-btn nookpane-workspace-choose" onClick={() => props.onPickDir()}>
          {t("workspace.choose")}
        </button>
        <button type="button" className="nookpane-btn nookpane-workspace-refresh" disabled={busy} onClick={() => props.onRefresh()}>
          {t("workspace.refresh")}
        </button>
      </div>
      <div className="nookpane-outline-search">
        <input
          className="nookpane-outline-search-field nookpane-workspace-search"
          type="search"
          value={query}
          placeholder={t("workspace.search")}
          aria-label={t("workspace.search")}
          onChange={(e) => setQuery(e.target.value)}
        />
        <span className="nookpane-sidebar-count nookpane-workspace-count">{shown.length}</span>
      </div>
      {error ? <div className="nookpane-workspace-error">{error}</div> : null}
      {loading ? <div className="nookpane-outline-empty">{t("workspace.loading")}</div> : null}
      {!loading && shown.length === 0 ? (
        <div className="nookpane-outline-empty">{t(dir ? "workspace.empty" : "workspace.noDirHint")}</div>
      ) : null}
      <ul className="nookpane-workspace-list" role="listbox" aria-multiselectable>
        {shown.map((entry) => {
          const isSelected = selected.includes(entry.path);
          return (
            <li
              key={entry.path}
              role="option"
              aria-selected={isSelected}
              data-workspace-path={entry.path}
              className={`nookpane-workspace-row${isSelected ? " is-active" : ""}`}
              onClick={(e) => onRowClick(e, entry.path)}
              onDoubleClick={() => props.onOpen(entry.path)}
              onMouseDown={(e) => {
                if (e.button === 1) e.preventDefault();
              }}
              onAuxClick={(e) => onRowAux(e, entry.path)}
              onContextMenu={(e) => onRowMenu(e, entry.path)}
            >
              <span className="nookpane-workspace-check" aria-hidden>
                {isSelected ? "✓" : ""}
              </span>
              <EntryThumb entry={entry} requestThumb={props.requestThumb} />
              <div className="nookpane-workspace-text">
                <div className="nookpane-workspace-name">{entry.name}</div>
                <div className="nookpane-workspace-meta">{entryDetail(entry)}</div>
                <div className="nookpane-workspace-rel">{entry.rel}</div>
              </div>
            </li>
          );
        })}
      </ul>
      <div className="nookpane-workspace-foot">
        <span className="nookpane-workspace-selected">{t("workspace.selected", { count: selectedPaths.length })}</span>
        <button
          type="button"
          className="nookpane-btn nookpane-workspace-open-selected"
          disabled={selectedPaths.length === 0}
          onClick={() => props.onOpenMany(selectedPaths)}
        >
          {t("workspace.openSelected")}
        </button>
        <select
          className="nookpane-workspace-format"
          aria-label={t("workspace.exportFormat")}
          title={t("workspace.exportFormat")}
          value={format}
          onChange={(e) => setFormat(e.target.value === "pdf" ? "pdf" : "png")}
        >
          <option value="png">{t("pro.export.format.png")}</option>
          <option value="pdf">{t("pro.export.format.pdf")}</option>
        </select>
        <select
          className="nookpane-workspace-scale"
          aria-label={t("workspace.exportScale")}
          title={t("workspace.exportScale")}
          value={scale}
          onChange={(e) => setScale(e.target.value === "2" ? 2 : 1)}
        >
          <option value={1}>{t("pro.export.scale.x1")}</option>
          <option value={2}>{t("pro.export.scale.x2")}</option>
        </select>
        <button
          type="button"
          className="nookpane-btn nookpane-workspace-export"
          disabled={selectedPaths.length === 0}
          onClick={() => props.onExportSelected(selectedPaths, { format, scale })}
        >
          {t("workspace.exportSelected")}
        </button>
      </div>
      {menu ? (
        <div className="nookpane-workspace-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
          {(
            [
              ["workspace.openInNewTab", props.onOpenInNewTab],
              ["workspace.rename", props.onRename],
            ] as const
          ).map(([label, action]) =>
            action ? (
              <button
                key={label}
                type="button"
                role="menuitem"
                className="nookpane-outline-menu-item"
                onClick={() => {
                  setMenu(null);
                  action(menu.path);
                }}
              >
                {t(label)}
              </button>
            ) : null,
          )}
        </div>
      ) : null}
      {dragging ? <div className="nookpane-workspace-drop">{t("workspace.dropFolder")}</div> : null}
    </aside>
  );
}
