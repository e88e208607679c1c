// Looking for a newer version, offering it, and downloading and installing it through the host's updater.
// A quiet check runs a little after start-up; the user can ask at any time. Turning an offer down keeps the
// quiet checks quiet for that version, while asking by hand still offers it.

import { useEffect, useRef, useState } from "react";
import { t, type AppLocale } from "../../settings/messages";
import { Channel, invoke } from "../../shell/bridge";
import { openUrl } from "../../shell/opener";
import { ABOUT_SITE_URL } from "../about/aboutSite";

export const UPDATE_CHECK_TIMEOUT_MS = 15_000;
export const SILENT_CHECK_DELAY_MS = 6_000;
export const SKIPPED_VERSION_KEY = "nookpane.update.skipped.v1";
/** Where a portable copy finds the new version to download by hand. */
export const RELEASE_PAGE_URL = `${ABOUT_SITE_URL}/releases`;

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string;
}
export type UpdatePhase = "idle" | "downloading" | "installing" | "error";
export interface DownloadProgress {
  downloaded: number;
  total: number | null;
}

/** The updater's offer: it holds a resource in the host until it is closed. */
export interface ShellUpdate {
  version: string;
  currentVersion?: string;
  body?: string;
  date?: string;
  rid: number;
}
export type DownloadEvent =
  | { event: "Started"; data?: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The host operations the flow uses; tests pass their own. */
export interface UpdaterShell {
  installKind(): Promise<string>;
  appVersion(): Promise<string>;
  check(timeoutMs: number): Promise<ShellUpdate | null>;
  downloadAndInstall(update: ShellUpdate, onEvent: (event: DownloadEvent) => void): Promise<void>;
  close(update: ShellUpdate): Promise<void>;
  restart(): Promise<void>;
  openUrl(url: string): Promise<void>;
}

export const desktopUpdaterShell: UpdaterShell = {
  installKind: () => invoke<string>("install_kind"),
  appVersion: () => invoke<string>("plugin:app|version"),
  check: (timeoutMs) => invoke<ShellUpdate | null>("plugin:updater|check", { timeout: timeoutMs }),
  downloadAndInstall: async (update, onEvent) => {
    const channel = new Channel<DownloadEvent>(onEvent);
    try {
      await invoke("plugin:updater|download_and_install", { rid: update.rid, onEvent: channel, restartAfterInstall: true });
    } finally {
      channel.close();
    }
  },
  close: async (update) => {
    await invoke("plugin:resources|close", { rid: update.rid });
  },
  restart: async () => {
    await invoke("plugin:process|restart");
  },
  openUrl,
};

export function readSkippedVersion(): string | null {
  try {
    const stored = localStorage.getItem(SKIPPED_VERSION_KEY)?.trim();
    return stored ? stored : null;
  } catch {
    return null;
  }
}

export function writeSkippedVersion(version: string): void {
  try {
    localStorage.setItem(SKIPPED_VERSION_KEY, version);
  } catch {
    // Without storage the offer simply comes back next time.
  }
}

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("update check timed out")), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export interface Updater {
  open: boolean;
  info: UpdateInfo | null;
  portable: boolean;
  phase: UpdatePhase;
  progress: DownloadProgress | null;
  error: string | null;
  currentVersion: string;
  latestVersion: string | null;
  checking: boolean;
  checkNow: () => void;
  install: () => void;
  openPage: () => void;
  dismiss: () => void;
}

/** The part of the updater the settings page shows. */
export type UpdateCheck = Pick<Updater, "latestVersion" | "checking" | "checkNow">;

export interface UpdaterOptions {
  locale: AppLocale;
  onToast: (message: string, tone?: "error") => void;
  shell?: UpdaterShell;
}

