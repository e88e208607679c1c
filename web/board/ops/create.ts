import type { EditorPort } from "../editor/port";
import { finiteOr } from "../geometry";
import { newNodeId } from "../ids";
import { agentRunSize, newAgentRunProps } from "../kinds/agentRun";
import { CODE_SIZE, newCodeProps } from "../kinds/code";
import {
  FILE_LINK_HEIGHT,
  FILE_LINK_HEIGHT_WITH_PATH,
  FILE_LINK_WIDTH,
  newFileLinkProps,
  type FileLinkOptions,
} from "../kinds/fileLink";
import { framePreset, newFrameProps } from "../kinds/frame";
import { newImageProps } from "../kinds/image";
import { NESTED_BOARD_SIZE, newNestedBoardProps } from "../kinds/nestedBoard";
import { newPdfProps, type PdfOptions } from "../kinds/pdf";
import { KINDS } from "../kinds/registry";
import { newShapeProps } from "../kinds/shape";
import { newStickyProps, STICKY_SIZES } from "../kinds/sticky";
import { newTextProps, TEXT_SIZE } from "../kinds/text";
import { newVideoProps, type VideoOptions } from "../kinds/video";
import { newWebProps, WEB_SIZE, type WebOptions } from "../kinds/web";
import { shapeDefaultSize } from "../shapes";
import type { AgentRunProps, BoardNode, NodeProps, NodeType, Scene } from "../types";
import { renumberZBands, zBandOf, zIndexFor } from "../zbands";

export type { FileLinkOptions } from "../kinds/fileLink";
export type { PdfOptions } from "../kinds/pdf";
export type { VideoOptions } from "../kinds/video";
export type { WebOptions } from "../kinds/web";

export interface CodeOptions {
  language?: string;
  fontSize?: number;
  theme?: "dark" | "light";
}

export interface ImageOptions {
  pixelWidth?: number;
  pixelHeight?: number;
}

export interface NestedBoardOptions {
  thumbAssetId?: string;
}

/**
 * Appends one node in one recorded step and selects it. By default it stacks at its band plus
 * the number of nodes, which puts it above everything created before it in that band.
 */
export function appendNode(
  editor: EditorPort,
  type: NodeType,
  x: number,
  y: number,
  width: number,
  height: number,
  props: NodeProps,
  zIndexOf: (draft: Scene) => number = (draft) => zIndexFor(zBandOf(type), draft.nodes.length),
): string {
  const id = newNodeId(KINDS[type].idPrefix);
  editor.batch(() => {
    editor.commit((draft) => {
      const node: BoardNode = {
        id,
        type,
        x: finiteOr(x, 0),
        y: finiteOr(y, 0),
        width,
        height,
        rotation: 0,
        zIndex: zIndexOf(draft),
        props,
      };
      draft.nodes.push(node);
    });
    editor.setSelection([id]);
  });
  return id;
}

export function addSticky(editor: EditorPort, x: number, y: number, text = "", fill?: string, fillSlot?: string): string {
  const size = STICKY_SIZES.M;
  return appendNode(editor, "sticky", x, y, size, size, newStickyProps(text, fill, fillSlot));
}

export function addShape(editor: EditorPort, x: number, y: number, kind = "rect"): string {
  const props = newShapeProps(kind);
  const size = shapeDefaultSize(props.kind);
  return appendNode(editor, "shape", x, y, size.w, size.h, props);
}

export function addText(editor: EditorPort, x: number, y: number, text = ""): string {
  return appendNode(editor, "text", x, y, TEXT_SIZE.width, TEXT_SIZE.height, newTextProps(text));
}

export function addCode(editor: EditorPort, x: number, y: number, text = "", opts?: CodeOptions): string {
  return appendNode(editor, "code", x, y, CODE_SIZE.width, CODE_SIZE.height, newCodeProps(text, opts));
}

export function addFrame(editor: EditorPort, x: number, y: number, preset = "custom"): string {
  const p = framePreset(preset);
  return appendNode(editor, "frame", x, y, p.width, p.height, newFrameProps(p), (draft) => {
    renumberZBands(draft);
    let frames = 0;
    for (const n of draft.nodes) if (n.type === "frame") frames++;
    return zIndexFor("frame", frames);
  });
}

interface MediaOptions {
  image: ImageOptions;
  video: VideoOptions;
  pdf: PdfOptions;
}

export type MediaType = keyof MediaOptions;

/** Where and how large a picture, video or PDF goes, its asset and the options of its kind. */
export type MediaArgs<T extends MediaType> = [
  x: number,
  y: number,
  assetId: string,
  mimeType: string,
  width: number,
  height: number,
  opts?: MediaOptions[T],
];

const MEDIA_PROPS: { [T in MediaType]: (assetId: string, mimeType: string, opts?: MediaOptions[T]) => NodeProps } = {
  image: newImageProps,
  video: newVideoProps,
  pdf: newPdfProps,
};

function addMedia<T extends MediaType>(editor: EditorPort, type: T, ...args: MediaArgs<T>): string {
  const [x, y, assetId, mimeType, width, height, opts] = args;
  const props: (assetId: string, mimeType: string, opts?: MediaOptions[T]) => NodeProps = MEDIA_PROPS[type];
  return appendNode(editor, type, x, y, width, height, props(assetId, mimeType, opts));
}

export function addImage(editor: EditorPort, ...args: MediaArgs<"image">): string {
  return addMedia(editor, "image", ...args);
}

export function addVideo(editor: EditorPort, ...args: MediaArgs<"video">): string {
  return addMedia(editor, "video", ...args);
}

export function addPdf(editor: EditorPort, ...args: MediaArgs<"pdf">): string {
  return addMedia(editor, "pdf", ...args);
}

export function addFileLink(
  editor: EditorPort,
  x: number,
  y: number,
  path: string,
  name?: string,
  opts: FileLinkOptions = {},
): string {
  const width = finiteOr(opts.width, FILE_LINK_WIDTH);
  const height = finiteOr(opts.height, opts.showPath ? FILE_LINK_HEIGHT_WITH_PATH : FILE_LINK_HEIGHT);
  return appendNode(editor, "fileLink", x, y, width, height, newFileLinkProps(path, name, opts));
}

export function addNestedBoard(
  editor: EditorPort,
  x: number,
  y: number,
  path: string,
  name?: string,
  opts?: NestedBoardOptions,
): string {
  const props = newNestedBoardProps(path, name, opts);
  return appendNode(editor, "nestedBoard", x, y, NESTED_BOARD_SIZE.width, NESTED_BOARD_SIZE.height, props);
}

export function addWeb(editor: EditorPort, x: number, y: number, opts: WebOptions = {}): string {
  const width = finiteOr(opts.width, WEB_SIZE.width);
  const height = finiteOr(opts.height, WEB_SIZE.height);
  return appendNode(editor, "web", x, y, width, height, newWebProps(opts));
}

export function addAgentRun(
  editor: EditorPort,
  x: number,
  y: number,
  run: AgentRunProps,
  opts?: { width?: number; height?: number },
): string {
  const size = agentRunSize(opts);
  return appendNode(editor, "agentRun", x, y, size.width, size.height, newAgentRunProps(run));
}
