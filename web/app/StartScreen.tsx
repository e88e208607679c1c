import { useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import type { RecentFile, RecentWorkspace } from "../board/recent";
import { BRAND, useLocale } from "../settings/messages";
import { cardMenuPosition, formatStartDate, orderWorkspaceEntries, workspaceCardSub } from "./startScreen";
import type { WorkspaceEntry } from "./startScreen";
import type { RecoveryCard } from "./session/useRecoveries";

export interface WorkspaceMode {
  dir: string;
  name: string;
  entries: WorkspaceEntry[];
  boards: string[];
  onOpen: (path: string) => void;
  onNewBoard: () => void;
  onRefresh: () => void;
  onExit: () => void;
  onManage: () => void;
}

export interface StartScreenProps {
  recent: RecentFile[];
  recentWorkspaces?: RecentWorkspace[];
  onOpenWorkspace?: () => void;
  onOpenRecentWorkspace?: (path: string) => void;
  onRemoveRecentWorkspace?: (path: string) => void;
  getThumbnail: (path: string) => Promise<string | null>;
  onNew: () => void;
  onOpen: () => void;
  onOpenRecent: (path: string) => void;
  onRemoveRecent?: (path: string) => void;
  onCopyPath?: (path: string) => void;
  onRevealPath?: (path: string) => void;
  workspaceMode?: WorkspaceMode;
  /** Unsaved work kept from an earlier run, offered back until it is restored or discarded. */
  recoveries?: RecoveryCard[];
  onRecover?: (key: string) => void;
  onDiscardRecovery?: (key: string) => void;
  /** Shown under the screen until the top bar carries the status line. */
  status?: ReactNode;
  /** The window's caption with the menu, above the screen. */
  topBar?: ReactNode;
}

interface CardMenu {
  x: number;
  y: number;
  path: string;
}

export function StartScreen(props: StartScreenProps) {
  const { locale, t } = useLocale();
  const [menu, setMenu] = useState<CardMenu | null>(null);
  const { onCopyPath, onRevealPath } = props;
  // The menu has two entries; it is offered only when both can be carried out, so it never shows half empty.
  const menuAvailable = !!onCopyPath && !!onRevealPath;
  const openMenu = menuAvailable ? (x: number, y: number, path: string) => setMenu({ x, y, path }) : undefined;

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("pointerdown", close);
    window.addEventListener("keydown", onKey);
    window.addEventListener("blur", close);
    return () => {
      window.removeEventListener("pointerdown", close);
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", close);
    };
  }, [menu]);

  const ws = props.workspaceMode;
  return (
    <div className="nookpane-start" data-screen="start">
      {props.topBar}
      <div className="nookpane-start-inner">
        {ws ? (
          <>
            <div className="nookpane-start-brand">{ws.name}</div>
            <div className="nookpane-start-sub">{ws.dir}</div>
            <div className="nookpane-start-actions">
              <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={ws.onNewBoard}>
                {t("workspace.new")}
              </button>
              <button type="button" className="nookpane-btn" onClick={ws.onRefresh}>
                {t("workspace.refresh")}
              </button>
              <button type="button" className="nookpane-btn" onClick={ws.onExit}>
                {t("start.exitWorkspace")}
              </button>
              <button type="button" className="nookpane-btn" onClick={ws.onManage}>
                {t("start.manageWorkspace")}
              </button>
            </div>
            <section className="nookpane-start-section">
              <h2 className="nookpane-start-section-title">{t("start.workspaceFiles")}</h2>
              {ws.entries.length === 0 ? (
                <div className="nookpane-start-empty">{t("start.workspaceEmpty")}</div>
              ) : (
                <div className="nookpane-start-cards">
                  {orderWorkspaceEntries(ws.entries, ws.boards).map((e) => (
                    <StartCard
                      key={e.path}
                      kind="file"
                      title={e.name}
                      path={e.path}
                      sub={formatStartDate(new Date(e.modifiedMs || Date.now()).toISOString(), locale)}
                      thumbPath={e.path}
                      getThumbnail={props.getThumbnail}
                      onOpen={() => ws.onOpen(e.path)}
                    />
                  ))}
                </div>
              )}
            </section>
          </>
        ) : (
          <>
            <div className="nookpane-start-brand">{BRAND}</div>
            <div className="nookpane-start-sub">{t("start.subtitle")}</div>
            <div className="nookpane-start-sub-en" data-testid="start-tagline">
              {t("start.tagline")}
            </div>
            <div className="nookpane-start-actions">
              <button type="button" className="nookpane-btn nookpane-btn-primary" data-action="new" onClick={props.onNew}>
                {t("start.new")}
              </button>
              <button type="button" className="nookpane-btn" data-action="open" onClick={props.onOpen}>
                {t("start.open")}
              </button>
              {props.onOpenWorkspace ? (
                <button
                  type="button"
                  className="nookpane-btn nookpane-start-workspace-btn"
                  title={t("start.openWorkspace")}
                  onClick={props.onOpenWorkspace}
                >
                  {t("start.openWorkspace")}
                </button>
              ) : null}
            </div>
            {props.recoveries?.length && props.onRecover ? (
              <section className="nookpane-start-section" data-section="recoveries">
                <h2 className="nookpane-start-section-title">{t("start.recoveryTitle")}</h2>
                <div className="nookpane-start-cards">
                  {props.recoveries.map((r) => (
                    <StartCard
                      key={r.key}
                      kind="file"
                      title={r.title || t("dialog.untitled")}
                      path={r.path}
                      sub={formatStartDate(r.savedAt, locale)}
                      getThumbnail={props.getThumbnail}
                      onOpen={() => props.onRecover!(r.key)}
                      onRemove={props.onDiscardRecovery ? () => props.onDiscardRecovery!(r.key) : undefined}
                      removeTitle={t("dialog.recovery.discard")}
                    />
                  ))}
                </div>
              </section>
            ) : null}
            <section className="nookpane-start-section" data-section="recent-files">
              <h2 className="nookpane-start-section-title">{t("start.recentFiles")}</h2>
              {props.recent.length === 0 ? (
                <div className="nookpane-start-empty">{t("start.recentEmpty")}</div>
              ) : (
                <div className="nookpane-start-cards">
                  {props.recent.map((r) => (
                    <StartCard
                      key={r.path}
                      kind="file"
                      title={r.title}
                      path={r.path}
                      sub={formatStartDate(r.openedAt, locale)}
                      thumbPath={r.path}
                      getThumbnail={props.getThumbnail}
                      onOpen={() => props.onOpenRecent(r.path)}
                      onRemove={props.onRemoveRecent ? () => props.onRemoveRecent!(r.path) : undefined}
                      onMenu={openMenu}
                    />
                  ))}
                </div>
              )}
            </section>
            {/* Recent workspaces can only be listed where they can be opened. */}
            {props.onOpenRecentWorkspace ? (
              <section className="nookpane-start-section" data-section="recent-workspaces">
                <h2 className="nookpane-start-section-title">{t("start.recentWorkspaces")}</h2>
                {(props.recentWorkspaces ?? []).length === 0 ? (
                  <div className="nookpane-start-empty">{t("start.workspacesEmpty")}</div>
                ) : (
                  <div className="nookpane-start-cards">
                    {(props.recentWorkspaces ?? []).map((w) => (
                      <StartCard
                        key={w.path}
                        kind="workspace"
                        title={w.name}
                        path={w.path}
                        sub={workspaceCardSub(
                          w.count !== undefined ? t("start.workspaceCount", { n: w.count }) : null,
                          formatStartDate(w.openedAt, locale),
                        )}
                        thumbPath={w.previewPath}
                        getThumbnail={props.getThumbnail}
                        onOpen={() => props.onOpenRecentWorkspace!(w.path)}
                        onRemove={props.onRemoveRecentWorkspace ? () => props.onRemoveRecentWorkspace!(w.path) : undefined}
                        onMenu={openMenu}
                      />
                    ))}
                  </div>
                )}
              </section>
            ) : null}
          </>
        )}
        {props.status}
      </div>
      {menu && menuAvailable ? (
        <div
          className="nookpane-start-menu"
          role="menu"
          style={cardMenuPosition(menu.x, menu.y, window.innerWidth, window.innerHeight)}
          onPointerDown={(e) => e.stopPropagation()}
        >
          {(
            [
              ["start.copyFullPath", onCopyPath!],
              ["start.openFileLocation", onRevealPath!],
            ] as const
          ).map(([label, act]) => (
            <button
              key={label}
              type="button"
              role="menuitem"
              className="nookpane-start-menu-item"
              onClick={() => {
                setMenu(null);
                act(menu.path);
              }}
            >
              {t(label)}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

interface StartCardProps {
  kind: "file" | "workspace";
  title: string;
  path: string;
  sub: string;
  thumbPath?: string;
  getThumbnail: (path: string) => Promise<string | null>;
  onOpen: () => void;
  onRemove?: () => void;
  /** The remove button's tooltip, when it does something other than leave the recent list. */
  removeTitle?: string;
  onMenu?: (x: number, y: number, path: string) => void;
}

function StartCard(props: StartCardProps) {
  const { t } = useLocale();
  const { onMenu, path } = props;
  // The button a press on the card began with: only a primary press (or the keyboard) opens the card, even when
  // a secondary press ends in a click event, as some input drivers report it.
  const pressButton = useRef(0);
  return (
    <div
      className={`nookpane-start-card is-${props.kind}`}
      onContextMenu={(e) => {
        // The browser's own menu never shows over a card; the card menu does when it can do something.
        e.preventDefault();
        onMenu?.(e.clientX, e.clientY, path);
      }}
    >
      <button
        type="button"
        className="nookpane-start-card-main"
        title={path}
        onPointerDown={(e) => {
          pressButton.current = e.button;
        }}
        onClick={() => {
          const primary = pressButton.current === 0;
          pressButton.current = 0;
          if (primary) props.onOpen();
        }}
      >
        <StartCardThumb kind={props.kind} path={props.thumbPath} getThumbnail={props.getThumbnail} />
        <span className="nookpane-start-card-name">{props.title}</span>
        <span className="nookpane-start-card-sub">{props.sub}</span>
        <span className="nookpane-start-card-path">{path}</span>
      </button>
      {props.onRemove ? (
        <button
          type="button"
          className="nookpane-start-card-remove"
          title={props.removeTitle ?? t("start.removeRecent")}
          onClick={(e) => {
            e.stopPropagation();
            props.onRemove!();
          }}
        >
          ×
        </button>
      ) : null}
    </div>
  );
}

function StartCardThumb(props: { kind: "file" | "workspace"; path?: string; getThumbnail: (path: string) => Promise<string | null> }) {
  const { path, getThumbnail } = props;
  const [shown, setShown] = useState<{ path: string; src: string } | null>(null);
  useEffect(() => {
    setShown(null);
    if (!path) return;
    let live = true;
    getThumbnail(path).then(
      (src) => {
        if (live && src) setShown({ path, src });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [path, getThumbnail]);
  return (
    <span className={`nookpane-start-card-thumb is-${props.kind}`}>
      {shown && shown.path === path ? (
        <img src={shown.src} alt="" draggable={false} />
      ) : (
        <span className="nookpane-start-card-fallback" aria-hidden="true">
          {props.kind === "workspace" ? "▤" : "▧"}
        </span>
      )}
    </span>
  );
}
