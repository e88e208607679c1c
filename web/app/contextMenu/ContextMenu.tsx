// The floating menu of a right click: one panel per opened place, the old one playing its exit while the new one
// opens. What each entry lists comes from `contextMenuEntries`; catalogue commands run from the action registry.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { ActionRegistry } from "../../actions";
import type { BoardEditor } from "../../board";
import { candidatePaths } from "../../board/kinds/paths";
import { addKanbanBoard } from "../../board/ops/kanban";
import { alignSelection, createFrameAroundSelection, unlockAll, lockSelection } from "../../board/ops/selection";
import type { BoardNode } from "../../board/types";
import { DIALOG_EXIT_MS, useLocale } from "../../settings/messages";
import type { Keymap } from "../../settings/shortcutBindings";
import { useOverlayRegistration } from "../overlays";
import {
  ALIGN_DIRECTIONS,
  COPY_IMAGE_SCALES,
  contextMenuEntries,
  contextMenuKey,
  isCanvasMenu,
  placeContextMenu,
  type ContextMenuEntry,
  type ContextMenuRun,
  type ContextMenuState,
} from "./contextMenuEntries";

export interface ContextMenuProps {
  editor: BoardEditor;
  state: ContextMenuState | null;
  keymap: Keymap | null;
  /** The catalogue commands the entries run. */
  actions: ActionRegistry;
  onClose(): void;
  onRequestEdit(id: string): void;
  onOpenLocalPath(paths: string[]): void;
  onOpenNestedBoard?(paths: string[]): void;
  onCopyAsImage?(scale: number, includeBackground: boolean): void;
  copyIncludeBackground: boolean;
  onCopyIncludeBackgroundChange(on: boolean): void;
  onMarkSelection(): void;
  starred: boolean;
  /** Pastes where the menu opened; the registry's paste otherwise. */
  onPaste?(): void | Promise<void>;
}

interface Instance {
  id: number;
  data: ContextMenuState;
  exiting: boolean;
}

/** The place of a file link or nested board, primary path first. */
export function nodePathList(node: BoardNode | undefined): string[] {
  return node ? candidatePaths(node.props?.path, node.props?.paths) : [];
}

