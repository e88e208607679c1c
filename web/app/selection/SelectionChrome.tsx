// The bars that float over the selection, each inside its own failure boundary, with the board shell's wiring
// gathered here so the shell only mounts one element.

import { useMemo } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import { getSelectionMarker, toggleSelectionMarker } from "../../board/ops/markers";
import type { ScreenRect } from "../../canvas/overlays";
import { primaryPath } from "../../board/links";
import { open as openDialog, type DialogFilter } from "../../shell/dialog";
import { openPath, openUrl } from "../../shell/opener";
import { useT } from "../../settings/messages";
import { BOARD_DIALOG_FILTERS } from "../../board/fileHost";
import { FloatingChromeBoundary } from "./FloatingChromeBoundary";
import { GifPlaybackBar } from "./GifPlaybackBar";
import { KanbanBoardQuickAddLayer, KanbanListQuickAddLayer } from "./KanbanQuickAdd";
import type { PathKind, SectionProps } from "./sections";
import { SelectionToolbar } from "./SelectionToolbar";
import { wholeTextServices } from "./textValues";

export interface SelectionChromeProps
  extends Partial<Pick<SectionProps, "onOpenContextMenu" | "onRequestEdit" | "onOpenLocalPath" | "onPickSourcePath" | "onInsertText" | "onApplyRichStyle" | "onApplyRichLink" | "onCaptureRichSelection" | "onToggleRichBool">> {
  editor: BoardEditor;
  /** The selection's rectangle while the bars may show, else null. */
  screenRect: ScreenRect | null;
  getScreenRect?: () => ScreenRect | null;
  editingId: string | null;
  /** The selection is being dragged, resized or turned. */
  dimmed: boolean;
  /** All selected nodes are locked: the lock hint stands in for the toolbar. */
  allLocked: boolean;
  leftInset: number;
  onPackSelection?: () => void;
}

/** Opening an address from the toolbar goes through the opener, which takes only web, mail and phone addresses. */
function openLink(href: string): void {
  openUrl(href).catch((error: unknown) => console.warn("[nookpane] opening a link failed", error));
}

/** A file link opens its preferred path with the desktop's program for it. */
function openLocalPaths(paths: string[]): void {
  const path = primaryPath(paths);
  if (path) openPath(path).catch((error: unknown) => console.warn("[nookpane] opening a file failed", error));
}

/** The file chooser's filter for each kind of linked file; a file link takes any file. */
function pathFilters(kind: PathKind, t: (key: string) => string): DialogFilter[] | undefined {
  switch (kind) {
    case "video":
      return [{ name: t("outline.type.video"), extensions: ["mp4", "m4v", "mov", "webm"] }];
    case "pdf":
      return [{ name: t("outline.type.pdf"), extensions: ["pdf"] }];
    case "nestedBoard":
      return BOARD_DIALOG_FILTERS;
    case "fileLink":
      return undefined;
  }
}

export function SelectionChrome(props: SelectionChromeProps) {
  const { editor } = props;
  const t = useT();
  const pickSourcePath = useMemo(
    () => (kind: PathKind) => openDialog({ directory: false, filters: pathFilters(kind, t) }).catch((error: unknown) => {
      console.warn("[nookpane] choosing a file failed", error);
      return null;
    }),
    [t],
  );
  const whole = useMemo(() => wholeTextServices(editor), [editor]);
  const selection = editor.getSelection();
  const resetKey = `${selection.join(",")}:${props.editingId ?? ""}`;
  const starred = selection.length > 0 && getSelectionMarker(editor) !== null;
  return (
    <>
      {props.allLocked ? null : (
        <FloatingChromeBoundary label="selection toolbar" resetKey={resetKey}>
          <SelectionToolbar
            editor={editor}
            screenRect={props.screenRect}
            getScreenRect={props.getScreenRect}
            editingId={props.editingId}
            dimmed={props.dimmed}
            leftInset={props.leftInset}
            starred={starred}
            onToggleStar={() => toggleSelectionMarker(editor)}
            onOpenContextMenu={props.onOpenContextMenu}
            onPackSelection={props.onPackSelection}
            onRequestEdit={props.onRequestEdit}
            onInsertText={props.onInsertText}
            onApplyRichStyle={props.onApplyRichStyle ?? whole.onApplyRichStyle}
            onToggleRichBool={props.onToggleRichBool ?? whole.onToggleRichBool}
            onApplyRichLink={props.onApplyRichLink}
            onCaptureRichSelection={props.onCaptureRichSelection}
            onOpenLink={openLink}
            onOpenLocalPath={props.onOpenLocalPath ?? openLocalPaths}
            onPickSourcePath={props.onPickSourcePath ?? pickSourcePath}
          />
        </FloatingChromeBoundary>
      )}
      <FloatingChromeBoundary label="gif playback bar" resetKey={resetKey}>
        <GifPlaybackBar editor={editor} screenRect={props.screenRect} getScreenRect={props.getScreenRect} dimmed={props.dimmed} />
      </FloatingChromeBoundary>
      <KanbanListQuickAddLayer editor={editor} dimmed={props.dimmed} />
      <KanbanBoardQuickAddLayer editor={editor} dimmed={props.dimmed} />
    </>
  );
}
