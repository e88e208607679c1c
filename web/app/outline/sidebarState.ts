// Which left panel shows: the outline or the workspace panel, at most one, and which one the sidebar key reopens.

import type { SidebarTab } from "./SidebarTabs";

export interface SidebarState {
  outlineOpen: boolean;
  workspaceOpen: boolean;
  lastMode: SidebarTab;
  /** Raised by the find command; the outline's search field takes the focus when it changes. */
  searchFocusTick: number;
}

export const SIDEBAR_CLOSED: SidebarState = { outlineOpen: false, workspaceOpen: false, lastMode: "content", searchFocusTick: 0 };

export type SidebarEvent =
  | { kind: "toggle" }
  | { kind: "find" }
  | { kind: "close" }
  | { kind: "workspace" }
  | { kind: "tab"; tab: SidebarTab };

const openOutline = (s: SidebarState): SidebarState => ({ ...s, lastMode: "content", workspaceOpen: false, outlineOpen: true });

/** `hasWorkspace`: a workspace is open, so its panel can show. */
export function nextSidebar(s: SidebarState, e: SidebarEvent, hasWorkspace: boolean): SidebarState {
  const openWorkspace = (): SidebarState => (hasWorkspace ? { ...s, lastMode: "workspace", workspaceOpen: true, outlineOpen: false } : s);
  switch (e.kind) {
    case "find":
      return { ...openOutline(s), searchFocusTick: s.searchFocusTick + 1 };
    case "close":
      return { ...s, outlineOpen: false, workspaceOpen: false };
    case "workspace":
      return openWorkspace();
    case "tab":
      if (e.tab === "workspace") return s.workspaceOpen ? { ...s, workspaceOpen: false } : openWorkspace();
      return s.outlineOpen ? { ...s, outlineOpen: false } : openOutline(s);
    case "toggle":
      if (s.workspaceOpen) return { ...s, lastMode: "workspace", workspaceOpen: false };
      if (s.outlineOpen) return { ...s, lastMode: "content", outlineOpen: false };
      return s.lastMode === "workspace" && hasWorkspace ? openWorkspace() : openOutline(s);
  }
}
