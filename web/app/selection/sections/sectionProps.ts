import type { BoardEditor } from "../../../board/editor/BoardEditor";
import type { BoardNode } from "../../../board/types";
import type { ApplyRichLink } from "../flyoutValues";
import type { ApplyRichStyle, ToggleRichBool } from "../textValues";
import type { PanelProps } from "../controls/basics";

/** Where the context menu opens, and for which node. */
export interface ContextMenuRequest {
  x: number;
  y: number;
  nodeId: string;
}

/** The kinds a source path can be asked for. */
export type PathKind = "video" | "pdf" | "fileLink" | "nestedBoard";

/** What the toolbar hands every section; each takes what it needs. */
export interface SectionProps extends PanelProps {
  editor: BoardEditor;
  node: BoardNode;
  editingId: string | null;
  onAskAi?: (id: string) => void;
  onInsertText?: (text: string) => void;
  onApplyRichStyle?: ApplyRichStyle;
  onApplyRichLink?: ApplyRichLink;
  onCaptureRichSelection?: () => void;
  onToggleRichBool?: ToggleRichBool;
  onRequestEdit?: (id: string) => void;
  onOpenContextMenu?: (request: ContextMenuRequest) => void;
  onOpenLocalPath?: (paths: string[]) => void;
  onPickSourcePath?: (kind: PathKind) => Promise<string | null>;
  setLinkValue: (value: string) => void;
  setLinkOpen: (open: boolean) => void;
  setTagOpen: (open: boolean) => void;
}
