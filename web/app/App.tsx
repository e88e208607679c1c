import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { BoardEditor, contentPaletteWithOverrides, setContentPalette } from "../board";
import { setShowFileNames } from "../canvas/nodes/texts";
import {
  applyStartupTheme,
  loadApiKey,
  loadAppSettings,
  normalizeTheme,
  saveAppSettings,
} from "../settings/appSettings";
import type { AppSettings, ThemeId } from "../settings/appSettings";
import {
  BRAND,
  BRAND_MARK,
  LocaleProvider,
  applyDocumentLang,
  applyDocumentTheme,
  resolveDefaultLocale,
  t as translate,
  useT,
} from "../settings/messages";
import type { AppLocale } from "../settings/messages";
import { invoke, isDesktopShell } from "../shell/bridge";
import { CanvasHost } from "./CanvasHost";
import { ConfirmHost } from "./confirm";
import { afterNextPaint, installBoardFileHooks, loadLateParts } from "./lateParts";
import { useOverlayRegistration } from "./overlays";
import { applySettingsChange } from "./settingsChanges";
import { exposeEditor } from "./testSeam";
import type { SettingsChange } from "./settingsChanges";
import { EMPTY_TOAST, TOAST_DURATION_MS, Toast, toastState } from "./Toast";
import type { SetToast, ToastState } from "./Toast";

export const INITIAL_VERSION = "0.2.3";

function applyPalette(theme: ThemeId, overrides: Record<string, string>): void {
  setContentPalette(contentPaletteWithOverrides(theme, overrides));
}

let primed: AppSettings | null = null;

/**
 * Reads the stored settings and puts their theme on the page. The page's script calls it before it asks React to
 * render, so a dark theme is on the root element before anything can be painted.
 */
export function primeStartupSettings(): AppSettings {
  if (!primed) {
    primed = loadAppSettings();
    applyStartupTheme(primed, applyPalette);
  }
  return primed;
}

/** The settings state's initialiser: takes the primed record once, else reads and applies the settings itself. */
export function initialSettings(): AppSettings {
  const settings = primeStartupSettings();
  primed = null;
  return settings;
}

export interface AppFeedback {
  status: string | null;
  setStatus: (text: string | null) => void;
  toast: ToastState;
  setToast: SetToast;
}

