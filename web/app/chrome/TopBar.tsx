// The bar across the top of the window. It is the window's caption and carries the brand menu, the tabs, the
// settings button, the pin and the window buttons. Which commands the menu offers is decided by the callbacks
// the screen passes in.

import { useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import { BRAND, BRAND_MARK, captionPlatformClass, useDialogPresence, useT } from "../../settings/messages";
import { useOverlayRegistration } from "../overlays";
import { crumbsOf, menuGroups, pathHint, renamedTitle, type Crumb, type MenuCommands } from "./brandMenu";
import { PinButton } from "./PinButton";
import { onCaptionMouseDown } from "./windowCaption";
import { WindowControls, type WindowApi } from "./WindowControls";

export interface TopBarProps extends MenuCommands {
  title: string;
  titleHint?: string;
  breadcrumbs?: readonly Crumb[];
  onBreadcrumbNavigate?(id: string): void;
  onRenameTitle?(title: string): void;
  zoomPercent?: number;
  status?: ReactNode;
  tabsBar?: ReactNode;
  onHome?(): void;
  alwaysOnTop?: boolean;
  onToggleAlwaysOnTop?(): void;
  /** The window operations; the shell's own when not given. */
  windowApi?: WindowApi;
}

function MenuItem(props: { label: string; checked?: boolean; onChoose: () => void }) {
  return (
    <button type="button" role="menuitem" className="nookpane-menu-item" onClick={props.onChoose}>
      <span className="nookpane-menu-check" aria-hidden="true">{props.checked ? "✓" : ""}</span>
      <span className="nookpane-menu-label">{props.label}</span>
    </button>
  );
}

function GearIcon() {
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6}
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <circle cx={12} cy={12} r={3} />
      <path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1" />
    </svg>
  );
}

