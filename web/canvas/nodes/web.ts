// Web cards draw nothing here: the web-card layer shows them over the canvas.
import type { NodeKindView } from "./kind";

export const webView: NodeKindView = { hasBody: true, buildFull: () => {}, buildSimplified: () => {} };
