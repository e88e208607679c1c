// What the brand menu shows, worked out from the top bar's props: the title and path, the hierarchy and the
// command groups. An entry exists only when its callback is given, a group only when one of its entries does.

export interface Crumb {
  id: string;
  label: string;
}

export interface MenuCommands {
  onNew?(): void;
  onOpen?(): void;
  onSave?(): void;
  onSaveAs?(): void;
  onExport?(): void;
  onExportLoose?(): void;
  onSecure?(): void;
  showFileNames?: boolean;
  onToggleShowFileNames?(): void;
  onHistory?(): void;
  onWorkspace?(): void;
  onOpenAgents?(): void;
  agentsOpen?: boolean;
  onAiSettings?(): void;
  settingsOpen?: boolean;
  onCheckUpdates?(): void;
  onAbout?(): void;
}

export interface MenuEntry {
  /** Message key of the label. */
  label: string;
  checked: boolean;
  run(): void;
}

export interface MenuGroup {
  heading: string;
  entries: MenuEntry[];
}

type EntrySpec = readonly [label: string, callback: keyof MenuCommands, checked?: keyof MenuCommands];

const GROUPS: readonly (readonly [heading: string, entries: readonly EntrySpec[]])[] = [
  [
    "topbar.menuFile",
    [
      ["topbar.new", "onNew"],
      ["topbar.open", "onOpen"],
      ["topbar.save", "onSave"],
      ["topbar.saveAs", "onSaveAs"],
      ["topbar.exportDialog", "onExport"],
      ["topbar.export", "onExportLoose"],
      ["topbar.secure", "onSecure"],
    ],
  ],
  [
    "topbar.menuView",
    [
      ["topbar.showFileNames", "onToggleShowFileNames", "showFileNames"],
      ["topbar.history", "onHistory"],
      ["topbar.workspace", "onWorkspace"],
    ],
  ],
  [
    "topbar.menuApp",
    [
      ["topbar.agents", "onOpenAgents", "agentsOpen"],
      ["topbar.settings", "onAiSettings", "settingsOpen"],
      ["update.checkMenu", "onCheckUpdates"],
      ["topbar.about", "onAbout"],
    ],
  ],
];

export function menuGroups(commands: MenuCommands): MenuGroup[] {
  const groups: MenuGroup[] = [];
  for (const [heading, specs] of GROUPS) {
    const entries: MenuEntry[] = [];
    for (const [label, callback, checked] of specs) {
      const run = commands[callback];
      if (typeof run !== "function") continue;
      entries.push({ label, checked: checked ? commands[checked] === true : false, run: () => run.call(commands) });
    }
    if (entries.length > 0) groups.push({ heading, entries });
  }
  return groups;
}

/** The hierarchy, outermost first; without one, the open board alone under its title. */
export function crumbsOf(breadcrumbs: readonly Crumb[] | undefined, title: string): Crumb[] {
  return breadcrumbs && breadcrumbs.length > 0 ? [...breadcrumbs] : [{ id: "current", label: title }];
}

/** The path shown under the title: the hint when it says something the label does not. */
export function pathHint(titleHint: string | undefined, label: string): string {
  return titleHint && titleHint !== label ? titleHint : "";
}

/** The name a rename commits: the trimmed draft, or null when it is blank or the same as the label. */
export function renamedTitle(draft: string, label: string): string | null {
  const name = draft.trim();
  return name && name !== label ? name : null;
}
