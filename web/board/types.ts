// The board's JSON records. They are plain data: no methods, no derived values stored.
// Unknown node types and unknown props keys must survive a load/save round trip, so every
// props record is open (an index signature) and `type` is a plain string at the edges.

export type NodeType =
  | "sticky"
  | "shape"
  | "text"
  | "code"
  | "frame"
  | "image"
  | "video"
  | "pdf"
  | "fileLink"
  | "nestedBoard"
  | "web"
  | "connector"
  | "drawing"
  | "kanbanBoard"
  | "kanbanGroup"
  | "kanbanCard"
  | "agentRun";

export const NODE_TYPES: readonly NodeType[] = [
  "sticky",
  "shape",
  "text",
  "code",
  "frame",
  "image",
  "video",
  "pdf",
  "fileLink",
  "nestedBoard",
  "web",
  "connector",
  "drawing",
  "kanbanBoard",
  "kanbanGroup",
  "kanbanCard",
  "agentRun",
];

export function isNodeType(value: unknown): value is NodeType {
  return typeof value === "string" && (NODE_TYPES as readonly string[]).includes(value);
}

/** An open props record: known keys are typed per kind, anything else is kept as read. */
export interface NodeProps {
  [key: string]: unknown;
}

export interface BoardNode<T extends string = string, P extends NodeProps = NodeProps> {
  id: string;
  type: T;
  x: number;
  y: number;
  width: number;
  height: number;
  /** Clockwise degrees about the box centre, in [0, 360). */
  rotation: number;
  zIndex: number;
  parentId?: string | null;
  groupId?: string | null;
  locked?: boolean;
  props: P;
}

export interface Scene {
  version: 1;
  nodes: BoardNode[];
}

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

export interface Marker {
  id: string;
  label: string;
  x: number;
  y: number;
  nodeId?: string;
  groupId?: string;
}

export type Background = "grid" | "dots" | "blank";

export interface BoardAiSettings {
  baseUrl?: string;
  model?: string;
  maxContextChars?: number;
  [key: string]: unknown;
}

export type ViewSlotKey = "0" | "1" | "2" | "3" | "4" | "5" | "6" | "7" | "8" | "9";

export interface BoardMeta {
  title: string;
  viewport: Viewport;
  /** Absent means "grid"; "grid" itself is never stored. */
  background?: "dots" | "blank";
  viewSlots?: Partial<Record<ViewSlotKey, Viewport>>;
  markers?: Marker[];
  historyEnabled?: boolean;
  settings?: BoardAiSettings;
  [key: string]: unknown;
}

// ---- text style shared by several kinds ----

export type TextAlign = "left" | "center" | "right";
export type VerticalAlign = "top" | "middle" | "bottom";

/** Marks that a run, a node's whole text or a connector label can carry. */
export interface TextMarks {
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  strike?: boolean;
  href?: string;
}

export interface Run extends TextMarks {
  text: string;
  code?: boolean;
  color?: string;
  bgColor?: string;
  fontSize?: number;
  fontFamily?: string;
}

export interface TextStyleProps extends NodeProps, TextMarks {
  fontFamily?: string;
  runs?: Run[];
}

export interface AiMeta {
  model?: string;
  at?: number | string;
  askId?: string;
  textFormat?: string;
  fullText?: string;
  revealing?: boolean;
  summary?: string;
  bodyCollapsed?: boolean;
  [key: string]: unknown;
}

export interface Tag {
  text: string;
  color: string;
}

export type StickySize = "S" | "M" | "L";

export interface StickyProps extends TextStyleProps {
  text?: string;
  fill?: string;
  fillSlot?: string;
  stickySize?: StickySize;
  fontSize?: "auto" | number;
  textAlign?: TextAlign;
  verticalAlign?: VerticalAlign;
  tags?: Tag[];
  ideaAge?: "new" | "old";
  opacity?: number;
  aiRole?: "ask" | "answer";
  aiMeta?: AiMeta;
}

export interface ShapeProps extends TextStyleProps {
  kind?: string;
  fill?: string;
  fillSlot?: string;
  stroke?: string;
  strokeSlot?: string;
  strokeWidth?: number;
  opacity?: number;
  text?: string;
  fontSize?: number | "auto";
  textAlign?: TextAlign;
  verticalAlign?: VerticalAlign;
  color?: string;
  colorSlot?: string;
}

export interface TextProps extends TextStyleProps {
  text?: string;
  fontSize?: number | "auto";
  color?: string;
  colorSlot?: string;
  textAlign?: TextAlign;
  verticalAlign?: VerticalAlign;
  aiRole?: "ask" | "answer";
  aiMeta?: AiMeta;
}

export interface CodeProps extends NodeProps {
  text?: string;
  language?: string;
  fontSize?: number;
  showLineNumbers?: boolean;
  wrap?: boolean;
  theme?: "dark" | "light";
}

export interface FrameProps extends TextStyleProps {
  title?: string;
  fill?: string;
  fillSlot?: string;
  fillAlpha?: number;
  preset?: string;
  fontSize?: number;
  color?: string;
  colorSlot?: string;
  colorAlpha?: number;
  lockAspect?: boolean;
  aspectRatio?: number;
}

export interface Channels {
  r?: boolean;
  g?: boolean;
  b?: boolean;
  a?: boolean;
}

export interface PictureAdjustProps extends NodeProps {
  channels?: Channels;
  rangeMin?: number;
  rangeMax?: number;
  luminance?: boolean;
  flipX?: boolean;
  flipY?: boolean;
}

