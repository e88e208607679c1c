export { toolPointer, type PointerEventLike, type Tool, type ToolContext, type ToolPointer } from "./tool";
export { createPointerRouter, type PointerRouter } from "./router";
export { createHandTool } from "./hand";
