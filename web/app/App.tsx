import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createActionRegistry, editorActions } from "../actions";
import { useAlwaysOnTop } from "./alwaysOnTop";
import { BoardEditor, contentPaletteWithOverrides, setContentPalette } from "../board";
import { setShowFileNames } from "../canvas/nodes/texts";
import { boardNameFromPath } from "../board/boardPaths";
import {
  applyStartupTheme,
  clampLodCharPct,
  clampLodRowPct,
  loadApiKey,
  loadAppSettings,
  normalizeTheme,
  saveAppSettings,
} from "../settings/appSettings";
import type { AppSettings, ThemeId } from "../settings/appSettings";
import {
  LocaleProvider,
  applyDocumentLang,
  applyDocumentTheme,
  resolveDefaultLocale,
  t as translate,
  useT,
} from "../settings/messages";
import type { AppLocale } from "../settings/messages";
import { revealLocalPath } from "../shell/opener";
import { instanceId, invoke, isDesktopShell } from "../shell/bridge";
import { loadRecentFiles, rememberRecentFile, removeRecentFile } from "../board/recent";
import type { RecentFile } from "../board/recent";
import { createBoardSyncPort } from "./session/boardSync";
import { useBoardNavigation } from "./session/navigation";
import { loadSessionFiles } from "./session/sessionFiles";
import { useDocumentSession } from "./session/useDocumentSession";
import { createOpeningGuard } from "./opening";
import { ConfirmHost } from "./confirm";
import { BoardShell, afterNextPaint, installBoardFileHooks, loadLateParts } from "./lateParts";
import { useOverlayRegistration } from "./overlays";
import { applySettingsChange } from "./settingsChanges";
import { HistoryPreview } from "./shell/historyPreview";
import { StartScreen } from "./StartScreen";
import { useRecoveries } from "./session/useRecoveries";
import { TopBar } from "./chrome/TopBar";
import { useWindowTabs } from "./tabs/useWindowTabs";
import { boardFileThumbnail, useWorkspace } from "./workspace/useWorkspace";
import { useWorkspaceMode } from "./workspace/useWorkspaceMode";
import { WorkspacePanel } from "./workspace/WorkspacePanel";
import { exportAccess } from "./shell/exportAccess";
import { useClipboardActions } from "../clipboard/useClipboardActions";
import type { BoardDoc } from "../board/package";
import { usePasswordPrompt } from "./dialogs/usePasswordPrompt";
import { useBoardFileActions } from "./dialogs/useBoardFileActions";
import { useHistoryBar } from "./history/useHistoryBar";
import { exposeEditor, exposeShowBoard, exposeStatus } from "./testSeam";
import type { SettingsChange } from "./settingsChanges";
import { EMPTY_TOAST, TOAST_DURATION_MS, Toast, toastState } from "./Toast";
import { AboutDialog } from "./about/AboutDialog";
import { openAboutSite } from "./about/aboutSite";
import { AppSettingsDialog } from "./AppSettingsDialog";
import { UpdateDialog } from "./update/UpdateDialog";
import { useUpdater } from "./update/useUpdater";
import type { SetToast, ToastState } from "./Toast";
import { useAiChat } from "../ai/aiChatHandler";
import { boardFolder, placeAgentRun } from "../agents/placeRun";
import { publishActiveBoard } from "../agents/activeBoard";
import { attachAgentToolHost } from "../agents/attachToolHost";
import { useNesting } from "./nesting/useNesting";