export function App() {
  const [status, setStatus] = useState<string | null>(null);
  const [toast, setToastState] = useState<ToastState>(EMPTY_TOAST);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [agentsOpen, setAgentsOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [version, setVersion] = useState(INITIAL_VERSION);
  const [settings, setSettings] = useState<AppSettings>(initialSettings);
  // The one document of the window, created once and kept for the life of the page.
  const [editor] = useState(() => new BoardEditor());
  const subscribeEditor = useCallback((onChange: () => void) => editor.subscribe(onChange), [editor]);
  // Until the start screen and the board shell exist, the canvas takes the stage once a board has been loaded.
  const boardLoaded = useSyncExternalStore(subscribeEditor, () => editor.loadSerial > 0);

  useEffect(() => exposeEditor(editor), [editor]);

  const settingsRef = useRef(settings);
  settingsRef.current = settings;

  const locale: AppLocale = settings.locale ?? resolveDefaultLocale();
  const themeId = normalizeTheme(settings.theme);
  const slotOverrides = settings.contentSlotOverrides ?? {};
  const contentPalette = useMemo(() => contentPaletteWithOverrides(themeId, slotOverrides), [themeId, slotOverrides]);

  useOverlayRegistration("settings", settingsOpen, () => setSettingsOpen(false));
  useOverlayRegistration("agents", agentsOpen, () => setAgentsOpen(false));
  useOverlayRegistration("about", aboutOpen, () => setAboutOpen(false));

  const setToast = useCallback<SetToast>((message, options) => setToastState(toastState(message, options)), []);

  /** Every change is built from the latest record and stored at once, whole; there is no separate apply step. */
  const changeSettings = useCallback((change: SettingsChange) => {
    const next = applySettingsChange(settingsRef.current, change);
    settingsRef.current = next;
    setSettings(next);
    // The change stays in effect for this session even when the storage refuses it; the status line says so.
    if (!saveAppSettings(next)) setStatus(translate(next.locale, "status.settingsNotStored"));
  }, []);

  const onLocaleChange = useCallback((next: AppLocale) => changeSettings({ kind: "locale", locale: next }), [changeSettings]);

  // Only the About and settings dialogs show the version, so the request waits until the first paint is done.
  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    const cancel = afterNextPaint(() => {
      invoke<string>("plugin:app|version").then(
        (text) => {
          if (live && typeof text === "string" && text) setVersion(text);
        },
        () => {},
      );
    });
    return () => {
      live = false;
      cancel();
    };
  }, []);

  // The parts the home screen does not show start loading once it has been painted, so they are there before a
  // board opens.
  useEffect(() => afterNextPaint(() => void loadLateParts()), []);

  // A damaged asset of an open board is told once, and stays on screen until dismissed.
  useEffect(
    () =>
      installBoardFileHooks({
        onAssetsDamaged: (names) => {
          const locale = settingsRef.current.locale ?? resolveDefaultLocale();
          const shown = names.map((name) => name.replace(/^assets\//, "")).join(", ");
          setToast(translate(locale, "file.assetsDamaged", { names: shown }), { persist: true });
        },
      }),
    [setToast],
  );

  // The key lives in the system keyring, read once the page has been painted; the record in memory takes it over.
  useEffect(() => {
    let live = true;
    const cancel = afterNextPaint(() => {
      void loadApiKey().then((key) => {
        if (!live || !key) return;
        setSettings((current) => {
          if (current.app.apiKey) return current;
          const next = { ...current, app: { ...current.app, apiKey: key } };
          settingsRef.current = next;
          return next;
        });
      });
    });
    return () => {
      live = false;
      cancel();
    };
  }, []);

  useEffect(() => {
    applyDocumentLang(locale);
  }, [locale]);

  useLayoutEffect(() => {
    applyDocumentTheme(themeId);
    setContentPalette(contentPalette);
  }, [themeId, contentPalette]);

  const showFileNames = settings.showFileNames !== false;
  useEffect(() => {
    setShowFileNames(showFileNames);
  }, [showFileNames]);

  const feedback: AppFeedback = { status, setStatus, toast, setToast };

  return (
    <LocaleProvider locale={locale} onLocaleChange={onLocaleChange}>
      <div className="nookpane-shell" data-app-version={version}>
        <div className="nookpane-shell-stage">
          {boardLoaded ? (
            <CanvasHost editor={editor} theme={themeId} lodCharPct={settings.lodCharPct} lodRowPct={settings.lodRowPct} />
          ) : (
            <HomeScreen feedback={feedback} />
          )}
          <FeedbackToast feedback={feedback} />
          <ConfirmHost />
        </div>
      </div>
    </LocaleProvider>
  );
}

/**
 * The screen shown until the start screen and the board shell exist: the product and the status line.
 * It offers no action that the program cannot carry out yet.
 */
function HomeScreen(props: { feedback: AppFeedback }) {
  const t = useT();
  const { status } = props.feedback;
  return (
    <div className="nookpane-start" data-screen="start">
      <div className="nookpane-start-brand">
        <span className="nookpane-brand-mark" aria-hidden="true">
          {BRAND_MARK}
        </span>{" "}
        <span className="nookpane-start-title">{BRAND}</span>
      </div>
      <div className="nookpane-start-subtitle" data-testid="start-tagline">
        {t("start.tagline")}
      </div>
      <div className="nookpane-start-status" role="status" data-testid="status">
        {status ?? t("app.ready")}
      </div>
    </div>
  );
}

/** The toast sits above whichever screen the stage shows. */
function FeedbackToast(props: { feedback: AppFeedback }) {
  const { toast, setToast } = props.feedback;
  const dismiss = useCallback(() => setToast(null), [setToast]);
  return (
    <Toast
      message={toast.message}
      onDismiss={dismiss}
      durationMs={toast.persist ? 0 : TOAST_DURATION_MS}
      progress={toast.progress}
      tone={toast.tone}
      actionLabel={toast.action?.label}
      onAction={toast.action?.run}
    />
  );
}