export function useUpdater(options: UpdaterOptions): Updater {
  const [open, setOpen] = useState(false);
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [portable, setPortable] = useState(false);
  const [phase, setPhase] = useState<UpdatePhase>("idle");
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [currentVersion, setCurrentVersion] = useState("0.0.0");
  const [latestVersion, setLatestVersion] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  const latest = useRef(options);
  latest.current = options;
  const currentRef = useRef("0.0.0");
  const offerRef = useRef<ShellUpdate | null>(null);
  // The offer the dialog shows; closing the dialog turns exactly this version down.
  const shownRef = useRef<UpdateInfo | null>(null);
  const runningRef = useRef(false);

  // Everything below reads the changing options through `latest`, so the callbacks are made once.
  const [flow] = useState(() => {
    const shell = () => latest.current.shell ?? desktopUpdaterShell;
    const toast = (key: string, tone?: "error") => latest.current.onToast(t(latest.current.locale, key), tone);
    const closeOffer = (update: ShellUpdate | null) => {
      if (update) shell().close(update).catch((e: unknown) => console.warn("closing the update offer failed:", e));
    };

    const check = async (silent: boolean) => {
      if (runningRef.current) return;
      runningRef.current = true;
      setChecking(true);
      try {
        const update = await withTimeout(shell().check(UPDATE_CHECK_TIMEOUT_MS), UPDATE_CHECK_TIMEOUT_MS);
        if (!update) {
          setLatestVersion(currentRef.current);
          if (!silent) toast("update.latest");
          return;
        }
        setLatestVersion(update.version);
        if (silent && update.version === readSkippedVersion()) {
          closeOffer(update);
          return;
        }
        if (offerRef.current && offerRef.current.rid !== update.rid) closeOffer(offerRef.current);
        offerRef.current = update;
        const offered = { version: update.version, currentVersion: update.currentVersion ?? currentRef.current, notes: update.body ?? "" };
        shownRef.current = offered;
        setInfo(offered);
        setPhase("idle");
        setProgress(null);
        setError(null);
        setOpen(true);
      } catch (e) {
        console.warn("update check failed:", e);
        if (!silent) toast("update.checkFailed", "error");
      } finally {
        runningRef.current = false;
        setChecking(false);
      }
    };

    const dismiss = () => {
      if (shownRef.current) writeSkippedVersion(shownRef.current.version);
      shownRef.current = null;
      closeOffer(offerRef.current);
      offerRef.current = null;
      setOpen(false);
    };

    const install = async () => {
      const update = offerRef.current;
      if (!update) return;
      setPhase("downloading");
      setError(null);
      setProgress({ downloaded: 0, total: null });
      try {
        await shell().downloadAndInstall(update, (event) => {
          if (event.event === "Started") {
            setProgress({ downloaded: 0, total: event.data?.contentLength ?? null });
          } else if (event.event === "Progress") {
            const chunk = event.data.chunkLength;
            setProgress((p) => ({ downloaded: (p?.downloaded ?? 0) + chunk, total: p?.total ?? null }));
          } else {
            setPhase("installing");
          }
        });
        // A Windows installer ends the program itself; elsewhere the page asks for the restart.
        if (!/windows/i.test(navigator.userAgent)) await shell().restart();
      } catch (e) {
        setPhase("error");
        setError(e instanceof Error ? e.message : String(e));
      }
    };

    const openPage = async () => {
      try {
        await shell().openUrl(RELEASE_PAGE_URL);
      } catch (e) {
        console.warn("opening the release page failed:", e);
        toast("about.openFailed", "error");
      }
      dismiss();
    };

    const start = () => {
      let live = true;
      shell()
        .installKind()
        .then(
          (kind) => live && setPortable(kind !== "installed"),
          () => live && setPortable(true),
        );
      shell()
        .appVersion()
        .then(
          (version) => {
            if (!live || typeof version !== "string" || !version) return;
            currentRef.current = version;
            setCurrentVersion(version);
          },
          () => {},
        );
      const timer = setTimeout(() => void check(true), SILENT_CHECK_DELAY_MS);
      return () => {
        live = false;
        clearTimeout(timer);
      };
    };

    return {
      start,
      checkNow: () => void check(false),
      install: () => void install(),
      openPage: () => void openPage(),
      dismiss,
    };
  });

  useEffect(flow.start, [flow]);

  return {
    open,
    info,
    portable,
    phase,
    progress,
    error,
    currentVersion,
    latestVersion,
    checking,
    checkNow: flow.checkNow,
    install: flow.install,
    openPage: flow.openPage,
    dismiss: flow.dismiss,
  };
}
