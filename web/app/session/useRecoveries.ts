// The recovery snapshots the start screen offers back. They are read again whenever the start screen shows, since
// the session writes and deletes them while boards are open.

import { useCallback, useEffect, useState } from "react";
import { boardNameFromPath } from "../../board/boardPaths";
import { isDesktopShell } from "../../shell/bridge";
import { boardFilesLoaded } from "../lateParts";
import type { RecoveryEntry } from "./documentSession";

/** One snapshot as the start screen lists it: the board's file name when it has one, else the title it was kept with. */
export interface RecoveryCard {
  key: string;
  title: string;
  path: string;
  savedAt: string;
}

export function recoveryCard(entry: RecoveryEntry): RecoveryCard {
  const path = typeof entry.path === "string" ? entry.path : "";
  const stored = typeof entry.title === "string" ? entry.title : "";
  return { key: entry.key, title: boardNameFromPath(path) ?? stored, path, savedAt: typeof entry.savedAt === "string" ? entry.savedAt : "" };
}

// The recovery folder is reached through the board files' host, which is set up when they load; the listing
// waits for them rather than fetching them before the first paint is done.
const recoveryModule = () => boardFilesLoaded().then(() => import("../../board/recovery"));

export function useRecoveries(startShown: boolean, restore: (entry: RecoveryEntry) => void) {
  const [entries, setEntries] = useState<RecoveryEntry[]>([]);

  useEffect(() => {
    // Only the desktop program keeps snapshots; a browser need not load the board files to learn there are none.
    if (!startShown || !isDesktopShell()) return;
    let live = true;
    void recoveryModule()
      .then((m) => m.listRecoverySnapshots())
      .then((list) => {
        if (live) setEntries(list);
      });
    return () => {
      live = false;
    };
  }, [startShown]);

  const onRecover = useCallback(
    (key: string) => {
      const entry = entries.find((e) => e.key === key);
      if (!entry) return;
      setEntries((list) => list.filter((e) => e.key !== key));
      restore(entry);
    },
    [entries, restore],
  );

  const onDiscard = useCallback((key: string) => {
    setEntries((list) => list.filter((e) => e.key !== key));
    void recoveryModule().then((m) => m.deleteRecoveryEntry({ key }));
  }, []);

  return { recoveries: entries.map(recoveryCard), onRecover, onDiscard };
}