export interface ImageProps extends PictureAdjustProps {
  assetId?: string;
  mimeType?: string;
  pixelWidth?: number;
  pixelHeight?: number;
  lockAspect?: boolean;
  bgColor?: string;
  bgAlpha?: number;
  gifPlaying?: boolean;
  gifSpeed?: number;
  gifFrame?: number;
}

/** Where the file of a video or PDF was found, and its natural size. */
export interface SourceFileFields {
  srcPath?: string;
  srcPaths?: string[];
  pixelWidth?: number;
  pixelHeight?: number;
}

export interface VideoProps extends PictureAdjustProps, SourceFileFields {
  assetId?: string;
  mimeType?: string;
  posterAssetId?: string;
  duration?: number;
  loop?: boolean;
  muted?: boolean;
  volume?: number;
}

export interface PdfProps extends NodeProps, SourceFileFields {
  assetId?: string;
  mimeType?: string;
  pageCount?: number;
  name?: string;
  page?: number;
}

export interface FileLinkProps extends NodeProps {
  path?: string;
  paths?: string[];
  name?: string;
  showPath?: boolean;
  iconAssetId?: string;
  display?: "large" | "compact";
  bgColor?: string;
  bgAlpha?: number;
}

export interface NestedBoardProps extends NodeProps {
  path?: string;
  paths?: string[];
  name?: string;
  thumbAssetId?: string;
}

export interface WebProps extends NodeProps {
  mode?: "remote" | "local";
  url?: string;
  title?: string;
  assetId?: string;
  zoom?: number;
  zoomVersion?: number;
  history?: string[];
  historyIndex?: number;
}

export type AnchorSide = "n" | "s" | "w" | "e";

export interface Anchor {
  side: AnchorSide;
  t: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface ConnectorProps extends NodeProps, TextMarks {
  startId?: string | null;
  endId?: string | null;
  startAttach?: Anchor;
  endAttach?: Anchor;
  startX?: number;
  startY?: number;
  endX?: number;
  endY?: number;
  waypoints?: Point[];
  startCap?: string;
  endCap?: string;
  pathType?: "straight" | "elbow" | "bezier";
  stroke?: string;
  strokeSlot?: string;
  strokeWidth?: number;
  dash?: "solid" | "dashed" | "dotted";
  lineJump?: boolean;
  opacity?: number;
  label?: string;
  color?: string;
  colorSlot?: string;
  fontSize?: number;
  textAlign?: TextAlign;
}

export interface InkPoint {
  x: number;
  y: number;
  b?: boolean;
}

export interface DrawingProps extends NodeProps {
  kind?: "pen" | "highlighter";
  points?: InkPoint[];
  stroke?: string;
  strokeSlot?: string;
  strokeWidth?: number;
  opacity?: number;
}

export interface KanbanBoardProps extends NodeProps {
  title?: string;
  groupIds?: string[];
  widthCells?: number;
  fill?: string;
  fillAlpha?: number;
}

export interface KanbanGroupProps extends NodeProps {
  title?: string;
  cardIds?: string[];
  parentId?: string;
  widthCells?: number;
  fill?: string;
  fillAlpha?: number;
}

export interface KanbanCardProps extends TextStyleProps {
  summary?: string;
  body?: string;
  collapsed?: boolean;
  parentId?: string;
  widthCells?: number;
  fontSize?: number;
  color?: string;
  colorSlot?: string;
  fill?: string;
  fillAlpha?: number;
}

export interface AgentRunStep {
  body?: string;
  [key: string]: unknown;
}

export interface AgentRunProps extends NodeProps {
  steps?: AgentRunStep[];
  sessionId?: string;
  totalSteps?: number;
  agent?: string;
}

export interface PropsByType {
  sticky: StickyProps;
  shape: ShapeProps;
  text: TextProps;
  code: CodeProps;
  frame: FrameProps;
  image: ImageProps;
  video: VideoProps;
  pdf: PdfProps;
  fileLink: FileLinkProps;
  nestedBoard: NestedBoardProps;
  web: WebProps;
  connector: ConnectorProps;
  drawing: DrawingProps;
  kanbanBoard: KanbanBoardProps;
  kanbanGroup: KanbanGroupProps;
  kanbanCard: KanbanCardProps;
  agentRun: AgentRunProps;
}

export type NodeOf<T extends NodeType> = BoardNode<T, PropsByType[T]>;

/** Narrows a node to its kind's props record. */
export function isNodeOf<T extends NodeType>(node: BoardNode | undefined | null, type: T): node is NodeOf<T> {
  return !!node && node.type === type;
}

// ---- undo history ----

export interface PatchEntry {
  node: BoardNode;
  index: number;
}

export interface PatchUpdate {
  before: BoardNode;
  after: BoardNode;
}

/**
 * The stretch of the node array's id sequence that a step changed: `prefix` ids at the start and `suffix` at the
 * end stood the same before and after it, and between them stood `before`, then `after`. Only that stretch is kept,
 * so a step that appends to a large board holds one id, not two copies of every id.
 */
export interface OrderWindow {
  prefix: number;
  suffix: number;
  before: string[];
  after: string[];
}

export interface UndoPatch {
  nodes: {
    added: PatchEntry[];
    removed: PatchEntry[];
    updated: PatchUpdate[];
    /** Present when the sequence of ids in the node array differs after the step. */
    order?: OrderWindow;
  };
  backgroundBefore: Background;
  backgroundAfter: Background;
  label?: string;
  ids: string[];
}

export interface UndoState {
  undo: UndoPatch[];
  redo: UndoPatch[];
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}