export function ContextMenu(props: ContextMenuProps) {
  const [instances, setInstances] = useState<Instance[]>([]);
  const nextId = useRef(1);
  const lastKey = useRef<string | null>(null);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());
  const { state, onClose } = props;

  useEffect(() => {
    const key = state ? contextMenuKey(state) : null;
    if (key === lastKey.current) return;
    lastKey.current = key;
    const retire = (list: Instance[]) => {
      for (const inst of list) {
        if (inst.exiting) continue;
        const old = timers.current.get(inst.id);
        if (old) clearTimeout(old);
        timers.current.set(
          inst.id,
          setTimeout(() => {
            timers.current.delete(inst.id);
            setInstances((now) => now.filter((i) => i.id !== inst.id));
          }, DIALOG_EXIT_MS),
        );
      }
      return list.map((i) => (i.exiting ? i : { ...i, exiting: true }));
    };
    setInstances((list) => {
      const kept = retire(list);
      return state ? [...kept, { id: nextId.current++, data: state, exiting: false }] : kept;
    });
  }, [state]);

  useEffect(() => {
    const all = timers.current;
    return () => {
      for (const t of all.values()) clearTimeout(t);
      all.clear();
    };
  }, []);

  const open = state !== null;
  useOverlayRegistration("context-menu", open, onClose);

  // A press anywhere else closes the menu; a right press may be opening the next one.
  useEffect(() => {
    if (!open) return;
    const onPress = (e: PointerEvent | MouseEvent) => {
      if (e.button === 2) return;
      const target = e.target as Element | null;
      if (target && typeof target.closest === "function" && target.closest(".nookpane-ctx-menu")) return;
      onClose();
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [open, onClose]);

  const live = instances.some((i) => !i.exiting);
  return (
    <>
      {live ? <div className="nookpane-ctx-backdrop" aria-hidden="true" /> : null}
      {instances.map((inst) => (
        <ContextMenuPanel key={inst.id} {...props} state={inst.data} exiting={inst.exiting} />
      ))}
    </>
  );
}

type PanelProps = Omit<ContextMenuProps, "state"> & { state: ContextMenuState; exiting: boolean };

function ContextMenuPanel(props: PanelProps) {
  const { editor, state, actions } = props;
  const { t } = useLocale();
  const ref = useRef<HTMLDivElement | null>(null);
  const [subOpen, setSubOpen] = useState(false);
  const [pos, setPos] = useState<{ left: number; top: number }>({ left: state.x, top: state.y });

  const selection = editor.getSelection().map((id) => editor.getNode(id)).filter((n): n is BoardNode => n !== undefined);
  const target = state.nodeId ? editor.getNode(state.nodeId) : undefined;
  const menuTarget = { state, target, selection, starred: props.starred, background: editor.getBackground() };
  const canvas = isCanvasMenu(menuTarget);
  const entries = contextMenuEntries(menuTarget, props.keymap);
  const selectionSize = selection.length === 0 ? 0 : selection.length === 1 ? 1 : 2;

  useLayoutEffect(() => {
    const place = () => {
      const el = ref.current;
      if (!el) return;
      const next = placeContextMenu(state, { w: el.offsetWidth, h: el.offsetHeight }, { w: window.innerWidth, h: window.innerHeight });
      setPos((prev) => (prev.left === next.left && prev.top === next.top ? prev : next));
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [state, subOpen, canvas, selectionSize]);

  const close = () => props.onClose();
  /** Runs the entry; a paste may take a while, and the menu stays until it has landed. */
  const perform = (run: ContextMenuRun): void | Promise<void> => {
    switch (run.kind) {
      case "command":
        if (run.id === "edit.paste" && props.onPaste) return props.onPaste();
        actions.run(run.id);
        return;
      case "createKanban":
        addKanbanBoard(editor, run.worldX, run.worldY);
        return;
      case "unlockAll":
        unlockAll(editor);
        return;
      case "background":
        editor.setBackground(run.background);
        return;
      case "openLocalPath":
        props.onOpenLocalPath(nodePathList(editor.getNode(run.nodeId)));
        return;
      case "openNestedBoard":
        props.onOpenNestedBoard?.(nodePathList(editor.getNode(run.nodeId)));
        return;
      case "edit":
        props.onRequestEdit(run.nodeId);
        return;
      case "toggleStar":
        props.onMarkSelection();
        return;
      case "lock":
        lockSelection(editor, run.lock);
        return;
      case "createFrame":
        createFrameAroundSelection(editor);
        return;
    }
  };
  const choose = (run: ContextMenuRun) => {
    let pending: void | Promise<void> = undefined;
    try {
      pending = perform(run);
    } catch (error) {
      console.warn("[nookpane] context menu action failed", error);
    }
    if (!pending) {
      close();
      return;
    }
    void pending.catch((error: unknown) => console.warn("[nookpane] context menu action failed", error)).finally(close);
  };
  const available = (run: ContextMenuRun): boolean => {
    switch (run.kind) {
      case "command":
        return run.id === "edit.paste" && props.onPaste ? true : actions.enabled(run.id);
      case "openNestedBoard":
        return props.onOpenNestedBoard !== undefined;
      default:
        return true;
    }
  };

  const renderEntry = (entry: ContextMenuEntry, i: number) => {
    switch (entry.kind) {
      case "separator":
        return <div key={i} className="nookpane-ctx-sep" role="separator" />;
      case "item": {
        const shortcut = entry.shortcutMessage ? t(entry.shortcutMessage) : entry.shortcut;
        return (
          <button
            key={i}
            type="button"
            role="menuitem"
            className="nookpane-ctx-item"
            data-ctx-entry={entry.label}
            disabled={!available(entry.run)}
            onClick={() => choose(entry.run)}
          >
            <span className="nookpane-ctx-label">
              {entry.mark ?? ""}
              {t(entry.label)}
            </span>
            {shortcut ? <span className="nookpane-ctx-shortcut">{shortcut}</span> : null}
          </button>
        );
      }
      case "copyImage":
        return (
          <div key={i} className="nookpane-ctx-subwrap">
            <button
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={subOpen}
              className="nookpane-ctx-item"
              data-ctx-entry="ctx.copyImage"
              onClick={() => setSubOpen((o) => !o)}
            >
              <span className="nookpane-ctx-label">{t("ctx.copyImage")}</span>
              <span className="nookpane-ctx-shortcut">{subOpen ? "▾" : "▸"}</span>
            </button>
            {subOpen ? (
              <div className="nookpane-ctx-submenu" role="menu">
                <button
                  type="button"
                  role="menuitemcheckbox"
                  aria-checked={props.copyIncludeBackground}
                  className="nookpane-ctx-item"
                  data-ctx-entry="ctx.includeBackground"
                  onClick={() => props.onCopyIncludeBackgroundChange(!props.copyIncludeBackground)}
                >
                  <span className="nookpane-ctx-label">
                    {props.copyIncludeBackground ? "✓ " : ""}
                    {t("ctx.includeBackground")}
                  </span>
                </button>
                <div className="nookpane-ctx-sep" role="separator" />
                {COPY_IMAGE_SCALES.map((scale) => (
                  <button
                    key={scale}
                    type="button"
                    role="menuitem"
                    className="nookpane-ctx-item"
                    data-ctx-scale={scale}
                    disabled={!props.onCopyAsImage}
                    onClick={() => {
                      props.onCopyAsImage?.(scale, props.copyIncludeBackground);
                      close();
                    }}
                  >
                    <span className="nookpane-ctx-label">{t("ctx.resolution", { n: scale })}</span>
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        );
      case "align":
        return (
          <div key={i} className="nookpane-ctx-align">
            <span className="nookpane-ctx-label">{t("ctx.align")}</span>
            {ALIGN_DIRECTIONS.map((direction) => (
              <button
                key={direction}
                type="button"
                className="nookpane-ctx-align-btn"
                title={t(`ctx.align.${direction}`)}
                aria-label={t(`ctx.align.${direction}`)}
                onClick={() => {
                  alignSelection(editor, direction);
                  close();
                }}
              >
                {direction[0].toUpperCase()}
              </button>
            ))}
          </div>
        );
    }
  };

  return (
    <div
      ref={ref}
      role="menu"
      className={`nookpane-ctx-menu${props.exiting ? " is-exiting" : ""}`}
      style={{ left: pos.left, top: pos.top }}
      data-ctx-menu={canvas ? "canvas" : "node"}
      onPointerDown={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {entries.map(renderEntry)}
    </div>
  );
}
