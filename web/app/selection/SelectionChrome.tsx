// The bars that float over the selection, each inside its own failure boundary, with the board shell's wiring
// gathered here so the shell only mounts one element.

import { useMemo } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import { getSelectionMarker, toggleSelectionMarker } from "../../board/ops/markers";
import type { ScreenRect } from "../../canvas/overlays";
import { open as openDialog, type DialogFilter } from "../../shell/dialog";
import { openUrl } from "../../shell/opener";
import { useT } from "../../settings/messages";
import { BOARD_DIALOG_FILTERS } from "../../board/fileHost";
import { FloatingChromeBoundary } from "./FloatingChromeBoundary";
import { GifPlaybackBar } from "./GifPlaybackBar";
import { PdfPlaybackBar, SelectedPdfText } from "./PdfPlaybackBar";
import { VideoPlaybackBar } from "./VideoPlaybackBar";
import { KanbanBoardQuickAddLayer, KanbanListQuickAddLayer } from "./KanbanQuickAdd";
import type { PathKind, SectionProps } from "./sections";
import { SelectionToolbar } from "./SelectionToolbar";
import { toolbarRichServices } from "./textValues";
import type { TextEditingHook } from "../../canvas/editing/useTextEditing";

/** What the toolbar uses of the in-place text editor. */
export type ToolbarTextEditing = Pick<
  TextEditingHook,
  "editingId" | "beginEdit" | "handleApplyRichStyle" | "handleToggleRichBool" | "handleApplyRichLink" | "captureRichSelection" | "handleInsertText"
>;

export interface SelectionChromeProps extends Partial<Pick<SectionProps, "onOpenContextMenu" | "onOpenLocalPath" | "onPickSourcePath">> {
  editor: BoardEditor;
  textEditing: ToolbarTextEditing;
  /** The selection's rectangle while the bars may show, else null. */
  screenRect: ScreenRect | null;
  getScreenRect?: () => ScreenRect | null;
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
  const text = props.textEditing;
  const rich = useMemo(() => toolbarRichServices(editor, text), [editor, text]);
  const selection = editor.getSelection();
  const resetKey = `${selection.join(",")}:${text.editingId ?? ""}`;
  const starred = selection.length > 0 && getSelectionMarker(editor) !== null;
  return (
    <>
      {props.allLocked ? null : (
        <FloatingChromeBoundary label="selection toolbar" resetKey={resetKey}>
          <SelectionToolbar
            editor={editor}
            screenRect={props.screenRect}
            getScreenRect={props.getScreenRect}
            editingId={text.editingId}
            dimmed={props.dimmed}
            leftInset={props.leftInset}
            starred={starred}
            onToggleStar={() => toggleSelectionMarker(editor)}
            onOpenContextMenu={props.onOpenContextMenu}
            onPackSelection={props.onPackSelection}
            onRequestEdit={(id) => text.beginEdit(id)}
            onInsertText={text.handleInsertText}
            onApplyRichStyle={rich.onApplyRichStyle}
            onToggleRichBool={rich.onToggleRichBool}
            onApplyRichLink={text.handleApplyRichLink}
            onCaptureRichSelection={text.captureRichSelection}
            onOpenLink={openLink}
            onOpenLocalPath={props.onOpenLocalPath}
            onPickSourcePath={props.onPickSourcePath ?? pickSourcePath}
          />
        </FloatingChromeBoundary>
      )}
      <FloatingChromeBoundary label="gif playback bar" resetKey={resetKey}>
        <GifPlaybackBar editor={editor} screenRect={props.screenRect} getScreenRect={props.getScreenRect} dimmed={props.dimmed} />
      </FloatingChromeBoundary>
      <FloatingChromeBoundary label="video playback bar" resetKey={resetKey}>
        <VideoPlaybackBar editor={editor} screenRect={props.screenRect} getScreenRect={props.getScreenRect} dimmed={props.dimmed} />
      </FloatingChromeBoundary>
      <FloatingChromeBoundary label="pdf playback bar" resetKey={resetKey}>
        <PdfPlaybackBar editor={editor} screenRect={props.screenRect} getScreenRect={props.getScreenRect} dimmed={props.dimmed} />
      </FloatingChromeBoundary>
      <FloatingChromeBoundary label="pdf text layer" resetKey={resetKey}>
        <SelectedPdfText editor={editor} shown={!!props.screenRect && !props.dimmed} />
      </FloatingChromeBoundary>
      <KanbanListQuickAddLayer editor={editor} dimmed={props.dimmed} />
      <KanbanBoardQuickAddLayer editor={editor} dimmed={props.dimmed} />
    </>
  );
}
