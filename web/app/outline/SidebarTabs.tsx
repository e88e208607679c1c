// The tab strip at the head of the left sidebar: the board's outline and, when a workspace is open, its panel.

import { useLocale } from "../../settings/messages";

export type SidebarTab = "content" | "workspace";

export interface SidebarTabsProps {
  active: SidebarTab;
  contentCount?: string | number;
  showContent?: boolean;
  showWorkspace?: boolean;
  className?: string;
  onSelect?(tab: SidebarTab): void;
}

export function SidebarTabs({ active, contentCount, showContent = true, showWorkspace = true, className, onSelect }: SidebarTabsProps) {
  const { t } = useLocale();
  return (
    <div className={`nookpane-sidebar-tabs${className ? ` ${className}` : ""}`} role="group">
      {showContent ? (
        <button
          type="button"
          data-sidebar-tab="content"
          className={`nookpane-sidebar-tab${active === "content" ? " is-active" : ""}`}
          aria-pressed={active === "content"}
          onClick={() => onSelect?.("content")}
        >
          {t("outline.title")}
          {contentCount !== undefined ? <span className="nookpane-sidebar-count">{contentCount}</span> : null}
        </button>
      ) : null}
      {showWorkspace ? (
        <button
          type="button"
          data-sidebar-tab="workspace"
          className={`nookpane-sidebar-tab nookpane-sidebar-workspace-tab${active === "workspace" ? " is-active" : ""}`}
          aria-pressed={active === "workspace"}
          onClick={() => onSelect?.("workspace")}
        >
          {t("workspace.tabWorkspace")}
        </button>
      ) : null}
    </div>
  );
}
