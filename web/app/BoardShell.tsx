import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import { PALETTES, currentContentPalette } from "../board";
import type { BoardEditor, ContentPalette, ThemeName } from "../board";
import { lockSelection } from "../board/ops/selection";
import { setCanvasTexts } from "../canvas/nodes/texts";
import type { ChromePalette } from "../canvas/colors";
import type { ScreenRect } from "../canvas/overlays";
import type { SceneRenderer } from "../canvas/renderer";
import { exists } from "../shell/fs";
import { openLocalPath as openWithDefaultProgram, openUrl } from "../shell/opener";
import type { CanvasInputCallbacks } from "../tools/canvasInput";
import { useKeyboardCommands, type ActionRegistry, type ShellTool } from "../actions";
import { duplicateSelection } from "../board/ops/clipboard";
import type { ClipboardActions } from "../clipboard/clipboardActions";
import { copySelectionAdaptive, cutSelectionAdaptive, pasteAdaptive } from "../clipboard/shellClipboard";
import { TopBar, type TopBarProps } from "./chrome/TopBar";
import { useTopBarAutoHide } from "./chrome/topBarAutoHide";
import { useLocale } from "../settings/messages";
import { BoardCanvas } from "./lateParts";
import { handleOverlayEscape } from "./overlays";
import { HistoryPreview } from "./shell/historyPreview";
import { arrowSwitch, centreOnSelection, focusSelection } from "./shell/input";
import { useFrameTick } from "./shell/frameTick";
import { LockHint } from "./shell/LockHint";
import { observeResize } from "./shell/observeResize";
import { useToolState } from "./shell/toolState";
import { boardToolbarProps } from "./toolbar/boardToolbar";
import { pickImage } from "./toolbar/insertions";
import { LeftToolbar } from "./toolbar/LeftToolbar";
import { useToolbarState } from "./toolbar/useToolbarState";
import { rightDragWindow } from "./shell/windowDrag";
import { exposeCanvas, publishRenderStats, underAutomation } from "./testSeam";
import { useTextEditing } from "../canvas/editing/useTextEditing";
import { InlineEditor } from "./inlineEditor/InlineEditor";
import { ContextMenu, nodePathList } from "./contextMenu/ContextMenu";
import { useBoardContextMenu, useEffectiveKeymap } from "./contextMenu/useBoardContextMenu";
import { getSelectionMarker, toggleSelectionMarker } from "../board/ops/markers";
import { OutlinePanel } from "./outline/OutlinePanel";
import type { SidebarTab } from "./outline/SidebarTabs";
import { WorkspacePanel } from "./workspace/WorkspacePanel";
import type { WorkspacePanelHookup } from "./workspace/useWorkspaceMode";
import { nextSidebar, SIDEBAR_CLOSED, type SidebarEvent } from "./outline/sidebarState";
import { SelectionChrome } from "./selection/SelectionChrome";
import { ExportDialog } from "../canvas/export/ExportDialog";
import type { ExportAccess } from "./shell/exportAccess";
import { useImportChoice } from "./video/useImportChoice";
import { openFirstLocalPath } from "./shell/localFiles";
import type { SetToast } from "./Toast";
import { useBoardDrops } from "../clipboard/useBoardDrops";
import { liveVideoElement } from "../canvas/media/videoCache";
import { useWebCardLayer } from "./shell/webCards";
import { AskAiButtons } from "../ai/AskAiFab";
import { useAskAi, type AiChatHandler } from "../ai/useAskAi";

/** What the top bar's menu offers beyond the shell's own commands, passed through from the application root. */
const MENU_PROPS = [
  "breadcrumbs", "onBreadcrumbNavigate", "onRenameTitle", "tabsBar", "onNew", "onOpen", "onExport", "onExportLoose",
  "onSecure", "showFileNames", "onToggleShowFileNames", "onHistory", "onOpenAgents", "agentsOpen",
  "onAiSettings", "settingsOpen", "onCheckUpdates", "onAbout", "onHome",
] as const satisfies readonly (keyof TopBarProps)[];

