import { describe, expect, it } from "vitest";
import { nextSidebar, SIDEBAR_CLOSED, type SidebarEvent, type SidebarState } from "./sidebarState";

const shown = (s: SidebarState) => (s.outlineOpen ? "outline" : s.workspaceOpen ? "workspace" : "none");

function run(events: SidebarEvent[], hasWorkspace: boolean): string[] {
  let s = SIDEBAR_CLOSED;
  return events.map((e) => shown((s = nextSidebar(s, e, hasWorkspace))));
}

describe("sidebar rules", () => {
  it.each<[string, SidebarEvent[], boolean, string[]]>([
    ["the key toggles the outline", [{ kind: "toggle" }, { kind: "toggle" }], false, ["outline", "none"]],
    ["the key reopens the last panel", [{ kind: "tab", tab: "workspace" }, { kind: "toggle" }, { kind: "toggle" }], true, ["workspace", "none", "workspace"]],
    ["no workspace panel without a workspace", [{ kind: "tab", tab: "workspace" }, { kind: "toggle" }], false, ["none", "outline"]],
    ["a tab switches panels, the same tab closes", [{ kind: "tab", tab: "content" }, { kind: "tab", tab: "workspace" }, { kind: "tab", tab: "workspace" }], true, ["outline", "workspace", "none"]],
    ["find opens the outline, even over the workspace", [{ kind: "tab", tab: "workspace" }, { kind: "find" }, { kind: "find" }], true, ["workspace", "outline", "outline"]],
    ["close shuts both", [{ kind: "find" }, { kind: "close" }], true, ["outline", "none"]],
    ["the menu entry opens the workspace panel in place of the outline", [{ kind: "find" }, { kind: "workspace" }, { kind: "workspace" }], true, ["outline", "workspace", "workspace"]],
  ])("%s", (_what, events, hasWorkspace, expected) => {
    expect(run(events, hasWorkspace)).toEqual(expected);
  });

  it("counts find requests so the search field takes the focus each time", () => {
    let s = nextSidebar(SIDEBAR_CLOSED, { kind: "find" }, false);
    s = nextSidebar(s, { kind: "find" }, false);
    expect(s.searchFocusTick).toBe(2);
    expect(nextSidebar(s, { kind: "toggle" }, false).searchFocusTick).toBe(2);
  });
});