// The agent panel loads when it is first opened, not with the first paint.
const AgentPanel = lazy(() => import("../agents/AgentPanel").then((m) => ({ default: m.AgentPanel })));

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
  // A preview of an older version belongs to the board it was taken from; leaving that board ends it first.
  const [historyPreview] = useState(() => new HistoryPreview(editor));
  // The window's commands: shortcuts, menus and toolbars run them by id.
  const [actions] = useState(() => {
    const registry = createActionRegistry();
    registry.register(editorActions(editor));
    return registry;
  });

  const settingsRef = useRef(settings);
  settingsRef.current = settings;

  const locale: AppLocale = settings.locale ?? resolveDefaultLocale();
  const [recent, setRecent] = useState<RecentFile[]>(loadRecentFiles);
  const refreshRecent = useCallback(() => setRecent(loadRecentFiles()), []);
  const [boardSync] = useState(createBoardSyncPort);
  const nav = useBoardNavigation();
  // While a board opens the canvas is empty; a failed open brings the previous board back.
  const [openingGuard] = useState(() => createOpeningGuard(editor));
  const passwordPrompt = usePasswordPrompt();
  const session = useDocumentSession({
    editor,
    setStatus,
    nav,
    t: (key, params) => translate(locale, key, params),
    remember: rememberRecentFile,
    forget: removeRecentFile,
    refreshRecent,
    requestPassword: passwordPrompt.requestPassword,
    beforeLeave: () => historyPreview.latest(),
    onOpening: (path) => (path === null ? openingGuard.end() : openingGuard.begin(path)),
    files: loadSessionFiles,
    sync: boardSync,
    instanceId,
  });
  const removeRecent = useCallback(
    (path: string) => {
      removeRecentFile(path);
      refreshRecent();
    },
    [refreshRecent],
  );
  const showEditorBoard = session.showEditorBoard;
  const showLoaded = useCallback(() => void showEditorBoard(), [showEditorBoard]);
  const openingLabel = session.opening !== null ? (boardNameFromPath(session.opening) ?? session.opening) : null;

  useEffect(() => exposeEditor(editor), [editor]);
  useEffect(() => attachAgentToolHost(editor).dispose, [editor]);
  useEffect(() => exposeShowBoard(editor, showLoaded), [editor, showLoaded]);
  useEffect(() => exposeStatus(editor, status), [editor, status]);
  const themeId = normalizeTheme(settings.theme);
  const slotOverrides = settings.contentSlotOverrides;
  // Keyed on the stored overrides themselves: a fresh empty object each render would rebuild the palette and
  // redraw the board every time the root renders.
  const contentPalette = useMemo(() => contentPaletteWithOverrides(themeId, slotOverrides ?? {}), [themeId, slotOverrides]);

  useOverlayRegistration("settings", settingsOpen, () => setSettingsOpen(false));
  useOverlayRegistration("agents", agentsOpen, () => setAgentsOpen(false));
  useOverlayRegistration("about", aboutOpen, () => setAboutOpen(false));

  const setToast = useCallback<SetToast>((message, options) => setToastState(toastState(message, options)), []);
  const windowTabs = useWindowTabs({
    editor,
    session,
    nav,
    setToast,
    t: (key, params) => translate(locale, key, params),
    pickBoardFile: () => loadSessionFiles().then((files) => files.pickBoardFile()),
    beforeSave: () => historyPreview.latest(),
  });
  const boardFileActions = useBoardFileActions({
    editor,
    session,
    setTailTitle: nav.setTailTitle,
    setStatus,
    setToast: (text) => setToast(text),
    askNewPassword: passwordPrompt.askNewPassword,
    t: (key, params) => translate(locale, key, params),
  });
  const historyBar = useHistoryBar({
    session,
    historyPreview,
    boardShown: nav.screen === "board",
    setToast: (text) => setToast(text),
    t: (key, params) => translate(locale, key, params),
  });
  const nesting = useNesting({ editor, session, openInTab: windowTabs.openNestedBoard, setStatus, setToast, locale });
  const translateKey = useCallback((key: string) => translate(locale, key), [locale]);
  const { alwaysOnTop, toggleAlwaysOnTop } = useAlwaysOnTop(setStatus, translateKey);
  const toastKey = useCallback(
    (key: string, tone?: "error") => setToast(translate(locale, key), tone ? { tone } : undefined),
    [locale, setToast],
  );
  const closeAbout = useCallback(() => setAboutOpen(false), []);
  const updaterToast = useCallback(
    (message: string, tone?: "error") => setToast(message, tone ? { tone } : undefined),
    [setToast],
  );
  const update = useUpdater({ locale, onToast: updaterToast });
  // The application's entries of the top bar, the same on both screens.
  const appMenu = {
    onAiSettings: () => setSettingsOpen((open) => !open),
    settingsOpen,
    onOpenAgents: () => setAgentsOpen((open) => !open),
    agentsOpen,
    onCheckUpdates: update.checkNow,
    onAbout: () => setAboutOpen(true),
  };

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

  // Before paint, like the theme: the first frame must not carry the page's built-in language (it picks fonts).
  useLayoutEffect(() => {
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
  const statusLine = <StatusLine status={status} />;

  const onCopyPath = useCallback(
    (path: string) => {
      navigator.clipboard.writeText(path).catch((err: unknown) => {
        setStatus(translate(locale, "status.copyPathFailed", { reason: err instanceof Error ? err.message : String(err) }));
      });
    },
    [locale],
  );
  const onRevealPath = useCallback((path: string) => {
    revealLocalPath(path).catch((err: unknown) => setStatus(err instanceof Error ? err.message : String(err)));
  }, []);
  const desktop = isDesktopShell();
  const workspace = useWorkspace(desktop);
  const workspaceMode = useWorkspaceMode({
    workspace,
    tabs: windowTabs.boardTabs,
    session,
    screen: nav.screen,
    available: desktop,
    setToast,
    t: (key, params) => translate(locale, key, params),
  });
  const recovery = useRecoveries(nav.screen === "start", windowTabs.onRecover);
  const openedDoc = useRef<BoardDoc | null>(null);
  openedDoc.current = session.opened?.doc ?? null;
  const boardExport = useMemo(() => exportAccess(() => openedDoc.current), []);
  // A lazily opened board's pictures are read from its file as the clipboard asks for them.
  const clipboard = useClipboardActions({
    editor,
    setStatus,
    setToast,
    getDoc: () => openedDoc.current,
    t: (key, params) => translate(locale, key, params),
  });
  const pin = { alwaysOnTop, onToggleAlwaysOnTop: () => void toggleAlwaysOnTop() };
  const ai = useAiChat({
    editor,
    settings: () => settingsRef.current,
    boardShown: nav.screen === "board",
    boardPath: session.opened?.path || null,
    setStatus,
    t: (key, params) => translate(locale, key, params),
  });
  // Every open and save gives a new opened record: outside programs learn which board this window shows.
  useEffect(() => {
    const opened = session.opened;
    if (opened?.path && isDesktopShell()) void publishActiveBoard({ path: opened.path, title: opened.doc.meta.title, instanceId });
  }, [session.opened]);

  return (
    <LocaleProvider locale={locale} onLocaleChange={onLocaleChange}>
      <div className="nookpane-shell" data-app-version={version}>
        <div className="nookpane-shell-stage">
          {nav.screen === "start" ? (
            <>
              <StartScreen
                recent={recent}
                {...workspaceMode.startScreen}
                getThumbnail={boardFileThumbnail}
                onNew={windowTabs.onNew}
                onOpen={windowTabs.onOpen}
                onOpenRecent={windowTabs.onOpenRecent}
                onRemoveRecent={removeRecent}
                onCopyPath={desktop ? onCopyPath : undefined}
                onRevealPath={desktop ? onRevealPath : undefined}
                recoveries={recovery.recoveries}
                onRecover={recovery.onRecover}
                onDiscardRecovery={recovery.onDiscard}
                status={statusLine}
                topBar={
                  <TopBar
                    title={translate(locale, "tabs.startPage")}
                    onNew={workspaceMode.startScreen.workspaceMode?.onNewBoard ?? windowTabs.onNew}
                    onOpen={windowTabs.onOpen}
                    tabsBar={windowTabs.tabsBar}
                    {...pin}
                    {...appMenu}
                  />
                }
              />
              {workspaceMode.managerPanel ? (
                <WorkspacePanel {...workspaceMode.managerPanel} open showContent={false} onSelectTab={workspaceMode.closeManager} />
              ) : null}
            </>
          ) : (
            <BoardShell
              editor={editor}
              workspace={workspaceMode.boardPanel}
              fileLabel={openingLabel ?? boardTitle(session.opened?.path)}
              filePath={session.opening ?? (session.opened?.path || null)}
              loadingLabel={openingLabel}
              themeId={themeId}
              contentPalette={contentPalette}
              lod={{ charPct: clampLodCharPct(settings.lodCharPct), rowPct: clampLodRowPct(settings.lodRowPct) }}
              historyPreview={historyPreview}
              actions={actions}
              status={statusLine}
              onShowToast={setToast}
              onStatus={setStatus}
              clipboard={clipboard}
              {...pin}
              showFileNames={showFileNames}
              onToggleShowFileNames={() => changeSettings({ kind: "showFileNames", value: !showFileNames })}
              topBarAutoHide={settings.topBarAutoHide}
              tabsBar={windowTabs.tabsBar}
              chromeHold={windowTabs.chromeHold}
              onHome={windowTabs.onHome}
              onNew={windowTabs.onNew}
              onOpen={windowTabs.onOpen}
              onSave={windowTabs.onSave}
              onSaveAs={windowTabs.onSaveAs}
              {...appMenu}
              {...(desktop ? boardExport : {})}
              onRenameTitle={boardFileActions.renameBoardTitle}
              breadcrumbs={nav.breadcrumbs ?? undefined}
              onBreadcrumbNavigate={windowTabs.onBreadcrumbNavigate}
              onPackSelection={nesting.onPackSelection}
              onOpenNestedBoard={nesting.onOpenNestedBoard}
              onSecure={boardFileActions.secureBoard}
              onHistory={historyBar.toggle}
              onAiChat={ai.onAiChat}
              maxContextChars={ai.maxContextChars}
            />
          )}
          {historyBar.bar}
          {agentsOpen ? (
            <Suspense fallback={null}>
              <AgentPanel
                boardCwd={boardFolder(session.opened?.path)}
                settings={settings.agentView}
                onSettingsChange={(agentView) => changeSettings({ kind: "agentView", agentView })}
                onClose={() => setAgentsOpen(false)}
                onToast={(message) => setToast(message)}
                onPlaceRun={
                  nav.screen === "board"
                    ? (run) => {
                        placeAgentRun(editor, run);
                        setStatus(translate(locale, "agent.status.runPlaced"));
                      }
                    : undefined
                }
              />
            </Suspense>
          ) : null}
          {settingsOpen ? (
            <AppSettingsDialog
              settings={settings}
              changeSettings={changeSettings}
              editor={editor}
              boardShown={nav.screen !== "start"}
              boardPath={session.opened?.path || null}
              contentPalette={contentPalette}
              {...pin}
              version={version}
              update={update}
              setStatus={setStatus}
              onClose={() => setSettingsOpen(false)}
            />
          ) : null}
          <FeedbackToast feedback={feedback} />
          {windowTabs.dialogs}
          {passwordPrompt.dialog}
          {boardFileActions.dialog}
          <ConfirmHost />
          <AboutDialog open={aboutOpen} version={version} onClose={closeAbout} onOpenSite={() => void openAboutSite(toastKey)} />
          <UpdateDialog open={update.open} info={update.info} portable={update.portable} phase={update.phase}
            progress={update.progress} error={update.error} onClose={update.dismiss} onInstall={update.install}
            onOpenPage={update.openPage} />
        </div>
      </div>
    </LocaleProvider>
  );
}

function boardTitle(path: string | undefined): string | null {
  return path ? boardNameFromPath(path) : null;
}

/** The status line; the top bar will carry it. */
function StatusLine(props: { status: string | null }) {
  const t = useT();
  return (
    <div className="nookpane-status-line" role="status" data-testid="status">
      {props.status ?? t("app.ready")}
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