export type BoardMenuProps = Pick<TopBarProps, (typeof MENU_PROPS)[number]>;

export interface BoardShellProps extends BoardMenuProps, Partial<ExportAccess> {
  editor: BoardEditor;
  fileLabel?: string | null;
  filePath?: string | null;
  loadingLabel?: string | null;
  themeId?: ThemeName;
  /** The content colours in use; the theme's own when not given. */
  contentPalette?: ContentPalette;
  lod?: { charPct: number; rowPct: number };
  historyPreview: HistoryPreview;
  /** The window's commands; the shell adds its own while it is shown. */
  actions: ActionRegistry;
  /** The status line, shown in the top bar's menu. */
  status?: ReactNode;
  /** Saving; the menu and the keys offer it only when given. */
  onSave?: () => void;
  onSaveAs?: () => void;
  /** The top bar hides itself until the pointer reaches the top edge. */
  topBarAutoHide?: boolean;
  /** Keeps an auto-hiding top bar shown while the root switches boards. */
  chromeHold?: boolean;
  /** A short message that fades by itself. */
  onShowToast?: SetToast;
  /** Puts a line in the status bar. */
  onStatus?: (text: string) => void;
  /** Copy and paste through the desktop clipboard; without it only the board's own clipboard is used. */
  clipboard?: ClipboardActions;
  /** The window's pin; the button shows only when the toggle is given. */
  alwaysOnTop?: boolean;
  onToggleAlwaysOnTop?: () => void;
  /** Asks the AI model; without it no note offers Ask AI. */
  onAiChat?: AiChatHandler;
  maxContextChars?: number;
  /** Moves the selection into a board file of its own, with a nested-board card in its place. */
  onPackSelection?: () => void;
  /** Enters the board a nested-board card stands for, given the card's stored paths. */
  onOpenNestedBoard?: (paths: string[]) => void;
  /** The workspace folder's panel; without it the sidebar offers only the outline. */
  workspace?: WorkspacePanelHookup;
}

export interface ViewSize {
  w: number;
  h: number;
}

/** The canvas's share of a theme's chrome colours. */
export function canvasChrome(theme: ThemeName): ChromePalette {
  const { canvas, grid, gridDot, gridLine, selection, muted } = PALETTES[theme].chrome;
  return { canvas, grid, gridDot, gridLine, selection, muted };
}

const sameRect = (a: ScreenRect | null, b: ScreenRect | null) =>
  a === b || (!!a && !!b && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h);

/**
 * Whether the bars that follow the selection show. A click that selected a node keeps them hidden; a second
 * click on it, any other way of selecting, or an edit shows them.
 */
export function floatingChromeShown(selection: readonly string[], plainKey: string | null, editingId: string | null): boolean {
  return editingId !== null || selection.join(",") !== plainKey;
}

/** The key a plain click leaves: none for a lone kanban board or list, whose bars show at once. */
export function plainSelectionKey(editor: BoardEditor): string | null {
  const ids = editor.getSelection();
  if (ids.length === 1) {
    const type = editor.getNode(ids[0])?.type;
    if (type === "kanbanBoard" || type === "kanbanGroup") return null;
  }
  return ids.join(",");
}

function menuPassThrough(p: BoardShellProps): BoardMenuProps {
  return Object.fromEntries(MENU_PROPS.map((key) => [key, p[key]])) as BoardMenuProps;
}

/** Text copied from a read-only edit goes to the page's clipboard; the board's own clipboard is for nodes. */
function copyPlainText(text: string): void {
  void navigator.clipboard?.writeText(text).catch((error: unknown) => console.warn("[nookpane] copying text failed", error));
}

