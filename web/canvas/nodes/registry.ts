// Node kind → display module. A new kind is a new module plus one line here.

import { assertNever } from "../../board/assertNever";
import { isNodeType, type NodeType } from "../../board/types";
import { agentRunView } from "./agentRun";
import { codeView } from "./code";
import { connectorView } from "./connector";
import { drawingView } from "./drawing";
import { fileLinkView } from "./fileLink";
import { frameView } from "./frame";
import { imageView } from "./image";
import { kanbanBoardView, kanbanCardView, kanbanGroupView } from "./kanban";
import type { NodeKindView } from "./kind";
import { nestedBoardView } from "./nestedBoard";
import { pdfView } from "./pdf";
import { shapeView } from "./shape";
import { stickyView } from "./sticky";
import { textView } from "./text";
import { videoView } from "./video";
import { webView } from "./web";

export function kindView(type: NodeType): NodeKindView {
  switch (type) {
    case "sticky":
      return stickyView;
    case "shape":
      return shapeView;
    case "text":
      return textView;
    case "code":
      return codeView;
    case "frame":
      return frameView;
    case "image":
      return imageView;
    case "video":
      return videoView;
    case "pdf":
      return pdfView;
    case "fileLink":
      return fileLinkView;
    case "nestedBoard":
      return nestedBoardView;
    case "web":
      return webView;
    case "connector":
      return connectorView;
    case "drawing":
      return drawingView;
    case "kanbanBoard":
      return kanbanBoardView;
    case "kanbanGroup":
      return kanbanGroupView;
    case "kanbanCard":
      return kanbanCardView;
    case "agentRun":
      return agentRunView;
    default:
      return assertNever(type, "node type");
  }
}

/** Unknown kinds from newer boards draw nothing instead of failing. */
const emptyView: NodeKindView = { hasBody: true, buildFull: () => {} };

export function viewForType(type: string): NodeKindView {
  return isNodeType(type) ? kindView(type) : emptyView;
}