export function TopBar(props: TopBarProps) {
  const t = useT();
  const [menuOpen, setMenuOpen] = useState(false);
  const [renaming, setRenaming] = useState(false);
  const crumbs = crumbsOf(props.breadcrumbs, props.title);
  const label = crumbs[crumbs.length - 1].label;
  const [draft, setDraft] = useState(label);
  const hint = pathHint(props.titleHint, label);
  const wrap = useRef<HTMLDivElement | null>(null);
  const brand = useRef<HTMLButtonElement | null>(null);
  // Read by the input's blur, which can fire after a press outside has already cancelled the rename.
  const live = useRef({ menuOpen, renaming });
  live.current = { menuOpen, renaming };
  const presence = useDialogPresence(menuOpen);

  useEffect(() => {
    if (!renaming) setDraft(label);
  }, [label, renaming]);

  const close = () => {
    live.current = { menuOpen: false, renaming: false };
    setMenuOpen(false);
    setRenaming(false);
  };

  // As an overlay the open menu closes any other transient surface, and the panels that keep their own Escape
  // (the outline) leave the key to it.
  useOverlayRegistration("topbar-menu", menuOpen, close);

  // While the menu is open a press outside it, or Escape, closes it and drops any rename; both run before any
  // other handler of the window.
  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (e: PointerEvent) => {
      if (wrap.current && e.target instanceof Node && wrap.current.contains(e.target)) return;
      close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
      brand.current?.focus();
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [menuOpen]);

  const startRename = () => {
    if (!props.onRenameTitle) return;
    setDraft(label);
    setRenaming(true);
  };
  const commitRename = () => {
    if (!live.current.renaming || !live.current.menuOpen) return;
    live.current = { ...live.current, renaming: false };
    setRenaming(false);
    const name = renamedTitle(draft, label);
    if (name === null) {
      setDraft(label);
      return;
    }
    close();
    props.onRenameTitle?.(name);
  };
  const choose = (run: () => void) => () => {
    close();
    run();
  };

  const groups = menuGroups(props);
  const titleTip = (hint || label) + (props.onRenameTitle ? ` — ${t("topbar.clickToRename")}` : "");
  const showMeta = typeof props.zoomPercent === "number" || (props.status !== undefined && props.status !== null && props.status !== "");

  return (
    <header className={`nookpane-topbar ${captionPlatformClass()}`.trim()} onMouseDown={(e) => onCaptionMouseDown(e.nativeEvent)}>
      <div ref={wrap} className="nookpane-brand-wrap">
        <button ref={brand} type="button" className={`nookpane-brand${menuOpen ? " is-open" : ""}`} title={t("topbar.menu")}
          aria-label={t("topbar.menu")} aria-haspopup="menu" aria-expanded={menuOpen}
          onClick={() => (menuOpen ? close() : setMenuOpen(true))}>
          <span className="nookpane-brand-mark">{BRAND_MARK}</span>
          <span className="nookpane-brand-text">{BRAND}</span>
          <span className="nookpane-brand-caret">▾</span>
        </button>
        {presence.mounted ? (
          <div className={`nookpane-nookpane-menu${presence.exiting ? " is-exiting" : ""}`} role="menu" aria-label={t("topbar.menu")}>
            <div className="nookpane-menu-info">
              <div className="nookpane-menu-title-row">
                {renaming ? (
                  <input className="nookpane-menu-title-input" title={hint || label} value={draft} autoFocus
                    onFocus={(e) => e.currentTarget.select()}
                    onChange={(e) => setDraft(e.target.value)}
                    onBlur={commitRename}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") {
                        e.preventDefault();
                        commitRename();
                      }
                    }} />
                ) : (
                  <>
                    <button type="button" className="nookpane-menu-title" title={titleTip} disabled={!props.onRenameTitle}
                      onClick={startRename}>
                      {label}
                    </button>
                    {props.onRenameTitle ? (
                      <button type="button" className="nookpane-menu-rename" title={t("topbar.rename")} aria-label={t("topbar.rename")}
                        onClick={startRename}>
                        ✎
                      </button>
                    ) : null}
                  </>
                )}
              </div>
              {hint ? <div className="nookpane-menu-path" title={hint}>{hint}</div> : null}
              {showMeta ? (
                <div className="nookpane-menu-meta">
                  {typeof props.zoomPercent === "number" ? <span title={t("topbar.zoom")}>{props.zoomPercent}%</span> : null}
                  {showMeta && props.status ? (
                    <span className="nookpane-menu-status" title={typeof props.status === "string" ? props.status : undefined}>
                      {props.status}
                    </span>
                  ) : null}
                </div>
              ) : null}
              {crumbs.length >= 2 ? (
                <div className="nookpane-menu-crumbs" title={t("topbar.hierarchyHint")}>
                  <span className="nookpane-menu-crumbs-label">{t("topbar.hierarchyLabel")}</span>
                  {crumbs.map((c, i) =>
                    i === crumbs.length - 1 ? (
                      <span key={c.id} className="nookpane-menu-crumb is-current">{c.label}</span>
                    ) : (
                      <span key={c.id}>
                        <button type="button" className="nookpane-menu-crumb" title={c.label}
                          onClick={choose(() => props.onBreadcrumbNavigate?.(c.id))}>
                          {c.label}
                        </button>
                        <span className="nookpane-menu-crumb-sep">/</span>
                      </span>
                    ),
                  )}
                </div>
              ) : null}
            </div>
            {groups.map((g) => (
              <div key={g.heading} className="nookpane-menu-group">
                <div className="nookpane-menu-label">{t(g.heading)}</div>
                {g.entries.map((e) => <MenuItem key={e.label} label={t(e.label)} checked={e.checked} onChoose={choose(e.run)} />)}
              </div>
            ))}
            {props.onHome ? (
              <>
                <div className="nookpane-menu-sep" role="separator" />
                <MenuItem label={t("topbar.home")} onChoose={choose(props.onHome)} />
              </>
            ) : null}
          </div>
        ) : null}
      </div>
      <div className="nookpane-topbar-tabs">{props.tabsBar}</div>
      <div className="nookpane-topbar-right">
        {props.onAiSettings ? (
          <button type="button" className={`nookpane-topbar-settings${props.settingsOpen ? " is-active" : ""}`}
            title={t("topbar.settingsTitle")} aria-label={t("topbar.settings")} aria-pressed={!!props.settingsOpen}
            onClick={props.onAiSettings}>
            <GearIcon />
          </button>
        ) : null}
        {props.onToggleAlwaysOnTop ? <PinButton pinned={props.alwaysOnTop ?? false} onToggle={props.onToggleAlwaysOnTop} /> : null}
        <WindowControls api={props.windowApi} />
      </div>
    </header>
  );
}