/** The board screen: the canvas and the chrome around it. */
export function BoardShell(props: BoardShellProps) {
  const { editor, historyPreview } = props;
  const { t } = useLocale();
  const tick = useFrameTick(editor);
  const flyoutsClose = useRef(() => {});
  const { tool, setTool, navigating, onToolUsed } = useToolState(() => flyoutsClose.current());
  const themeName = props.themeId ?? "light";
  const palette = useMemo(() => props.contentPalette ?? currentContentPalette(), [props.contentPalette, themeName]); // eslint-disable-line react-hooks/exhaustive-deps
  const toolbar = useToolbarState(tool, palette);
  flyoutsClose.current = toolbar.closeFlyouts;
  const hostRef = useRef<HTMLDivElement | null>(null);
  const [viewSize, setViewSize] = useState<ViewSize>(() => ({
    w: Math.max(1, typeof window !== "undefined" ? window.innerWidth : 1),
    h: Math.max(1, typeof window !== "undefined" ? window.innerHeight : 1),
  }));
  const [selectionRect, setSelectionRect] = useState<ScreenRect | null>(null);
  const latestRect = useRef<ScreenRect | null>(null);
  const rectFrame = useRef(0);
  const [plainKey, setPlainKey] = useState<string | null>(null);
  const [manipulating, setManipulating] = useState(false);
  // The keyboard's hold-L shows its progress on the lock hint.
  const [keyboardLockPressing, setKeyboardLockPressing] = useState(false);
  // Where a paste without a point of its own lands.
  const lastPointerWorld = useRef<{ x: number; y: number } | null>(null);
  const editing = useTextEditing(editor);
  const { editingId, beginEdit } = editing;
  // The code text area's scroll, in world units; every edit starts at the top.
  const [codeScrollY, setCodeScrollY] = useState(0);
  useEffect(() => setCodeScrollY(0), [editingId]);
  const { previewSeq } = useSyncExternalStore(historyPreview.subscribe, historyPreview.getState);
  const keymap = useEffectiveKeymap();
  const setPointerWorld = useCallback((x: number, y: number) => {
    lastPointerWorld.current = { x, y };
  }, []);
  const menu = useBoardContextMenu(editor, hostRef, setPointerWorld);
  const [sidebar, setSidebar] = useState(SIDEBAR_CLOSED);
  const hasWorkspace = props.workspace !== undefined;
  const sidebarEvent = useCallback((e: SidebarEvent) => setSidebar((s) => nextSidebar(s, e, hasWorkspace)), [hasWorkspace]);
  const selectSidebarTab = useCallback((tab: SidebarTab) => sidebarEvent({ kind: "tab", tab }), [sidebarEvent]);
  const closeSidebar = useCallback(() => sidebarEvent({ kind: "close" }), [sidebarEvent]);
  const [exportOpen, setExportOpen] = useState(false);
  const canExport = !!props.exportIo && !!props.onPickExportDir;

  // View size: the canvas host's box, rounded, never below one pixel.
  useLayoutEffect(() => {
    const el = hostRef.current;
    if (!el) return;
    return observeResize(el, () => {
      const r = el.getBoundingClientRect();
      const next = { w: Math.max(1, Math.round(r.width)), h: Math.max(1, Math.round(r.height)) };
      setViewSize((prev) => (prev.w === next.w && prev.h === next.h ? prev : next));
    });
  }, []);

  const onSelectionScreenRect = useCallback((rect: ScreenRect | null) => {
    latestRect.current = rect;
    if (rectFrame.current) return;
    rectFrame.current = requestAnimationFrame(() => {
      rectFrame.current = 0;
      const next = latestRect.current;
      setSelectionRect((prev) => (sameRect(prev, next) ? prev : next));
    });
  }, []);
  useEffect(() => () => {
    if (rectFrame.current) cancelAnimationFrame(rectFrame.current);
  }, []);

  const statusRef = useRef(props.onStatus);
  statusRef.current = props.onStatus;
  const openLocalPath = useCallback(
    (paths: string | readonly string[]) =>
      void openFirstLocalPath({ exists, open: openWithDefaultProgram, setStatus: (text) => statusRef.current?.(text), t }, paths),
    [t],
  );
  const openNested = useRef(props.onOpenNestedBoard);
  openNested.current = props.onOpenNestedBoard;
  // What the canvas input reports beyond editor changes.
  const input = useMemo<CanvasInputCallbacks>(
    () => ({
      onPlainSelect: () => setPlainKey(plainSelectionKey(editor)),
      onClickSelected: () => setPlainKey(null),
      onPointerWorld: setPointerWorld,
      onCanvasContextMenu: menu.onCanvasContextMenu,
      onManipulatingChange: setManipulating,
      onRightDragWindow: (_dx, _dy, first) => void rightDragWindow(first),
      onToolUsed: () => onToolUsed(),
      onOpenLink: (href) => void openUrl(href).catch((error: unknown) => console.warn("[nookpane] opening a link failed", error)),
      onRequestEdit: (id, field) => beginEdit(id, field),
      onOpenNestedBoard: (id) => openNested.current?.(nodePathList(editor.getNode(id))),
      onOpenFileLink: (id) => openLocalPath(nodePathList(editor.getNode(id))),
    }),
    [editor, onToolUsed, beginEdit, setPointerWorld, menu.onCanvasContextMenu, openLocalPath],
  );

  // Derived from the selection; `tick` stands for "the editor changed since".
  const selection = useMemo(() => editor.getSelection(), [editor, tick]); // eslint-disable-line react-hooks/exhaustive-deps
  const allLocked = useMemo(
    () => selection.length > 0 && selection.every((id) => editor.getNode(id)?.locked === true),
    [editor, selection],
  );
  // The floating bars over the selection read this rectangle; null keeps them hidden after a plain click.
  const floatingRect = floatingChromeShown(selection, plainKey, editingId) ? selectionRect : null;

  const viewSizeRef = useRef(viewSize);
  viewSizeRef.current = viewSize;
  const clipboard = props.clipboard;
  const pasteAt = useCallback((at: { x: number; y: number } | null) => pasteAdaptive(editor, clipboard, at), [editor, clipboard]);
  const pasteHere = useCallback(() => void pasteAt(lastPointerWorld.current), [pasteAt]);
  const askAi = useAskAi({
    editor,
    tick,
    onAiChat: props.onAiChat,
    maxContextChars: props.maxContextChars,
    editingId,
    commitEdit: editing.commitEdit,
    beginEdit: (id) => beginEdit(id),
  });
  const videoImport = useImportChoice(editor, props.onShowToast, props.onStatus, () => setTool("select"));
  useBoardDrops({ editor, offerImport: videoImport.offer, toast: props.onShowToast, status: props.onStatus, t });
  useKeyboardCommands({
    editor,
    editingId,
    tool: tool as ShellTool,
    size: viewSize,
    actions: props.actions,
    t,
    setTool: (next) => setTool(next as string | ((previous: string) => string)),
    setShapeKind: toolbar.setShapeKind,
    setShapesOpen: toolbar.setShapesOpen,
    setStickyOpen: toolbar.setStickyOpen,
    setPenOpen: toolbar.setPenOpen,
    setFramesOpen: toolbar.setFramesOpen,
    beginEdit,
    cancelEdit: editing.cancelEdit,
    // An open in-place edit is written to the board before it is saved.
    flushAndSave: () => {
      editing.commitEdit();
      props.onSave?.();
    },
    flushAndSaveAs: () => {
      editing.commitEdit();
      props.onSaveAs?.();
    },
    copySelectionAdaptive: () => copySelectionAdaptive(editor, clipboard),
    cutSelectionAdaptive: () => cutSelectionAdaptive(editor, clipboard),
    onCopyAsNookpane: clipboard ? () => void clipboard.handleCopyAsNookpane() : undefined,
    onPackSelection: props.onPackSelection,
    onOpenNestedBoard: props.onOpenNestedBoard,
    handlePaste: pasteHere,
    duplicateSelection: () => void duplicateSelection(editor),
    focusSelection: () => focusSelection(editor, viewSizeRef.current),
    openLocalPath,
    pickImage: () => pickImage(editor, () => viewSizeRef.current, () => setTool("select")),
    pickVideo: videoImport.pick,
    onToggleSidebar: () => sidebarEvent({ kind: "toggle" }),
    onFindText: () => sidebarEvent({ kind: "find" }),
    onShowToast: props.onShowToast,
    onArrowSwitch: (direction) => arrowSwitch(editor, direction, viewSizeRef.current),
    onLockProgress: setKeyboardLockPressing,
  });

  // Canvas labels follow the language.
  useEffect(() => {
    setCanvasTexts({
      answerFallback: t("ask.answerFallback"),
      videoLoading: t("vid.loading"),
      videoUnsupported: t("vid.errorUnsupported"),
      videoError: t("vid.errorDecode"),
      videoLabel: t("vid.label"),
    });
  }, [t]);

  // Escape: the history preview first, then whichever overlay is open. Capture phase, so the board never sees it.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && historyPreview.previewing) {
        e.preventDefault();
        e.stopPropagation();
        historyPreview.latest();
        return;
      }
      handleOverlayEscape(e);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [historyPreview]);

  // The page's own context menu has nothing to offer over the board.
  useEffect(() => {
    const suppress = (e: MouseEvent) => e.preventDefault();
    window.addEventListener("contextmenu", suppress);
    return () => window.removeEventListener("contextmenu", suppress);
  }, []);

  const webCards = useWebCardLayer(editor, hostRef, navigating);
  const chrome = useMemo(() => canvasChrome(props.themeId ?? "light"), [props.themeId]);
  const onRenderer = useCallback((renderer: SceneRenderer | null) => exposeCanvas(editor, renderer), [editor]);
  const unlock = useCallback(() => lockSelection(editor, false), [editor]);

  const sidebarOpen = sidebar.outlineOpen || sidebar.workspaceOpen;
  const autoHide = !!props.topBarAutoHide && !props.settingsOpen;
  const topBarSlot = useTopBarAutoHide(autoHide, !!props.chromeHold);
  const title = props.fileLabel || editor.getMeta().title || "Untitled";
  const className = `nookpane-app${autoHide ? " is-topbar-autohide" : ""}${navigating ? " is-navigating" : ""}${sidebarOpen ? " is-outline-open" : ""}`;
  return (
    <div className={className} data-screen="board">
      {props.loadingLabel ? (
        <div className="nookpane-loading-chip" role="status" aria-live="polite">
          <span className="nookpane-loading-dot" aria-hidden="true" />
          <span>
            {t("open.loading")} · {props.loadingLabel}
          </span>
        </div>
      ) : null}
      <div className="nookpane-topbar-slot" data-topbar-open={topBarSlot.open ? "true" : "false"}
        onPointerEnter={topBarSlot.onPointerEnter} onPointerLeave={topBarSlot.onPointerLeave}>
        <TopBar
          {...menuPassThrough(props)}
          title={title}
          titleHint={props.filePath || title}
          zoomPercent={Math.round(editor.getMeta().viewport.zoom * 100)}
          status={props.status}
          onSave={props.onSave ? () => void props.actions.run("file.save") : undefined}
          onSaveAs={props.onSaveAs ? () => void props.actions.run("file.saveAs") : undefined}
          onExport={canExport ? () => setExportOpen(true) : undefined}
          onWorkspace={hasWorkspace ? () => sidebarEvent({ kind: "workspace" }) : undefined}
          alwaysOnTop={props.alwaysOnTop}
          onToggleAlwaysOnTop={props.onToggleAlwaysOnTop}
        />
      </div>
      <div className="nookpane-main">
        <div
          ref={hostRef}
          className="nookpane-canvas-host"
          data-bg={editor.getBackground()}
          data-floating-chrome={floatingRect ? "shown" : "hidden"}
        >
          <BoardCanvas
            editor={editor}
            tool={tool}
            width={viewSize.w}
            height={viewSize.h}
            chrome={chrome}
            lod={props.lod}
            editingId={editingId}
            kanbanEditField={editing.kanbanEditField}
            onSelectionScreenRect={onSelectionScreenRect}
            onRenderer={onRenderer}
            onRenderStats={underAutomation() ? publishRenderStats : undefined}
            input={input}
            creation={toolbar.creation}
          />
          {webCards}
          <SelectionChrome
            editor={editor}
            textEditing={editing}
            screenRect={floatingRect}
            getScreenRect={() => (floatingRect ? latestRect.current : null)}
            dimmed={manipulating}
            allLocked={allLocked}
            leftInset={sidebarOpen ? 428 : 0}
            onOpenContextMenu={menu.open}
            onOpenLocalPath={openLocalPath}
            onPackSelection={props.onPackSelection}
          />
          {allLocked && selectionRect ? (
            <LockHint rect={selectionRect} view={viewSize} keyboardPressing={keyboardLockPressing} onUnlock={unlock} />
          ) : null}
          <AskAiButtons ask={askAi} hidden={manipulating} />
          <InlineEditor
            editor={editor}
            editing={editing}
            view={viewSize}
            codeScrollY={codeScrollY}
            onCodeScroll={setCodeScrollY}
            onCopyPlainText={copyPlainText}
          />
        </div>
        <LeftToolbar
          {...boardToolbarProps({
            editor,
            tool,
            setTool,
            state: toolbar,
            palette,
            hasSelection: selection.length > 0,
            view: () => viewSizeRef.current,
            actions: props.actions,
            canPickVideo: videoImport.pick !== undefined,
            toast: props.onShowToast,
          })}
        />
      </div>
      {props.workspace && sidebar.workspaceOpen ? (
        <WorkspacePanel
          {...props.workspace}
          open
          showContent
          contentCount={editor.getScene().nodes.length}
          onSelectTab={selectSidebarTab}
        />
      ) : null}
      <OutlinePanel
        editor={editor}
        open={sidebar.outlineOpen}
        rev={editor.sceneRev}
        selectedIds={selection}
        viewport={editor.getMeta().viewport}
        viewSize={viewSize}
        searchFocusTick={sidebar.searchFocusTick}
        onClose={closeSidebar}
        onJump={() => centreOnSelection(editor, viewSizeRef.current)}
        onSelect={(id) => editor.setSelection([id])}
        onSelectTab={hasWorkspace ? selectSidebarTab : undefined}
      />
      <ContextMenu
        editor={editor}
        state={menu.state}
        keymap={keymap}
        actions={props.actions}
        onClose={menu.close}
        onRequestEdit={(id) => beginEdit(id)}
        onOpenLocalPath={openLocalPath}
        onOpenNestedBoard={props.onOpenNestedBoard}
        onCopyAsImage={clipboard ? (scale, withBackground) => void clipboard.handleCopyAsImage(scale, withBackground) : undefined}
        copyIncludeBackground={menu.copyIncludeBackground}
        onCopyIncludeBackgroundChange={menu.setCopyIncludeBackground}
        onMarkSelection={() => void toggleSelectionMarker(editor)}
        starred={selection.length > 0 && getSelectionMarker(editor) !== null}
        onPaste={async () => {
          if (menu.state) await pasteAt(menu.menuWorldPoint(menu.state));
        }}
      />
      {canExport ? (
        <ExportDialog
          open={exportOpen}
          onClose={() => setExportOpen(false)}
          boardName={props.fileLabel ?? ""}
          getScene={() => editor.getScene()}
          getSelection={() => editor.getSelection()}
          getImageSource={props.getExportAssetSource}
          getVideoElement={liveVideoElement}
          pickDir={props.onPickExportDir!}
          io={props.exportIo!}
          onToast={props.onShowToast}
        />
      ) : null}
      {videoImport.dialog}
      {previewSeq !== null ? (
        <div className="nookpane-history-mask" onPointerDown={() => historyPreview.latest()} />
      ) : null}
    </div>
  );
}
